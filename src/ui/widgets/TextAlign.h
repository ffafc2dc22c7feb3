#pragma once
// Where a label's text sits when the text runs in the other direction than the screen: a Latin
// product name or "Rs 1,250" on an Urdu screen. Qt aligns a label by its text's own direction,
// so such texts would hug the wrong side; these pin them to the screen's reading start or end.
#include <QLabel>

namespace zanvo::ui {

inline void alignReadingStart(QLabel* label) {
  const bool rtl = label->layoutDirection() == Qt::RightToLeft;
  label->setAlignment(Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
}

inline void alignReadingEnd(QLabel* label) {
  const bool rtl = label->layoutDirection() == Qt::RightToLeft;
  label->setAlignment(Qt::AlignAbsolute | (rtl ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
}

}  // namespace zanvo::ui
