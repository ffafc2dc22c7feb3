#pragma once
// Nastaliq ink rises and falls far beyond the font's line height, so a button sized by the
// style's line height cuts the dots and strokes that tell one Urdu word from another.
#include "ui/theme/Theme.h"

#include <QAbstractButton>

class QLabel;

namespace zanvo::ui {

// Keeps the button at least as tall as the ink of its text: now, and again whenever the style
// sheet polishes it (which resets its minimum height) or its font changes. Call once more after
// changing the text.
void keepInkHeight(QAbstractButton* button, int padding = 8);

// A one-line label of plain text whose size hints cover the ink of its text, for a line that
// nothing else makes taller (a heading, a banner's message).
QLabel* makeInkLabel(const QString& text, TextRole role, QWidget* parent);

// Keeps a label at least as tall as the ink of its text on one line, in whichever faces the
// text takes (Urdu words behind the Latin face reach past the Latin line). Call again after
// changing the text.
void fitInkLine(QLabel* label);

}  // namespace zanvo::ui
