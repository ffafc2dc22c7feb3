#include "data/stock/Product.h"

#include "data/shared/Store.h"

#include <cstring>

namespace zanvo {

using namespace rowread;

namespace {
// Mixes `len` bytes into `h` eight at a time (the multiply and shift steps of MurmurHash64A):
// a few nanoseconds for a product's texts, where Qt's seeded hash took hundreds.
quint64 mixBytes(const void* data, size_t len, quint64 h) {
  constexpr quint64 m = 0xc6a4a7935bd1e995ULL;
  constexpr int r = 47;
  h ^= len * m;
  const auto* p = static_cast<const unsigned char*>(data);
  for (; len >= 8; p += 8, len -= 8) {
    quint64 k;
    std::memcpy(&k, p, 8);
    k *= m;
    k ^= k >> r;
    k *= m;
    h ^= k;
    h *= m;
  }
  if (len) {
    quint64 k = 0;
    std::memcpy(&k, p, len);
    h ^= k;
    h *= m;
  }
  h ^= h >> r;
  h *= m;
  h ^= h >> r;
  return h;
}
}  // namespace

quint64 Product::digest() const {
  // The texts, each mixed into the digest so far (so "ab","c" and "a","bc" differ), then every
  // other field and which optional fields are set, as one block.
  quint64 h = 0x7a616e766fULL;
  auto text = [&h](const QString& s) { h = mixBytes(s.constData(), size_t(s.size()) * sizeof(QChar), h); };
  text(id);
  text(categoryId);
  text(name);
  static const QString none;
  text(brand ? *brand : none);
  text(weighedUnit ? *weighedUnit : none);
  text(barcode ? *barcode : none);
  double rate = currentRatePerUnit.value_or(0);
  quint64 rateBits;
  std::memcpy(&rateBits, &rate, sizeof rateBits);
  const quint64 block[] = {
      quint64(brand.has_value()) | quint64(weighedUnit.has_value()) << 1 | quint64(barcode.has_value()) << 2 |
          quint64(currentRatePerUnit.has_value()) << 3 | quint64(currentStockGrams.has_value()) << 4 |
          quint64(lowStockThresholdGrams.has_value()) << 5 | quint64(isWeighed) << 6 | quint64(trackStock) << 7,
      rateBits,
      quint64(currentStockGrams.value_or(0)),
      quint64(lowStockThresholdGrams.value_or(0)),
      quint64(id.size()), quint64(categoryId.size()), quint64(name.size()),
      quint64(brand ? brand->size() : 0), quint64(weighedUnit ? weighedUnit->size() : 0),
      quint64(barcode ? barcode->size() : 0)};
  h = mixBytes(block, sizeof block, h);
  return h ? h : 1;
}

Product Product::fromRow(const Row& row) {
  Product p;
  p.id = requireText(row, QStringLiteral("id"));
  // A synced row may lack what this program always writes; it still shows (uncategorised).
  p.categoryId = optText(row, QStringLiteral("category_id")).value_or(QString());
  p.name = optText(row, QStringLiteral("name")).value_or(QString());
  p.brand = optText(row, QStringLiteral("brand"));
  // Only an explicit 1 marks a weighed product; a never-set track flag means tracked.
  p.isWeighed = optInt(row, QStringLiteral("is_weighed")) == 1;
  p.weighedUnit = optText(row, QStringLiteral("weighed_unit"));
  p.currentRatePerUnit = optReal(row, QStringLiteral("current_rate_per_unit"));
  p.currentStockGrams = optInt(row, QStringLiteral("current_stock_grams"));
  p.lowStockThresholdGrams = optInt(row, QStringLiteral("low_stock_threshold_grams"));
  p.trackStock = optInt(row, QStringLiteral("track_stock")) != 0;
  p.barcode = optText(row, QStringLiteral("barcode"));
  checkText(row, QStringLiteral("shop_id"));
  checkNumberOrNull(row, QStringLiteral("is_active"));
  p.rowDigest = p.digest();
  return p;
}

}  // namespace zanvo
