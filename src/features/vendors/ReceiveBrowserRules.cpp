/*
 * Decides which linked products stay in the receiving browser for a typed search, what a card says
 * about stock, and whether a product counts as low. The functions keep no state and read just the
 * product and sizes handed to them. Weighed products are judged by their own stock field, the
 * others by their sizes alone.
 */
#include "features/vendors/ReceiveBrowserRules.h"

#include "core/format/Format.h"
#include "core/sale/CartMath.h"
#include "i18n/Strings.h"

namespace zanvo::features::vendors {

bool receiveBrowserMatches(const Product& p, const QString& query) {
  const QString q = query.trimmed();
  if (q.isEmpty()) return true;
  if (p.name.contains(q, Qt::CaseInsensitive)) return true;
  return p.brand && p.brand->contains(q, Qt::CaseInsensitive);
}

std::vector<Product> receiveBrowserFilter(const std::vector<Product>& products, const QString& query) {
  if (query.trimmed().isEmpty()) return products;
  std::vector<Product> out;
  for (const auto& p : products)
    if (receiveBrowserMatches(p, query)) out.push_back(p);
  return out;
}

QString receiveStockText(const Product& p, const std::vector<ProductVariant>& sizes) {
  if (!p.isWeighed) {
    qint64 sum = 0;
    for (const auto& s : sizes) sum += s.stockQuantity;
    return t().ui.inStock({.count = sum});
  }
  const QString unit = p.weighedUnit.value_or(QStringLiteral("kg"));
  const qint64 g = p.currentStockGrams.value_or(0);
  // For a unit not counted in thousandths the grams field holds a plain count, so 6 stays 6.
  if (!countsThousandths(unit)) return QString::number(g) + QLatin1Char(' ') + shortUnit(unit);
  const bool litre = unit == QLatin1String("litre");
  if (g < 1000) return QString::number(g) + (litre ? QStringLiteral(" ml") : QStringLiteral(" g"));
  // A whole multiple shows no decimal: 2000 gives 2, while 1540 gives 1.5.
  const QString n = g % 1000 == 0 ? QString::number(g / 1000) : QString::number(double(g) / 1000.0, 'f', 1);
  return n + QLatin1Char(' ') + shortUnit(unit.isEmpty() ? QStringLiteral("kg") : unit);
}

bool linkedProductLow(const Product& p, const std::vector<ProductVariant>& sizes) {
  if (p.isWeighed) return p.lowStockThresholdGrams && p.currentStockGrams.value_or(0) <= *p.lowStockThresholdGrams;
  if (sizes.empty()) return false;
  // One size above its threshold settles it: 5 and 6 in stock with no thresholds set is not low.
  for (const auto& s : sizes)
    if (s.stockQuantity > s.lowStockThreshold.value_or(5)) return false;
  return true;
}

}  // namespace zanvo::features::vendors
