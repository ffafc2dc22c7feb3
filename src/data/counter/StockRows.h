#pragma once
// Reading the product and size rows a stock check needs, by id, straight from the store:
// a few rows by primary key instead of the shop's whole catalogue.
#include "data/stock/Product.h"
#include "data/stock/ProductVariant.h"
#include "platform/db/LocalStore.h"

#include <QHash>
#include <QStringList>

namespace zanvo {

struct StockRows {
  QHash<QString, Product> products;
  QHash<QString, ProductVariant> sizes;
};

enum class RowScope {
  live,      // active rows that are not archived (what the shop's live lists show)
  anyState,  // archived and inactive rows too
};

// Ids as one JSON array text, bound to one parameter and read with json_each, so a
// statement's text never depends on how many ids it is given.
QString jsonIdList(const QStringList& ids);

enum class StockTable { products, sizes };
// The statement reading one table's rows by id: its values are the shop and a jsonIdList.
QString stockRowsSql(StockTable table, RowScope scope);

// The shop's sizes with `sizeIds`, then its products with `productIds` and the products of
// those sizes. Throws on a failing query or a row the models cannot read.
StockRows readStockRows(SqlExecutor& db, const QString& shopId, const QStringList& sizeIds, const QStringList& productIds,
                        RowScope scope);

}  // namespace zanvo
