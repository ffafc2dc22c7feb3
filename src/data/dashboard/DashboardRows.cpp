/*
 * Converts the rows of the dashboard's statements into the values its screens show, finding
 * columns by the names those statements give them. Most missing values get a default so that the
 * row still shows, but a recent sale must have an id.
 */
#include "data/dashboard/DashboardRows.h"

#include "data/shared/Clock.h"
#include "data/shared/Store.h"

#include <cmath>

namespace zanvo {

using namespace rowread;

// Counts weighed goods as whole kilograms, rounding halves away from zero: 3 pieces and 2500 g
// give 3 + 3 = 6, and -1500 g counts as -2.
qint64 unitsWithKilograms(qint64 pieces, qint64 grams) {
  return pieces + qint64(std::round(double(grams) / 1000.0));
}

TodayMetrics TodayMetrics::fromRow(const Row& row) {
  TodayMetrics m;
  m.revenue = optReal(row, QStringLiteral("revenue")).value_or(0);
  m.count = optInt(row, QStringLiteral("count")).value_or(0);
  m.units = unitsWithKilograms(optInt(row, QStringLiteral("units")).value_or(0),
                               optInt(row, QStringLiteral("grams")).value_or(0));
  m.cost = optReal(row, QStringLiteral("cost")).value_or(0);
  m.uncosted = optReal(row, QStringLiteral("uncosted")).value_or(0);
  return m;
}

RecentSale RecentSale::fromRow(const Row& row) {
  RecentSale s;
  s.id = requireText(row, QStringLiteral("id"));
  s.receiptNumber = int(optInt(row, QStringLiteral("receipt_number")).value_or(0));
  s.totalAmount = optReal(row, QStringLiteral("total_amount")).value_or(0);
  s.paymentMethod = optText(row, QStringLiteral("payment_method")).value_or(QStringLiteral("cash"));
  s.isReturn = optInt(row, QStringLiteral("is_return")) == 1;
  // Only whether refunded_at is set is kept, but its type is still checked.
  checkTextOrNull(row, QStringLiteral("refunded_at"));
  s.isRefunded = !row.isNull(QStringLiteral("refunded_at"));
  s.soldAt = optDateTime(row, QStringLiteral("sold_at")).value_or(clock().now());
  return s;
}

LowStockItem LowStockItem::fromRow(const Row& row) {
  LowStockItem i;
  i.productName = optText(row, QStringLiteral("product_name")).value_or(QString());
  i.sizeLabel = optText(row, QStringLiteral("size_label"));
  i.remaining = optReal(row, QStringLiteral("remaining")).value_or(0);
  i.isWeighed = optInt(row, QStringLiteral("is_weighed")).value_or(0) == 1;
  // A weighed product is stocked as a whole, so it never carries a size label.
  if (i.isWeighed) i.sizeLabel.reset();
  return i;
}

}  // namespace zanvo
