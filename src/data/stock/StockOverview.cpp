#include "data/stock/StockOverview.h"

#include "core/search/SearchMatch.h"

#include <algorithm>

namespace zanvo {

stock::ProductLevel productLevel(const Product& p, const std::vector<ProductVariant>& sizes) {
  stock::ProductLevel level{p.trackStock, p.isWeighed, p.currentStockGrams, p.lowStockThresholdGrams, {}};
  level.sizes.reserve(sizes.size());
  for (const auto& s : sizes) level.sizes.push_back({s.stockQuantity, s.lowStockThreshold});
  return level;
}

const std::vector<ProductVariant>& sizesOf(const VariantsByProduct& v, const QString& productId) {
  static const std::vector<ProductVariant> none;
  auto it = v.byProduct.constFind(productId);
  return it == v.byProduct.constEnd() ? none : it.value();
}

std::vector<int> visibleProducts(const std::vector<Product>& products, const VariantsByProduct& sizes,
                                 const QHash<QString, int>& ranks, const QString& search, stock::StockFilter filter) {
  const QString q = search.trimmed().toLower();
  std::vector<int> out;
  out.reserve(products.size());
  for (int i = 0; i < int(products.size()); ++i) {
    const Product& p = products[i];
    const auto& own = sizesOf(sizes, p.id);
    if (!q.isEmpty()) {
      bool barcodeHit = searchMatches(p.barcode.value_or(QString()), q) && p.barcode.has_value();
      for (const auto& s : own)
        if (!barcodeHit && s.barcode && searchMatches(*s.barcode, q)) barcodeHit = true;
      if (barcodeHit) {
        out.push_back(i);
        continue;
      }
    }
    if (!stock::passesFilter(filter, productLevel(p, own))) continue;
    if (!q.isEmpty() && !searchMatchesAny({p.name, p.brand.value_or(QString())}, q)) continue;
    out.push_back(i);
  }
  std::vector<QString> lowerNames(products.size());
  for (int i : out) lowerNames[i] = products[i].name.toLower();
  std::stable_sort(out.begin(), out.end(), [&](int a, int b) {
    auto ra = ranks.constFind(products[a].id), rb = ranks.constFind(products[b].id);
    const bool hasA = ra != ranks.constEnd(), hasB = rb != ranks.constEnd();
    if (hasA && hasB) return ra.value() < rb.value();
    if (hasA != hasB) return hasA;
    return lowerNames[a] < lowerNames[b];
  });
  return out;
}

int countFor(stock::StockFilter filter, const std::vector<Product>& products, const VariantsByProduct& sizes) {
  int n = 0;
  for (const auto& p : products)
    if (stock::passesFilter(filter, productLevel(p, sizesOf(sizes, p.id)))) ++n;
  return n;
}

StockSummary stockSummary(const std::vector<Product>& products, const VariantsByProduct& sizes) {
  StockSummary s;
  s.products = int(products.size());
  for (const auto& p : products)
    for (const auto& v : sizesOf(sizes, p.id)) {
      if (v.stockQuantity < 1) continue;
      s.units += v.stockQuantity;
      s.cost += double(v.stockQuantity) * v.costPrice.value_or(v.sellingPrice);
      s.worth += double(v.stockQuantity) * v.sellingPrice;
    }
  return s;
}

std::optional<QString> productForBarcode(const std::vector<Product>& products, const VariantsByProduct& sizes,
                                         const QString& code) {
  for (const auto& p : products)
    for (const auto& v : sizesOf(sizes, p.id))
      if (v.barcode && *v.barcode == code) return p.id;
  for (const auto& p : products)
    if (p.barcode && *p.barcode == code) return p.id;
  return std::nullopt;
}

}  // namespace zanvo
