#pragma once
// The product form as a plain value, its form-level checks and the one write transaction
// that creates or updates the product, writes its sizes and corrects stock.
#include "data/stock/Product.h"
#include "data/stock/ProductVariant.h"

#include <QString>
#include <optional>
#include <vector>

namespace zanvo {

// One size card as typed.
struct SizeDraft {
  std::optional<QString> id;  // none for a size added in the form
  bool archived = false;      // archived when the form loaded it
  QString label, sellingPrice, costPrice, stock, lowStock, barcode;

  static SizeDraft fromVariant(const ProductVariant& v);
};

struct ProductFormValue {
  std::optional<QString> id;  // none for a new product
  QString name, brand;
  QString productBarcode;     // an edited product's own barcode, carried through unchanged
  std::optional<QString> categoryId;
  bool soldByWeight = false;
  QString weighedUnit = QStringLiteral("kg");
  QString rate, weighedStock, weighedLowStock;
  bool trackStock = true;
  std::vector<SizeDraft> sizes;

  // An edited product as the form loads it (sizes in the order given, archived ones too).
  static ProductFormValue fromProduct(const Product& p, const std::vector<ProductVariant>& variants);
  // Whether the form opens with its optional fields shown: tracking off, a brand, or a size
  // with a barcode, cost price or low-stock alert.
  bool startsWithMoreDetails() const;
};

// The first form-level refusal, in the user's language, or none: no category, no size card
// (archived ones count), a barcode twice in the form, a barcode on a live size of another
// product. A failed look-up throws.
std::optional<QString> productFormRefusal(const ProductFormValue& form, const std::optional<QString>& shopId);

// Writes the form in one transaction and returns the product's id (a new one on every
// attempt for a new product). Throws StockRefusal, writing nothing, without a signed-in
// user or when the edited product does not exist.
QString saveProduct(const ProductFormValue& form, const QString& shopId, const std::optional<QString>& userId);

// The note of a stock correction made on the product form (one language).
inline const char* const kProductFormStockNote = "Stock corrected on the product screen";

}  // namespace zanvo
