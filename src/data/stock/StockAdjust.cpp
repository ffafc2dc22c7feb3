/*
 * Checks a typed stock change and turns it into a signed number and a reason text;
 * adjustmentRefusal and adjustmentDelta read the quantity through the same quantityOf, so they
 * agree on what was typed.
 */
#include "data/stock/StockAdjust.h"

#include "core/stock/StockNumbers.h"
#include "i18n/Strings.h"

#include <algorithm>
#include <limits>

namespace zanvo {

namespace {
qint64 quantityOf(const QString& text) { return stock::parseWhole(text).value_or(0); }
}  // namespace

std::optional<QString> adjustmentRefusal(const AdjustmentRequest& r) {
  if (!r.productId && !r.sizeId) return QStringLiteral("Select a product or variant first.");
  if (!r.sizeId && r.productHasSizes) return t().stock.pickSizeFirst;
  const qint64 q = quantityOf(r.quantityText);
  // The upper bound is there for adjustmentDelta, which returns an int: 2147483648 is refused
  // here, where the delta would clamp it to 2147483647.
  if (q <= 0 || q > std::numeric_limits<int>::max()) return QStringLiteral("Quantity must be greater than 0.");
  if (!r.shopId || !r.userId) return QString::fromLatin1(kNoActiveSession);
  return std::nullopt;
}

int adjustmentDelta(const AdjustmentRequest& r) {
  const int q = int(std::clamp<qint64>(quantityOf(r.quantityText), 0, std::numeric_limits<int>::max()));
  return r.writeOff ? -q : q;
}

QString adjustmentReason(const QString& label, const QString& notes) {
  const QString n = notes.trimmed();
  return n.isEmpty() ? label : label + QStringLiteral(" - ") + n;
}

}  // namespace zanvo
