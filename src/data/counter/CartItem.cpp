/*
 * Works out what a cart line costs and how it reads; an absent quantity counts as 0 and an absent
 * unit as empty text.
 */
#include "data/counter/CartItem.h"

#include "core/sale/CartMath.h"

namespace zanvo {

double CartItem::lineTotal() const {
  // The rate is per kg or litre: 750 g at 200 gives 150.
  if (product.isWeighed)
    return weighedLineTotal(unitPrice, quantityGrams.value_or(0), product.weighedUnit.value_or(QString()));
  return sizeLineTotal(unitPrice, quantity.value_or(0));
}

QString CartItem::displayLabel() const {
  if (!variant) return product.name;
  return product.name + QStringLiteral(" · ") + variant->sizeLabel;
}

QString CartItem::quantityLabel() const {
  if (!product.isWeighed) return QString::number(quantity.value_or(0));
  return weighedQuantityLabel(quantityGrams.value_or(0), product.weighedUnit.value_or(QString()));
}

}  // namespace zanvo
