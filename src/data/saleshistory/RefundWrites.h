#pragma once
// What of a sale can still be given back, and recording a refund: a `sales` row with
// is_return = 1 pointing at the sale, its own receipt number and lines, and for udhari the
// unpaid share credited back to the customer's account.
#include "data/saleshistory/SaleDetail.h"
#include "platform/state/State.h"

#include <QList>
#include <QPair>
#include <optional>
#include <vector>

namespace zanvo {

// One line of an earlier refund of the sale.
struct RefundedAmount {
  int grams = 0;
  std::optional<QString> key;  // size id, else product id
  int qty = 0;
};

struct RefundResult {
  QString refundSaleId;
  int receiptNumber = 0;
  double amount = 0;
  double udhariCredit = 0;  // what the customer's udhari account was credited; the rest went back in cash
  bool operator==(const RefundResult&) const = default;
};

// Reason key -> English label, in display order.
const QList<QPair<QString, QString>>& refundReasons();
std::optional<QString> refundReasonLabel(const QString& key);

// What is left to refund, line by line: plain lines first, then deal components.
extern const state::Family<QString, state::StreamProvider<std::vector<SaleLineDetail>>> refundableItemsProvider;

// The sale's lines less what earlier refunds took back (by size, else product), used up in
// list order.
std::vector<SaleLineDetail> remainingRefundable(const std::vector<RefundedAmount>& refunded,
                                                const std::vector<SaleLineDetail>& lines);

// Records a refund of `lines` (each already cut to the amount returned). Throws
// InvalidStateError for a refund of a refund, no lines, an unknown reason, or "other"
// without a note. The money is capped at what is left of the sale.
RefundResult processRefund(bool isFull, const std::vector<SaleLineDetail>& lines, const SaleDetail& sale,
                           const QString& reason, const QString& note, const QString& shopId, const QString& userId);

// The shop's next receipt number (sales and refunds share the sequence).
int nextSaleReceiptNumber(const QString& shopId);

}  // namespace zanvo
