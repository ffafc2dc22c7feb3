#pragma once
// A column that scrolls when the window is too short for it: what sheets and side panes with
// forms or lists of their own use so their end can always be reached.
#include <QMargins>
#include <QScrollArea>

class QVBoxLayout;
class QWidget;

namespace zanvo::ui {

// Set (true) on a sheet's content that scrolls by itself: the sheet may then give it less than
// its whole height, and the content's own scroll area takes over (a footer under it stays put).
inline constexpr char kScrollsItselfProperty[] = "scrollsItself";

// A vertical scroll area that asks for the whole height of its column, as it is now: a sheet
// holding it opens tall enough for the column and grows when a row is added to it, up to the
// sheet's limit, past which the column scrolls. (A plain scroll area asks for a fixed guess
// of at most 24 lines, taken once.)
class ColumnScrollArea : public QScrollArea {
  Q_OBJECT
public:
  explicit ColumnScrollArea(QWidget* parent = nullptr);
  QSize sizeHint() const override;

protected:
  bool eventFilter(QObject* o, QEvent* e) override;
};

// Fills `host` with a frameless vertical scroll area (never a horizontal bar) over a column laid
// out with `margins` and `spacing`, and returns the column's layout. `body`, when given, gets
// the column's widget. The host is marked as scrolling by itself.
QVBoxLayout* scrollColumn(QWidget* host, const QMargins& margins, int spacing, QWidget** body = nullptr);

}  // namespace zanvo::ui
