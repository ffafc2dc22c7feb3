#pragma once
// Small pieces the sales screens share: the top bar and a pill.
#include "ui/theme/Roles.h"

#include <QString>

class QHBoxLayout;
class QLabel;
class QToolButton;
class QWidget;

namespace zanvo::features::sales {

// A 40 px icon button of a top bar, with its tooltip.
QToolButton* barButton(const QString& icon, const QString& tip, const char* name, QWidget* parent);

// The raised top bar with its layout; the caller adds the buttons and the title.
QWidget* topBar(QWidget* parent, QHBoxLayout** layout);

// A small rounded label in the tone's colours.
QLabel* pill(const QString& text, ui::ColorRole tone, QWidget* parent);

// The back arrow of the reading direction.
QString backIcon(const QWidget* w);

}  // namespace zanvo::features::sales
