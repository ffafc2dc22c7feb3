/*
 * Gives a sale two more forms besides the printed one: a receipt document for the screen and plain
 * text for a message. The screen form takes what buildSaleReceiptDoc returns and rewrites parts of
 * it by position, so it depends on the order in which that builder puts lines and totals. The text
 * form is written straight from the sale's detail and borrows only the printed subtotal. Both take
 * their quantity wording from the same helper.
 */
#include "data/printing/SaleReceiptText.h"

#include "core/format/Format.h"
#include "core/printing/QuantityText.h"
#include "core/sale/RefundSplit.h"
#include "data/printing/SaleReceiptDoc.h"
#include "data/saleshistory/RefundWrites.h"

namespace zanvo {

namespace {

const QString kTimes = QStringLiteral(" \u00d7 ");

// Pieces as "3 × Rs 100"; weighed goods in their own unit, "1.25 kg × Rs 200", "3 pc × Rs 50".
QString quantityText(const SaleLineDetail& item) {
  // A gram quantity marks the item as weighed and picks the rate per unit; otherwise it is sold by
  // piece at the unit price, and a missing piece count prints as 0.
  if (item.quantityGrams) {
    return weighedQuantityText(*item.quantityGrams, item.weighedUnit.value_or(QString())) + kTimes +
           formatPkr(item.rateAtSale);
  }
  return QString::number(item.quantity.value_or(0)) + kTimes + formatPkr(item.unitPrice);
}

QString lineName(const SaleLineDetail& item) {
  return item.variantLabel ? item.productName + QStringLiteral(" (") + *item.variantLabel + QLatin1Char(')')
                           : item.productName;
}

// The cashier's own note wins, then the label of the reason code, then the raw code when it has no
// label. A note of blanks alone counts as no note, and a refund without a reason code gives
// nothing even if it has a note.
std::optional<QString> reasonText(const SaleDetail& detail) {
  if (!detail.isReturn || !detail.refundReason) return std::nullopt;
  const QString note = detail.refundReasonNote.value_or(QString()).trimmed();
  if (!note.isEmpty()) return note;
  return refundReasonLabel(*detail.refundReason).value_or(*detail.refundReason);
}

}  // namespace

ReceiptDoc buildScreenReceiptDoc(const SaleDetail& detail, const std::optional<ShopSettings>& settings, int printCount) {
  // Built as copy 0 so that no reprint row is added; the mark is then set by hand for later
  // copies.
  ReceiptDoc doc = buildSaleReceiptDoc(detail, settings, 0);
  if (printCount > 0) doc.copyMark = QStringLiteral("DUPLICATE");
  // This index runs through the document's lines across both loops without a bounds check: the
  // builder must give one line per deal block, then one per plain line, in the order of the
  // detail.
  size_t i = 0;
  for (const auto& block : detail.deals) {
    RxLine& line = doc.lines[i++];
    line.name = block.dealName;
    if (block.quantity >= 2) line.name += kTimes + QString::number(block.quantity);
    line.qty.clear();
    line.deal = true;
    // Component rows are indented under the deal's name.
    for (auto& row : line.subRows) {
      if (!row.value.isEmpty() || row.label.startsWith(QLatin1String("x "))) row.label = QStringLiteral("   ") + row.label;
    }
  }
  for (const auto& item : detail.lines) doc.lines[i++].qty = quantityText(item);
  // The first totals row must be the subtotal. Two lines of 10.4 add up to 10 + 10 = 20 on paper,
  // while the stored subtotal can be 20.8.
  if (!doc.totals.empty()) doc.totals.front().value = formatPkr(detail.subtotal);
  return doc;
}

QString saleReceiptShareText(const SaleDetail& detail, const std::optional<ShopSettings>& settings,
                             const QDateTime& now) {
  QStringList out;
  const QString rule(30, QChar(0x2014));
  out << (settings ? settings->businessName : QStringLiteral("Receipt"));
  if (settings) {
    for (const auto& part : {settings->addressLine, settings->city, settings->phone}) {
      if (part) out << *part;
    }
  }
  out << rule;
  out << (detail.isReturn ? QStringLiteral("Refund #") : QStringLiteral("Receipt #")) + QString::number(detail.receiptNumber);
  out << formatShortDateTime(detail.soldAt, now);
  if (detail.customerName) out << QStringLiteral("Customer: ") + *detail.customerName;
  if (const auto reason = reasonText(detail)) out << QStringLiteral("Reason: ") + *reason;
  out << rule;
  for (const auto& block : detail.deals) {
    QString head = QStringLiteral("\U0001F3F7 ") + block.dealName;
    if (block.quantity >= 2) head += kTimes + QString::number(block.quantity);
    out << head + QStringLiteral("   ") + formatPkr(block.lineTotal);
    for (const auto& label : block.componentLabels) out << QStringLiteral("   ") + label;
  }
  for (const auto& item : detail.lines) {
    out << lineName(item);
    out << QStringLiteral("  ") + quantityText(item) + QStringLiteral("   ") + formatPkr(item.lineTotal);
  }
  out << rule;
  out << QStringLiteral("Subtotal: ") + formatPkr(printedSubtotal(detail));
  if (detail.discountAmount > 0) out << QStringLiteral("Discount: -") + formatPkr(detail.discountAmount);
  // The minus comes from the refund flag, so the total is expected to be held as a positive
  // amount.
  out << QStringLiteral("TOTAL: ") + (detail.isReturn ? QStringLiteral("-") : QString()) + formatPkr(detail.totalAmount);
  out << QStringLiteral("Payment: ") + detail.paymentMethod;
  // A refund that splits is handled first, so the plain udhari rows below never appear beside it.
  // Its two parts are shown with paisa.
  if (const auto split = udhariRefundSplit(detail.isReturn, detail.paymentMethod, detail.totalAmount, detail.udhariCredit)) {
    out << QStringLiteral("Udhari account: -") + formatPkrWithPaisa(split->onAccount);
    out << QStringLiteral("Cash back: ") + formatPkrWithPaisa(split->cashBack);
  } else if (detail.paymentMethod == QLatin1String("udhari")) {
    // A missing paid amount counts as 0, which prints the whole total as one udhari row instead of
    // a paid and a due row.
    const double paid = detail.amountPaid.value_or(0);
    if (paid > 0) {
      out << QStringLiteral("Paid: ") + formatPkr(paid);
      out << QStringLiteral("Due (Udhari): ") + formatPkr(detail.udhariAmount());
    } else {
      out << QStringLiteral("Udhari: ") + formatPkr(detail.totalAmount);
    }
  }
  out << QStringLiteral("Thank you!");
  // join puts newlines only between the lines, so the last one needs its own.
  return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString saleReceiptFileName(const SaleDetail& detail) {
  return (detail.isReturn ? QStringLiteral("refund-%1.txt") : QStringLiteral("receipt-%1.txt")).arg(detail.receiptNumber);
}

}  // namespace zanvo
