#pragma once
// A list model over a stream provider of rows. Each delivery is compared with the rows the
// model holds, by a key per row, and turned into the smallest set of row signals: removed
// runs, moved rows, inserted runs and changed runs. A one-row change in a long list is one
// dataChanged; a reset is never sent for a delivery. Only rows that are new or changed are
// copied out of the provider's value.
//
// The model also carries what a screen shows instead of the rows: `loading` until the
// first value (a skeleton), `error` when the source fails (an error card; the rows are
// emptied), and paging: with setPageLimit the model raises the source's limit notifier by a
// page when a view asks for more (canFetchMore/fetchMore, which QListView calls on reaching
// the end).
//
//   auto* model = new LiveListModel<Customer>(container, [](const Customer& c) { return c.id; }, this);
//   model->setPageLimit(customersLimitProvider, 50);
//   model->setSource(customersPagedProvider);
//   view->setModel(model);
//
// Slots connected to the row signals must not change, synchronously, a provider the source
// watches (the model is reading the source's value while it signals); fetchMore asked during
// an update is deferred to the next event-loop turn for that reason.
#include "platform/state/State.h"

#include <QAbstractListModel>
#include <QHash>
#include <QStringView>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zanvo::ui {

enum class ListStatus { loading, ready, error };

// The longest run of rows that may stay where they are: flags the members of one longest
// strictly increasing subsequence of `seq`.
std::vector<char> longestIncreasing(const std::vector<int>& seq);

// The first position in [0, n) where two lists differ, or n. `scan(begin, end)` answers for
// one span: its first difference, or `end`.
int firstDifference(int n, const std::function<int(int begin, int end)>& scan);

class LiveListModelBase : public QAbstractListModel {
  Q_OBJECT
public:
  // The row's key as text.
  static constexpr int KeyRole = Qt::UserRole + 1;

  ListStatus status() const { return status_; }
  bool isLoading() const { return status_ == ListStatus::loading; }
  bool hasError() const { return status_ == ListStatus::error; }
  const QString& errorText() const { return errorText_; }
  std::exception_ptr error() const { return error_; }

  // Paging. `limit` holds the number of rows the source asks for; each fetchMore raises it by
  // `pageSize`. More is offered while the source filled its limit.
  template <class N>
  void setPageLimit(const state::NotifierProvider<N>& limit, int pageSize);
  // The source's limit now (0 without paging).
  int pageLimit() const { return readLimit_ ? readLimit_() : 0; }
  bool canFetchMore(const QModelIndex& parent = {}) const override;
  void fetchMore(const QModelIndex& parent = {}) override;

  QHash<int, QByteArray> roleNames() const override;

signals:
  void statusChanged();
  // After each delivery was applied (rows or status), for views that size themselves to it.
  void refreshed();

protected:
  LiveListModelBase(state::ProviderContainer* container, QObject* parent);
  void setStatus(ListStatus status, const QString& errorText = {}, std::exception_ptr error = nullptr);
  void deliveryApplied();

  state::ProviderContainer* container_;  // none for a model given its rows directly
  bool applying_ = false;

private:
  ListStatus status_ = ListStatus::loading;
  QString errorText_;
  std::exception_ptr error_;
  std::function<int()> readLimit_;
  std::function<void(int)> writeLimit_;
  int pageSize_ = 0;
  bool fetching_ = false;
  bool fetchQueued_ = false;
  state::Subscription limitSub_;
};

template <class T>
class LiveListModel : public LiveListModelBase {
public:
  using KeyFn = std::function<QString(const T&)>;
  using Source = state::StreamProvider<std::vector<T>>;

  LiveListModel(state::ProviderContainer& container, KeyFn key, QObject* parent = nullptr)
      : LiveListModelBase(&container, parent), key_(std::move(key)) {}
  // A model given its rows with setRows only (no provider, no paging).
  explicit LiveListModel(KeyFn key, QObject* parent = nullptr) : LiveListModelBase(nullptr, parent), key_(std::move(key)) {}
  ~LiveListModel() override { sub_.cancel(); }

  // Follows `source` (replacing the previous one; rows the two share stay and are diffed).
  // The source stays alive while the model follows it.
  void setSource(const Source& source) {
    Q_ASSERT(container_);
    sub_.cancel();
    source_ = source;  // a copy: a family member is often a temporary
    sub_ = container_->listen(source, [this] { refresh(); });
    refresh();
  }
  // Rows given directly, for lists that no provider feeds.
  void setRows(const std::vector<T>& rows) {
    sub_.cancel();
    source_.reset();
    apply(rows);
    setStatus(ListStatus::ready);
    deliveryApplied();
  }
  // For a model given its rows: the rows' source has no value yet (the view shows its
  // placeholder, not its empty text).
  void setLoading() {
    sub_.cancel();
    source_.reset();
    apply({});
    setStatus(ListStatus::loading);
    deliveryApplied();
  }
  // The text of a row for Qt::DisplayRole (accessibility, keyboard search).
  void setText(std::function<QString(const T&)> text) { text_ = std::move(text); }

