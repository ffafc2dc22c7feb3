#include "data/counter/StockRows.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace zanvo {

QString jsonIdList(const QStringList& ids) {
  return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(ids)).toJson(QJsonDocument::Compact));
}

QString stockRowsSql(StockTable table, RowScope scope) {
  // The rows are found by id (a few keys). "+shop_id" keeps SQLite from walking the shop's
  // index instead, which read every size of a large shop (40 ms) for each item added.
  QString sql = table == StockTable::sizes ? QStringLiteral("SELECT * FROM product_variants WHERE +shop_id = ? ")
                                           : QStringLiteral("SELECT * FROM products WHERE +shop_id = ? ");
  if (scope == RowScope::live) sql += QStringLiteral("AND is_active = 1 AND deleted_at IS NULL ");
  return sql + QStringLiteral("AND id IN (SELECT value FROM json_each(?))");
}

StockRows readStockRows(SqlExecutor& db, const QString& shopId, const QStringList& sizeIds, const QStringList& productIds,
                        RowScope scope) {
  StockRows out;
  QStringList wanted = productIds;
  if (!sizeIds.isEmpty()) {
    const QString sql = stockRowsSql(StockTable::sizes, scope);
    for (const Row& r : db.getAll(sql, {shopId, jsonIdList(sizeIds)})) {
      ProductVariant v = ProductVariant::fromRow(r);
      if (!wanted.contains(v.productId)) wanted << v.productId;
      out.sizes.insert(v.id, std::move(v));
    }
  }
  if (!wanted.isEmpty()) {
    const QString sql = stockRowsSql(StockTable::products, scope);
    for (const Row& r : db.getAll(sql, {shopId, jsonIdList(wanted)})) {
      Product p = Product::fromRow(r);
      out.products.insert(p.id, std::move(p));
    }
  }
  return out;
}

}  // namespace zanvo
