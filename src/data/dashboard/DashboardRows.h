#pragma once
// The records behind the home dashboard's panels.
#include "platform/db/Row.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace zanvo {

// The figures of a span of days. Refunds count negative; the all-zero value is the empty one.
struct TodayMetrics {
  double revenue = 0;  // signed sum of the sales' totals
  qint64 count = 0;    // sales that are not refunds (a NULL is_return counts as a sale)
  qint64 units = 0;    // pieces plus whole kilograms of weighed goods
  double cost = 0;     // cost of the lines that have a cost price
  double uncosted = 0; // sales amount of the lines without one

  // From one row holding revenue, count, units, grams, cost and uncosted (NULL counts 0).
  static TodayMetrics fromRow(const Row& row);
  bool operator==(const TodayMetrics&) const = default;
};

// One of the shop's newest sales or refunds.
struct RecentSale {
  QString id;
  int receiptNumber = 0;
  double totalAmount = 0;
  QString paymentMethod = QStringLiteral("cash");
  bool isReturn = false;    // the row is a refund
  bool isRefunded = false;  // the sale has been refunded
  QDateTime soldAt;         // the write clock's now when missing or unreadable

  static RecentSale fromRow(const Row& row);
  bool operator==(const RecentSale&) const = default;
};

// A size (pieces) or a weighed product (grams) at or below its low-stock level.
struct LowStockItem {
  QString productName;
  std::optional<QString> sizeLabel;  // none for a weighed product
  double remaining = 0;              // pieces or grams
  bool isWeighed = false;

  static LowStockItem fromRow(const Row& row);
  bool operator==(const LowStockItem&) const = default;
};

// Pieces plus the grams as whole kilograms, halves rounded away from zero.
qint64 unitsWithKilograms(qint64 pieces, qint64 grams);

}  // namespace zanvo
