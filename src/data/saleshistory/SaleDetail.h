#pragma once
// One sale or refund as receipts, refunds and the sale bill read it: the sale row, its plain
// lines and its deal blocks.
#include "platform/db/Row.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cmath>
#include <optional>
#include <vector>

namespace zanvo {

// Money to the paisa, halves away from zero.
inline double round2(double x) { return std::round(x * 100.0) / 100.0; }

// One line of a sale or refund. Size lines carry a variant id, pieces and a unit price;
// weighed lines a product id, grams and the rate; deal component lines their deal's id.
struct SaleLineDetail {
  QString id;
  std::optional<QString> productVariantId;
  std::optional<QString> productId;
  QString productName = QStringLiteral("Unknown");
  std::optional<QString> variantLabel;
  std::optional<int> quantity;
  std::optional<int> quantityGrams;
  // The product's unit for weighed lines (none counts as kg); read with the line when the
  // query joins the product.
  std::optional<QString> weighedUnit;
  double unitPrice = 0;
  double rateAtSale = 0;
  double lineTotal = 0;
  std::optional<double> costPriceSnapshot;
  std::optional<QString> saleDealId;  // only in the refund lists
  std::optional<QString> dealName;    // only in the refund lists

  // From a sale_items row; `withDealLink` also reads sale_deal_id and deal_name.
  static SaleLineDetail fromRow(const Row& row, bool withDealLink = false);

  // The same line for fewer pieces (or grams), its total scaled to match. Unchanged when the
  // line has no such amount, a non-positive one, or the same one.
  SaleLineDetail withQuantity(int n) const;
  SaleLineDetail withGrams(int grams) const;
  SaleLineDetail scaled(std::optional<int> quantity, std::optional<int> grams, double ratio) const;

  bool operator==(const SaleLineDetail&) const = default;
};

struct SaleDealComponent {
  QString productName;             // with " (label)" when the size label is known
  int quantity = 1;                // all units of this component in the block
  std::optional<double> rateAtSale;  // only when above 0

  bool operator==(const SaleDealComponent&) const = default;
};

struct SaleDealBlock {
  QString dealName = QStringLiteral("Deal");
  int quantity = 1;
  double lineTotal = 0;
  std::vector<SaleDealComponent> components;
  QStringList componentLabels;

  // What the components are worth at their own prices; null when unknown for any of them.
  std::optional<double> itemsWorth() const;
  // How much cheaper the deal was than its parts; differences up to 0.5 count as none.
  double savings() const;

  bool operator==(const SaleDealBlock&) const = default;
};

struct SaleDetail {
  QString id;
  int receiptNumber = 0;
  double subtotal = 0;
  double discountAmount = 0;
  double totalAmount = 0;
  std::optional<double> amountPaid;
  QString paymentMethod = QStringLiteral("cash");
  QDateTime soldAt;
  bool isReturn = false;
  std::optional<QDateTime> refundedAt;
  bool hasRefund = false;
  std::optional<int> originalReceiptNumber;
  std::optional<QString> refundReason;
  std::optional<QString> refundReasonNote;
  std::optional<QString> customerId;
  std::optional<QString> customerName;
  std::optional<QString> salespersonId;
  std::vector<SaleLineDetail> lines;
  std::vector<SaleDealBlock> deals;
  bool isArchived = false;
  // For a refund: the udhari ledger credit it wrote (none when it wrote none).
  std::optional<double> udhariCredit;

  // What is left on credit: total minus paid (no paid amount counts as 0); not clamped.
  double udhariAmount() const { return totalAmount - amountPaid.value_or(0); }

  // The sale row's own fields (with customer_name, original_receipt_number, has_refund and
  // is_archived when the query selected them); lines and deals are added by the reader.
  static SaleDetail fromRow(const Row& row);

  bool operator==(const SaleDetail&) const = default;
};

}  // namespace zanvo
