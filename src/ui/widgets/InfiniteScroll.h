#pragma once
// A list wrapper that asks for more rows when the user scrolls near the end of the list:
// at most once per new configuration from its parent (new rows, or the more-rows switch).
#include <QObject>
#include <functional>

class QAbstractScrollArea;

namespace zanvo::ui {

// Whether a scroll step asks for more: not yet asked, more rows exist, the rows do not fit
// without scrolling, and the offset lies within `threshold` of the end.
bool infiniteScrollShouldAsk(bool alreadyAsked, bool hasMore, double maxExtent, double offset, double threshold);

class InfiniteScroll : public QObject {
  Q_OBJECT
public:
  static constexpr int kDefaultThreshold = 400;
  // Watches the vertical scrolling of `list` (and is owned by it).
  InfiniteScroll(QAbstractScrollArea* list, bool hasMore, std::function<void()> loadMore,
                 int threshold = kDefaultThreshold);
  // A new configuration from the parent: resets the already-asked switch.
  void setHasMore(bool hasMore);
  bool alreadyAsked() const { return asked_; }

private:
  void onScroll();
  QAbstractScrollArea* list_;
  bool hasMore_;
  std::function<void()> loadMore_;
  int threshold_;
  bool asked_ = false;
};

}  // namespace zanvo::ui
