/*
 * Lists, saves and soft-deletes the raw items of a shop. A save inserts or updates depending on
 * whether the options carry an id, and each write is a single statement on the table the list
 * query reads.
 */
#include "data/vendors/RawItemQueries.h"

#include "data/shared/Store.h"
#include "data/shared/Clock.h"
#include "data/shared/Session.h"

namespace zanvo {

using namespace state;

const StreamProvider<std::vector<RawItem>> rawItemsProvider = shopListProvider<RawItem>(
    "rawItemsProvider", "SELECT * FROM raw_items WHERE shop_id = ? AND deleted_at IS NULL ORDER BY lower(name) ASC");

QString saveRawItem(const QString& name, const QString& shopId, const QString& unit, double lowStockThreshold,
                    const RawItemOptions& o) {
  const QString now = nowTimestamp();
  // On the update path a missing cost binds NULL, and COALESCE then keeps the stored one: 40 stays
  // 40, while a given 0 replaces it. The opening stock is ignored there.
  if (!o.id) {
    const QString id = newId();
    localStore().execute(QStringLiteral("INSERT INTO raw_items (id, shop_id, name, unit, current_stock, unit_cost, "
                                       "low_stock_threshold, is_active, created_at, updated_at) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?, 1, ?, ?)"),
                        {id, shopId, name, unit, o.openingStock.value_or(0), o.unitCost.value_or(0), lowStockThreshold,
                         now, now});
    return id;
  }
  // Stock changes only by receiving once the item exists.
  localStore().execute(QStringLiteral("UPDATE raw_items SET name = ?, unit = ?, low_stock_threshold = ?, "
                                     "unit_cost = COALESCE(?, unit_cost), updated_at = ? WHERE id = ?"),
                      {name, unit, lowStockThreshold, o.unitCost ? QVariant(*o.unitCost) : QVariant(), now, *o.id});
  return *o.id;
}

// The row itself stays. Setting deleted_at is what takes it out of the list, since the list query
// does not look at is_active.
void softDeleteRawItem(const QString& rawItemId) {
  const QString now = nowTimestamp();
  localStore().execute(QStringLiteral("UPDATE raw_items SET deleted_at = ?, is_active = 0, updated_at = ? WHERE id = ?"),
                      {now, now, rawItemId});
}

}  // namespace zanvo
