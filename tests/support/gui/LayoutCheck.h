#pragma once
// A layout check any screen test can call: walks the visible widgets under a root and names each
// one whose text does not fit where it was put. What it reports:
//  - a word-wrapped label whose heightForWidth is above the height it got (a wrapped line cut
//    in half),
//  - a single-line label whose font's line height, or for right-to-left text the ink of the text
//    itself (Nastaliq reaches far above and below the Latin line), is above its contents height,
//  - a label wider than its contents without word wrap, a button whose text is wider than its
//    contents (both cut or elided without anyone asking),
//  - a button whose icon and text are drawn apart,
//  - a visible child lying outside its parent (what a scroll area moves and clips excepted),
//  - children a layout placed over one another,
//  - a text whose ink, drawn as the label draws it, reaches past the label's sides (cut where
//    the label ends, at a card's inner edge, say),
//  - on a right-to-left screen, a Latin text (an amount, a name) drawn at the left of a label
//    with room to spare: split from the key or icon it belongs to at the row's other side,
//  - on a right-to-left screen, a drop-down's Latin text drawn at the left of its field, and a
//    line edit's Latin value or placeholder drawn at the left when it asks for the reading side,
//  - on a right-to-left screen, a Latin text a button draws in the screen's direction out of its
//    own order: "ml 345" for "345 ml", "Rs 41.90-" for "-Rs 41.90",
//  - an icon drawn in the colour of what lies under it (a chosen chip's fill, say), when it is
//    wholly in view and nothing is drawn over it,
//  - a text a view's delegate paints that must show whole (a card's price) and does not fit,
//  - a widget under a vertical scroll bar, or past the viewport's side where the bar stands.
// Sheets and dialogs drawn inside the window are checked with it; a dialog of its own window is
// checked by passing it as the root.
#include <QString>
#include <QStringList>

class QWidget;

namespace zanvo::testing {

struct LayoutCheckOptions {
  int tolerance = 1;  // pixels of slack for rounding
  // The rules that look past the label's own box: ink past its sides, an icon in its
  // background's colour, a widget under a scroll bar. On for every check.
  bool inkWidth = true;
  bool iconContrast = true;
  bool scrollBar = true;
  // On a right-to-left screen: a Latin text (a name, a figure) at the far side from where the
  // row reads, and a Latin text drawn in a right-to-left paragraph out of its own order ("ml 345",
  // a minus sign at the far end). On for every check.
  bool pairSide = true;
  // Every rule.
  static LayoutCheckOptions strict() { return {}; }
};

// One line per fault: "<kind>: <class>#<objectName> \"<text>\" <numbers>".
QStringList layoutProblems(QWidget* root, const LayoutCheckOptions& options = {});

// Whether what a widget draws sits in its right half (the middle of its ink right of centre):
// a label with room to spare on an Urdu screen should start its text there, whatever the text.
// `inset` pixels at each side are left out (a field's frame, drawn over its whole width).
bool inkInRightHalf(QWidget* widget, int inset = 0);

}  // namespace zanvo::testing
