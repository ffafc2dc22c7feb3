// Fuzzy ranking and word-prefix filtering over a large generated catalogue of product names.
#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>
#include <random>
#include <vector>

#include "core/search/FuzzySearch.h"
#include "core/search/SearchMatch.h"

namespace {

const std::vector<QString>& productNames() {
  static const std::vector<QString> names = [] {
    const QStringList brands{"Shan", "National", "Nestle", "Olpers", "Tapal", "Lipton", "Knorr", "Dalda",
                             "Habib", "Sufi", "Kolson", "Peek Freans", "Lu", "Coca-Cola", "Pepsi", "Surf"};
    const QStringList items{"Chicken Karahi Masala", "Biryani Masala", "Black Coffee", "Danedar Tea",
                            "Basmati Rice", "Cooking Oil", "Banaspati Ghee", "Sugar", "Atta Flour",
                            "Daal Masoor", "Milk Pack", "Yogurt", "Ketchup", "Noodles", "Biscuits",
                            "Cake Rusk", "Detergent Powder", "Shampoo", "Soap Bar", "Mineral Water",
                            "Cola Drink", "Orange Juice", "Samosa Patti", "Ice Cream Cone"};
    const QStringList sizes{"100g", "250g", "500g", "1kg", "1.5L", "500ml", "Family Pack", "(12 pcs)"};
    std::mt19937 rng(42);
    std::vector<QString> out;
    out.reserve(50000);
    for (int i = 0; i < 50000; ++i) {
      out.push_back(brands[int(rng() % brands.size())] + ' ' + items[int(rng() % items.size())] + ' ' +
                    sizes[int(rng() % sizes.size())]);
    }
    return out;
  }();
  return names;
}

void fuzzyFilterQuery(benchmark::State& state, const char* query) {
  const auto& names = productNames();
  const QString q = QString::fromLatin1(query);
  for (auto _ : state) {
    auto hits = zanvo::fuzzyFilter(names, q, [](const QString& s) { return s; });
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * qint64(names.size()));
}

void BM_FuzzyFilterPrefix(benchmark::State& state) { fuzzyFilterQuery(state, "bas"); }
void BM_FuzzyFilterSkeleton(benchmark::State& state) { fuzzyFilterQuery(state, "brni"); }
void BM_FuzzyFilterTypo(benchmark::State& state) { fuzzyFilterQuery(state, "chikcen"); }
void BM_FuzzyFilterNoMatch(benchmark::State& state) { fuzzyFilterQuery(state, "zxqvwk"); }

void BM_SearchMatchesWordPrefix(benchmark::State& state) {
  const auto& names = productNames();
  for (auto _ : state) {
    int count = 0;
    for (const QString& n : names) count += zanvo::searchMatches(n, QStringLiteral("mas")) ? 1 : 0;
    benchmark::DoNotOptimize(count);
  }
  state.SetItemsProcessed(state.iterations() * qint64(names.size()));
}

BENCHMARK(BM_FuzzyFilterPrefix)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FuzzyFilterSkeleton)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FuzzyFilterTypo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FuzzyFilterNoMatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchMatchesWordPrefix)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
