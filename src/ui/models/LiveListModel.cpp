#include "ui/models/LiveListModel.h"

#include <QPointer>

namespace zanvo::ui {

int firstDifference(int n, const std::function<int(int begin, int end)>& scan) {
  // One pass on this thread. Spans shared with the thread pool were tried: on a busy machine
  // the caller waits for helpers the scheduler has set aside, and a 50,000-row delivery took
  // two to four times as long.
  return n <= 0 ? 0 : scan(0, n);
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