  const T& at(int row) const { return rows_.at(size_t(row)); }
  const std::vector<T>& rows() const { return rows_; }
  QString keyOf(int row) const { return key_(at(row)); }

  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.parent().isValid() || index.row() >= int(rows_.size())) return {};
    const T& row = rows_[size_t(index.row())];
    if (role == KeyRole) return key_(row);
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return text_ ? text_(row) : key_(row);
    return {};
  }

  // Brings the rows to `next` with row signals (exposed for the benchmarks and tests).
  // `digests`, when given, holds one digest per row of `next` (state::RowDigests): rows at
  // both ends are then compared through it and the digests of the rows held.
  void apply(const std::vector<T>& next, std::shared_ptr<const state::RowDigests> digests = nullptr);

private:
  void refresh() {
    if (!source_) return;
    const auto& value = container_->read(*source_);
    if (value.hasValue()) {
      apply(value.value(), value.rowDigests());
      setStatus(ListStatus::ready);
    } else if (value.hasError()) {
      apply({});
      setStatus(ListStatus::error, value.errorText(), value.errorPtr());
    } else {
      // A source that starts over keeps its rows until it delivers.
      setStatus(ListStatus::loading);
    }
    deliveryApplied();
  }
  static bool same(const T& a, const T& b) {
    if constexpr (requires(const T& x, const T& y) { x == y; }) return a == b;
    else return false;  // rows without == always count as changed
  }
  // Rows read with a digest of their values (`rowDigest`, 0 when unknown) are equal, keys
  // included, when the digests are: a check that reads no text.
  static bool sameDigest(const T& a, const T& b) {
    if constexpr (requires(const T& x) { x.rowDigest; }) return a.rowDigest != 0 && a.rowDigest == b.rowDigest;
    else return false;
  }
  void applyMiddle(const std::vector<T>& next, int a, int oldEnd, int newEnd);
  bool applySingleMove(const std::vector<T>& next, int a, int end);
  void emitChanged(const std::vector<T>& next, int from, int to, const std::vector<char>* kept);
  void moveRow(int from, int to);

  KeyFn key_;
  std::function<QString(const T&)> text_;
  std::optional<Source> source_;
  std::vector<T> rows_;
  // The digests of rows_ in their order, when the last list applied came with them.
  std::shared_ptr<const state::RowDigests> digests_;
  state::Subscription sub_;  // last: released first
};

// ----- template bodies -----

template <class N>
void LiveListModelBase::setPageLimit(const state::NotifierProvider<N>& limit, int pageSize) {
  Q_ASSERT(container_);
  readLimit_ = [this, limit] { return int(container_->read(limit).state()); };
  writeLimit_ = [this, limit](int n) { container_->read(limit).setState(n); };
  pageSize_ = pageSize;
  // Held so the limit is not released (and reset) between two pages.
  limitSub_ = container_->listen(limit, [] {});
}

template <class T>
void LiveListModel<T>::apply(const std::vector<T>& next, std::shared_ptr<const state::RowDigests> digests) {
  applying_ = true;
  const int oldCount = int(rows_.size());
  const int newCount = int(next.size());
  if (digests && digests->size() != next.size()) digests.reset();
  // Equal known digests make equal rows: the scans below then read two compact arrays, not
  // a row of each list per step (which, for a long list cold in the cache, cost milliseconds).
  const quint64* was = digests_ && digests ? digests_->data() : nullptr;
  const quint64* now = was ? digests->data() : nullptr;
  auto equalAt = [&](int i, int j) {
    if (was && was[i] != 0 && was[i] == now[j]) return true;
    return same(rows_[size_t(i)], next[size_t(j)]);
  };
  // Rows that are equal at both ends are left alone; only the middle is compared by key.
  const int common = std::min(oldCount, newCount);
  const int a = firstDifference(common, [&](int begin, int end) {
    for (int i = begin; i < end; ++i)
      if (!equalAt(i, i)) return i;
    return end;
  });
  const int tail = firstDifference(common - a, [&](int begin, int end) {
    for (int k = begin; k < end; ++k)
      if (!equalAt(oldCount - 1 - k, newCount - 1 - k)) return k;
    return end;
  });
  const int oldEnd = oldCount - tail, newEnd = newCount - tail;
  std::shared_ptr<const state::RowDigests> previous = std::move(digests_);  // rows_ moves towards `next` now
  if (a < oldEnd || a < newEnd) applyMiddle(next, a, oldEnd, newEnd);
  // A row kept because its values equal the new one's has the new one's digest too.
  digests_ = std::move(digests);
  state::detail::retire(std::move(previous));
  applying_ = false;
}

