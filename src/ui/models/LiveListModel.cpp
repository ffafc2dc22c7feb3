#include "ui/models/LiveListModel.h"

#include <QPointer>
#include <QThreadPool>
#include <atomic>
#include <memory>

namespace zanvo::ui {

namespace {

constexpr int kSpan = 2048;          // rows one thread compares at a time
constexpr int kParallelFrom = 8192;  // shorter lists are compared on the calling thread alone

// One comparison shared by the threads taking part. Held by each of them: a pool thread that
// starts after the caller has returned finds no span left and never touches `scan`.
struct SpanScan {
  const std::function<int(int, int)>* scan = nullptr;
  int n = 0;
  int spans = 0;
  std::atomic<int> nextSpan{0};
  std::atomic<int> found{0};    // the first difference seen so far
  std::atomic<int> pending{0};  // spans not finished yet

  void run() {
    for (;;) {
      const int s = nextSpan.fetch_add(1, std::memory_order_relaxed);
      if (s >= spans) return;
      const int begin = s * kSpan;
      // Spans past a difference already found need no look (spans are taken in order, so
      // every span before the first difference is compared).
      if (begin < found.load(std::memory_order_relaxed)) {
        const int end = std::min(n, begin + kSpan);
        const int at = (*scan)(begin, end);
        if (at < end) {
          int seen = found.load(std::memory_order_relaxed);
          while (at < seen && !found.compare_exchange_weak(seen, at)) {
          }
        }
      }
      if (pending.fetch_sub(1, std::memory_order_acq_rel) == 1) pending.notify_all();
    }
  }
};

}  // namespace

int firstDifference(int n, const std::function<int(int begin, int end)>& scan) {
  if (n <= 0) return 0;
  if (n < kParallelFrom) return scan(0, n);
  auto shared = std::make_shared<SpanScan>();
  shared->scan = &scan;
  shared->n = n;
  shared->spans = (n + kSpan - 1) / kSpan;
  shared->found = n;
  shared->pending = shared->spans;
  QThreadPool* pool = QThreadPool::globalInstance();
  const int helpers = std::min({shared->spans - 1, pool->maxThreadCount() - 1, 7});
  for (int i = 0; i < helpers; ++i) pool->start([shared] { shared->run(); });
  shared->run();
  for (int left = shared->pending.load(std::memory_order_acquire); left != 0;
       left = shared->pending.load(std::memory_order_acquire))
    shared->pending.wait(left, std::memory_order_acquire);
  return shared->found.load();
}

std::vector<char> longestIncreasing(const std::vector<int>& seq) {
  // Patience sorting: tails[k] is the index of the smallest last element of a run of k+1.
  const int n = int(seq.size());
  std::vector<int> tails;
  std::vector<int> prev(static_cast<size_t>(n), -1);
  for (int i = 0; i < n; ++i) {
    auto it = std::lower_bound(tails.begin(), tails.end(), seq[size_t(i)],
                               [&](int idx, int value) { return seq[size_t(idx)] < value; });
    if (it != tails.begin()) prev[size_t(i)] = *(it - 1);
    if (it == tails.end()) tails.push_back(i);
    else *it = i;
  }
  std::vector<char> in(static_cast<size_t>(n), 0);
  for (int i = tails.empty() ? -1 : tails.back(); i >= 0; i = prev[size_t(i)]) in[size_t(i)] = 1;
  return in;
}

LiveListModelBase::LiveListModelBase(state::ProviderContainer* container, QObject* parent)
    : QAbstractListModel(parent), container_(container) {}

QHash<int, QByteArray> LiveListModelBase::roleNames() const {
  auto names = QAbstractListModel::roleNames();
  names.insert(KeyRole, "key");
  return names;
}

void LiveListModelBase::setStatus(ListStatus status, const QString& errorText, std::exception_ptr error) {
  if (status == status_ && errorText == errorText_ && error == error_) return;
  status_ = status;
  errorText_ = errorText;
  error_ = error;
  emit statusChanged();
}

void LiveListModelBase::deliveryApplied() { emit refreshed(); }

bool LiveListModelBase::canFetchMore(const QModelIndex& parent) const {
  if (parent.isValid() || !readLimit_ || pageSize_ <= 0 || applying_) return false;
  if (status_ != ListStatus::ready || fetching_ || fetchQueued_) return false;
  // A source that filled its limit may have more.
  return rowCount() >= readLimit_();
}

void LiveListModelBase::fetchMore(const QModelIndex& parent) {
  if (parent.isValid() || !writeLimit_) return;
  if (applying_) {
    // Raising the limit now would replace the value being applied: do it next turn.
    if (fetchQueued_) return;
    fetchQueued_ = true;
    QPointer<LiveListModelBase> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
          if (!self) return;
          self->fetchQueued_ = false;
          self->fetchMore({});
        },
        Qt::QueuedConnection);
    return;
  }
  if (!canFetchMore(parent)) return;
  // The source rebuilds with the new limit inside this call; nothing asks twice meanwhile.
  fetching_ = true;
  const int raised = readLimit_() + pageSize_;
  try {
    writeLimit_(raised);
  } catch (...) {
    fetching_ = false;
    throw;
  }
  fetching_ = false;
}

}  // namespace zanvo::ui
