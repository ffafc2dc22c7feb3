#include "data/stock/DealForm.h"

#include "core/stock/StockNumbers.h"
#include "data/repositories/DealsRepository.h"
#include "data/stock/StockRefusal.h"
#include "i18n/Strings.h"

#include <algorithm>

namespace zanvo {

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

std::vector<DealLine> mergeStoredDealLines(const std::vector<DealLine>& stored, const std::vector<DealLine>& added) {
  std::vector<DealLine> out = stored;
  for (const auto& a : added) {
    auto it = std::find_if(out.begin(), out.end(), [&](const DealLine& l) { return l.variantId == a.variantId; });
    if (it == out.end()) out.push_back(a);
  }
  return out;
}

std::optional<QString> dealPriceRefusal(const QString& priceText) {
  const auto price = stock::parseDecimal(priceText);
  if (!price || *price < 0) return t().stock.enterANumber;
  return std::nullopt;
}

QString saveDealForm(const std::optional<QString>& dealId, const QString& name, const QString& priceText,
                     const std::vector<DealLine>& lines, const std::optional<QString>& shopId) {
  if (auto refusal = dealPriceRefusal(priceText)) throw StockRefusal(*refusal);
  if (!shopId) throw StockRefusal(t().stock.noActiveShop);
  std::vector<DealItemInput> items;
  items.reserve(lines.size());
  for (const auto& l : lines) items.push_back({l.qty, l.variantId});
  return saveDeal(dealId, items, name.trimmed(), *shopId, *stock::parseDecimal(priceText));
}

}  // namespace zanvo
