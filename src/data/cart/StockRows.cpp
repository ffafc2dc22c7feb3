/*
 * Loads the sizes and products of one shop by id into two maps, reading the sizes first because
 * each one can add its parent product to the second query.
 */
#include "data/cart/StockRows.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace zanvo {

// The list travels as one bound text for json_each, so the SQL stays the same for any number of
// ids: a and b become ["a","b"].
QString jsonIdList(const QStringList& ids) {
  return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(ids)).toJson(QJsonDocument::Compact));
}

StockRows readStockRows(SqlExecutor& db, const QString& shopId, const QStringList& sizeIds, const QStringList& productIds,
                        RowScope scope) {
  const bool live = scope == RowScope::live;
  StockRows out;
  QStringList wanted = productIds;
  if (!sizeIds.isEmpty()) {
    const QString sql = live ? QStringLiteral("SELECT * FROM product_variants WHERE shop_id = ? AND is_active = 1 AND deleted_at IS NULL "
                                              "AND id IN (SELECT value FROM json_each(?))")
                             : QStringLiteral("SELECT * FROM product_variants WHERE shop_id = ? AND id IN (SELECT value FROM json_each(?))");
    for (const Row& r : db.getAll(sql, {shopId, jsonIdList(sizeIds)})) {
      ProductVariant v = ProductVariant::fromRow(r);
      // The parent product is fetched even if the caller named just the size; the test keeps an id
      // from being listed twice.
      if (!wanted.contains(v.productId)) wanted << v.productId;
      out.sizes.insert(v.id, std::move(v));
    }
  }
  if (!wanted.isEmpty()) {
    const QString sql = live ? QStringLiteral("SELECT * FROM products WHERE shop_id = ? AND is_active = 1 AND deleted_at IS NULL "
                                              "AND id IN (SELECT value FROM json_each(?))")
                             : QStringLiteral("SELECT * FROM products WHERE shop_id = ? AND id IN (SELECT value FROM json_each(?))");
    for (const Row& r : db.getAll(sql, {shopId, jsonIdList(wanted)})) {
      Product p = Product::fromRow(r);
      out.products.insert(p.id, std::move(p));
    }
  }
  return out;
}

}  // namespace zanvo
