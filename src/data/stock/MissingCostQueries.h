#pragma once
// Sizes sold without a cost price, and writing the cost prices the owner fills in.
#include "platform/db/LocalStore.h"

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace zanvo {

// Sizes listed at most, most sold first.
inline constexpr int kMissingCostRowLimit = 300;

struct MissingCostRow {
  QString variantId;
  QString label;
  std::optional<double> sellingPrice;
  bool operator==(const MissingCostRow&) const = default;
};

// The product name, with " (size)" unless the size label is missing, empty or "Default".
QString missingCostRowLabel(const std::optional<QString>& productName, const std::optional<QString>& sizeLabel);

// The shop's live sizes of products sold in sizes whose cost price is missing or 0: the most
// sold first (by sale lines), then by product name; at most 300.
std::vector<MissingCostRow> loadMissingCostRows(SqlExecutor& db, const QString& shopId);
std::vector<MissingCostRow> loadMissingCostRows(const QString& shopId);  // on the program's store

// Writes every cost with the same updated_at in one write transaction.
void saveMissingCosts(LocalStore& db, const QString& shopId, const std::vector<std::pair<QString, double>>& costs,
                      const QString& nowIso);
void saveMissingCosts(const QString& shopId, const std::vector<std::pair<QString, double>>& costs,
                      const QString& nowIso);  // on the program's store

}  // namespace zanvo
