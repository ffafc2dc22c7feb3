#pragma once
// What the shop owes its vendors: per vendor and in total, the vendor's ledger, and the two
// ways of paying (against one stock receipt, or on the vendor's account, which settles the
// open receipts oldest first).
#include "data/udhari/UdhariLedgerQueries.h"

#include <QMap>
#include <vector>

namespace zanvo {

struct VendorPayableTotals {
  qint64 count = 0;  // vendor accounts with a balance above 0
  double total = 0;  // the sum of those balances
  bool operator==(const VendorPayableTotals&) const = default;
};

extern const state::Family<QString, state::StreamProvider<std::optional<CreditAccount>>> vendorCreditAccountProvider;
extern const state::Family<QString, state::StreamProvider<double>> vendorPayableProvider;
extern const state::StreamProvider<QMap<QString, double>> vendorPayablesMapProvider;
extern const state::StreamProvider<VendorPayableTotals> vendorPayableTotalsProvider;
// Newest 200 movements of a vendor account; `receiptNumber` is the stock receipt's number.
extern const state::Family<QString, state::StreamProvider<std::vector<CreditLedgerEntry>>> vendorLedgerProvider;

struct VendorReceiptPaymentArgs {
  double amount = 0;  // above 0
  QString stockReceiptId;
  QString shopId;
  QString recordedByUserId;
  QString vendorId;
};
// Pays up to what is due on one receipt ("cash"); with a vendor account, writes the credit
// and lowers the balance in the same transaction.
void recordVendorReceiptPayment(const VendorReceiptPaymentArgs& args, LocalStore& db = localStore());

struct VendorAccountPaymentArgs {
  double amount = 0;
  std::optional<QString> description;
  QString paymentMethod;
  QString shopId;
  QString recordedByUserId;
  QString vendorId;
};
// Pays on the vendor's account, capped at its balance, spreading the payment over the
// vendor's open receipts oldest first. Nothing happens for an amount not above 0, a vendor
// without an account, or a balance not above 0.
void recordVendorAccountPayment(const VendorAccountPaymentArgs& args, LocalStore& db = localStore());

}  // namespace zanvo
