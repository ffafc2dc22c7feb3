/*
 * Finds sizes that have no usable cost price and stores the costs filled in for them. Rows come
 * from loadMissingCostRows, and their variantId is the key that saveMissingCosts expects back with
 * each cost. The overloads without a database argument pass the local store to the others.
 */
#include "data/stock/MissingCostQueries.h"

#include "data/shared/Store.h"

namespace zanvo {

// The comparison is case-sensitive: "Default" is dropped, while "default" stays in brackets. A
// missing product name gives an empty start, not a failure.
QString missingCostRowLabel(const std::optional<QString>& productName, const std::optional<QString>& sizeLabel) {
  QString label = productName.value_or(QString());
  if (sizeLabel && !sizeLabel->isEmpty() && *sizeLabel != QLatin1String("Default"))
    label += QStringLiteral(" (") + *sizeLabel + QLatin1Char(')');
  return label;
}

// NULL flags count as active and not weighed, so incomplete rows are still listed. Sizes with no
// sales are included, after those sold. The limit applies after sorting, so the least sold sizes
// are the ones cut off.
std::vector<MissingCostRow> loadMissingCostRows(SqlExecutor& db, const QString& shopId) {
  const Rows rows = db.getAll(
      QStringLiteral(
          "SELECT pv.id, p.name, pv.size_label, pv.selling_price,"
          " (SELECT COUNT(*) FROM sale_items si WHERE si.product_variant_id = pv.id) AS sold"
          " FROM product_variants pv JOIN products p ON p.id = pv.product_id"
          " WHERE pv.shop_id = ? AND p.shop_id = ?"
          "  AND pv.deleted_at IS NULL AND p.deleted_at IS NULL"
          "  AND COALESCE(pv.is_active, 1) = 1 AND COALESCE(p.is_weighed, 0) = 0"
          "  AND (pv.cost_price IS NULL OR pv.cost_price = 0)"
          " ORDER BY sold DESC, p.name ASC LIMIT %1")
          .arg(kMissingCostRowLimit),
      {shopId, shopId});
  std::vector<MissingCostRow> out;
  out.reserve(rows.size());
  for (const Row& r : rows)
    out.push_back({r.text(QStringLiteral("id")),
                   missingCostRowLabel(r.textOrNull(QStringLiteral("name")), r.textOrNull(QStringLiteral("size_label"))),
                   r.realOrNull(QStringLiteral("selling_price"))});
  return out;
}

std::vector<MissingCostRow> loadMissingCostRows(const QString& shopId) { return loadMissingCostRows(localStore(), shopId); }

void saveMissingCosts(LocalStore& db, const QString& shopId, const std::vector<std::pair<QString, double>>& costs,
                      const QString& nowIso) {
  db.writeTransaction([&](SqlExecutor& tx) {
    // The shop condition makes an id from another shop match no row; the cost itself is written as
    // given.
    for (const auto& [id, cost] : costs)
      tx.execute(QStringLiteral("UPDATE product_variants SET cost_price = ?, updated_at = ? WHERE id = ? AND shop_id = ?"),
                 {cost, nowIso, id, shopId});
  });
}

void saveMissingCosts(const QString& shopId, const std::vector<std::pair<QString, double>>& costs, const QString& nowIso) {
  saveMissingCosts(localStore(), shopId, costs, nowIso);
}

}  // namespace zanvo
