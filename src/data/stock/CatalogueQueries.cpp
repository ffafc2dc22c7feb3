/*
 * Serves the catalogue from the local database and makes the stock, archive and category writes.
 * Stream providers turn SQL rows into products, sizes and categories; the derived providers watch
 * those streams and build look-ups in memory, ending in the sales rank, which joins top sellers
 * with the grouped sizes. Writes go to localStore() directly, and those touching several rows or
 * checking before they write run in one transaction. Archiving sets deleted_at instead of removing
 * rows, and restoring depends on the exact stamp that archiving wrote.
 */
#include "data/stock/CatalogueQueries.h"

#include "data/shared/Store.h"
#include "data/dashboard/TopSellerQueries.h"
#include "data/shared/Clock.h"
#include "data/shared/Session.h"
#include "i18n/Strings.h"

#include <stdexcept>

namespace zanvo {

using namespace state;
using namespace rowread;

// `detail` is not a column of products: archivedProductsProvider selects brand under that name,
// and another query feeding this must do the same.
ArchivedRow ArchivedRow::fromRow(const Row& row) {
  ArchivedRow a;
  a.id = requireText(row, QStringLiteral("id"));
  a.name = optText(row, QStringLiteral("name")).value_or(QString());
  a.detail = optText(row, QStringLiteral("detail"));
  a.categoryId = optText(row, QStringLiteral("category_id"));
  a.deletedAt = optDateTime(row, QStringLiteral("deleted_at"));
  return a;
}

QString liveProductsSql() {
  return QStringLiteral("SELECT ") + productColumns() +
         QStringLiteral(" FROM products WHERE shop_id = ? AND is_active = 1 AND deleted_at IS NULL ORDER BY name ASC");
}

// What Product::fromRow reads: a large shop's list holds no timestamps or texts it never shows.
QString productColumns() {
  return QStringLiteral(
      "id, shop_id, category_id, name, brand, is_weighed, weighed_unit, current_rate_per_unit, "
      "current_stock_grams, low_stock_threshold_grams, barcode, is_active, track_stock");
}

QString sizeColumns() {
  return QStringLiteral(
      "id, shop_id, product_id, size_label, selling_price, cost_price, barcode, stock_quantity, "
      "low_stock_threshold, display_order, is_active, deleted_at");
}

QString liveVariantsSql() {
  return QStringLiteral("SELECT * FROM product_variants WHERE shop_id = ? AND is_active = 1 AND deleted_at IS NULL "
                        "ORDER BY display_order ASC");
}

// Read on the read worker: a shop can hold tens of thousands of products.
const StreamProvider<std::vector<Product>> productsProvider =
    shopWorkerListProvider<Product>("productsProvider", liveProductsSql(), {QStringLiteral("products")});

const StreamProvider<std::vector<ProductVariant>> variantsProvider =
    shopListProvider<ProductVariant>("variantsProvider", liveVariantsSql());

const StreamProvider<std::vector<Category>> categoriesProvider = shopListProvider<Category>(
    "categoriesProvider",
    "SELECT id, shop_id, name, display_order, icon_key, is_system FROM categories "
    "WHERE shop_id = ? AND deleted_at IS NULL ORDER BY display_order ASC, name ASC");

const StreamProvider<std::vector<Product>> weighedProductsProvider = shopListProvider<Product>(
    "weighedProductsProvider",
    "SELECT * FROM products WHERE shop_id = ? AND is_active = 1 AND deleted_at IS NULL AND is_weighed = 1 "
    "ORDER BY name ASC");

// Picks rows by deleted_at alone, newest removal first; a product that is merely inactive does not
// appear.
const StreamProvider<std::vector<ArchivedRow>> archivedProductsProvider = shopListProvider<ArchivedRow>(
    "archivedProductsProvider",
    "SELECT id, name, brand AS detail, category_id, deleted_at FROM products "
    "WHERE shop_id = ? AND deleted_at IS NOT NULL ORDER BY deleted_at DESC");

// There is no filter on deleted_at or is_active, so an archived product is still found; an id
// without a row gives null.
const Family<QString, StreamProvider<std::optional<Product>>> productByIdProvider{
    "productByIdProvider", [](const QString& id) {
      return StreamProvider<std::optional<Product>>{
          "productByIdProvider", [id](Ref& ref, StreamSink<std::optional<Product>> sink) {
            liveQuery<std::optional<Product>>(
                ref, sink, QStringLiteral("SELECT * FROM products WHERE id = ? LIMIT 1"), {id},
                [](const Rows& rows) -> std::optional<Product> {
                  if (rows.empty()) return std::nullopt;
                  return Product::fromRow(rows.front());
                });
          }};
    }};

namespace {
// Shared by the two families below. `sql` must have exactly one placeholder, which takes the
// product id. Both strings are captured by value because the lambda runs after this function has
// returned.
StreamProvider<std::vector<ProductVariant>> variantsOfProduct(const QString& id, const QString& sql) {
  return {"variantsByProductId", [id, sql](Ref& ref, StreamSink<std::vector<ProductVariant>> sink) {
            liveQuery<std::vector<ProductVariant>>(ref, sink, sql, {id}, &rowsAs<ProductVariant>);
          }};
}
}  // namespace

// Inactive sizes are included as long as they are not archived, unlike in variantsProvider.
const Family<QString, StreamProvider<std::vector<ProductVariant>>> variantsByProductIdProvider{
    "variantsByProductIdProvider", [](const QString& id) {
      return variantsOfProduct(id, QStringLiteral("SELECT * FROM product_variants WHERE product_id = ? AND deleted_at IS NULL "
                                                  "ORDER BY display_order ASC, lower(size_label) ASC"));
    }};

const Family<QString, StreamProvider<std::vector<ProductVariant>>> allVariantsByProductIdProvider{
    "allVariantsByProductIdProvider", [](const QString& id) {
      // The first sort key is 0 for a live size and 1 for an archived one, so live sizes lead
      // whatever their display_order.
      return variantsOfProduct(id, QStringLiteral("SELECT * FROM product_variants WHERE product_id = ? "
                                                  "ORDER BY (deleted_at IS NOT NULL) ASC, display_order ASC, "
                                                  "lower(size_label) ASC"));
    }};

const Provider<QHash<QString, Category>> categoriesByIdProvider{"categoriesByIdProvider", [](Ref& ref) {
  QHash<QString, Category> map;
  const auto& v = ref.watch(categoriesProvider);
  // Until categories have a value the map is empty, so a failed look-up here does not prove that
  // the category is gone.
  if (v.hasValue())
    for (const auto& c : v.value()) map.insert(c.id, c);
  return map;
}};

// Sizes keep their input order within a product. For sizes of products A, B, A the result has
// order [A, B], with two sizes under A and one under B.
VariantsByProduct groupVariants(std::vector<ProductVariant> variants) {
  VariantsByProduct out;
  for (auto& variant : variants) {
    auto it = out.byProduct.find(variant.productId);
    if (it == out.byProduct.end()) {
      // `order` and `byProduct` gain the key together, which keeps each product in `order` once.
      out.order << variant.productId;
      it = out.byProduct.insert(variant.productId, {});
    }
    // The move comes last because the look-up and both insertions above still read
    // variant.productId.
    it->push_back(std::move(variant));
  }
  return out;
}

const Provider<VariantsByProduct> variantsByProductProvider{"variantsByProductProvider", [](Ref& ref) {
  const auto& v = ref.watch(variantsProvider);
  // A list that has not loaded looks the same here as a shop without sizes: both give an empty
  // grouping.
  if (!v.hasValue()) return VariantsByProduct{};
  return groupVariants(v.value());
}};

// With sizes s1 and s2 of product A and s3 of B, the sellers [s2, x, s1, s3] give A rank 0 and B
// rank 1: x is unknown, and s1 finds A already ranked.
QHash<QString, int> rankProducts(const QStringList& topSellerSizeIds, const VariantsByProduct& variants) {
  QHash<QString, QString> productOfSize;
  // Turns the grouping round, from size id to product id, so each seller below needs one hash
  // look-up.
  for (auto it = variants.byProduct.cbegin(); it != variants.byProduct.cend(); ++it)
    for (const auto& v : it.value()) productOfSize.insert(v.id, it.key());
  QHash<QString, int> rank;
  int next = 0;
  for (const auto& sizeId : topSellerSizeIds) {
    auto p = productOfSize.constFind(sizeId);
    if (p == productOfSize.constEnd()) continue;
    // `next` advances only when a product is inserted, so ranks run from 0 without gaps.
    if (!rank.contains(p.value())) rank.insert(p.value(), next++);
  }
  return rank;
}

const Provider<QHash<QString, int>> productSalesRankProvider{"productSalesRankProvider", [](Ref& ref) {
  const auto& top = ref.watch(topSellersProvider);
  // Without top sellers the map is empty and the grouped sizes are not watched at all.
  if (!top.hasValue() || top.value().empty()) return QHash<QString, int>();
  QStringList ids;
  for (const auto& t : top.value()) ids << t.variantId;
  return rankProducts(ids, ref.watch(variantsByProductProvider));
}};

// ----- writes -----

void recordStockAdjustment(int change, const std::optional<QString>& productId,
                           const std::optional<QString>& productVariantId, const QString& reason,
                           const QString& shopId, const QString& userId) {
  // Both checks run before the transaction opens, so refused input changes neither the stock nor
  // the log.
  if (!productVariantId && !productId)
    throw std::invalid_argument("Either productVariantId or productId is required");
  if (reason.trimmed().isEmpty()) throw std::invalid_argument("A stock adjustment needs a reason");
  // One time serves the stock row's updated_at and the movement's occurred_at and created_at.
  const QString now = nowTimestamp();
  localStore().writeTransaction([&](SqlExecutor& tx) {
    qint64 balance = 0;
    // When both ids are given, the size's stock changes and the product's grams do not; the
    // movement still records both ids.
    if (productVariantId) {
      tx.execute(QStringLiteral("UPDATE product_variants SET stock_quantity = stock_quantity + ?, updated_at = ? WHERE id = ?"),
                 {change, now, *productVariantId});
      // Reading back inside the same transaction makes balance_after the stock as stored after
      // this change: 10 pieces with a change of -3 log 7.
      balance = tx.get(QStringLiteral("SELECT stock_quantity FROM product_variants WHERE id = ?"), {*productVariantId})
                    .integer(QStringLiteral("stock_quantity"), 0);
    } else {
      // COALESCE lets a product with no stock value start from 0, so NULL and a change of 500 give
      // 500; a plain sum with NULL would stay NULL.
      tx.execute(QStringLiteral("UPDATE products SET current_stock_grams = COALESCE(current_stock_grams, 0) + ?, "
                                "updated_at = ? WHERE id = ?"),
                 {change, now, *productId});
      balance = tx.get(QStringLiteral("SELECT current_stock_grams FROM products WHERE id = ?"), {*productId})
                    .integer(QStringLiteral("current_stock_grams"), 0);
    }
    // The direction is recorded twice, as the sign of quantity_delta and in movement_type. A
    // change of 0 is not refused and is logged as an increase.
    tx.execute(QStringLiteral("INSERT INTO stock_movements (id, shop_id, product_id, product_variant_id, movement_type, "
                              "quantity_delta, balance_after, reference_table, reference_id, unit_cost_snapshot, notes, "
                              "recorded_by_user_id, occurred_at, created_at) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, NULL, NULL, NULL, ?, ?, ?, ?)"),
               {newId(), shopId, productId ? QVariant(*productId) : QVariant(),
                productVariantId ? QVariant(*productVariantId) : QVariant(),
                change < 0 ? QStringLiteral("adjustment_decrease") : QStringLiteral("adjustment_increase"), change,
                balance, reason, userId, now, now});
  });
}

// The product and its live sizes get the identical stamp, by which restoreProduct later finds the
// sizes that went with it. Sizes archived earlier keep their own stamp and so stay archived on a
// restore. Barcodes are cleared in both tables, and restoring does not bring them back.
void softDeleteProduct(const QString& productId) {
  const QString now = nowTimestamp();
  localStore().writeTransaction([&](SqlExecutor& tx) {
    tx.execute(QStringLiteral("UPDATE product_variants SET deleted_at = ?, is_active = 0, barcode = NULL, updated_at = ? "
                              "WHERE product_id = ? AND deleted_at IS NULL"),
               {now, now, productId});
    tx.execute(QStringLiteral("UPDATE products SET deleted_at = ?, is_active = 0, barcode = NULL, updated_at = ? WHERE id = ?"),
               {now, now, productId});
  });
}

void restoreProduct(const QString& productId) {
  const QString now = nowTimestamp();
  localStore().writeTransaction([&](SqlExecutor& tx) {
    auto row = tx.getOptional(QStringLiteral("SELECT deleted_at FROM products WHERE id = ?"), {productId});
    // A missing or live product ends the restore with nothing written.
    if (!row || row->isNull(QStringLiteral("deleted_at"))) return;
    // In the update below, COALESCE treats a missing label as ''. It is needed because one NULL in
    // the NOT IN list would keep the condition from being true for any row, and no size would
    // return.
    const QVariant stamp = row->value(QStringLiteral("deleted_at"));
    // Sizes archived together with the product share its stamp; one whose label is taken by
    // a size that stayed live stays archived.
    tx.execute(QStringLiteral("UPDATE product_variants SET deleted_at = NULL, is_active = 1, updated_at = ? "
                              "WHERE product_id = ? AND deleted_at = ? AND COALESCE(lower(size_label), '') NOT IN "
                              "(SELECT COALESCE(lower(size_label), '') FROM product_variants "
                              "WHERE product_id = ? AND deleted_at IS NULL)"),
               {now, productId, stamp, productId});
    tx.execute(QStringLiteral("UPDATE products SET deleted_at = NULL, is_active = 1, updated_at = ? WHERE id = ?"),
               {now, productId});
  });
}

void restoreVariant(const QString& variantId) {
  const QString now = nowTimestamp();
  localStore().writeTransaction([&](SqlExecutor& tx) {
    auto row = tx.getOptional(QStringLiteral("SELECT v.product_id, v.size_label, p.deleted_at AS product_deleted_at "
                                             "FROM product_variants v JOIN products p ON p.id = v.product_id WHERE v.id = ?"),
                              {variantId});
    if (!row) return;
    // A size cannot come back alone under an archived product; the call then returns without a
    // change or an error, so the product has to be restored first.
    if (!row->isNull(QStringLiteral("product_deleted_at"))) return;
    const QString label = row->text(QStringLiteral("size_label"));
    auto taken = tx.getOptional(QStringLiteral("SELECT id FROM product_variants WHERE product_id = ? AND id <> ? "
                                               "AND deleted_at IS NULL AND lower(size_label) = lower(?) LIMIT 1"),
                                {row->value(QStringLiteral("product_id")), variantId, label});
    // Thrown before the update, so the size stays archived. Labels are compared without regard to
    // case: a live "large" blocks "Large".
    if (taken) throw InvalidStateError(t().stock.restoreNameTaken({.name = label}));
    tx.execute(QStringLiteral("UPDATE product_variants SET deleted_at = NULL, is_active = 1, updated_at = ? WHERE id = ?"),
               {now, variantId});
  });
}

// A size named "1 kg" of "Rice" gives "Rice (1 kg)", and one with no label gives "Rice". Inactive
// sizes count as owners, archived ones do not.
std::optional<QString> barcodeOwner(const QString& shopId, const QString& barcode,
                                    const std::optional<QString>& ignoreProductId) {
  const QString code = barcode.trimmed();
  // A blank code has no owner, so sizes without a barcode do not clash with each other.
  if (code.isEmpty()) return std::nullopt;
  QString sql = QStringLiteral("SELECT p.name AS product_name, v.size_label FROM product_variants v "
                               "JOIN products p ON p.id = v.product_id "
                               "WHERE v.shop_id = ? AND v.barcode = ? AND v.deleted_at IS NULL");
  SqlArgs args{shopId, code};
  // Leaves out all sizes of the given product. The condition and its argument are added together,
  // because placeholders are filled by position.
  if (ignoreProductId) {
    sql += QStringLiteral(" AND v.product_id <> ?");
    args << *ignoreProductId;
  }
  sql += QStringLiteral(" LIMIT 1");
  auto rows = localStore().getAll(sql, args);
  if (rows.empty()) return std::nullopt;
  QString out = rows.front().text(QStringLiteral("product_name"));
  const QString label = rows.front().text(QStringLiteral("size_label"));
  if (!label.isEmpty()) out += QStringLiteral(" (") + label + QLatin1Char(')');
  return out;
}

// The name is stored as given, with no duplicate check here; categoryNameRefusal does that
// comparison.
QString saveCategory(const QString& iconKey, const std::optional<QString>& categoryId, const QString& name,
                     const QString& shopId) {
  const QString now = nowTimestamp();
  if (!categoryId) {
    const QString id = newId();
    // Every category made here gets display_order 900, so it follows those with lower numbers, and
    // categoriesProvider sorts such equals by name. is_system 0 keeps it open to archiveCategory.
    localStore().execute(QStringLiteral("INSERT INTO categories (id, shop_id, name, icon_key, is_system, display_order, "
                                       "created_at, updated_at) VALUES (?, ?, ?, ?, 0, 900, ?, ?)"),
                        {id, shopId, name, iconKey, now, now});
    return id;
  }
  localStore().execute(QStringLiteral("UPDATE categories SET name = ?, icon_key = ?, updated_at = ? WHERE id = ?"),
                      {name, iconKey, now, *categoryId});
  return *categoryId;
}

// For a system category without products the update matches no row, and the call returns without
// an error.
void archiveCategory(const QString& categoryId) {
  const int count = categoryProductCount(categoryId);
  if (count > 0)
    throw InvalidStateError(QStringLiteral("This category still has %1 product(s).").arg(count));
  const QString now = nowTimestamp();
  // A category synced without the flag (NULL) is the shop's own, not a system one.
  localStore().execute(QStringLiteral("UPDATE categories SET deleted_at = ?, updated_at = ? WHERE id = ? AND COALESCE(is_system, 0) = 0"),
                      {now, now, categoryId});
}

// Inactive products count as well, so a product that is switched off but not archived still keeps
// its category from being archived.
int categoryProductCount(const QString& categoryId) {
  auto rows = localStore().getAll(
      QStringLiteral("SELECT COUNT(*) AS n FROM products WHERE category_id = ? AND deleted_at IS NULL"), {categoryId});
  return rows.empty() ? 0 : int(rows.front().integer(QStringLiteral("n"), 0));
}

}  // namespace zanvo
