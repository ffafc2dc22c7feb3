#pragma once
// One line of the sale cart: a size sold in pieces, or a weighed product sold in grams.
#include "data/models/Product.h"
#include "data/models/ProductVariant.h"

#include <QString>
#include <optional>

namespace zanvo {

struct CartItem {
  QString lineId;  // random UUID v4 made when the line is added
  Product product;
  std::optional<ProductVariant> variant;  // none on a weighed line
  std::optional<int> quantity;            // pieces, on size lines
  std::optional<int> quantityGrams;       // grams, on weighed lines
  double unitPrice = 0;                   // size price or weighed rate when added

  // The same line with a new piece quantity; everything else is kept.
  CartItem copyWith(int newQuantity) const {
    CartItem c = *this;
    c.quantity = newQuantity;
    return c;
  }
  bool operator==(const CartItem&) const = default;
};

}  // namespace zanvo
