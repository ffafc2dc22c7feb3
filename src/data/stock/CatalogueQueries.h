#pragma once
// The shop's catalogue: live lists of products, sizes and categories, look-ups by product
// id, the archive of removed products and the sales rank; and the writes made outside the
// product form (stock adjustments, archive and restore, barcode check, categories).
#include "data/stock/Category.h"
#include "data/stock/Product.h"
#include "data/stock/ProductVariant.h"
#include "platform/state/State.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <map>
#include <optional>
#include <vector>

namespace zanvo {

// One removed product as the archive screen lists it.
struct ArchivedRow {
  QString id;
  QString name;
  std::optional<QString> detail;  // the product's brand
  std::optional<QString> categoryId;
  std::optional<QDateTime> deletedAt;

  static ArchivedRow fromRow(const Row& row);
  bool operator==(const ArchivedRow&) const = default;
};

// Shop-scoped lists (empty without a shop).
// Read on the read worker: loading until its first list arrives, which a screen shows as such.
extern const state::StreamProvider<std::vector<Product>> productsProvider;
extern const state::StreamProvider<std::vector<ProductVariant>> variantsProvider;
extern const state::StreamProvider<std::vector<Category>> categoriesProvider;
extern const state::StreamProvider<std::vector<Product>> weighedProductsProvider;
extern const state::StreamProvider<std::vector<ArchivedRow>> archivedProductsProvider;

// By product id, any shop.
extern const state::Family<QString, state::StreamProvider<std::optional<Product>>> productByIdProvider;
extern const state::Family<QString, state::StreamProvider<std::vector<ProductVariant>>> variantsByProductIdProvider;
extern const state::Family<QString, state::StreamProvider<std::vector<ProductVariant>>> allVariantsByProductIdProvider;

// Derived in memory. Map keys of variantsByProductProvider keep first-appearance order in
// `order`.
struct VariantsByProduct {
  QHash<QString, std::vector<ProductVariant>> byProduct;
  QStringList order;
  bool operator==(const VariantsByProduct&) const = default;
};
extern const state::Provider<QHash<QString, Category>> categoriesByIdProvider;
extern const state::Provider<VariantsByProduct> variantsByProductProvider;
// Product id -> rank (0 = best seller) from the recent top-selling sizes.
extern const state::Provider<QHash<QString, int>> productSalesRankProvider;

// The statements of productsProvider and variantsProvider (the shop bound first), for the
// stock overview's catalogue, which reads the same rows on the read worker.
QString liveProductsSql();
// The columns Product::fromRow and ProductVariant::fromRow read, for a select list.
QString productColumns();
QString sizeColumns();
QString liveVariantsSql();
// Sizes grouped by product, as variantsByProductProvider gives them.
VariantsByProduct groupVariants(std::vector<ProductVariant> variants);

// Ranks products by the position of their best-selling size; sizes unknown to `variants`
// are skipped without using up a rank.
QHash<QString, int> rankProducts(const QStringList& topSellerSizeIds, const VariantsByProduct& variants);

// ----- writes -----

// Adds `change` to a size's pieces (or, without a size, a weighed product's grams) and
// logs the movement, in one transaction. Throws std::invalid_argument without an id or
// with a blank reason.
void recordStockAdjustment(int change, const std::optional<QString>& productId,
                           const std::optional<QString>& productVariantId, const QString& reason,
                           const QString& shopId, const QString& userId);
void softDeleteProduct(const QString& productId);
void restoreProduct(const QString& productId);
// Throws InvalidStateError (text in the current language) when a live size of the product
// already has the label.
void restoreVariant(const QString& variantId);
// "Product (size)" of the live size of the shop that carries the barcode, or null.
std::optional<QString> barcodeOwner(const QString& shopId, const QString& barcode,
                                    const std::optional<QString>& ignoreProductId = std::nullopt);
// Creates (no id) or renames a category; returns its id.
QString saveCategory(const QString& iconKey, const std::optional<QString>& categoryId, const QString& name,
                     const QString& shopId);
// Throws InvalidStateError while the category still has products.
void archiveCategory(const QString& categoryId);
int categoryProductCount(const QString& categoryId);

}  // namespace zanvo
