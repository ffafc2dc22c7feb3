#pragma once
// Small pieces the sales screens share: the top bar and a pill.
#include "ui/theme/Roles.h"

#include <QString>

class QHBoxLayout;
class QLabel;
class QWidget;

namespace zanvo::features::sales {

// The raised top bar with its layout, its items a little apart; the caller adds the buttons and
// the title (ui/widgets/ScreenBar.h has the bar's buttons).
QWidget* topBar(QWidget* parent, QHBoxLayout** layout);

// A small rounded label in the tone's colours.
QLabel* pill(const QString& text, ui::ColorRole tone, QWidget* parent);

// The back arrow of the reading direction.
QString backIcon(const QWidget* w);

}  // namespace zanvo::features::sales
