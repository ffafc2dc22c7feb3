/*
 * Turns database rows into sale and line values and does the arithmetic on them. A line is cut to
 * a smaller amount through withQuantity or withGrams, which pass the ratio to scaled, so the total
 * follows in one place. The readers fill only what the row holds; the lines and deal blocks of a
 * sale come from whoever ran the query. Deal savings rest on itemsWorth, which needs a price for
 * each component.
 */
#include "data/saleshistory/SaleDetail.h"

#include "data/shared/Store.h"
#include "data/shared/Clock.h"

namespace zanvo {

using namespace rowread;

namespace {
std::optional<int> optIntOf(const Row& row, const QString& col) {
  auto v = optInt(row, col);
  if (!v) return std::nullopt;
  return int(*v);
}
}  // namespace

SaleLineDetail SaleLineDetail::fromRow(const Row& row, bool withDealLink) {
  SaleLineDetail l;
  l.id = requireText(row, QStringLiteral("id"));
  l.productVariantId = optText(row, QStringLiteral("product_variant_id"));
  l.productId = optText(row, QStringLiteral("product_id"));
  l.productName = optText(row, QStringLiteral("product_name_snapshot")).value_or(QStringLiteral("Unknown"));
  l.variantLabel = optText(row, QStringLiteral("variant_label_snapshot"));
  l.quantity = optIntOf(row, QStringLiteral("quantity"));
  l.quantityGrams = optIntOf(row, QStringLiteral("quantity_grams"));
  l.weighedUnit = optText(row, QStringLiteral("weighed_unit"));
  l.unitPrice = optReal(row, QStringLiteral("unit_price")).value_or(0);
  l.rateAtSale = optReal(row, QStringLiteral("rate_at_sale")).value_or(0);
  l.lineTotal = optReal(row, QStringLiteral("line_total")).value_or(0);
  l.costPriceSnapshot = optReal(row, QStringLiteral("cost_price_snapshot"));
  // Read only on request, for rows whose query selects both columns.
  if (withDealLink) {
    l.saleDealId = optText(row, QStringLiteral("sale_deal_id"));
    l.dealName = optText(row, QStringLiteral("deal_name"));
  }
  return l;
}

// Only the total changes; prices stay as they were. Each cut rounds, so start from the original
// line: 3 pieces for 10 cut to 1 give 3.33, and raised to 3 again 9.99.
SaleLineDetail SaleLineDetail::scaled(std::optional<int> q, std::optional<int> grams, double ratio) const {
  SaleLineDetail c = *this;
  c.quantity = q;
  c.quantityGrams = grams;
  c.lineTotal = round2(lineTotal * ratio);
  return c;
}

SaleLineDetail SaleLineDetail::withQuantity(int n) const {
  if (!quantity || *quantity <= 0 || *quantity == n) return *this;
  return scaled(n, quantityGrams, double(n) / double(*quantity));
}

SaleLineDetail SaleLineDetail::withGrams(int g) const {
  if (!quantityGrams || *quantityGrams <= 0 || *quantityGrams == g) return *this;
  return scaled(quantity, g, double(g) / double(*quantityGrams));
}

std::optional<double> SaleDealBlock::itemsWorth() const {
  if (components.empty()) return std::nullopt;
  double sum = 0;
  for (const auto& c : components) {
    if (!c.rateAtSale) return std::nullopt;
    // quantity already counts all units in the block, so the block's own quantity is not
    // multiplied in.
    sum += *c.rateAtSale * c.quantity;
  }
  return sum;
}

// Parts worth 130 in a deal of 100 give 30. An unknown worth reads as no saving, and so does a
// deal dearer than its parts.
double SaleDealBlock::savings() const {
  auto worth = itemsWorth();
  if (!worth) return 0;
  double diff = *worth - lineTotal;
  return diff > 0.5 ? diff : 0;
}

SaleDetail SaleDetail::fromRow(const Row& row) {
  SaleDetail s;
  s.id = requireText(row, QStringLiteral("id"));
  s.receiptNumber = int(optInt(row, QStringLiteral("receipt_number")).value_or(0));
  s.subtotal = optReal(row, QStringLiteral("subtotal")).value_or(0);
  s.discountAmount = optReal(row, QStringLiteral("discount_amount")).value_or(0);
  s.totalAmount = optReal(row, QStringLiteral("total_amount")).value_or(0);
  s.amountPaid = optReal(row, QStringLiteral("amount_paid"));
  // A missing method reads as cash, so a refund of such a sale credits no udhari account.
  s.paymentMethod = optText(row, QStringLiteral("payment_method")).value_or(QStringLiteral("cash"));
  s.soldAt = optDateTime(row, QStringLiteral("sold_at")).value_or(clock().now());
  // A null flag compares unequal to 1 and reads as a sale.
  s.isReturn = optInt(row, QStringLiteral("is_return")) == 1;
  s.refundedAt = optDateTime(row, QStringLiteral("refunded_at"));
  s.hasRefund = optInt(row, QStringLiteral("has_refund")).value_or(0) != 0;
  s.originalReceiptNumber = optIntOf(row, QStringLiteral("original_receipt_number"));
  s.refundReason = optText(row, QStringLiteral("refund_reason"));
  s.refundReasonNote = optText(row, QStringLiteral("refund_reason_note"));
  s.customerId = optText(row, QStringLiteral("customer_id"));
  s.customerName = optText(row, QStringLiteral("customer_name"));
  s.salespersonId = optText(row, QStringLiteral("salesperson_id"));
  s.isArchived = optInt(row, QStringLiteral("is_archived")).value_or(0) == 1;
  s.udhariCredit = optReal(row, QStringLiteral("udhari_credit"));
  return s;
}

}  // namespace zanvo
