/*
 * Formats weighed products' rates for editing, saves the changed ones together and words the
 * resulting count.
 */
#include "data/stock/MorningRates.h"

#include "core/stock/StockNumbers.h"
#include "data/shared/Clock.h"
#include "data/shared/Store.h"

namespace zanvo {

QString rateFieldText(const std::optional<double>& rate) {
  return rate ? QString::number(*rate, 'f', 2) : QString();
}

int saveMorningRates(const std::vector<RateEdit>& edits) {
  const QString now = nowTimestamp();
  int changed = 0;
  localStore().writeTransaction([&](SqlExecutor& tx) {
    for (const auto& e : edits) {
      const auto typed = stock::parseDecimal(e.typed);
      // Unreadable or negative text skips this product only; the other edits are still saved.
      if (!typed || *typed < 0) continue;
      // Numbers are compared, not texts: stored 120 and typed "120.00" is no change. Without a
      // stored rate even 0 is written.
      if (e.storedRate && *e.storedRate == *typed) continue;
      tx.execute(QStringLiteral("UPDATE products SET current_rate_per_unit = ?, updated_at = ? WHERE id = ?"),
                 {*typed, now, e.productId});
      ++changed;
    }
  });
  return changed;
}

QString ratesUpdatedText(int count) {
  return QString::number(count) + (count == 1 ? QStringLiteral(" rate updated.") : QStringLiteral(" rates updated."));
}

}  // namespace zanvo