template <class T>
void LiveListModel<T>::moveRow(int from, int to) {
  // `to` is the row's index after the move.
  if (from == to) return;
  beginMoveRows(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to);
  auto first = rows_.begin();
  if (to > from) std::rotate(first + from, first + from + 1, first + to + 1);
  else std::rotate(first + to, first + from, first + from + 1);
  endMoveRows();
}

template <class T>
void LiveListModel<T>::applyMiddle(const std::vector<T>& next, int a, int oldEnd, int newEnd) {
  // Key -> position in `next` for the new middle; a repeated key counts once.
  if (oldEnd == a) {  // only new rows
    beginInsertRows(QModelIndex(), a, newEnd - 1);
    rows_.insert(rows_.begin() + a, next.begin() + a, next.begin() + newEnd);
    endInsertRows();
    return;
  }
  if (newEnd == a) {  // only removed rows
    beginRemoveRows(QModelIndex(), a, oldEnd - 1);
    rows_.erase(rows_.begin() + a, rows_.begin() + oldEnd);
    endRemoveRows();
    return;
  }
  if (oldEnd - a == newEnd - a && oldEnd - a >= 2 && applySingleMove(next, a, oldEnd)) return;
  std::vector<char> claimed(static_cast<size_t>(newEnd - a), 0);
  std::vector<int> target(static_cast<size_t>(oldEnd - a), -1);  // old middle row -> its index in `next`, or -1
  constexpr int kPairwise = 8;
  if (oldEnd - a <= kPairwise && newEnd - a <= kPairwise) {
    // A few rows (a changed row): keys compared pairwise, with no map to allocate.
    for (int i = a; i < oldEnd; ++i) {
      const QString k = key_(rows_[size_t(i)]);
      int j = a;
      while (j < newEnd && key_(next[size_t(j)]) != k) ++j;  // the first occurrence wins
      if (j == newEnd || claimed[size_t(j - a)]) continue;
      claimed[size_t(j - a)] = 1;
      target[size_t(i - a)] = j;
    }
  } else {
    // Keys computed once; the map looks at them without copying.
    std::vector<QString> newKeys;
    newKeys.reserve(size_t(newEnd - a));
    for (int j = a; j < newEnd; ++j) newKeys.push_back(key_(next[size_t(j)]));
    QHash<QStringView, int> newAt;
    newAt.reserve(newEnd - a);
    for (int j = newEnd - 1; j >= a; --j) newAt.insert(QStringView(newKeys[size_t(j - a)]), j);  // the first occurrence wins
    for (int i = a; i < oldEnd; ++i) {
      const QString k = key_(rows_[size_t(i)]);
      auto it = newAt.constFind(QStringView(k));
      if (it == newAt.cend() || claimed[size_t(*it - a)]) continue;
      claimed[size_t(*it - a)] = 1;
      target[size_t(i - a)] = *it;
    }
  }

  // 1. Removed rows, in runs, from the end so earlier indexes stay valid.
  for (int i = oldEnd - 1; i >= a;) {
    if (target[size_t(i - a)] >= 0) {
      --i;
      continue;
    }
    int first = i;
    while (first - 1 >= a && target[size_t(first - 1 - a)] < 0) --first;
    beginRemoveRows(QModelIndex(), first, i);
    rows_.erase(rows_.begin() + first, rows_.begin() + i + 1);
    target.erase(target.begin() + (first - a), target.begin() + (i - a) + 1);
    endRemoveRows();
    i = first - 1;
  }

  // 2. Moves: rows outside one longest in-order run go next to their predecessor.
  const int kept = int(target.size());
  std::vector<char> placed = longestIncreasing(target);
  std::vector<int> order;  // positions (in the middle) of rows to move, by target
  for (int k = 0; k < kept; ++k)
    if (!placed[size_t(k)]) order.push_back(target[size_t(k)]);
  std::sort(order.begin(), order.end());
  constexpr int kMaxSingleMoves = 64;
  if (int(order.size()) > kMaxSingleMoves) {
    // A new order (a re-sort): one layout change instead of thousands of moves.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> perm(static_cast<size_t>(kept));
    for (int k = 0; k < kept; ++k) perm[size_t(k)] = k;
    std::sort(perm.begin(), perm.end(), [&](int x, int y) { return target[size_t(x)] < target[size_t(y)]; });
    std::vector<int> newPos(static_cast<size_t>(kept));
    for (int k = 0; k < kept; ++k) newPos[size_t(perm[size_t(k)])] = k;
    std::vector<T> sorted;
    sorted.reserve(size_t(kept));
    for (int k = 0; k < kept; ++k) sorted.push_back(std::move(rows_[size_t(a + perm[size_t(k)])]));
    std::move(sorted.begin(), sorted.end(), rows_.begin() + a);
    std::vector<int> sortedTarget(static_cast<size_t>(kept));
    for (int k = 0; k < kept; ++k) sortedTarget[size_t(k)] = target[size_t(perm[size_t(k)])];
    target = std::move(sortedTarget);
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& i : from) {
      const int r = i.row();
      to << (r >= a && r < a + kept ? index(a + newPos[size_t(r - a)]) : i);
    }
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
  } else {
    for (int t : order) {
      int from = -1, pred = -1;
      for (int k = 0; k < kept; ++k) {
        const int tk = target[size_t(k)];
        if (tk == t) from = k;
        else if (placed[size_t(k)] && tk < t) pred = k;
      }
      // Right after its predecessor among the rows already in order.
      int to = pred < 0 ? 0 : (pred < from ? pred + 1 : pred);
      moveRow(a + from, a + to);
      auto tb = target.begin();
      auto pb = placed.begin();
      if (to > from) {
        std::rotate(tb + from, tb + from + 1, tb + to + 1);
        std::rotate(pb + from, pb + from + 1, pb + to + 1);
      } else if (to < from) {
        std::rotate(tb + to, tb + from, tb + from + 1);
        std::rotate(pb + to, pb + from, pb + from + 1);
      }
      placed[size_t(to)] = 1;
    }
  }

  // 3. New rows, in runs, at their place (every row before them is already there).
  for (int j = a; j < newEnd;) {
    if (claimed[size_t(j - a)]) {
      ++j;
      continue;
    }
    int last = j;
    while (last + 1 < newEnd && !claimed[size_t(last + 1 - a)]) ++last;
    beginInsertRows(QModelIndex(), j, last);
    rows_.insert(rows_.begin() + j, next.begin() + j, next.begin() + last + 1);
    endInsertRows();
    j = last + 1;
  }

  // 4. Changed rows among those that stayed.
  emitChanged(next, a, newEnd, &claimed);
}

