// Stock work measured: saving an edited 10-size product whose every stock was corrected,
// through the product form's save (the store also queues each row for upload) against the
// same statements on a bare sqlite3 handle; and what the stock overview recomputes on each
// keystroke of its search over a large shop's catalogue of 50,000 products with 100,000 sizes:
// the whole pass it made before (visible list, the two filter counts and the summary, sorted
// per key), and what it does now (the search index made once per catalogue change; per key the
// index walked and the grid's rows changed by difference), from the first letter over every
// product.
#include "data/shared/Clock.h"
#include "data/stock/ProductWrites.h"
#include "data/stock/StockOverview.h"
#include "data/shared/AppSchema.h"
#include "data/shared/Store.h"
#include "features/stock/StockOverviewScreen.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace zanvo;

namespace {

constexpr int kSizes = 10;
const QString kShop = QStringLiteral("shop1");
const QString kUser = QStringLiteral("user1");

// A store with one category and one product of ten sizes, each with 10 in stock.
ProductFormValue seedProduct() {
  localStore().execute("INSERT INTO categories (id, shop_id, name) VALUES ('cat1', 'shop1', 'Drinks')");
  ProductFormValue form;
  form.name = QStringLiteral("Cola");
  form.categoryId = QStringLiteral("cat1");
  for (int i = 0; i < kSizes; ++i) {
    SizeDraft d;
    d.label = QStringLiteral("Size %1").arg(i);
    d.sellingPrice = QStringLiteral("120");
    d.stock = QStringLiteral("10");
    form.sizes.push_back(d);
  }
  form.id = saveProduct(form, kShop, kUser);
  const auto rows = localStore().getAll("SELECT * FROM product_variants WHERE product_id = ? ORDER BY display_order",
                                        {*form.id});
  for (int i = 0; i < kSizes; ++i) form.sizes[size_t(i)].id = rows[size_t(i)].text("id");
  return form;
}

void BM_SaveTenSizeProductWithStockCorrections_Store(benchmark::State& state) {
  QTemporaryDir dir;
  setLocalStore(LocalStore::open(dir.filePath("pos_app.db"), appSchema()));
  ProductFormValue form = seedProduct();
  int round = 0;
  for (auto _ : state) {
    ++round;
    for (auto& s : form.sizes) s.stock = QString::number(round % 2 ? 20 : 10);
    saveProduct(form, kShop, kUser);
    if (round % 2000 == 0) {
      state.PauseTiming();
      localStore().execute("DELETE FROM ps_crud");
      localStore().execute("DELETE FROM stock_movements");
      state.ResumeTiming();
    }
  }
  setLocalStore(nullptr);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SaveTenSizeProductWithStockCorrections_Store);

class Bare {
public:
  explicit Bare(const QString& path) {
    sqlite3_open(path.toUtf8().constData(), &db_);
    sqlite3_exec(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  }
  ~Bare() {
    for (auto* s : cache_) sqlite3_finalize(s);
    sqlite3_close(db_);
  }
  // Runs a statement with text/number values (prepared once per text, as the store does).
  qint64 run(const char* sql, std::initializer_list<QVariant> args) {
    sqlite3_stmt*& st = cache_[sql];
    if (!st) sqlite3_prepare_v2(db_, sql, -1, &st, nullptr);
    int i = 1;
    std::vector<QByteArray> keep;
    for (const QVariant& a : args) {
      if (a.isNull()) sqlite3_bind_null(st, i);
      else if (a.typeId() == QMetaType::QString) {
        keep.push_back(a.toString().toUtf8());
        sqlite3_bind_text(st, i, keep.back().constData(), int(keep.back().size()), SQLITE_STATIC);
      } else if (a.typeId() == QMetaType::Double) sqlite3_bind_double(st, i, a.toDouble());
      else sqlite3_bind_int64(st, i, a.toLongLong());
      ++i;
    }
    qint64 value = 0;
    while (sqlite3_step(st) == SQLITE_ROW) value = sqlite3_column_int64(st, 0);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return value;
  }
  void exec(const char* sql) { sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

private:
  sqlite3* db_ = nullptr;
  QHash<QByteArray, sqlite3_stmt*> cache_;
};

// The statements of the same save, in the same order, on a bare handle.
void BM_SaveTenSizeProductWithStockCorrections_Bare(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = dir.filePath("pos_app.db");
  ProductFormValue form;
  {
    setLocalStore(LocalStore::open(path, appSchema()));
    form = seedProduct();
    localStore().execute("DELETE FROM ps_crud");
    setLocalStore(nullptr);  // the file keeps the rows; the queue triggers were temporary
  }
  Bare db(path);
  const QString productId = *form.id;
  int round = 0;
  for (auto _ : state) {
    ++round;
    const qint64 typed = round % 2 ? 20 : 10;
    const QString now = nowTimestamp();
    db.exec("BEGIN IMMEDIATE");
    db.run("SELECT id FROM products WHERE id = ?", {productId});
    db.run("UPDATE products SET category_id = ?, name = ?, brand = ?, is_weighed = ?, weighed_unit = ?, "
           "current_rate_per_unit = ?, low_stock_threshold_grams = ?, track_stock = ?, barcode = ?, "
           "updated_at = ? WHERE id = ?",
           {QString("cat1"), QString("Cola"), QVariant(), 0, QVariant(), QVariant(), QVariant(), 1, QVariant(), now,
            productId});
    QStringList marks;
    for (int position = 0; position < kSizes; ++position) {
      const QString sizeId = *form.sizes[size_t(position)].id;
      const qint64 old = db.run("SELECT stock_quantity FROM product_variants WHERE id = ?", {sizeId});
      db.run("UPDATE product_variants SET size_label = ?, selling_price = ?, cost_price = ?, "
             "low_stock_threshold = ?, display_order = ?, barcode = ?, "
             "stock_quantity = COALESCE(stock_quantity, 0) + ?, updated_at = ? WHERE id = ?",
             {form.sizes[size_t(position)].label, 120.0, QVariant(), QVariant(), position, QVariant(), typed - old, now,
              sizeId});
      db.run("INSERT INTO stock_movements (id, shop_id, product_id, product_variant_id, movement_type, "
             "quantity_delta, balance_after, notes, recorded_by_user_id, occurred_at, created_at) "
             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
             {newId(), kShop, QVariant(), sizeId,
              QString(typed > old ? "adjustment_increase" : "adjustment_decrease"), typed - old, typed,
              QString::fromLatin1(kProductFormStockNote), kUser, now, now});
    }
    db.run("UPDATE product_variants SET deleted_at = ?, is_active = 0, updated_at = ? WHERE product_id = ? AND "
           "deleted_at IS NULL AND id NOT IN (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
           {now, now, productId, *form.sizes[0].id, *form.sizes[1].id, *form.sizes[2].id, *form.sizes[3].id,
            *form.sizes[4].id, *form.sizes[5].id, *form.sizes[6].id, *form.sizes[7].id, *form.sizes[8].id,
            *form.sizes[9].id});
    db.exec("COMMIT");
    if (round % 2000 == 0) {
      state.PauseTiming();
      db.exec("DELETE FROM stock_movements");
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SaveTenSizeProductWithStockCorrections_Bare);

// ----- the overview per keystroke -----

const char* const kWords[] = {"Tapal", "Lipton", "Shan", "National", "Dalda", "Sufi", "Olpers", "Nestle", "Knorr",
                              "Surf", "Lux", "Safeguard", "Colgate", "Peek", "Sooper", "Rio", "Gala", "Candi"};
const char* const kKinds[] = {"Tea", "Oil", "Ghee", "Masala", "Milk", "Soap", "Biscuit", "Juice", "Rice", "Flour"};

struct Catalogue {
  std::vector<Product> products;
  VariantsByProduct sizes;
  QHash<QString, int> ranks;
  SizesInOrder ordered;  // as the screen keeps it between catalogue changes
};

// 50,000 products of two sizes each, with barcodes, stocks from 0 to 40 (so some are low or
// out), a brand on every other one, and 20 ranked best sellers.
const Catalogue& largeShop() {
  static const Catalogue c = [] {
    Catalogue c;
    c.products.reserve(50'000);
    for (int i = 0; i < 50'000; ++i) {
      Product p;
      p.id = QStringLiteral("p%1").arg(i);
      p.categoryId = QStringLiteral("cat%1").arg(i % 50);
      p.name = QStringLiteral("%1 %2 %3").arg(kWords[i % 18], kKinds[(i / 18) % 10]).arg(i);
      if (i % 2) p.brand = QString::fromLatin1(kWords[(i + 7) % 18]);
      p.barcode = QStringLiteral("89640%1").arg(i, 8, 10, QLatin1Char('0'));
      c.products.push_back(p);
      auto& group = c.sizes.byProduct[p.id];
      c.sizes.order << p.id;
      for (int s = 0; s < 2; ++s) {
        ProductVariant v;
        v.id = QStringLiteral("v%1-%2").arg(i).arg(s);
        v.productId = p.id;
        v.sizeLabel = s ? QStringLiteral("1 kg") : QStringLiteral("500 g");
        v.sellingPrice = 100 + i % 400;
        v.costPrice = 80 + i % 300;
        v.stockQuantity = (i * 7 + s * 13) % 41;
        v.barcode = QStringLiteral("89641%1%2").arg(i, 7, 10, QLatin1Char('0')).arg(s);
        group.push_back(v);
      }
    }
    for (int r = 0; r < 20; ++r) c.ranks.insert(QStringLiteral("p%1").arg(r * 997), r);
    c.ordered = sizesInOrder(c.products, c.sizes);
    return c;
  }();
  return c;
}

// What the screen recomputes on each keystroke: the visible list, the two filter counts and
// the summary.
void recompute(const Catalogue& c, const SizesInOrder& ordered, const QString& search, stock::StockFilter filter) {
  auto visible = visibleProducts(c.products, ordered, c.ranks, search, filter);
  const int low = countFor(stock::StockFilter::low, c.products, ordered);
  const int out = countFor(stock::StockFilter::out, c.products, ordered);
  const StockSummary summary = stockSummary(c.products, ordered);
  benchmark::DoNotOptimize(visible);
  benchmark::DoNotOptimize(low + out);
  benchmark::DoNotOptimize(summary);
}

// What the screen recomputes when the catalogue itself changes: the sizes put in the products'
// order (one hash look-up per product), then the same.
void BM_OverviewAfterACatalogueChange(benchmark::State& state) {
  const Catalogue& c = largeShop();
  for (auto _ : state) {
    const SizesInOrder ordered = sizesInOrder(c.products, c.sizes);
    recompute(c, ordered, QString(), stock::StockFilter::all);
  }
}
BENCHMARK(BM_OverviewAfterACatalogueChange)->Unit(benchmark::kMillisecond);

// Each iteration types one more letter of "tapal tea" (wrapping), as the screen recomputes.
void BM_OverviewPerKeystroke(benchmark::State& state) {
  const Catalogue& c = largeShop();
  const QString typed = QStringLiteral("tapal tea");
  int n = 0;
  for (auto _ : state) {
    const QString search = typed.left(1 + n++ % int(typed.size()));
    recompute(c, c.ordered, search, stock::StockFilter::all);
  }
}
BENCHMARK(BM_OverviewPerKeystroke)->Unit(benchmark::kMillisecond);

// The same with the "Running out" filter on (every product's sizes are checked twice).
void BM_OverviewPerKeystrokeLowFilter(benchmark::State& state) {
  const Catalogue& c = largeShop();
  int n = 0;
  for (auto _ : state) {
    const QString search = QStringLiteral("oil").left(1 + n++ % 3);
    recompute(c, c.ordered, search, stock::StockFilter::low);
  }
}
BENCHMARK(BM_OverviewPerKeystrokeLowFilter)->Unit(benchmark::kMillisecond);

// What the screen does now when the catalogue changes: the sizes in order, the search index
// (every text lower-cased once, the display order sorted once), the counts and the summary.
void BM_OverviewIndexAfterACatalogueChange(benchmark::State& state) {
  const Catalogue& c = largeShop();
  for (auto _ : state) {
    const SizesInOrder ordered = sizesInOrder(c.products, c.sizes);
    const StockSearchIndex index(c.products, ordered, c.ranks);
    const int low = index.count(stock::StockFilter::low), out = index.count(stock::StockFilter::out);
    const StockSummary summary = stockSummary(c.products, ordered);
    benchmark::DoNotOptimize(low + out);
    benchmark::DoNotOptimize(summary);
  }
}
BENCHMARK(BM_OverviewIndexAfterACatalogueChange)->Unit(benchmark::kMillisecond);

// Each iteration is one key of `keys` in turn, as the screen handles it now: the index walked
// and the grid's model brought to the new rows by removals and insertions.
void keysThroughIndex(benchmark::State& state, const QStringList& keys, stock::StockFilter filter) {
  const Catalogue& c = largeShop();
  const StockSearchIndex index(c.products, c.ordered, c.ranks);
  features::stock::StockGridModel model;
  model.setRows(index.visible(keys.back(), filter));
  int n = 0;
  for (auto _ : state) {
    model.updateRows(index.visible(keys[n++ % keys.size()], filter), index.positions());
    benchmark::DoNotOptimize(model.rowCount());
  }
}

// "tapal tea" typed from its first letter (over all 50,000) to the end, then cleared in one go.
void BM_OverviewKeystroke_Index(benchmark::State& state) {
  keysThroughIndex(state, {"t", "ta", "tap", "tapa", "tapal", "tapal ", "tapal t", "tapal te", "tapal tea", ""},
                   stock::StockFilter::all);
}
BENCHMARK(BM_OverviewKeystroke_Index)->Unit(benchmark::kMillisecond);

// The first letter typed and taken back: the whole grid to the products of one letter and back.
void BM_OverviewFirstLetter_Index(benchmark::State& state) {
  keysThroughIndex(state, {"s", ""}, stock::StockFilter::all);
}
BENCHMARK(BM_OverviewFirstLetter_Index)->Unit(benchmark::kMillisecond);

// The same under "Running out".
void BM_OverviewKeystrokeLowFilter_Index(benchmark::State& state) {
  keysThroughIndex(state, {"o", "oi", "oil", ""}, stock::StockFilter::low);
}
BENCHMARK(BM_OverviewKeystrokeLowFilter_Index)->Unit(benchmark::kMillisecond);

}  // namespace
