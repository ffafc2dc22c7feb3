#pragma once
// A stack of pages inside a scrolling column that is as tall as the page it shows, not as its
// tallest page, and follows that page as it grows and shrinks (rows added, a filter cleared).
//
// Fixing a plain QStackedWidget to `currentWidget()->sizeHint()` reads a stale height: the
// widgets between the page and a row box whose height just changed still hold their cached
// hints until the deferred layout pass, so the box kept the height of the previous rows. Here
// the height comes from the layout system itself, after that pass.
#include <QStackedWidget>

namespace zanvo::ui {

class FitStack : public QStackedWidget {
public:
  explicit FitStack(QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
};

}  // namespace zanvo::ui
