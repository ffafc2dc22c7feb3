#pragma once
// The history of goods received: the shop's newest 100 stock receipts with their vendor's
// name, live, and the in-memory search over them.
#include "platform/db/Row.h"
#include "platform/state/State.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace zanvo {

struct ReceiptRow {
  QString id;
  std::optional<qint64> receiptNumber;
  QDateTime receivedAt;  // UTC; the time of reading when missing or unreadable
  QString vendorName;    // "Unknown vendor" (in the language in use) without a vendor row
  double totalCost = 0;
  QString paymentStatus;  // "unpaid" when NULL
  std::optional<QString> invoiceNumber;

  static ReceiptRow fromRow(const Row& row);
  bool operator==(const ReceiptRow&) const = default;
};

// Newest first by received_at, at most 100, archived vendors' names included; empty without
// a shop. Kept for the run once read.
extern const state::StreamProvider<std::vector<ReceiptRow>> receiptsHistoryProvider;

// "2024-05-07" and "2024-05-07 14:05", in local time.
QString receiptDateText(const QDateTime& at);
QString receiptDateTimeText(const QDateTime& at);

// Whether a row matches `query` (lower-cased as typed, not trimmed): vendor, status, receipt
// number, invoice number, date or the whole-rupee total contains it.
bool receiptMatches(const ReceiptRow& row, const QString& query);
// The rows to show for the search text: all when it is blank after trimming.
std::vector<ReceiptRow> receiptsMatching(const std::vector<ReceiptRow>& rows, const QString& search);

}  // namespace zanvo
