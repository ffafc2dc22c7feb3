#pragma once
// A column that scrolls when the window is too short for it: what sheets and side panes with
// forms or lists of their own use so their end can always be reached.
#include <QMargins>

class QVBoxLayout;
class QWidget;

namespace zanvo::ui {

// Fills `host` with a frameless vertical scroll area (never a horizontal bar) over a column laid
// out with `margins` and `spacing`, and returns the column's layout. `body`, when given, gets
// the column's widget.
QVBoxLayout* scrollColumn(QWidget* host, const QMargins& margins, int spacing, QWidget** body = nullptr);

}  // namespace zanvo::ui
