/*
 * Turns scroll movements into at most one call of loadMore, then stays quiet until setHasMore
 * re-arms it.
 */
#include "ui/widgets/InfiniteScroll.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

namespace zanvo::ui {

bool infiniteScrollShouldAsk(bool alreadyAsked, bool hasMore, double maxExtent, double offset, double threshold) {
  if (alreadyAsked || !hasMore || maxExtent <= 0) return false;
  // With an extent of 1000 and a threshold of 400, asking starts at offset 600.
  return offset >= maxExtent - threshold;
}

InfiniteScroll::InfiniteScroll(QAbstractScrollArea* list, bool hasMore, std::function<void()> loadMore, int threshold)
    : QObject(list), list_(list), hasMore_(hasMore), loadMore_(std::move(loadMore)), threshold_(threshold) {
  QScrollBar* bar = list_->verticalScrollBar();
  connect(bar, &QScrollBar::valueChanged, this, &InfiniteScroll::onScroll);
}

void InfiniteScroll::setHasMore(bool hasMore) {
  hasMore_ = hasMore;
  asked_ = false;
}

void InfiniteScroll::onScroll() {
  const QScrollBar* bar = list_->verticalScrollBar();
  if (!infiniteScrollShouldAsk(asked_, hasMore_, bar->maximum(), bar->value(), threshold_)) return;
  // Set before the call, so a scroll caused by loadMore cannot ask twice and a setHasMore inside
  // it still re-arms.
  asked_ = true;
  if (loadMore_) loadMore_();
}

}  // namespace zanvo::ui
