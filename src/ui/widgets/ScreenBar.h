#pragma once
// The pieces of the screens that draw their own top bar instead of taking the page frame
// (checkout, the receipt, the sales screens): the bar, its icon buttons, the line under it, and
// the page shown while the screen's record is still loading.
#include <QString>

class QFrame;
class QHBoxLayout;
class QToolButton;
class QWidget;

namespace zanvo::ui {

// The raised bar, at least 52 px high, with its layout; the caller adds the buttons and title.
QWidget* screenBar(QWidget* parent, QHBoxLayout** layout);

// A 40 px icon button of a top bar; the tooltip is also its accessible name.
QToolButton* barButton(const QString& icon, const QString& tip, const char* name, QWidget* parent);

// A one-pixel line across.
QFrame* dividerLine(QWidget* parent);

// A spinner in the middle of the space.
QWidget* waitingPage(QWidget* parent);

}  // namespace zanvo::ui
