#pragma once
// One movement of a credit account as the ledgers show it.
#include "platform/db/Row.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace zanvo {

struct CreditLedgerEntry {
  QString id;
  QString transactionType;  // "debit" raises the balance, "credit" lowers it
  double amount = 0;
  std::optional<QString> paymentMethod;
  std::optional<QString> description;
  QDateTime occurredAt;  // UTC; the reading time when the stored text is missing or unreadable
  std::optional<qint64> receiptNumber;  // of the sale (customer ledger) or stock receipt (vendor ledger)
  std::optional<QString> saleId;
  bool ofRefund = false;  // the row belongs to a refund (the credit a udhari refund gives back)
  std::optional<qint64> refundedReceiptNumber;  // for such a row, the number of the sale refunded
  double balanceAfter = 0;  // running balance after this entry

  bool isDebit() const { return transactionType == QLatin1String("debit"); }
  // +amount for a debit, -amount otherwise.
  double signedAmount() const { return isDebit() ? amount : -amount; }
  CreditLedgerEntry withBalanceAfter(double balance) const {
    CreditLedgerEntry e = *this;
    e.balanceAfter = balance;
    return e;
  }

  // Throws WrongTypeError when `id` is missing; a NULL amount reads as 0.
  static CreditLedgerEntry fromRow(const Row& row);
  bool operator==(const CreditLedgerEntry&) const = default;
};

}  // namespace zanvo
