#pragma once
// The receiving slip as values: one stock receipt's header and lines, the words and rows
// the paper card shows, the printable document and the shared text. All labels on the slip
// are English, as on a till slip, whatever the language of the screens.
#include "core/printing/ReceiptDoc.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace zanvo {

// The line above the maker's web address (makerWebAddress(), core/printing/ReceiptRenderer.h).
inline const QString kMakerLine = QStringLiteral("POS by Zanvotech");

struct SlipHeader {
  std::optional<QString> vendorId;
  QString vendorName = QStringLiteral("Unknown vendor");
  std::optional<qint64> receiptNumber;
  QDateTime receivedAt;
  double totalCost = 0;
  double amountPaid = 0;
  QString paymentStatus = QStringLiteral("unpaid");
  bool operator==(const SlipHeader&) const = default;
};

struct SlipItem {
  QString productName;
  QString qtyLabel;
  double unitCost = 0;
  double lineTotal = 0;
  bool operator==(const SlipItem&) const = default;
};

struct SlipShop {
  QString businessName;
  std::optional<QString> addressLine;
  std::optional<QString> phone;
};

// One row of the items query, as stored.
struct SlipItemRow {
  bool raw = false;
  std::optional<QString> name;
  std::optional<QString> unit;
  std::optional<QString> sizeLabel;
  std::optional<double> qty;
  std::optional<qint64> grams;
  std::optional<double> unitCost;
  std::optional<double> lineTotal;
};
SlipItem slipItemFrom(const SlipItemRow& row);

// total - paid to the paisa, never below 0.
double slipDue(const SlipHeader& h);
// Whether the Paid and Remaining rows show (something due or something paid).
bool slipShowsPayments(const SlipHeader& h);
// "PAID", "PARTIAL" or "UNPAID".
QString slipStatusWord(const QString& paymentStatus);

// `shop` none: the settings have not loaded ("Shop" on paper, "Stock Receiving" shared).
ReceiptDoc slipDoc(const std::optional<SlipShop>& shop, const SlipHeader& h, const std::vector<SlipItem>& items);
QString slipShareText(const std::optional<SlipShop>& shop, const SlipHeader& h, const std::vector<SlipItem>& items);

}  // namespace zanvo
