#pragma once
// Small pieces the dashboard's panels share: bordered boxes, dividers, tinted icon tiles, pills,
// the chevron of the reading direction, ink-tall labels and emptying a layout.
#include "ui/theme/Roles.h"

#include <QString>

class QFrame;
class QLabel;
class QLayout;
class QWidget;

namespace zanvo::features::dashboard {

inline constexpr int kGap = 12;           // between cards
inline constexpr int kStripHeight = 110;  // the top-sellers strip
inline constexpr int kSellerWidth = 160;  // a top-seller card

QString chevronName(const QWidget* w);
QFrame* borderedBox(QWidget* parent, const char* name);
QFrame* divider(QWidget* parent);
// A square tile tinted with a tone holding an icon in that tone.
QWidget* iconTile(const QString& icon, ui::ColorRole tone, int size, QWidget* parent);
QLabel* pill(const QString& text, ui::ColorRole tone, QWidget* parent);
// Keeps a one-line label as tall as the ink of its text in the font the style sheet gives it
// (Nastaliq reaches far above and below its line).
void fitInk(QLabel* label, int padding = 2);

}  // namespace zanvo::features::dashboard
