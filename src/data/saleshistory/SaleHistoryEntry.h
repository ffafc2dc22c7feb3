#pragma once
// One row of the sales history list (a sale or a refund).
#include "platform/db/Row.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace zanvo {

struct SaleHistoryEntry {
  QString id;
  int receiptNumber = 0;
  double totalAmount = 0;
  QString paymentMethod = QStringLiteral("cash");
  QDateTime soldAt;
  bool isReturn = false;
  std::optional<QDateTime> refundedAt;
  bool hasRefund = false;
  std::optional<int> originalReceiptNumber;
  std::optional<QString> customerName;
  std::optional<QString> salespersonName;
  std::optional<double> udhariCredit;  // a refund's udhari ledger credit, none when it wrote none

  static SaleHistoryEntry fromRow(const Row& row);
  bool operator==(const SaleHistoryEntry&) const = default;
};

}  // namespace zanvo
