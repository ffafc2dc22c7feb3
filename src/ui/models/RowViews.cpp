/*
 * Turns credit ledger entries and sales history entries into RowView values, which carry only
 * texts, icon names and tones for RowDelegate to paint. A ledger entry takes one of three
 * branches, debit, refund or payment, and a payment's title passes through ledgerPaymentTitle and
 * on to ledgerDescriptionText. Nothing is kept between calls: the caller passes `now`, and the
 * words are looked up in the current language each time, so a view built before a language change
 * still holds the old words.
 */
#include "ui/models/RowViews.h"

#include "core/format/Format.h"
#include "core/sale/RefundSplit.h"
#include "i18n/Strings.h"

#include <QRegularExpression>

namespace zanvo::ui {

namespace {
const QString kDot = QStringLiteral(" \u00b7 ");
}

QString ledgerDescriptionText(const QString& stored) {
  // Anchored at both ends, so a typed note such as "Sale #12 for Eid" does not match and comes
  // back untouched. "Receiving #3" gives the word in capture 1 and "3" in capture 2; the number
  // stays text, so its length does not matter.
  static const QRegularExpression numbered(QStringLiteral("^(Sale|Refund of sale|Receiving) #(\\d+)$"));
  if (stored == QLatin1String("Payment")) return t().udhari.payment;
  if (stored == QLatin1String("Vendor payment")) return t().vendors.payment;
  if (const auto m = numbered.match(stored); m.hasMatch()) {
    const QString number = m.captured(2);
    if (m.captured(1) == QLatin1String("Sale")) return t().udhari.saleNumber({.number = number});
    if (m.captured(1) == QLatin1String("Receiving")) return t().vendors.receivingNumber({.number = number});
    // The pattern admits three words and two are handled above, so this is "Refund of sale".
    return t().sales.refundOfSale({.number = number});
  }
  return stored;
}

QString ledgerPaymentTitle(const QString& paymentWord, const CreditLedgerEntry& e) {
  QString title = paymentWord;
  // A missing or empty method adds neither text nor separator, so the title never ends in a stray
  // dot.
  if (e.paymentMethod && !e.paymentMethod->isEmpty()) title += kDot + paymentMethodLabel(*e.paymentMethod);
  // The description stored with a payment that had none says "Payment" again: shown once.
  if (e.description && !e.description->isEmpty()) {
    const QString description = ledgerDescriptionText(*e.description);
    // Compared after translation, because `paymentWord` is already in the current language;
    // comparing the stored English would miss the repeat in any other one.
    if (description != paymentWord) title += kDot + description;
  }
  return title;
}

RowView ledgerRowView(const CreditLedgerEntry& e, const QDateTime& now, bool runningBalance) {
  RowView v;
  const auto& u = t().udhari;
  // The order matters: `ofRefund` is looked at only for entries that are not debits, and what is
  // left counts as a payment.
  if (e.isDebit()) {
    v.icon = QStringLiteral("shopping_cart");
    v.iconTone = Tone::warning;
    v.amount = QStringLiteral("+") + formatPkr(e.amount);
    v.amountTone = Tone::warning;
    // The receipt number wins over a description. An entry with neither is titled as a manual
    // debit.
    if (e.receiptNumber) v.title = u.saleNumber({.number = QString::number(*e.receiptNumber)});
    else v.title = e.description && !e.description->isEmpty() ? ledgerDescriptionText(*e.description) : u.manualDebit;
  } else if (e.ofRefund) {
    // Goods given back, not money paid in: no payment method to show.
    v.icon = QStringLiteral("undo");
    v.iconTone = Tone::error;
    v.amount = QStringLiteral("\u2212") + formatPkr(e.amount);
    v.amountTone = Tone::error;
    const auto& st = t().sales;
    // Prefers the number of the sale given back, then the refund's own receipt number; with
    // neither, the refund title is made with an empty number.
    if (e.refundedReceiptNumber) v.title = st.refundOfSale({.number = QString::number(*e.refundedReceiptNumber)});
    else v.title = st.refundNumber({.number = e.receiptNumber ? QString::number(*e.receiptNumber) : QString()});
  } else {
    v.icon = QStringLiteral("payments");
    v.iconTone = Tone::success;
    v.amount = QStringLiteral("\u2212") + formatPkr(e.amount);
    v.amountTone = Tone::success;
    v.title = ledgerPaymentTitle(u.payment, e);
  }
  // Depends on `saleId` alone, whichever branch ran, so the icon can appear on a row whose title
  // shows no receipt number.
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
  v.pills.push_back({paymentMethodLabel(s.paymentMethod), Tone::neutral});
  // At most one refund pill: `refundedAt` takes precedence, and `hasRefund` counts only while it
  // is unset.
  if (s.refundedAt) v.pills.push_back({st.refunded, Tone::error});
  else if (s.hasRefund) v.pills.push_back({st.partialRefund, Tone::error});
  // Collected in a list so that absent parts leave no doubled separators. The time is added
  // unconditionally, so a sale with no customer or salesperson still has a second line.
  QStringList parts;
  if (s.isReturn && s.originalReceiptNumber) parts << st.refundOfSale({.number = QString::number(*s.originalReceiptNumber)});
  if (s.customerName && !s.customerName->isEmpty()) parts << *s.customerName;
  if (s.salespersonName && !s.salespersonName->isEmpty()) parts << *s.salespersonName;
  parts << formatShortDateTime(s.soldAt, now);
  v.subtitle = parts.join(kDot);
  v.amount = (s.isReturn ? QStringLiteral("-") : QString()) + formatPkr(s.totalAmount);
  v.amountTone = s.isReturn ? Tone::error : Tone::neutral;
  // The note under the total appears only when udhariRefundSplit returns a split, and then names
  // both the part put on the account and the part paid back in cash.
  if (const auto split = udhariRefundSplit(s.isReturn, s.paymentMethod, s.totalAmount, s.udhariCredit)) {
    v.amountNote = st.refundSplit({.credit = formatPkrWithPaisa(split->onAccount), .cash = formatPkrWithPaisa(split->cashBack)});
  }
  v.chevron = true;
  return v;
}

}  // namespace zanvo::ui
