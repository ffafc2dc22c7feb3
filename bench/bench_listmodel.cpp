// The live list model on a 50,000-row product list: what one changed, inserted or removed
// row costs when a new list arrives (the rows are compared, one row's signal is sent), and
// the same through the provider container as a live query delivers it. Each delivery is a
// fresh list read from a fresh result, as a re-run query gives: new texts, each value
// carrying the digest of its row.
#include "data/stock/Product.h"
#include "platform/db/Row.h"
#include "platform/state/State.h"
#include "ui/models/LiveListModel.h"

#include <benchmark/benchmark.h>
#include <condition_variable>
#include <future>
#include <limits>
#include <mutex>
#include <stop_token>
#include <thread>

using namespace zanvo;
using namespace zanvo::ui;

namespace {

constexpr int kRows = 50'000;

using Table = std::vector<QVariantList>;  // the stored rows, in the query's order

const QStringList kColumns{"id", "shop_id", "category_id", "name", "brand", "is_weighed", "weighed_unit",
                           "current_rate_per_unit", "current_stock_grams", "low_stock_threshold_grams",
                           "track_stock", "barcode", "is_active", "updated_at"};

QVariantList stored(int i) {
  const bool weighed = i % 10 == 0;
  return {QStringLiteral("%1-2222-4333-8444-%2").arg(i, 8, 16, QLatin1Char('0')).arg(i, 12, 10, QLatin1Char('0')),
          QStringLiteral("shop-1"),
          QStringLiteral("cat-%1").arg(i % 50),
          QStringLiteral("Product %1 Tea").arg(i, 6, 10, QLatin1Char('0')),
          i % 3 ? QVariant(QStringLiteral("Brand %1").arg(i % 36)) : QVariant(),
          qint64(weighed ? 1 : 0),
          weighed ? QVariant(QStringLiteral("kg")) : QVariant(),
          weighed ? QVariant(double(100 + i % 900)) : QVariant(),
          weighed ? QVariant(qint64(i % 50'000)) : QVariant(),
          QVariant(),
          qint64(1),
          QVariant(),
          qint64(1),
          QStringLiteral("2026-01-01T00:00:00Z")};
}

Table baseTable() {
  Table t;
  t.reserve(kRows);
  for (int i = 0; i < kRows; ++i) t.push_back(stored(i));
  return t;
}

// The table as a query result: one compact result, as the store hands it out.
Rows result(const Table& table) {
  RowsBuilder b(std::make_shared<const ColumnIndex>(kColumns));
  b.reserve(qsizetype(table.size()), qsizetype(table.size()) * 160);
  for (const auto& r : table) {
    for (const auto& v : r) b.addVariant(v);
    b.endRow();
  }
  return b.finish();
}

// A fresh list of values read from `rows`: every text in its own buffer.
std::vector<Product> read(const Rows& rows) {
  std::vector<Product> out;
  out.reserve(rows.size());
  for (const auto& r : rows) out.push_back(Product::fromRow(r));
  return out;
}

std::vector<Product> read(const Table& table) { return read(result(table)); }

QString keyOf(const Product& p) { return p.id; }

// Counts the model's signals by kind.
struct Signals {
  int changed = 0, inserted = 0, removed = 0, moved = 0, resets = 0, layouts = 0;
  explicit Signals(QAbstractItemModel& m) {
    QObject::connect(&m, &QAbstractItemModel::dataChanged, [this] { ++changed; });
    QObject::connect(&m, &QAbstractItemModel::rowsInserted, [this] { ++inserted; });
    QObject::connect(&m, &QAbstractItemModel::rowsRemoved, [this] { ++removed; });
    QObject::connect(&m, &QAbstractItemModel::rowsMoved, [this] { ++moved; });
    QObject::connect(&m, &QAbstractItemModel::modelReset, [this] { ++resets; });
    QObject::connect(&m, &QAbstractItemModel::layoutChanged, [this] { ++layouts; });
  }
  void report(benchmark::State& state, int deliveries) const {
    const double n = std::max(1, deliveries);
    state.counters["changed/delivery"] = changed / n;
    state.counters["inserted/delivery"] = inserted / n;
    state.counters["removed/delivery"] = removed / n;
    state.counters["moved/delivery"] = moved / n;
    state.counters["resets"] = resets + layouts;
  }
};

// Two fresh lists that differ as `edit` says; the model goes back and forth between them.
template <class Edit>
void modelBackAndForth(benchmark::State& state, Edit edit, bool digests = true) {
  state::ProviderContainer container;
  LiveListModel<Product> model(container, keyOf);
  const Table base = baseTable();
  Table edited = base;
  edit(edited);
  std::vector<Product> a = read(base);
  std::vector<Product> b = read(edited);
  std::vector<Product> a2 = read(base);
  if (!digests)
    for (auto* list : {&a, &b, &a2})
      for (auto& p : *list) p.rowDigest = 0;
  model.apply(a);
  Signals sig(model);
  int deliveries = 0;
  bool toB = true;
  for (auto _ : state) {
    model.apply(toB ? b : a2);
    toB = !toB;
    ++deliveries;
  }
  sig.report(state, deliveries);
  state.counters["rows"] = double(model.rowCount());
}

void BM_Model_OneRowChanged(benchmark::State& state) {
  modelBackAndForth(state, [](Table& t) { t[kRows / 2][3] = t[kRows / 2][3].toString() + QStringLiteral(" (new)"); });
}
BENCHMARK(BM_Model_OneRowChanged)->Unit(benchmark::kMicrosecond);

// The same with values made by hand (no digest): every unchanged row compared field by field.
void BM_Model_OneRowChanged_NoDigest(benchmark::State& state) {
  modelBackAndForth(
      state, [](Table& t) { t[kRows / 2][3] = t[kRows / 2][3].toString() + QStringLiteral(" (new)"); }, false);
}
BENCHMARK(BM_Model_OneRowChanged_NoDigest)->Unit(benchmark::kMicrosecond);

void BM_Model_OneRowInserted(benchmark::State& state) {
  modelBackAndForth(state, [](Table& t) { t.insert(t.begin() + kRows / 2, stored(kRows + 1)); });
}
BENCHMARK(BM_Model_OneRowInserted)->Unit(benchmark::kMicrosecond);

void BM_Model_OneRowMoved(benchmark::State& state) {
  modelBackAndForth(state, [](Table& t) { std::rotate(t.begin() + 100, t.begin() + 101, t.begin() + kRows - 100); });
}
BENCHMARK(BM_Model_OneRowMoved)->Unit(benchmark::kMicrosecond);

void BM_Model_SameList(benchmark::State& state) {
  modelBackAndForth(state, [](Table&) {});
}
BENCHMARK(BM_Model_SameList)->Unit(benchmark::kMicrosecond);

// The first list into an empty model: every row copied in, one insert signal.
void BM_Model_FirstFill(benchmark::State& state) {
  const std::vector<Product> rows = read(baseTable());
  for (auto _ : state) {
    state::ProviderContainer container;
    LiveListModel<Product> model(container, keyOf);
    model.apply(rows);
    benchmark::DoNotOptimize(model.rowCount());
  }
}
BENCHMARK(BM_Model_FirstFill)->Unit(benchmark::kMillisecond);

// What reading the list costs (the values, and each value's digest) beside the digests alone.
void BM_Read_Values(benchmark::State& state) {
  const Rows rows = result(baseTable());
  for (auto _ : state) benchmark::DoNotOptimize(read(rows));
}
BENCHMARK(BM_Read_Values)->Unit(benchmark::kMillisecond);

void BM_Read_DigestsOnly(benchmark::State& state) {
  const std::vector<Product> values = read(baseTable());
  for (auto _ : state)
    for (const auto& p : values) benchmark::DoNotOptimize(p.digest());
}
BENCHMARK(BM_Read_DigestsOnly)->Unit(benchmark::kMillisecond);

// A live query's delivery end to end: the container takes the new list with the digest array
// made where it was read (comparing it with the old one through the arrays of both), tells
// the model, the model finds the row through the same arrays and sends the row's signal.
const state::StreamProvider<std::vector<Product>> listProvider{"listProvider",
                                                                [](state::Ref&, state::StreamSink<std::vector<Product>>) {}};

// A thread that reads lists, as the store's read worker does: their texts are made, and so
// belong to, that thread's heap, not the delivering thread's.
class ReadingThread {
public:
  template <class F>
  auto run(F f) -> decltype(f()) {
    std::packaged_task<decltype(f())()> task(std::move(f));
    auto done = task.get_future();
    {
      std::lock_guard lock(mutex_);
      job_ = [&task] { task(); };
    }
    wake_.notify_one();
    return done.get();
  }

private:
  void loop(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    while (wake_.wait(lock, stop, [this] { return bool(job_); })) {
      auto job = std::exchange(job_, {});
      lock.unlock();
      job();
      lock.lock();
    }
  }
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::function<void()> job_;
  std::jthread thread_{[this](std::stop_token stop) { loop(stop); }};  // last: stopped and joined first
};

// Arg 0: the list is read on this (the UI) thread and the replaced one destroyed here too, for
// the comparison on the same machine. Arg 1: read here, the replaced list destroyed on the
// dropping thread (a list read on the UI thread). Arg 2: read on a reading thread and destroyed
// on the dropping thread, as the product list is.
void BM_Container_OneRowChanged(benchmark::State& state) {
  const bool dropElsewhere = state.range(0) >= 1;
  const bool readElsewhere = state.range(0) == 2;
  const std::size_t wasRows = state::detail::dropElsewhereRows();
  state::detail::setDropElsewhereRows(dropElsewhere ? wasRows : std::numeric_limits<std::size_t>::max());
  state::ProviderContainer container;
  state::StreamSink<std::vector<Product>> sink;
  container.overrideWith(listProvider, std::function<void(state::Ref&, state::StreamSink<std::vector<Product>>)>(
                                           [&](state::Ref&, state::StreamSink<std::vector<Product>> s) { sink = s; }));
  LiveListModel<Product> model(container, keyOf);
  model.setSource(listProvider);
  const Table base = baseTable();
  Table edited = base;
  edited[kRows / 2][3] = edited[kRows / 2][3].toString() + QStringLiteral(" (new)");
  const Rows rowsA = result(base), rowsB = result(edited);
  ReadingThread reader;
  // The values and their digest array, made where the list is read.
  using Read = std::pair<std::vector<Product>, std::shared_ptr<const state::RowDigests>>;
  auto readList = [&](const Rows& rows) {
    auto work = [&rows] {
      std::vector<Product> values = read(rows);
      auto digests = state::rowDigestsOf(values);
      return Read{std::move(values), std::move(digests)};
    };
    return readElsewhere ? reader.run(work) : work();
  };
  {
    Read first = readList(rowsA);
    sink.data(std::move(first.first), std::move(first.second));
  }
  Signals sig(model);
  int deliveries = 0;
  bool toB = true;
  for (auto _ : state) {
    state.PauseTiming();
    Read next = readList(toB ? rowsB : rowsA);
    state.ResumeTiming();
    sink.data(std::move(next.first), std::move(next.second));
    toB = !toB;
    ++deliveries;
  }
  sig.report(state, deliveries);
  state::detail::setDropElsewhereRows(wasRows);
}
// A fixed count: the untimed read of 50k values is far longer than the timed delivery, and
// the time-based count would spend minutes on it.
BENCHMARK(BM_Container_OneRowChanged)->Arg(0)->Arg(1)->Arg(2)->Iterations(300)->Unit(benchmark::kMicrosecond);

}  // namespace
