#pragma once
// One line of the sale cart: a size sold in pieces, or a weighed product sold in its base
// units (grams for kg, millilitres for litre, whole units of any other unit).
#include "data/stock/Product.h"
#include "data/stock/ProductVariant.h"

#include <QString>
#include <optional>

namespace zanvo {

struct CartItem {
  QString lineId;  // random UUID v4 made when the line is added
  Product product;
  std::optional<ProductVariant> variant;  // none on a weighed line
  std::optional<qint64> quantity;         // pieces, on size lines
  std::optional<qint64> quantityGrams;    // base units, on weighed lines
  double unitPrice = 0;                   // size price or weighed rate when added

  // The same line with a new piece quantity; everything else is kept.
  CartItem copyWith(qint64 newQuantity) const {
    CartItem c = *this;
    c.quantity = newQuantity;
    return c;
  }

  // Unit price x pieces, or for a weighed product rate x (n / 1000) for kg and litre and
  // rate x n for other units; chosen by the product's weighed flag. Not rounded.
  double lineTotal() const;
  // The product's name, and for a size line " · " and the size label.
  QString displayLabel() const;
  // "3" for pieces; "750 g", "1.50 kg", "6 dz" for weighed lines.
  QString quantityLabel() const;

  bool operator==(const CartItem&) const = default;
};

}  // namespace zanvo
