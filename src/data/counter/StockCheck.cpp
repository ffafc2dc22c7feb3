/*
 * Finds the first size or weighed product a cart needs more of than is available. Carts are first
 * turned into StockUsage totals by key, so several lines of the same size are judged by their sum.
 * stockShortageFor then compares two such totals, looks only at keys whose use grew, and works
 * from the rows and pending use its caller passes in, without reading the database itself.
 */
#include "data/counter/StockCheck.h"

#include "core/format/Format.h"
#include "i18n/Strings.h"

#include <algorithm>

namespace zanvo {

void StockUsage::add(const QString& key, qint64 amount) {
  auto it = index_.constFind(key);
  if (it == index_.constEnd()) {
    // The index keeps positions in entries_, so the size before the append is the new entry's
    // place; swapping these two steps would point one too far.
    index_.insert(key, int(entries_.size()));
    entries_.emplace_back(key, amount);
    return;
  }
  entries_[size_t(*it)].second += amount;
}

qint64 StockUsage::value(const QString& key) const {
  auto it = index_.constFind(key);
  return it == index_.constEnd() ? 0 : entries_[size_t(*it)].second;
}

StockUsage cartStockUsage(const CartState& cart) {
  StockUsage u;
  for (const auto& item : cart.items) {
    if (!item.variant) {
      if (item.quantityGrams) u.add(weighedStockKey(item.product.id), *item.quantityGrams);
      continue;
    }
    u.add(variantStockKey(item.variant->id), item.quantity.value_or(0));
  }
  // A deal sold 2 times with 3 pieces of a size adds 6 to that size, on top of its loose lines.
  for (const auto& deal : cart.deals)
    for (const auto& c : deal.components) u.add(variantStockKey(c.variantId), deal.quantity * c.qty);
  return u;
}

QString StockShortage::message() const { return t().sale.stockLimit({.available = available, .name = name}); }

std::vector<QString> grownStockKeys(const StockUsage& next, const StockUsage& previous) {
  std::vector<QString> out;
  for (const auto& [key, used] : next.entries())
    if (used > previous.value(key)) out.push_back(key);
  return out;
}

namespace {

QString sizeName(const Product& product, const ProductVariant& size) {
  const QString label = size.sizeLabel.trimmed();
  // A blank label, or "std" in any letter case, is left out and the product name stands alone.
  if (label.isEmpty() || label.compare(QLatin1String("std"), Qt::CaseInsensitive) == 0) return product.name;
  return product.name + QStringLiteral(" (") + label + QLatin1Char(')');
}

}  // namespace

std::optional<StockShortage> stockShortageFor(const CartState& next, const CartState& previous,
                                              const QHash<QString, Product>& products,
                                              const QHash<QString, ProductVariant>& sizes, const StockUsage& pending) {
  const StockUsage usedNext = cartStockUsage(next);
  const StockUsage usedBefore = cartStockUsage(previous);
  for (const QString& key : grownStockKeys(usedNext, usedBefore)) {
    const qint64 used = usedNext.value(key);
    const QString id = key.mid(2);
    if (key.startsWith(QLatin1String("v:"))) {
      auto size = sizes.constFind(id);
      if (size == sizes.constEnd()) continue;
      auto product = products.constFind(size->productId);
      if (product == products.constEnd() || !product->trackStock) continue;
      const qint64 available = size->stockQuantity - pending.value(key);
      // With 10 in stock, 4 pending and 7 in the cart, 6 are available and the size is short.
      // Pending use can exceed the stock, so the figure shown stops at 0.
      if (used > available) return StockShortage{sizeName(*product, *size), QString::number(std::max<qint64>(available, 0))};
    } else {
      auto product = products.constFind(id);
      if (product == products.constEnd() || !product->trackStock) continue;
      const qint64 available = product->currentStockGrams.value_or(0) - pending.value(key);
      if (used > available)
        return StockShortage{product->name,
                             formatWeighedAmount(std::max<qint64>(available, 0), product->weighedUnit.value_or(QString()))};
    }
  }
  return std::nullopt;
}

}  // namespace zanvo
