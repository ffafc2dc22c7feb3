// The live list model on a 50,000-row product list: what one changed, inserted or removed
// row costs when a new list arrives (the rows are compared, one row's signal is sent), and
// the same through the provider container as a live query delivers it. Each delivery is a
// fresh list, as a re-run query gives, not a copy sharing the old texts.
#include "data/models/Product.h"
#include "platform/state/State.h"
#include "ui/models/LiveListModel.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

using namespace zanvo;
using namespace zanvo::ui;

namespace {

constexpr int kRows = 50'000;

QString fresh(const QString& s) { return QString(s.constData(), s.size()); }  // new buffer, same text

Product product(int i) {
  Product p;
  p.id = QStringLiteral("%1-2222-4333-8444-%2").arg(i, 8, 16, QLatin1Char('0')).arg(i, 12, 10, QLatin1Char('0'));
  p.categoryId = QStringLiteral("cat-%1").arg(i % 50);
  p.name = QStringLiteral("Product %1 Tea").arg(i, 6, 10, QLatin1Char('0'));
  if (i % 3) p.brand = QStringLiteral("Brand %1").arg(i % 36);
  p.isWeighed = i % 10 == 0;
  if (p.isWeighed) {
    p.weighedUnit = QStringLiteral("kg");
    p.currentRatePerUnit = 100 + i % 900;
    p.currentStockGrams = i % 50'000;
  }
  return p;
}

// A deep copy: every text in its own buffer.
std::vector<Product> freshCopy(const std::vector<Product>& rows) {
  std::vector<Product> out;
  out.reserve(rows.size());
  for (const auto& r : rows) {
    Product p = r;
    p.id = fresh(r.id);
    p.categoryId = fresh(r.categoryId);
    p.name = fresh(r.name);
    if (r.brand) p.brand = fresh(*r.brand);
    if (r.weighedUnit) p.weighedUnit = fresh(*r.weighedUnit);
    out.push_back(std::move(p));
  }
  return out;
}

std::vector<Product> baseRows() {
  std::vector<Product> rows;
  rows.reserve(kRows);
  for (int i = 0; i < kRows; ++i) rows.push_back(product(i));
  return rows;
}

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
void modelBackAndForth(benchmark::State& state, Edit edit) {
  state::ProviderContainer container;
  LiveListModel<Product> model(container, keyOf);
  const std::vector<Product> a = baseRows();
  std::vector<Product> b = freshCopy(a);
  edit(b);
  const std::vector<Product> a2 = freshCopy(a);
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
  modelBackAndForth(state, [](std::vector<Product>& rows) { rows[kRows / 2].name += QStringLiteral(" (new)"); });
}
BENCHMARK(BM_Model_OneRowChanged)->Unit(benchmark::kMicrosecond);

void BM_Model_OneRowInserted(benchmark::State& state) {
  modelBackAndForth(state, [](std::vector<Product>& rows) { rows.insert(rows.begin() + kRows / 2, product(kRows + 1)); });
}
BENCHMARK(BM_Model_OneRowInserted)->Unit(benchmark::kMicrosecond);

void BM_Model_OneRowMoved(benchmark::State& state) {
  modelBackAndForth(state, [](std::vector<Product>& rows) {
    std::rotate(rows.begin() + 100, rows.begin() + 101, rows.begin() + kRows - 100);
  });
}
BENCHMARK(BM_Model_OneRowMoved)->Unit(benchmark::kMicrosecond);

void BM_Model_SameList(benchmark::State& state) {
  modelBackAndForth(state, [](std::vector<Product>&) {});
}
BENCHMARK(BM_Model_SameList)->Unit(benchmark::kMicrosecond);

// The first list into an empty model: every row copied in, one insert signal.
void BM_Model_FirstFill(benchmark::State& state) {
  const std::vector<Product> rows = baseRows();
  for (auto _ : state) {
    state::ProviderContainer container;
    LiveListModel<Product> model(container, keyOf);
    model.apply(rows);
    benchmark::DoNotOptimize(model.rowCount());
  }
}
BENCHMARK(BM_Model_FirstFill)->Unit(benchmark::kMillisecond);

// A live query's delivery end to end: the container takes the new list (comparing it with
// the old one), tells the model, the model sends the row's signal.
const state::StreamProvider<std::vector<Product>> listProvider{"listProvider",
                                                                [](state::Ref&, state::StreamSink<std::vector<Product>>) {}};

void BM_Container_OneRowChanged(benchmark::State& state) {
  state::ProviderContainer container;
  state::StreamSink<std::vector<Product>> sink;
  container.overrideWith(listProvider, std::function<void(state::Ref&, state::StreamSink<std::vector<Product>>)>(
                                           [&](state::Ref&, state::StreamSink<std::vector<Product>> s) { sink = s; }));
  LiveListModel<Product> model(container, keyOf);
  model.setSource(listProvider);
  const std::vector<Product> a = baseRows();
  std::vector<Product> b = freshCopy(a);
  b[kRows / 2].name += QStringLiteral(" (new)");
  sink.data(a);
  Signals sig(model);
  int deliveries = 0;
  bool toB = true;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<Product> next = freshCopy(toB ? b : a);
    state.ResumeTiming();
    sink.data(std::move(next));
    toB = !toB;
    ++deliveries;
  }
  sig.report(state, deliveries);
}
BENCHMARK(BM_Container_OneRowChanged)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
