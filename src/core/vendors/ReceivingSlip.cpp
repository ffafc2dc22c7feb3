/*
 * Turns a stored receipt into two forms, a printable document and a plain shared text. Item rows
 * first become display lines through slipItemFrom; both builders then take those lines with the
 * header. They share the helpers for the amount due, the status word and the choice to show
 * payments, so paper and shared text agree on them.
 */
#include "core/vendors/ReceivingSlip.h"

#include "core/format/Format.h"
#include "core/vendors/ReceivingEntry.h"
#include "core/vendors/VendorPaymentRules.h"

#include <cmath>

namespace zanvo {

namespace {

// Whole quantities print without decimals and others with two: 3 gives "3", 2.5 gives "2.50". The
// 1e15 bound keeps the cast to qint64 in range.
QString qtyText(double q) {
  if (q == std::floor(q) && std::abs(q) < 1e15) return QString::number(qint64(q));
  return QString::number(q, 'f', 2);
}

bool present(const std::optional<QString>& s) { return s && !s->isEmpty(); }

}  // namespace

SlipItem slipItemFrom(const SlipItemRow& r) {
  SlipItem item;
  item.productName = r.name.value_or(QStringLiteral("Item"));
  const QString unit = r.unit.value_or(QStringLiteral("kg"));
  // The raw flag wins over grams, so a raw item shows qty with its unit even when grams are set.
  // With neither, qty is a count rounded to the nearest whole number, without a unit.
  if (r.raw) item.qtyLabel = qtyText(r.qty.value_or(0)) + QLatin1Char(' ') + unit;
  else if (r.grams) item.qtyLabel = receivingQuantityLabel(*r.grams, unit);
  else item.qtyLabel = QString::number(qint64(std::llround(r.qty.value_or(0))));
  if (r.sizeLabel) item.productName += QStringLiteral(" · ") + *r.sizeLabel;
  item.unitCost = r.unitCost.value_or(0);
  item.lineTotal = r.lineTotal.value_or(0);
  return item;
}

double slipDue(const SlipHeader& h) { return receiptDue(h.totalCost, h.amountPaid); }

// An unpaid receipt passes through its due and a fully paid one through its paid amount. A receipt
// that cost nothing and had nothing paid passes neither test.
bool slipShowsPayments(const SlipHeader& h) { return owesSomething(slipDue(h)) || owesSomething(h.amountPaid); }

// The match is exact, so an empty or unknown status also reads as UNPAID.
QString slipStatusWord(const QString& s) {
  if (s == QLatin1String("paid")) return QStringLiteral("PAID");
  if (s == QLatin1String("partial")) return QStringLiteral("PARTIAL");
  return QStringLiteral("UNPAID");
}

ReceiptDoc slipDoc(const std::optional<SlipShop>& shop, const SlipHeader& h, const std::vector<SlipItem>& items) {
  ReceiptDoc doc;
  doc.title = shop ? shop->businessName : QStringLiteral("Shop");
  // An absent or empty address or phone adds no line, so no blank gap prints.
  if (shop && present(shop->addressLine)) doc.headerLines << *shop->addressLine;
  if (shop && present(shop->phone)) doc.headerLines << *shop->phone;
  doc.banner = QStringLiteral("STOCK RECEIVING");
  doc.metaRows.push_back({QStringLiteral("Vendor"), h.vendorName});
  if (h.receiptNumber) doc.metaRows.push_back({QStringLiteral("Slip #"), QString::number(*h.receiptNumber)});
  doc.metaRows.push_back({QStringLiteral("Date"), formatDateTime(h.receivedAt)});
  doc.metaRows.push_back({QStringLiteral("Status"), slipStatusWord(h.paymentStatus)});
  for (const auto& i : items)
    doc.lines.push_back(RxLine{i.productName, i.qtyLabel + QStringLiteral(" x ") + formatPkr(i.unitCost),
                               formatPkr(i.lineTotal), {}});
  if (slipShowsPayments(h)) {
    doc.totals.push_back({QStringLiteral("Paid"), formatPkr(h.amountPaid)});
    doc.totals.push_back({QStringLiteral("Remaining"), formatPkr(slipDue(h))});
  }
  doc.grandTotal = {QStringLiteral("TOTAL"), formatPkr(h.totalCost)};
  return doc;
}

// Unlike the printed slip, this text leaves out the shop's address. It ends with a newline,
// because line() adds one after each entry.
QString slipShareText(const std::optional<SlipShop>& shop, const SlipHeader& h, const std::vector<SlipItem>& items) {
  const QString rule = QString(30, QChar(0x2014));
  QString out;
  auto line = [&out](const QString& s) { out += s + QLatin1Char('\n'); };
  line(shop ? shop->businessName : QStringLiteral("Stock Receiving"));
  if (shop && present(shop->phone)) line(*shop->phone);
  line(rule);
  line(QStringLiteral("STOCK RECEIVING"));
  line(QStringLiteral("Vendor: ") + h.vendorName);
  if (h.receiptNumber) line(QStringLiteral("Slip #") + QString::number(*h.receiptNumber));
  line(formatDateTime(h.receivedAt));
  line(QStringLiteral("Status: ") + slipStatusWord(h.paymentStatus));
  line(rule);
  for (const auto& i : items) {
    line(i.productName);
    line(QStringLiteral("  ") + i.qtyLabel + QStringLiteral(" × ") + formatPkr(i.unitCost) + QStringLiteral("   ") +
         formatPkr(i.lineTotal));
  }
  line(rule);
  line(QStringLiteral("TOTAL: ") + formatPkr(h.totalCost));
  if (slipShowsPayments(h)) {
    line(QStringLiteral("Paid: ") + formatPkr(h.amountPaid));
    line(QStringLiteral("Remaining: ") + formatPkr(slipDue(h)));
  }
  return out;
}

}  // namespace zanvo
