/*
 * Writes loaded sale rows as CSV under a fixed header, with each instant in Karachi time whatever
 * zone the machine runs in.
 */
#include "features/saleshistory/SalesCsv.h"

#include "core/csv/Csv.h"

#include <QVariantList>

namespace zanvo::features {

QString csvDateTime(const QDateTime& instant) {
  // An invalid instant gives an empty string, not a date. 11:07 UTC comes out as 16:07.
  if (!instant.isValid()) return {};
  // Karachi keeps UTC+5 all year.
  return instant.toOffsetFromUtc(5 * 3600).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString salesCsv(const std::vector<SaleHistoryEntry>& rows) {
  QString out = QStringLiteral("Receipt #,Date,Customer,Staff,Payment,Total,Type\n");
  for (const auto& r : rows) {
    out += csvRow(QVariantList{r.receiptNumber, csvDateTime(r.soldAt), r.customerName.value_or(QString()),
                               r.salespersonName.value_or(QString()), r.paymentMethod,
                               QString::number(r.totalAmount, 'f', 2),
                               r.isReturn ? QStringLiteral("Refund") : QStringLiteral("Sale")});
    out += QLatin1Char('\n');
  }
  // With no rows the text is still the header line.
  return out;
}

}  // namespace zanvo::features
