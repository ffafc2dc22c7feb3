/*
 * Turns products and stored deal items into editable deal lines, and turns the finished lines back
 * into a saved deal. Lines start from dealCandidates or dealLinesOf, are combined by addDealLine
 * and mergeStoredDealLines, and reach saveDeal through saveDealForm. The variant id identifies a
 * line throughout; label and selling price are not saved.
 */
#include "data/stock/DealForm.h"

#include "core/stock/StockNumbers.h"
#include "data/stock/DealQueries.h"
#include "data/stock/StockRefusal.h"
#include "i18n/Strings.h"

#include <algorithm>

namespace zanvo {

// The incoming qty is ignored: picking a size with qty 5 still adds one piece.
void addDealLine(std::vector<DealLine>& lines, const DealLine& line) {
  auto it = std::find_if(lines.begin(), lines.end(), [&](const DealLine& l) { return l.variantId == line.variantId; });
  if (it != lines.end()) {
    ++it->qty;
    return;
  }
  DealLine fresh = line;
  fresh.qty = 1;
  lines.push_back(fresh);
}

// Stored quantities win over added ones: stored A×2 with added A×1 and B×1 gives A×2, B×1.
std::vector<DealLine> mergeStoredDealLines(const std::vector<DealLine>& stored, const std::vector<DealLine>& added) {
  std::vector<DealLine> out = stored;
  for (const auto& a : added) {
    auto it = std::find_if(out.begin(), out.end(), [&](const DealLine& l) { return l.variantId == a.variantId; });
    if (it == out.end()) out.push_back(a);
  }
  return out;
}

std::vector<DealLine> dealCandidates(const std::vector<Product>& products, const VariantsByProduct& sizes,
                                     const QString& search) {
  const QString q = search.trimmed().toLower();
  std::vector<DealLine> out;
  for (const auto& p : products) {
    if (!q.isEmpty() && !p.name.toLower().contains(q)) continue;
    const auto it = sizes.byProduct.constFind(p.id);
    if (it == sizes.byProduct.cend()) continue;
    for (const auto& s : *it) {
      // Both label forms mean there is no size worth showing, so "DEFAULT" gives "Tea" where "250
      // g" gives "Tea (250 g)".
      const bool plain = s.sizeLabel.isEmpty() || s.sizeLabel.compare(QStringLiteral("default"), Qt::CaseInsensitive) == 0;
      out.push_back({s.id, plain ? p.name : dealLineLabel(p.name, s.sizeLabel), s.sellingPrice, 1});
    }
  }
  return out;
}

QString dealLineLabel(const QString& productName, const std::optional<QString>& sizeLabel) {
  if (!sizeLabel || sizeLabel->isEmpty()) return productName;
  return productName + QStringLiteral(" (") + *sizeLabel + QLatin1Char(')');
}

std::vector<DealLine> dealLinesOf(const std::vector<DealComponent>& stored) {
  std::vector<DealLine> out;
  out.reserve(stored.size());
  for (const auto& c : stored)
    out.push_back({c.productVariantId, dealLineLabel(c.productName, c.variantLabel), c.sellingPrice, c.quantity});
  return out;
}

// Zero passes because only a missing value or one below 0 is refused.
std::optional<QString> dealPriceRefusal(const QString& priceText) {
  const auto price = stock::parseDecimal(priceText);
  if (!price || *price < 0) return t().stock.enterANumber;
  return std::nullopt;
}

QString saveDealForm(const std::optional<QString>& dealId, const QString& name, const QString& priceText,
                     const std::vector<DealLine>& lines, const std::optional<QString>& shopId) {
  // Both checks come before saveDeal, so a refusal leaves the database untouched; the price check
  // also guarantees that the second parse below has a value to dereference.
  if (auto refusal = dealPriceRefusal(priceText)) throw StockRefusal(*refusal);
  if (!shopId) throw StockRefusal(t().stock.noActiveShop);
  std::vector<DealItemInput> items;
  items.reserve(lines.size());
  for (const auto& l : lines) items.push_back({l.qty, l.variantId});
  return saveDeal(dealId, items, name.trimmed(), *shopId, *stock::parseDecimal(priceText));
}

}  // namespace zanvo
