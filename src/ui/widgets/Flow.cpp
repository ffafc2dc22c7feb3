/*
 * One pass, doLayout, serves both to measure and to place, so the height reported for a width
 * matches the rows drawn at that width.
 */
#include "ui/widgets/Flow.h"
#include "ui/widgets/ClearLayout.h"

#include <QWidget>

namespace zanvo::ui {

FlowLayout::FlowLayout(QWidget* parent, int margin, int h, int v) : QLayout(parent), h_(h), v_(v) {
  setContentsMargins(margin, margin, margin, margin);
}

FlowLayout::~FlowLayout() {
  releaseLayoutItems(this);
}

QSize FlowLayout::minimumSize() const {
  QSize s;
  for (auto* item : items_) s = s.expandedTo(item->minimumSize());
  const QMargins m = contentsMargins();
  return s + QSize(m.left() + m.right(), m.top() + m.bottom());
}

int FlowLayout::doLayout(const QRect& rect, bool testOnly) const {
  const QMargins m = contentsMargins();
  const QRect r = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
  const bool rtl = parentWidget() && parentWidget()->layoutDirection() == Qt::RightToLeft;
  int x = r.x(), y = r.y(), lineHeight = 0;
  for (auto* item : items_) {
    const QSize sz = item->sizeHint();
    int nextX = x + sz.width() + h_;
    // With a width of 100, spacing 8 and items 40 wide, the third would end at 136 and wraps. The
    // lineHeight test keeps an item wider than the whole row from wrapping off an empty row.
    if (nextX - h_ > r.right() + 1 && lineHeight > 0) {
      x = r.x();
      y += lineHeight + v_;
      nextX = x + sz.width() + h_;
      lineHeight = 0;
    }
    if (!testOnly) {
      QRect g(QPoint(x, y), sz);
      // Mirrors within the row: in 0 to 99, an item at 0 to 39 moves to 60 to 99.
      if (rtl) g.moveLeft(r.x() + r.right() - g.right());
      item->setGeometry(g);
    }
    x = nextX;
    lineHeight = std::max(lineHeight, sz.height());
  }
  return y + lineHeight - rect.y() + m.bottom();
}

}  // namespace zanvo::ui
