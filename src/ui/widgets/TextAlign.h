#pragma once
// Where a label's text sits when the text runs in the other direction than the screen: a Latin
// product name or "Rs 1,250" on an Urdu screen. Qt aligns a label by its text's own direction,
// so such texts would hug the wrong side; these pin them to the screen's reading start or end.
#include <QLabel>

#include <QStyle>

namespace zanvo::ui {

// A label that only ever holds an amount or other Latin text ("Rs 4,829", a technical error)
// takes the Latin face and no ink room, empty or not: figures in the Urdu face beside the Latin
// face's "Rs" would read as two faces.
inline void keepLatin(QLabel* label) {
  if (label->property("inkRoom").isValid()) return;
  label->setProperty("inkRoom", false);
  if (label->testAttribute(Qt::WA_WState_Polished) && label->style()) {
    label->style()->unpolish(label);
    label->style()->polish(label);
  }
}

// A Latin text needs none of the room an Urdu label keeps beside its text for the Nastaliq
// swash (the theme's `inkRoom`): a name set beside its logo stays beside it. A label empty
// yet, or in Urdu, keeps the room.
inline void dropInkRoom(QLabel* label) {
  if (label->text().isEmpty() || label->text().isRightToLeft()) return;
  keepLatin(label);
}

inline void alignReadingStart(QLabel* label) {
  const bool rtl = label->layoutDirection() == Qt::RightToLeft;
  label->setAlignment(Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
  dropInkRoom(label);
}

inline void alignReadingEnd(QLabel* label) {
  const bool rtl = label->layoutDirection() == Qt::RightToLeft;
  label->setAlignment(Qt::AlignAbsolute | (rtl ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
  dropInkRoom(label);
}

}  // namespace zanvo::ui
