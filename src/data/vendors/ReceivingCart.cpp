/*
 * Works out what receiving lines cost and how they read, and edits the cart held in memory. Each
 * edit builds a complete ReceivingCartState, copied or filtered from the present one, and hands it
 * to setState. Totals are computed from quantity and cost on every call, so no stored sum can fall
 * behind the lines.
 */
#include "data/vendors/ReceivingCart.h"

#include "core/vendors/ReceivingEntry.h"
#include "data/shared/Store.h"

namespace zanvo {

double ReceivingLine::lineTotal() const {
  if (isWeighed()) return receivingWeighedTotal(unitCost, quantityGrams.value_or(0), product.weighedUnit.value_or(QString()));
  return unitCost * double(quantity.value_or(0));
}

QString ReceivingLine::quantityLabel() const {
  if (isWeighed()) return receivingQuantityLabel(quantityGrams.value_or(0), product.weighedUnit.value_or(QString()));
  return QString::number(quantity.value_or(0));
}

QString ReceivingLine::displayLabel() const {
  if (variant) return product.name + QStringLiteral(" · ") + variant->sizeLabel;
  return product.name;
}

double ReceivingCartState::total() const {
  double sum = 0.0;
  for (const auto& l : lines) sum += l.lineTotal();
  return sum;
}

// Lines are never merged: the same size added twice gives two lines, each with its own id for
// removeLine.
void ReceivingCartController::addVariant(const Product& product, const ProductVariant& variant, qint64 quantity,
                                         double unitCost, std::optional<double> sellPrice) {
  ReceivingCartState next = state();
  next.lines.push_back(ReceivingLine{newId(), product, variant, quantity, std::nullopt, unitCost, sellPrice});
  setState(std::move(next));
}

// The variant stays empty because isWeighed() needs that as well as product.isWeighed; otherwise
// lineTotal() would read the empty piece quantity and give 0.
void ReceivingCartController::addWeighed(const Product& product, qint64 baseUnits, double unitCost,
                                         std::optional<double> sellPrice) {
  ReceivingCartState next = state();
  next.lines.push_back(ReceivingLine{newId(), product, std::nullopt, std::nullopt, baseUnits, unitCost, sellPrice});
  setState(std::move(next));
}

// An unknown id keeps every line, and setState is still called.
void ReceivingCartController::removeLine(const QString& lineId) {
  ReceivingCartState next;
  for (const auto& l : state().lines)
    if (l.lineId != lineId) next.lines.push_back(l);
  setState(std::move(next));
}

void ReceivingCartController::clear() { setState(ReceivingCartState{}); }

const state::NotifierProvider<ReceivingCartController> receivingCartProvider{
    "receivingCartProvider", [](state::Ref&) { return std::make_unique<ReceivingCartController>(); }, state::keepAlive};

}  // namespace zanvo
