// Fuzzy ranking and word-prefix filtering over a large generated catalogue of product names,
// and the global search's statements over a generated shop of 50,000 products (two sizes
// each, brands and barcodes), 5,000 customers and 500 vendors: each search from its first
// searched letters, as typed, one that matches nothing and one that few products match. The
// products' statement is also run as it was written before the name index (lower() of every
// name, the stock of every match), on the same file, for comparison.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <ctime>
#include <random>
#include <vector>

#include "core/search/FuzzySearch.h"
#include "core/search/SearchMatch.h"
#include "data/search/GlobalSearch.h"
#include "data/shared/Session.h"
#include "data/shared/AppSchema.h"
#include "data/shared/Store.h"
#include "support/ProgramAllocator.h"

using namespace zanvo;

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

// ----- the global search's statements -----

const char* const kBrands[] = {"Tapal", "Lipton", "Shan", "National", "Dalda", "Sufi", "Olpers", "Nestle", "Knorr"};
const char* const kKinds[] = {"Tea", "Oil", "Ghee", "Masala", "Milk", "Soap", "Biscuit", "Juice", "Rice", "Flour"};

// One store for the whole run (the process-wide one, as in the program), filled the same way
// every time.
LocalStore& searchShop() {
  static QTemporaryDir dir;
  static LocalStore* store = [] {
    setLocalStore(LocalStore::open(dir.filePath(QStringLiteral("pos_app.db")), zanvo::appSchema()));
    LocalStore* s = &localStore();
    s->applyDownloaded([](SqlExecutor& tx) {
      for (int i = 0; i < 50'000; ++i) {
        const QString id = QStringLiteral("p%1").arg(i);
        tx.execute(QStringLiteral("INSERT INTO products(id, shop_id, category_id, name, brand, barcode, is_weighed, "
                                  "is_active, track_stock) VALUES (?, 's1', 'c1', ?, ?, ?, 0, ?, 1)"),
                   {id, QStringLiteral("%1 %2 %3").arg(kBrands[i % 9], kKinds[(i / 9) % 10]).arg(i),
                    QString::fromLatin1(kBrands[(i / 90) % 9]),
                    QStringLiteral("89640%1").arg(i, 8, 10, QLatin1Char('0')), i % 50 == 0 ? 0 : 1});
        for (int k = 0; k < 2; ++k)
          tx.execute(QStringLiteral("INSERT INTO product_variants(id, shop_id, product_id, size_label, selling_price, "
                                    "stock_quantity, is_active) VALUES (?, 's1', ?, ?, 100, ?, 1)"),
                     {QStringLiteral("v%1-%2").arg(i).arg(k), id, k ? QStringLiteral("1 kg") : QStringLiteral("500 g"),
                      (i * 7 + k) % 41});
      }
      for (int i = 0; i < 5'000; ++i)
        tx.execute(QStringLiteral("INSERT INTO customers(id, shop_id, name, phone, customer_type, credit_limit) "
                                  "VALUES (?, 's1', ?, ?, 'individual', 0)"),
                   {QStringLiteral("c%1").arg(i), QStringLiteral("Customer %1 Khan").arg(i),
                    QStringLiteral("0300%1").arg(i, 7, 10, QLatin1Char('0'))});
      for (int i = 0; i < 500; ++i)
        tx.execute(QStringLiteral("INSERT INTO vendors(id, shop_id, name, phone) VALUES (?, 's1', ?, ?)"),
                   {QStringLiteral("w%1").arg(i), QStringLiteral("Vendor %1 Traders").arg(i),
                    QStringLiteral("0321%1").arg(i, 7, 10, QLatin1Char('0'))});
    });
    return s;
  }();
  return *store;
}

// Each iteration is one search of `typed`, in turn: what the worker runs per key.
void searchAsTyped(benchmark::State& state, const QStringList& typed) {
  LocalStore& db = searchShop();
  const std::optional<QString> shop = QStringLiteral("s1");
  int n = 0;
  size_t hits = 0;
  for (auto _ : state) {
    const QString& q = typed[n++ % typed.size()];
    db.readTransaction([&](SqlExecutor& tx) { hits += searchLocalData(tx, shop, q).size(); });
  }
  benchmark::DoNotOptimize(hits);
}

// The first searched text (two letters) over every product, then one more letter at a time.
void BM_GlobalSearch_FirstLetters(benchmark::State& state) { searchAsTyped(state, {QStringLiteral("ta")}); }
void BM_GlobalSearch_Typing(benchmark::State& state) {
  searchAsTyped(state, {"ta", "tap", "tapa", "tapal", "tapal ", "tapal t", "tapal te", "tapal tea"});
}
// Nothing matches: no word of any product starts with the text.
void BM_GlobalSearch_NoMatch(benchmark::State& state) { searchAsTyped(state, {QStringLiteral("zq")}); }
// A number typed: a thousand products hold a word starting with it, spread over the names.
void BM_GlobalSearch_Digits(benchmark::State& state) { searchAsTyped(state, {QStringLiteral("12")}); }
// A few products (eleven) hold a word starting with it.
void BM_GlobalSearch_Few(benchmark::State& state) { searchAsTyped(state, {QStringLiteral("4999")}); }

// The products' statement as it was before the name index, on the same file.
void productsBefore(benchmark::State& state, const QString& query) {
  LocalStore& db = searchShop();
  const QString sql = QStringLiteral(
      "SELECT p.id, p.name, p.brand,"
      " (SELECT SUM(v.stock_quantity) FROM product_variants v"
      "   WHERE v.product_id = p.id AND v.deleted_at IS NULL) AS stock"
      " FROM products p"
      " WHERE p.shop_id = ? AND p.is_active = 1 AND p.deleted_at IS NULL"
      "  AND (lower(p.name) LIKE ? ESCAPE '\\' OR lower(p.name) LIKE ? ESCAPE '\\'"
      "   OR lower(p.brand) LIKE ? ESCAPE '\\' OR lower(p.barcode) LIKE ? ESCAPE '\\')"
      " ORDER BY lower(p.name) ASC LIMIT 5");
  const QStringList w = wordPrefixLikes(query);
  const QString p = prefixLike(query);
  size_t rows = 0;
  for (auto _ : state) rows += db.getAll(sql, {QStringLiteral("s1"), w[0], w[1], w[0], p}).size();
  benchmark::DoNotOptimize(rows);
}
void BM_GlobalSearchProductsBefore_FirstLetters(benchmark::State& state) {
  productsBefore(state, QStringLiteral("ta"));
}
void BM_GlobalSearchProductsBefore_NoMatch(benchmark::State& state) { productsBefore(state, QStringLiteral("zq")); }

// The walk along the name index alone (what a text many names hold takes), for the share of
// the whole search; with no match it reads every live product's name, brand and barcode.
void productsNow(benchmark::State& state, const QString& query) {
  LocalStore& db = searchShop();
  const QStringList w = wordPrefixLikes(query);
  const QString p = prefixLike(query);
  size_t rows = 0;
  for (auto _ : state) rows += db.getAll(globalSearchProductsSql(), {QStringLiteral("s1"), w[0], w[1], w[0], p}).size();
  benchmark::DoNotOptimize(rows);
}
void BM_GlobalSearchProducts_FirstLetters(benchmark::State& state) { productsNow(state, QStringLiteral("ta")); }
void BM_GlobalSearchProducts_NoMatch(benchmark::State& state) { productsNow(state, QStringLiteral("zq")); }

// Through the provider as the sheet asks it: the search handed to the read worker and its hits
// taken back on this thread. Wall time until the hits are here, and this thread's CPU time
// (`ui_thread_ms`), per search; each search is a new text (one more trailing blank), as typing is.
void providerSearches(benchmark::State& state, const QString& text) {
  searchShop();
  state::ProviderContainer container;
  container.overrideWith(
      currentShopIdProvider,
      std::function<void(state::Ref&, state::StreamSink<std::optional<QString>>)>(
          [](state::Ref&, state::StreamSink<std::optional<QString>> sink) { sink.data(QString("s1")); }));
  auto threadMs = [] {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
  };
  double uiMs = 0;
  int n = 0;
  state::Subscription shown;
  for (auto _ : state) {
    const QString key = text + QString(n++ % 64, QLatin1Char(' '));
    const double before = threadMs();
    QEventLoop wait;
    bool answered = false;
    shown = container.listen(globalSearchProvider(key), [&] {
      answered = true;
      wait.quit();
    });
    // Sleeps in the event loop until the answer is delivered.
    if (!answered && container.read(globalSearchProvider(key)).isLoading()) wait.exec();
    uiMs += threadMs() - before;
  }
  shown.cancel();
  state.counters["ui_thread_ms"] = benchmark::Counter(uiMs / double(state.iterations()));
}
void BM_GlobalSearchProvider_FirstLetters(benchmark::State& state) { providerSearches(state, QStringLiteral("ta")); }
void BM_GlobalSearchProvider_NoMatch(benchmark::State& state) { providerSearches(state, QStringLiteral("zq")); }

BENCHMARK(BM_GlobalSearchProvider_FirstLetters)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlobalSearchProvider_NoMatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlobalSearch_FirstLetters)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlobalSearch_Typing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlobalSearch_NoMatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlobalSearch_Digits)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlobalSearch_Few)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlobalSearchProducts_FirstLetters)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlobalSearchProducts_NoMatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlobalSearchProductsBefore_FirstLetters)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlobalSearchProductsBefore_NoMatch)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  zanvo::bench::useProgramAllocator();
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (zanvo::hasLocalStore()) zanvo::setLocalStore(nullptr);
  return 0;
}
