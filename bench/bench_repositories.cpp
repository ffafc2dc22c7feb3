// Repository queries on a generated large shop: 50,000 products with 100,000 sizes, 5,000
// customers (2,000 of them owing) and 1,000,000 sale lines over two years. Each query runs
// through the local store with the model conversion the providers do, and the same SQL on a
// bare sqlite3 handle beside it, so the store's own cost is visible.
//
// The shop is generated once into a file in the temporary folder and reused by later runs
// (delete it, or set ZANVO_BENCH_REGENERATE=1, to build it again; ZANVO_BENCH_DB chooses the file).
#include "data/stock/Product.h"
#include "data/saleshistory/SaleHistoryEntry.h"
#include "data/shared/AppSchema.h"
#include "data/shared/Store.h"
#include "data/saleshistory/SalesHistoryQueries.h"
#include "data/dashboard/TopSellerQueries.h"
#include "data/udhari/UdhariOverviewQueries.h"
#include "data/search/GlobalSearch.h"
#include "data/settings/CategoryCountQueries.h"
#include "data/shared/Clock.h"
#include "support/BareRun.h"
#include "support/GeneratedFile.h"
#include "support/Statement.h"
#include "support/StoreOverBare.h"
#include "ui/models/LiveListModel.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>


using namespace zanvo;

