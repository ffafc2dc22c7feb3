#include "ui/models/RowViews.h"

#include "core/format/Format.h"
#include "core/sale/RefundSplit.h"
#include "i18n/Strings.h"

namespace zanvo::ui {

namespace {
const QString kDot = QStringLiteral(" \u00b7 ");
}

RowView ledgerRowView(const CreditLedgerEntry& e, const QDateTime& now, bool runningBalance) {
  RowView v;
  const auto& u = t().udhari;
  if (e.isDebit()) {
    v.icon = QStringLiteral("shopping_cart");
    v.iconTone = Tone::warning;
    v.amount = QStringLiteral("+") + formatPkr(e.amount);
    v.amountTone = Tone::warning;
    if (e.receiptNumber) v.title = u.saleNumber({.number = QString::number(*e.receiptNumber)});
    else v.title = e.description && !e.description->isEmpty() ? *e.description : u.manualDebit;
  } else if (e.ofRefund) {
    // Goods given back, not money paid in: no payment method to show.
    v.icon = QStringLiteral("undo");
    v.iconTone = Tone::error;
    v.amount = QStringLiteral("\u2212") + formatPkr(e.amount);
    v.amountTone = Tone::error;
    const auto& st = t().sales;
    if (e.refundedReceiptNumber) v.title = st.refundOfSale({.number = QString::number(*e.refundedReceiptNumber)});
    else v.title = st.refundNumber({.number = e.receiptNumber ? QString::number(*e.receiptNumber) : QString()});
  } else {
    v.icon = QStringLiteral("payments");
    v.iconTone = Tone::success;
    v.amount = QStringLiteral("\u2212") + formatPkr(e.amount);
    v.amountTone = Tone::success;
    v.title = u.payment + kDot + e.paymentMethod.value_or(QStringLiteral("payment"));
    if (e.description && !e.description->isEmpty()) v.title += kDot + *e.description;
  }
  if (e.saleId) v.titleIcon = QStringLiteral("receipt_long");
  v.subtitle = formatShortDateTime(e.occurredAt, now);
  if (runningBalance) v.amountNote = formatPkr(e.balanceAfter);
  return v;
}

RowView saleTileView(const SaleHistoryEntry& s, const QDateTime& now) {
  RowView v;
  const auto& st = t().sales;
  const QString number = QString::number(s.receiptNumber);
  v.icon = s.isReturn ? QStringLiteral("undo") : QStringLiteral("receipt_long");
  v.iconTone = s.isReturn ? Tone::error : Tone::success;
  v.title = s.isReturn ? st.refundNumber({.number = number}) : st.saleNumber({.number = number});
  v.pills.push_back({s.paymentMethod, Tone::neutral});
  if (s.refundedAt) v.pills.push_back({st.refunded, Tone::error});
  else if (s.hasRefund) v.pills.push_back({st.partialRefund, Tone::error});
  QStringList parts;
  if (s.isReturn && s.originalReceiptNumber) parts << st.refundOfSale({.number = QString::number(*s.originalReceiptNumber)});
  if (s.customerName && !s.customerName->isEmpty()) parts << *s.customerName;
  if (s.salespersonName && !s.salespersonName->isEmpty()) parts << *s.salespersonName;
  parts << formatShortDateTime(s.soldAt, now);
  v.subtitle = parts.join(kDot);
  v.amount = (s.isReturn ? QStringLiteral("-") : QString()) + formatPkr(s.totalAmount);
  v.amountTone = s.isReturn ? Tone::error : Tone::neutral;
  if (const auto split = udhariRefundSplit(s.isReturn, s.paymentMethod, s.totalAmount, s.udhariCredit)) {
    v.amountNote = st.refundSplit({.credit = formatPkrWithPaisa(split->onAccount), .cash = formatPkrWithPaisa(split->cashBack)});
  }
  v.chevron = true;
  return v;
}

}  // namespace zanvo::ui