template <class T>
bool LiveListModel<T>::applySingleMove(const std::vector<T>& next, int a, int end) {
  // The rows equal at both ends were cut off, so one row moved leaves exactly the span it
  // crossed: its first row went to the end, or its last row to the front.
  auto keysShifted = [&](int oldFrom, int newFrom, int count) {
    for (int i = 0; i < count; ++i) {
      const T& was = rows_[size_t(oldFrom + i)];
      const T& now = next[size_t(newFrom + i)];
      if (!sameDigest(was, now) && key_(was) != key_(now)) return false;
    }
    return true;
  };
  const int span = end - a;
  if (key_(rows_[size_t(a)]) == key_(next[size_t(end - 1)]) && keysShifted(a + 1, a, span - 1)) moveRow(a, end - 1);
  else if (key_(rows_[size_t(end - 1)]) == key_(next[size_t(a)]) && keysShifted(a, a + 1, span - 1)) moveRow(end - 1, a);
  else return false;
  emitChanged(next, a, end, nullptr);
  return true;
}

template <class T>
void LiveListModel<T>::emitChanged(const std::vector<T>& next, int from, int to, const std::vector<char>* kept) {
  // Rows in [from, to) stand where `next` has them; `kept` (by position - from) marks the rows
  // that were there before (new rows were just inserted and are not "changed").
  auto stayed = [&](int j) { return !kept || (*kept)[size_t(j - from)]; };
  for (int j = from; j < to;) {
    if (!stayed(j) || same(rows_[size_t(j)], next[size_t(j)])) {
      ++j;
      continue;
    }
    int last = j;
    rows_[size_t(j)] = next[size_t(j)];
    while (last + 1 < to && stayed(last + 1) && !same(rows_[size_t(last + 1)], next[size_t(last + 1)])) {
      ++last;
      rows_[size_t(last)] = next[size_t(last)];
    }
    emit dataChanged(index(j), index(last));
    j = last + 1;
  }
}

}  // namespace zanvo::ui
