#pragma once
// Where a text sits and in what order it reads on a right-to-left screen, whatever its own
// direction. Qt places a label's text by the text's own direction, so a Latin name or figure
// ("Cola", "Rs 1,250") on an Urdu screen would start at the far side; and a button lays its text
// out in the screen's direction, so a Latin "345 ml" would read "ml 345" and "-Rs 41.90" would
// show its minus sign at the far end. The application's style (set up with the theme) puts a
// label's text at its layout's reading side unless the label asks for an absolute side (an Urdu
// name on an English screen starts at the left too), and on a right-to-left screen draws a
// text without right-to-left letters in its own order.
#include <QString>

namespace zanvo::ui {

// Makes the application's style the one above; once per program, before the style sheet.
void useReadingSideStyle();

// The flags a text is drawn with on a painter of `direction`: for a text without right-to-left
// letters in a right-to-left paint, its own left-to-right order (exposed for tests).
int readingOrderFlags(Qt::LayoutDirection direction, int flags, const QString& text);

}  // namespace zanvo::ui
