#pragma once
// Nastaliq ink rises and falls far beyond the font's line height, so a button sized by the
// style's line height cuts the dots and strokes that tell one Urdu word from another.
#include <QAbstractButton>

namespace zanvo::ui {

// Keeps the button at least as tall as the ink of its text: now, and again whenever the style
// sheet polishes it (which resets its minimum height) or its font changes. Call once more after
// changing the text.
void keepInkHeight(QAbstractButton* button, int padding = 8);

}  // namespace zanvo::ui
