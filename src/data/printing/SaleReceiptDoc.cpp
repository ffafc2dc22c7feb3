/*
 * Lays out a stored sale or refund as a printable document: header, details, lines, totals and
 * footer. buildSaleReceiptDoc fills it top to bottom, with dealLine and plainLine making the item
 * rows. Amounts come from the sale's records; only the subtotal, the deal figures and the savings
 * are worked out here, and nothing is written back.
 */
#include "data/printing/SaleReceiptDoc.h"

#include "core/format/Format.h"
#include "core/printing/QuantityText.h"
#include "core/sale/RefundSplit.h"
#include "data/saleshistory/RefundWrites.h"

#include <cmath>

namespace zanvo {

namespace {

// Whole rupees, halves away from zero, as formatPkr rounds them.
double wholeRupees(double amount) { return std::round(amount); }

// Prints a deal as one priced line with its components below. One deal shows just its name; two
// add " x 2".
RxLine dealLine(const SaleDealBlock& block) {
  RxLine line;
  line.name = QStringLiteral("DEAL: ") + block.dealName;
  if (block.quantity >= 2) line.name += QStringLiteral(" x %1").arg(block.quantity);
  for (const auto& c : block.components) {
    line.subRows.push_back(RxPair{c.productName, QString()});
    // Without a recorded rate only the count can be shown, and the amount column stays empty.
    if (c.rateAtSale) {
      line.subRows.push_back(RxPair{QStringLiteral("%1 x %2").arg(c.quantity).arg(formatPkr(*c.rateAtSale)),
                                    formatPkr(*c.rateAtSale * c.quantity)});
    } else {
      line.subRows.push_back(RxPair{QStringLiteral("x %1").arg(c.quantity), QString()});
    }
  }
  const auto worth = block.itemsWorth();
  // Shows the saving only when the worth is known and more than half a rupee above the price.
  // Items worth 500 sold for 450 print a discount of 50; a gap of 0.4 would print as zero and is
  // left out.
  if (worth && *worth - block.lineTotal > 0.5) {
    line.subRows.push_back(RxPair{QStringLiteral("Items worth"), formatPkr(*worth)});
    line.subRows.push_back(RxPair{QStringLiteral("Deal discount"), QStringLiteral("-") + formatPkr(*worth - block.lineTotal)});
  }
  line.qty = QStringLiteral("Deal price");
  line.amount = formatPkr(block.lineTotal);
  return line;
}

RxLine plainLine(const SaleLineDetail& item) {
  RxLine line;
  line.name = item.productName;
  if (item.variantLabel) line.name += QStringLiteral(" (") + *item.variantLabel + QLatin1Char(')');
  if (item.quantityGrams) {
    // Weighed goods print in the unit they are sold by: 3 pieces are "3 pc", not "0.00 kg".
    line.qty = weighedQuantityText(*item.quantityGrams, item.weighedUnit.value_or(QString())) + QStringLiteral(" x ") +
               formatPkr(item.rateAtSale);
  } else {
    // Sold in pieces: a missing quantity prints as 0.
    line.qty = QStringLiteral("%1 x %2").arg(item.quantity.value_or(0)).arg(formatPkr(item.unitPrice));
  }
  line.amount = formatPkr(item.lineTotal);
  return line;
}

}  // namespace

// Rounds each line before adding, so the subtotal matches the amounts printed above it. Two lines
// of 10.5 print as 11 each and give 22, not 21.
double printedSubtotal(const SaleDetail& detail) {
  double sum = 0;
  for (const auto& d : detail.deals) sum += wholeRupees(d.lineTotal);
  for (const auto& l : detail.lines) sum += wholeRupees(l.lineTotal);
  return sum;
}

double dealSavings(const SaleDetail& detail) {
  double sum = 0;
  for (const auto& d : detail.deals) sum += d.savings();
  return sum;
}

ReceiptDoc buildSaleReceiptDoc(const SaleDetail& detail, const std::optional<ShopSettings>& settings, int printCount) {
  ReceiptDoc doc;
  // Without settings the receipt still prints, under a plain title and with no address lines.
  doc.title = settings ? settings->businessName : QStringLiteral("Shop");
  if (settings) {
    for (const auto& part : {settings->addressLine, settings->city, settings->phone}) {
      if (part) doc.headerLines.append(*part);
    }
  }
  // `printCount` is the number of earlier prints. 0 gives ORIGINAL and no reprint row; 1 gives
  // DUPLICATE and "Reprint #" 2.
  doc.copyMark = printCount == 0 ? QStringLiteral("ORIGINAL") : QStringLiteral("DUPLICATE");

  const QString number = QString::number(detail.receiptNumber);
  doc.metaRows.push_back(RxPair{detail.isReturn ? QStringLiteral("Refund #") : QStringLiteral("Receipt #"), number});
  if (detail.isReturn && detail.originalReceiptNumber) {
    doc.metaRows.push_back(RxPair{QStringLiteral("Refund of Sale #"), QString::number(*detail.originalReceiptNumber)});
  }
  if (printCount > 0) doc.metaRows.push_back(RxPair{QStringLiteral("Reprint #"), QString::number(printCount + 1)});
  doc.metaRows.push_back(RxPair{QStringLiteral("Date"), formatDateTime(detail.soldAt)});
  doc.metaRows.push_back(RxPair{QStringLiteral("Payment"), detail.paymentMethod});
  if (detail.customerName) doc.metaRows.push_back(RxPair{QStringLiteral("Customer"), *detail.customerName});
  if (detail.isReturn && detail.refundReason) {
    const QString note = detail.refundReasonNote.value_or(QString()).trimmed();
    // A typed note wins over the reason's label, and a reason without a label prints as stored. A
    // note of only spaces counts as empty.
    const QString reason = note.isEmpty() ? refundReasonLabel(*detail.refundReason).value_or(*detail.refundReason) : note;
    doc.metaRows.push_back(RxPair{QStringLiteral("Reason"), reason});
  }

  for (const auto& d : detail.deals) doc.lines.push_back(dealLine(d));
  for (const auto& l : detail.lines) doc.lines.push_back(plainLine(l));

  doc.totals.push_back(RxPair{QStringLiteral("Subtotal"), formatPkr(printedSubtotal(detail))});
  if (detail.discountAmount > 0) {
    doc.totals.push_back(RxPair{QStringLiteral("Discount"), QStringLiteral("-") + formatPkr(detail.discountAmount)});
  }
  // Taken from the stored total, not from subtotal minus discount, so it can differ from the
  // printed rows by rounding. The minus for a refund is added as text here.
  doc.grandTotal = RxPair{QStringLiteral("TOTAL"), (detail.isReturn ? QStringLiteral("-") : QString()) +
                                                       formatPkr(detail.totalAmount)};

  // Tested before the plain udhari case, because a refund can carry that payment method too and
  // would otherwise print the rows of a sale. These amounts show paisa, so the two parts are not
  // rounded to whole rupees.
  if (const auto split = udhariRefundSplit(detail.isReturn, detail.paymentMethod, detail.totalAmount, detail.udhariCredit)) {
    // A refund of udhari goes back partly on the account, the rest in cash.
    doc.afterTotals = std::vector<RxPair>{{QStringLiteral("Udhari account"), QStringLiteral("-") + formatPkrWithPaisa(split->onAccount)},
                                          {QStringLiteral("Cash back"), formatPkrWithPaisa(split->cashBack)}};
  } else if (detail.paymentMethod == QLatin1String("udhari")) {
    // A missing payment counts as 0, so the whole total prints as udhari on one row. With
    // something paid, the paid and due parts get a row each.
    const double paid = detail.amountPaid.value_or(0);
    if (paid > 0) {
      doc.afterTotals = std::vector<RxPair>{{QStringLiteral("Paid"), formatPkr(paid)},
                                            {QStringLiteral("Due (Udhari)"), formatPkr(detail.udhariAmount())}};
    } else {
      doc.afterTotals = std::vector<RxPair>{{QStringLiteral("Udhari"), formatPkr(detail.totalAmount)}};
    }
  }

  const double savings = dealSavings(detail);
  // Sums the savings of all deals; with none, or a sum of zero or less, just the thanks are
  // printed.
  doc.footer = savings > 0 ? QStringLiteral("You saved ") + formatPkr(savings) + QStringLiteral(" on deals.\nThank you!")
                           : QStringLiteral("Thank you!");
  return doc;
}

}  // namespace zanvo