namespace {

const QString kShop = QStringLiteral("11111111-2222-4333-8444-555555555555");
constexpr int kProducts = 50'000;
constexpr int kSizesPerProduct = 2;
constexpr int kCustomers = 5'000;
constexpr int kDebtors = 2'000;
constexpr int kSaleLines = 1'000'000;
constexpr int kLinesPerSale = 4;
constexpr int kSchemaVersion = 1;  // bump when the generated data changes

// The local index the top-sellers query wants (lines of one shop by creation time).
const char* kExtraIndex =
    "CREATE INDEX IF NOT EXISTS sale_items_shop_id_created_at ON sale_items (shop_id, created_at)";

// ZANVO_BENCH_DB names another file (so runs beside each other do not share one).
QString benchPath() {
  const QString chosen = qEnvironmentVariable("ZANVO_BENCH_DB");
  if (!chosen.isEmpty()) return chosen;
  return QDir::temp().filePath(QStringLiteral("zanvopos-bench-shop-v%1.db").arg(kSchemaVersion));
}

// ----- generation -----

using bench::Stmt;

QString uuidFor(const char* kind, qint64 n) {
  // Deterministic ids keep runs comparable; the shape is that of a UUID v4.
  return QStringLiteral("%1-%2-4%3-8%4-%5")
      .arg(qHash(QByteArray(kind)) & 0xffffffffu, 8, 16, QLatin1Char('0'))
      .arg(n >> 32 & 0xffff, 4, 16, QLatin1Char('0'))
      .arg(n >> 20 & 0xfff, 3, 16, QLatin1Char('0'))
      .arg(n >> 8 & 0xfff, 3, 16, QLatin1Char('0'))
      .arg(n & 0xffffffffffffLL, 12, 16, QLatin1Char('0'));
}

const char* const kWords[] = {"Tapal", "Lipton", "Shan", "National", "Dalda", "Sufi", "Olpers", "Nestle", "Knorr",
                              "Surf", "Lux", "Safeguard", "Colgate", "Peek", "Sooper", "Rio", "Gala", "Candi",
                              "Habib", "Mezan", "Eva", "Kisan", "Tullo", "Ariel", "Dettol", "Pampers", "Rafhan",
                              "Mitchells", "Shezan", "Nurpur", "Prema", "Haleeb", "Milo", "Tang", "Pepsi", "Sprite"};
const char* const kKinds[] = {"Tea", "Oil", "Ghee", "Masala", "Milk", "Soap", "Biscuit", "Juice", "Rice", "Flour",
                              "Sugar", "Daal", "Salt", "Ketchup", "Jam", "Noodles", "Shampoo", "Detergent"};
const char* const kMethods[] = {"cash", "cash", "cash", "card", "easypaisa", "bank_transfer", "udhari"};

// The shop's categories, and `products` products with two sizes each.
void insertCatalogue(sqlite3* db, QRandomGenerator& r, int products, const QString& created) {
  Stmt cat(db, "INSERT INTO categories (id, shop_id, name, display_order, is_system, created_at) VALUES (?, ?, ?, ?, 0, ?)");
  for (int i = 0; i < 50; ++i)
    cat.text(1, uuidFor("cat", i)).text(2, kShop).text(3, QStringLiteral("Category %1").arg(i)).integer(4, i)
        .text(5, created).run();

  Stmt prod(db, "INSERT INTO products (id, shop_id, category_id, name, brand, is_weighed, weighed_unit, "
                "current_rate_per_unit, current_stock_grams, is_active, track_stock, deleted_at, created_at, updated_at) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?, ?)");
  Stmt size(db, "INSERT INTO product_variants (id, shop_id, product_id, size_label, selling_price, cost_price, "
                "barcode, stock_quantity, display_order, is_active, created_at, updated_at) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?)");
  for (int p = 0; p < products; ++p) {
    const bool weighed = p % 10 == 0;
    const bool archived = p % 50 == 7;
    const QString name = QStringLiteral("%1 %2 %3").arg(kWords[r.bounded(36)], kKinds[r.bounded(18)]).arg(p);
    prod.text(1, uuidFor("prod", p)).text(2, kShop).text(3, uuidFor("cat", p % 50)).text(4, name)
        .text(5, kWords[p % 36]).integer(6, weighed ? 1 : 0);
    if (weighed) prod.text(7, "kg").real(8, 100 + r.bounded(900)).integer(9, r.bounded(50'000));
    else prod.null(7).null(8).null(9);
    prod.integer(10, archived ? 0 : 1);
    if (archived) prod.text(11, created); else prod.null(11);
    prod.text(12, created).text(13, created).run();
    for (int s = 0; s < kSizesPerProduct; ++s) {
      const qint64 id = qint64(p) * kSizesPerProduct + s;
      const double price = 50 + r.bounded(2000);
      size.text(1, uuidFor("size", id)).text(2, kShop).text(3, uuidFor("prod", p))
          .text(4, s == 0 ? "Small" : "Large").real(5, price).real(6, price * 0.8)
          .text(7, QStringLiteral("89%1").arg(id, 11, 10, QLatin1Char('0'))).integer(8, r.bounded(200))
          .integer(9, s).text(10, created).text(11, created).run();
    }
  }
}

void generate(const QString& path) {
  QFile::remove(path);
  QFile::remove(path + "-wal");
  QFile::remove(path + "-shm");
  auto store = LocalStore::open(path, appSchema());
  sqlite3* db = store->handle();
  QRandomGenerator r(20250310);
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const QString created = isoTimestamp(now.addYears(-2));

  // Rows applied as a download: they are the shop's data, not local changes to upload.
  store->applyDownloaded([&](SqlExecutor&) {
    Stmt user(db, "INSERT INTO users (id, shop_id, role, full_name, is_active) VALUES (?, ?, ?, ?, 1)");
    for (int i = 0; i < 5; ++i)
      user.text(1, uuidFor("user", i)).text(2, kShop).text(3, i == 0 ? "owner" : "salesperson")
          .text(4, QStringLiteral("Staff %1").arg(i)).run();

    insertCatalogue(db, r, kProducts, created);

    Stmt cust(db, "INSERT INTO customers (id, shop_id, name, phone, credit_limit, customer_type, business_name, "
                  "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    Stmt acc(db, "INSERT INTO credit_accounts (id, shop_id, counterparty_type, counterparty_id, direction, "
                 "current_balance, last_activity_at, created_at, updated_at) VALUES (?, ?, 'customer', ?, 'receivable', ?, ?, ?, ?)");
    for (int c = 0; c < kCustomers; ++c) {
      const bool shop = c % 5 == 0;
      const QString updated = isoTimestamp(now.addSecs(-qint64(r.bounded(700)) * 86400));
      cust.text(1, uuidFor("cust", c)).text(2, kShop).text(3, QStringLiteral("%1 Customer %2").arg(kWords[c % 36]).arg(c))
          .text(4, QStringLiteral("03%1").arg(c, 9, 10, QLatin1Char('0'))).real(5, 5000).text(6, shop ? "shop" : "individual");
      if (shop) cust.text(7, QStringLiteral("%1 Store").arg(kKinds[c % 18])); else cust.null(7);
      cust.text(8, created).text(9, updated).run();
      if (c < kDebtors + 500) {  // 500 settled accounts that the overview must skip
        acc.text(1, uuidFor("acc", c)).text(2, kShop).text(3, uuidFor("cust", c))
            .real(4, c < kDebtors ? 100 + r.bounded(9000) : 0)
            .text(5, isoTimestamp(now.addSecs(-qint64(r.bounded(120 * 86400))))).text(6, created).text(7, created).run();
      }
    }

    Stmt sale(db, "INSERT INTO sales (id, shop_id, salesperson_id, customer_id, receipt_number, subtotal, discount_amount, "
                  "total_amount, amount_paid, payment_method, is_return, sold_at, created_at, updated_at) "
                  "VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?, ?, 0, ?, ?, ?)");
    Stmt line(db, "INSERT INTO sale_items (id, shop_id, sale_id, salesperson_id, product_variant_id, product_name_snapshot, "
                  "variant_label_snapshot, quantity, unit_price, line_total, cost_price_snapshot, created_at) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const int sales = kSaleLines / kLinesPerSale;
    const qint64 span = 2LL * 365 * 86400;
    for (int s = 0; s < sales; ++s) {
      // Oldest first, evenly over two years up to now.
      const QString at = isoTimestamp(now.addSecs(-span + span * s / sales));
      const QString saleId = uuidFor("sale", s);
      const QString staff = uuidFor("user", s % 5);
      double total = 0;
      for (int l = 0; l < kLinesPerSale; ++l) {
        // A skewed choice so that some sizes sell far more than others.
        const int p = int(r.bounded(kProducts) * r.generateDouble() * r.generateDouble());
        const int qty = 1 + int(r.bounded(3));
        const double price = 50 + (p % 2000);
        total += qty * price;
        line.text(1, uuidFor("line", qint64(s) * kLinesPerSale + l)).text(2, kShop).text(3, saleId).text(4, staff)
            .text(5, uuidFor("size", qint64(p) * kSizesPerProduct + (l & 1)))
            .text(6, QStringLiteral("Product %1").arg(p)).text(7, (l & 1) ? "Large" : "Small").integer(8, qty)
            .real(9, price).real(10, qty * price).real(11, price * 0.8).text(12, at).run();
      }
      const char* method = kMethods[s % 7];
      sale.text(1, saleId).text(2, kShop).text(3, staff);
      if (s % 3 == 0) sale.text(4, uuidFor("cust", s % kCustomers)); else sale.null(4);
      sale.integer(5, s + 1).real(6, total).real(7, total).real(8, qstrcmp(method, "udhari") == 0 ? 0 : total)
          .text(9, method).text(10, at).text(11, at).text(12, at).run();
    }
  });
  sqlite3_exec(db, "ANALYZE", nullptr, nullptr, nullptr);
}

// ----- the shop under test -----

struct Shop {
  std::unique_ptr<LocalStore> store;
  sqlite3* bare = nullptr;
};

Shop& shop() {
  static Shop s = [] {
    const QString path = benchPath();
    bench::ensureGenerated(path, "SELECT COUNT(*) FROM sale_items", kSaleLines, generate);
    Shop sh;
    sh.store = LocalStore::open(path, appSchema());
    sh.store->execute(QString::fromLatin1(kExtraIndex));
    sqlite3_open_v2(path.toUtf8().constData(), &sh.bare, SQLITE_OPEN_READONLY, nullptr);
    return sh;
  }();
  return s;
}

int64_t bareRun(const QString& sql, const SqlArgs& args) { return bench::bareRun(shop().bare, sql, args); }

const QString kProductsSql =
    QStringLiteral("SELECT * FROM products WHERE shop_id = ? AND is_active = 1 AND deleted_at IS NULL ORDER BY name ASC");

SqlStatement historySearch() {
  SalesHistoryFilters f;
  f.query = QStringLiteral("12");
  f.limit = 50;
  return salesHistoryQuery(kShop, f);
}

// ----- benchmarks -----

void BM_ProductList_Store(benchmark::State& state) {
  auto& db = *shop().store;
  size_t n = 0;
  for (auto _ : state) {
    auto products = rowsAs<Product>(db.getAll(kProductsSql, {kShop}));
    n = products.size();
    benchmark::DoNotOptimize(products);
  }
  state.counters["rows"] = double(n);
}
BENCHMARK(BM_ProductList_Store)->Unit(benchmark::kMillisecond);

// The same list shown: the products handed to a live list model (its first delivery).
void BM_ProductList_StoreAndListModel(benchmark::State& state) {
  auto& db = *shop().store;
  size_t n = 0;
  for (auto _ : state) {
    ui::LiveListModel<Product> model([](const Product& p) { return p.id; });
    model.setRows(rowsAs<Product>(db.getAll(kProductsSql, {kShop})));
    n = size_t(model.rowCount());
  }
  state.counters["rows"] = double(n);
}
BENCHMARK(BM_ProductList_StoreAndListModel)->Unit(benchmark::kMillisecond);

// The model conversion alone, from rows read once.
void BM_ProductList_ModelsOnly(benchmark::State& state) {
  const Rows rows = shop().store->getAll(kProductsSql, {kShop});
  for (auto _ : state) {
    auto products = rowsAs<Product>(rows);
    benchmark::DoNotOptimize(products);
  }
  state.counters["rows"] = double(rows.size());
}
BENCHMARK(BM_ProductList_ModelsOnly)->Unit(benchmark::kMillisecond);

// The store's rows alone, without the model conversion.
void BM_ProductList_StoreRowsOnly(benchmark::State& state) {
  auto& db = *shop().store;
  size_t n = 0;
  for (auto _ : state) {
    auto rows = db.getAll(kProductsSql, {kShop});
    n = rows.size();
    benchmark::DoNotOptimize(rows);
  }
  state.counters["rows"] = double(n);
}
BENCHMARK(BM_ProductList_StoreRowsOnly)->Unit(benchmark::kMillisecond);

void BM_ProductList_Bare(benchmark::State& state) {
  shop();
  int64_t n = 0;
  for (auto _ : state) n = bareRun(kProductsSql, {kShop});
  state.counters["rows"] = double(n);
}
BENCHMARK(BM_ProductList_Bare)->Unit(benchmark::kMillisecond);

// The plan SQLite takes without statistics (a device never runs ANALYZE): the shop index,
// then one table look-up per row.
void BM_ProductList_Bare_ShopIndex(benchmark::State& state) {
  shop();
  QString sql = kProductsSql;
  sql.replace(QStringLiteral("FROM products "), QStringLiteral("FROM products INDEXED BY products_shop_id "));
  int64_t n = 0;
  for (auto _ : state) n = bareRun(sql, {kShop});
  state.counters["rows"] = double(n);
}
BENCHMARK(BM_ProductList_Bare_ShopIndex)->Unit(benchmark::kMillisecond);

// The two side by side, turn about, so a busy machine slows both alike: the ratio of the
// store's time (rows and models) to the bare read's.
void BM_ProductList_StoreOverBare(benchmark::State& state) {
  auto& db = *shop().store;
  bench::storeOverBare(
      state,
      [&] {
        auto products = rowsAs<Product>(db.getAll(kProductsSql, {kShop}));
        benchmark::DoNotOptimize(products);
      },
      [] { benchmark::DoNotOptimize(bareRun(kProductsSql, {kShop})); });
}
BENCHMARK(BM_ProductList_StoreOverBare)->Unit(benchmark::kMillisecond)->MinTime(5);

// The same with the store's rows only (no models): the store's own share of the gap.
void BM_ProductList_StoreRowsOverBare(benchmark::State& state) {
  auto& db = *shop().store;
  bench::storeOverBare(
      state,
      [&] {
        auto rows = db.getAll(kProductsSql, {kShop});
        benchmark::DoNotOptimize(rows);
      },
      [] { benchmark::DoNotOptimize(bareRun(kProductsSql, {kShop})); });
}
BENCHMARK(BM_ProductList_StoreRowsOverBare)->Unit(benchmark::kMillisecond)->MinTime(5);

// The same turn about in shops of 1,000, 10,000 and 50,000 products (the catalogue alone,
// generated afresh into a temporary file for each).
void BM_ProductList_StoreOverBare_Shop(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("catalogue.db"));
  {
    auto store = LocalStore::open(path, appSchema());
    QRandomGenerator r(20250310);
    const QString created = isoTimestamp(QDateTime::currentDateTimeUtc().addYears(-2));
    store->applyDownloaded([&](SqlExecutor&) { insertCatalogue(store->handle(), r, int(state.range(0)), created); });
  }
  auto db = LocalStore::open(path, appSchema());
  sqlite3* bare = nullptr;
  sqlite3_open_v2(path.toUtf8().constData(), &bare, SQLITE_OPEN_READONLY, nullptr);
  size_t n = 0;
  bench::storeOverBare(
      state,
      [&] {
        auto products = rowsAs<Product>(db->getAll(kProductsSql, {kShop}));
        n = products.size();
        benchmark::DoNotOptimize(products);
      },
      [&] { benchmark::DoNotOptimize(bench::bareRun(bare, kProductsSql, {kShop})); });
  state.counters["rows"] = double(n);
  sqlite3_close(bare);
}
BENCHMARK(BM_ProductList_StoreOverBare_Shop)->Arg(1'000)->Arg(10'000)->Arg(50'000)->Unit(benchmark::kMillisecond)->MinTime(5);

void BM_SalesHistorySearchFirstPage_Store(benchmark::State& state) {
  auto& db = *shop().store;
  const auto q = historySearch();
  size_t n = 0;
  for (auto _ : state) {
    auto entries = rowsAs<SaleHistoryEntry>(db.getAll(q.sql, q.args));
    n = entries.size();
    benchmark::DoNotOptimize(entries);
  }
  state.counters["rows"] = double(n);
}
BENCHMARK(BM_SalesHistorySearchFirstPage_Store)->Unit(benchmark::kMillisecond);

void BM_SalesHistorySearchFirstPage_Bare(benchmark::State& state) {
  shop();
  const auto q = historySearch();
  int64_t n = 0;
  for (auto _ : state) n = bareRun(q.sql, q.args);
  state.counters["rows"] = double(n);
}
BENCHMARK(BM_SalesHistorySearchFirstPage_Bare)->Unit(benchmark::kMillisecond);

// The overdue debtors, oldest first, and the totals, as the overview shows them: the list's
// statement (filter and order in SQL, no text times) into values, then the totals.
const UdhariQuery kOverdueOldest{.search = QString(), .sort = UdhariSort::oldestFirst, .filter = UdhariFilter::overdue};

std::size_t udhariThroughStore(LocalStore& db, const QDateTime& now) {
  const SqlStatement list = udhariCustomersStatement(kShop, kOverdueOldest, now);
  auto shown = searchUdhari(rowsAs<UdhariCustomer>(db.getAll(list.sql, list.args)), kOverdueOldest);
  auto totals = db.get(udhariTotalsSql(), {kShop});
  benchmark::DoNotOptimize(shown);
  benchmark::DoNotOptimize(totals);
  return shown.size();
}

// The earlier way, for comparison: every debtor read with its time as text, filtered and
// ordered in memory.
std::size_t udhariInMemory(LocalStore& db, const QDateTime& now) {
  std::vector<UdhariCustomer> debtors = rowsAs<UdhariCustomer>(db.getAll(udhariCustomersSql(), {kShop}));
  auto shown = applyUdhariQuery(std::move(debtors), kOverdueOldest, now);
  auto totals = db.get(udhariTotalsSql(), {kShop});
  benchmark::DoNotOptimize(shown);
  benchmark::DoNotOptimize(totals);
  return shown.size();
}

void BM_UdhariOverview_Store(benchmark::State& state) {
  auto& db = *shop().store;
  const QDateTime now = QDateTime::currentDateTimeUtc();
  size_t n = 0;
  for (auto _ : state) n = udhariThroughStore(db, now);
  state.counters["rows"] = double(n);
}
BENCHMARK(BM_UdhariOverview_Store)->Unit(benchmark::kMillisecond);

void BM_UdhariOverview_Bare(benchmark::State& state) {
  shop();
  const SqlStatement list = udhariCustomersStatement(kShop, kOverdueOldest, QDateTime::currentDateTimeUtc());
  int64_t n = 0;
  for (auto _ : state) {
    n = bareRun(list.sql, list.args);
    bareRun(udhariTotalsSql(), {kShop});
  }
  state.counters["rows"] = double(n);
}
BENCHMARK(BM_UdhariOverview_Bare)->Unit(benchmark::kMillisecond);

// Turn about with the bare statements each way reads. Arg 1: the list's statement (as the
// overview reads); arg 0: every debtor, filtered and ordered in memory (the earlier way).
void BM_UdhariOverview_StoreOverBare(benchmark::State& state) {
  auto& db = *shop().store;
  const bool inSql = state.range(0) == 1;
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const SqlStatement list = inSql ? udhariCustomersStatement(kShop, kOverdueOldest, now)
                                  : SqlStatement{udhariCustomersSql(), {kShop}};
  std::size_t n = 0;
  bench::storeOverBare<std::micro>(
      state, [&] { n = inSql ? udhariThroughStore(db, now) : udhariInMemory(db, now); },
      [&] {
        benchmark::DoNotOptimize(bareRun(list.sql, list.args));
        benchmark::DoNotOptimize(bareRun(udhariTotalsSql(), {kShop}));
      });
  state.counters["rows"] = double(n);
}
BENCHMARK(BM_UdhariOverview_StoreOverBare)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(3);

void BM_TopSellers_Store(benchmark::State& state) {
  auto& db = *shop().store;
  size_t n = 0;
  for (auto _ : state) {
    auto top = rowsAs<TopSeller>(db.getAll(topSellersSql(), {kShop}));
    n = top.size();
    benchmark::DoNotOptimize(top);
  }
  state.counters["rows"] = double(n);
}
BENCHMARK(BM_TopSellers_Store)->Unit(benchmark::kMillisecond);

void BM_TopSellers_Bare(benchmark::State& state) {
  shop();
  int64_t n = 0;
  for (auto _ : state) n = bareRun(topSellersSql(), {kShop});
  state.counters["rows"] = double(n);
}
BENCHMARK(BM_TopSellers_Bare)->Unit(benchmark::kMillisecond);

// The same statement with every index of sale_items refused: what the query costs without
// the extra local index.
void BM_TopSellers_Bare_WithoutIndex(benchmark::State& state) {
  shop();
  QString sql = topSellersSql();
  sql.replace(QStringLiteral("FROM sale_items INDEXED BY sale_items_shop_id_created_at "),
              QStringLiteral("FROM sale_items NOT INDEXED "));
  int64_t n = 0;
  for (auto _ : state) n = bareRun(sql, {kShop});
  state.counters["rows"] = double(n);
}
BENCHMARK(BM_TopSellers_Bare_WithoutIndex)->Unit(benchmark::kMillisecond);

// The global search's statements for one typed text through the store: products (name, brand,
// barcode), customers, receipts for an all-digit text (250,000 sales) and vendors.
void BM_GlobalSearch(benchmark::State& state, const char* query) {
  auto& db = *shop().store;
  const QString text = QString::fromLatin1(query);
  size_t hits = 0;
  for (auto _ : state) {
    auto found = searchLocalData(db, kShop, text);
    hits = found.size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["hits"] = double(hits);
}
BENCHMARK_CAPTURE(BM_GlobalSearch, Words, "tapal tea")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GlobalSearch, Digits, "1234")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GlobalSearch, NoMatch, "zq")->Unit(benchmark::kMillisecond);

// The categories screen's product counts: one grouped count through the store and into the
// map the screen reads, against the same GROUP BY on a bare handle, turn about.
void BM_CategoryCounts_StoreOverBare(benchmark::State& state) {
  auto& db = *shop().store;
  const QString sql = activeProductCountsSql();
  std::size_t n = 0;
  bench::storeOverBare(
      state,
      [&] {
        auto counts = activeProductCounts(db.getAll(sql, {kShop}));
        n = std::size_t(counts.size());
        benchmark::DoNotOptimize(counts);
      },
      [&] { benchmark::DoNotOptimize(bareRun(sql, {kShop})); });
  state.counters["categories"] = double(n);
}
BENCHMARK(BM_CategoryCounts_StoreOverBare)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace
