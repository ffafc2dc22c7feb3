/*
 * Writes the owner's starter products straight into the local database and reads how far the
 * synced shop has arrived. Saving first waits for categories, because every product row needs a
 * category id, then writes all products in one go. The functions that take a store or executor do
 * the work; the overloads without one pass in the program's own database.
 */
#include "data/onboarding/StarterProductWrites.h"

#include "data/shared/Clock.h"
#include "data/shared/Store.h"

namespace zanvo {

Rows ownProductCategories(SqlExecutor& db, const QString& shopId) {
  return db.getAll(QStringLiteral("SELECT id, name FROM categories WHERE shop_id = ? AND deleted_at IS NULL "
                                  "ORDER BY display_order"),
                   {shopId});
}

void writeOwnProducts(LocalStore& store, const QString& shopId, const Rows& categories,
                      const std::vector<onboarding::CustomProduct>& products, const QString& nowIso) {
  // Checked before the transaction opens; the fallback below calls front(), which is undefined on
  // an empty list.
  if (categories.empty()) throw InvalidStateError(QStringLiteral("Shop categories have not synced"));
  // Picks the category by exact, case-sensitive name. With "Drinks" and "Snacks" loaded, "Snacks"
  // gives the second id, while "snacks" or no name gives the first.
  auto categoryFor = [&](const std::optional<QString>& name) {
    if (name) {
      for (const Row& c : categories)
        if (c.text("name") == *name) return c.text("id");
    }
    return categories.front().text("id");
  };
  store.writeTransaction([&](SqlExecutor& tx) {
    for (const auto& p : products) {
      // Made up front because the variant row below must point to the same product.
      const QString productId = newId();
      tx.execute(QStringLiteral(
                     "INSERT INTO products (id, shop_id, category_id, name, is_weighed, weighed_unit, "
                     "current_rate_per_unit, current_stock_grams, low_stock_threshold_grams, is_active, created_at, "
                     "updated_at) VALUES (?, ?, ?, ?, 0, NULL, NULL, NULL, NULL, 1, ?, ?)"),
                 {productId, shopId, categoryFor(p.category), p.name, nowIso, nowIso});
      // The price lives on this size row, since the product itself is written as not weighed and
      // without a rate. Stock starts at 0 with a low-stock threshold of 5.
      tx.execute(QStringLiteral(
                     "INSERT INTO product_variants (id, shop_id, product_id, size_label, selling_price, cost_price, "
                     "stock_quantity, low_stock_threshold, display_order, is_active, created_at, updated_at) "
                     "VALUES (?, ?, ?, 'Default', ?, NULL, 0, 5, 0, 1, ?, ?)"),
                 {newId(), shopId, productId, p.price, nowIso, nowIso});
    }
  });
}

// `store` is held by reference across the waits, so it must outlive the task; the other arguments
// are the coroutine's own copies.
QCoro::Task<void> saveCustomProducts(LocalStore& store, QString shopId, std::vector<onboarding::CustomProduct> products,
                                     std::function<QCoro::Task<void>(int ms)> sleep) {
  Rows categories = ownProductCategories(store, shopId);
  // One read has already happened, so 30 retries make 31 reads and at most 30 sleeps of 1000 ms.
  // If the list is still empty, writeOwnProducts throws.
  for (int retry = 0; categories.empty() && retry < 30; ++retry) {
    QCoro::Task<void> waiting = sleep(1000);
    co_await std::move(waiting);
    categories = ownProductCategories(store, shopId);
  }
  writeOwnProducts(store, shopId, categories, products, nowTimestamp());
}

qint64 shopCategoryCount(SqlExecutor& db, const QString& shopId) {
  const auto row = db.getOptional(QStringLiteral("SELECT COUNT(*) AS n FROM categories WHERE shop_id = ?"), {shopId});
  if (!row) return 0;
  return row->value("n").toLongLong();
}

std::optional<QString> ownUserRole(SqlExecutor& db, const QString& userId) {
  const auto row = db.getOptional(QStringLiteral("SELECT role FROM users WHERE id = ? LIMIT 1"), {userId});
  if (!row) return std::nullopt;
  return row->text("role");
}

QCoro::Task<void> saveCustomProducts(QString shopId, std::vector<onboarding::CustomProduct> products,
                                     std::function<QCoro::Task<void>(int ms)> sleep) {
  return saveCustomProducts(localStore(), std::move(shopId), std::move(products), std::move(sleep));
}

qint64 shopCategoryCount(const QString& shopId) { return shopCategoryCount(localStore(), shopId); }

std::optional<QString> ownUserRole(const QString& userId) { return ownUserRole(localStore(), userId); }

}  // namespace zanvo
