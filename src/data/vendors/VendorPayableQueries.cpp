/*
 * Shows what is owed to vendors and records payments to them. The live queries read
 * credit_accounts and credit_transactions, while the two payment functions change stock_receipts
 * and the vendor's account together in one write transaction. Both cap the payment first, then
 * update receipts, then write one ledger movement for the capped amount. Comparisons and caps use
 * whole paisa, and amounts go back to doubles for storage.
 */
#include "data/vendors/VendorPayableQueries.h"

#include "core/sale/Money.h"
#include "data/shared/Clock.h"
#include "data/shared/Session.h"

#include <algorithm>
#include <stdexcept>

namespace zanvo {

namespace {

const QString kVendorAccountSql = QStringLiteral(
    "SELECT id, shop_id, counterparty_id, current_balance, last_activity_at FROM credit_accounts "
    "WHERE shop_id = ? AND counterparty_type = 'vendor' AND counterparty_id = ? LIMIT 1");

// Receivings store unrounded products (7 x 12.70 = 88.89999999999999), so money is settled
// in whole paisa: what is due, what is paid, and whether a receipt is covered.

// A receipt's new status once `paid` more is on it.
QString statusAfter(double totalCost, double amountPaid, double paid) {
  // With a total of 88.89999999999999 and nothing paid before, paying 88.90 compares 8890 with
  // 8890 and gives "paid"; paying 50 compares 8890 with 5000 and gives "partial".
  return toPaisa(totalCost) <= toPaisa(amountPaid) + toPaisa(paid) ? QStringLiteral("paid") : QStringLiteral("partial");
}

// Negative when more was paid than the receipt cost, so callers test for <= 0 and not for 0 alone.
qint64 duePaisa(double totalCost, double amountPaid) { return toPaisa(totalCost) - toPaisa(amountPaid); }

}  // namespace

const state::Family<QString, state::StreamProvider<std::optional<CreditAccount>>> vendorCreditAccountProvider{
    "vendorCreditAccountProvider", [](const QString& vendorId) {
      return state::StreamProvider<std::optional<CreditAccount>>{
          "vendorCreditAccountProvider",
          [vendorId](state::Ref& ref, state::StreamSink<std::optional<CreditAccount>> sink) {
            shopQuery(
                ref, sink, std::nullopt,
                [&vendorId](const QString& shop) { return SqlStatement{kVendorAccountSql, {shop, vendorId}}; },
                [](const Rows& rows) -> std::optional<CreditAccount> {
                  // No account is reported as an empty value here, whereas vendorPayableProvider
                  // reports it as 0.
                  if (rows.empty()) return std::nullopt;
                  return CreditAccount::fromRow(rows.front());
                });
          }};
    }};

// A negative balance is passed on as it is; only a missing account or a NULL balance becomes 0.
const state::Family<QString, state::StreamProvider<double>> vendorPayableProvider{
    "vendorPayableProvider", [](const QString& vendorId) {
      return state::StreamProvider<double>{
          "vendorPayableProvider", [vendorId](state::Ref& ref, state::StreamSink<double> sink) {
            shopQuery(
                ref, sink, 0.0,
                [&vendorId](const QString& shop) {
                  return SqlStatement{QStringLiteral("SELECT current_balance FROM credit_accounts WHERE shop_id = ? AND "
                                                     "counterparty_type = 'vendor' AND counterparty_id = ? LIMIT 1"),
                                      {shop, vendorId}};
                },
                [](const Rows& rows) {
                  if (rows.empty()) return 0.0;
                  return roundToPaisa(rowread::optReal(rows.front(), QStringLiteral("current_balance")).value_or(0));
                });
          }};
    }};

// Vendors owed nothing are absent from the map, so a lookup needs 0 as its default. The filter
// rounds to paisa first: a leftover of 0.004 becomes 0 and is dropped, while 0.006 becomes 1 and
// is kept.
const state::StreamProvider<QMap<QString, double>> vendorPayablesMapProvider{
    "vendorPayablesMapProvider", [](state::Ref& ref, state::StreamSink<QMap<QString, double>> sink) {
      shopQuery(
          ref, sink, {},
          [](const QString& shop) {
            return SqlStatement{QStringLiteral("SELECT counterparty_id, current_balance FROM credit_accounts WHERE shop_id = ? "
                                               "AND counterparty_type = 'vendor' AND ROUND(current_balance * 100) > 0"),
                                {shop}};
          },
          [](const Rows& rows) {
            QMap<QString, double> map;
            for (const auto& r : rows)
              map.insert(rowread::requireText(r, QStringLiteral("counterparty_id")),
                         roundToPaisa(rowread::optReal(r, QStringLiteral("current_balance")).value_or(0)));
            return map;
          });
    }};

const state::StreamProvider<VendorPayableTotals> vendorPayableTotalsProvider{
    "vendorPayableTotalsProvider", [](state::Ref& ref, state::StreamSink<VendorPayableTotals> sink) {
      shopQuery(
          ref, sink, {},
          [](const QString& shop) {
            return SqlStatement{QStringLiteral("SELECT COALESCE(SUM(CAST(ROUND(current_balance * 100) AS INTEGER)), 0) AS total_paisa, COUNT(*) AS cnt FROM "
                                               "credit_accounts WHERE shop_id = ? AND counterparty_type = 'vendor' AND "
                                               "ROUND(current_balance * 100) > 0"),
                                {shop}};
          },
          [](const Rows& rows) {
            if (rows.empty()) return VendorPayableTotals{};
            return VendorPayableTotals{rowread::optInt(rows.front(), QStringLiteral("cnt")).value_or(0),
                                       fromPaisa(rowread::optInt(rows.front(), QStringLiteral("total_paisa")).value_or(0))};
          });
    }};

// Keyed by the credit account's id, not the vendor's. The LEFT JOIN keeps movements without a
// stock receipt, such as those written by recordVendorAccountPayment.
const state::Family<QString, state::StreamProvider<std::vector<CreditLedgerEntry>>> vendorLedgerProvider{
    "vendorLedgerProvider", [](const QString& accountId) {
      return state::StreamProvider<std::vector<CreditLedgerEntry>>{
          "vendorLedgerProvider", [accountId](state::Ref& ref, state::StreamSink<std::vector<CreditLedgerEntry>> sink) {
            liveQuery<std::vector<CreditLedgerEntry>>(
                ref, sink,
                QStringLiteral("SELECT t.*, sr.receipt_number FROM credit_transactions t "
                               "LEFT JOIN stock_receipts sr ON sr.id = t.stock_receipt_id "
                               "WHERE t.credit_account_id = ? ORDER BY t.occurred_at DESC LIMIT 200"),
                {accountId}, [](const Rows& rows) {
                  std::vector<CreditLedgerEntry> entries;
                  entries.reserve(rows.size());
                  for (const auto& r : rows) entries.push_back(CreditLedgerEntry::fromRow(r));
                  return entries;
                });
          }};
    }};

void recordVendorReceiptPayment(const VendorReceiptPaymentArgs& a, LocalStore& db) {
  // Written as a negated comparison so that NaN is refused as well as 0 and negative amounts.
  if (!(a.amount > 0)) throw std::invalid_argument("recordVendorReceiptPayment: the amount must be above 0");
  const QString now = nowTimestamp();
  db.writeTransaction([&](SqlExecutor& tx) {
    auto receipt = tx.getOptional(QStringLiteral("SELECT total_cost, amount_paid FROM stock_receipts WHERE id = ?"),
                                  {a.stockReceiptId});
    // A missing receipt, like one with nothing due below, ends the call quietly with nothing
    // written.
    if (!receipt) return;
    const double total = receipt->real(QStringLiteral("total_cost"), 0);
    const double paidBefore = receipt->real(QStringLiteral("amount_paid"), 0);
    const qint64 due = duePaisa(total, paidBefore);
    if (due <= 0) return;
    // Anything above the due amount is not recorded: 50 offered against 38.90 due takes min(5000,
    // 3890) and pays 38.90.
    const double payment = fromPaisa(std::min(toPaisa(a.amount), due));
    tx.execute(QStringLiteral("UPDATE stock_receipts SET amount_paid = ?, payment_status = ?, payment_method = ?, "
                              "updated_at = ? WHERE id = ?"),
               {paidBefore + payment, statusAfter(total, paidBefore, payment), QStringLiteral("cash"), now,
                a.stockReceiptId});
    auto account = tx.getOptional(QStringLiteral("SELECT id FROM credit_accounts WHERE shop_id = ? AND "
                                                 "counterparty_type = 'vendor' AND counterparty_id = ? LIMIT 1"),
                                  {a.shopId, a.vendorId});
    // This leaves the transaction normally, so the receipt update above stands even though no
    // ledger movement is written.
    if (!account) return;
    // Uses the capped payment and not a.amount, so the ledger and the receipt move by the same
    // sum.
    writeLedgerMovement(tx,
                        LedgerMovement{a.shopId, account->text(QStringLiteral("id")), QStringLiteral("credit"), payment,
                                       std::nullopt, a.stockReceiptId, QStringLiteral("cash"),
                                       QStringLiteral("Vendor payment"), a.recordedByUserId},
                        now);
  });
}

// An amount not above 0 is ignored here, while recordVendorReceiptPayment throws for it.
void recordVendorAccountPayment(const VendorAccountPaymentArgs& a, LocalStore& db) {
  if (!(a.amount > 0)) return;
  const QString now = nowTimestamp();
  db.writeTransaction([&](SqlExecutor& tx) {
    auto account = tx.getOptional(QStringLiteral("SELECT id, current_balance FROM credit_accounts WHERE shop_id = ? AND "
                                                 "counterparty_type = 'vendor' AND counterparty_id = ? LIMIT 1"),
                                  {a.shopId, a.vendorId});
    // Tested before any write, so without an account no receipt is touched;
    // recordVendorReceiptPayment updates its receipt first.
    if (!account) return;
    const double balance = account->real(QStringLiteral("current_balance"), 0);
    if (toPaisa(balance) <= 0) return;
    const double payment = fromPaisa(std::min(toPaisa(a.amount), toPaisa(balance)));

    const Rows open = tx.getAll(QStringLiteral("SELECT id, total_cost, amount_paid FROM stock_receipts WHERE vendor_id = ? "
                                               "AND payment_status IN ('unpaid','partial') ORDER BY received_at ASC"),
                                {a.vendorId});
    // With a balance of 130, a payment of 100 and receipts due 60 and 70, the older one takes 6000
    // paisa and becomes "paid"; the remaining 4000 go to the next, which becomes "partial" with 30
    // still due.
    qint64 left = toPaisa(payment);
    for (const auto& r : open) {
      if (left <= 0) break;
      const double total = r.real(QStringLiteral("total_cost"), 0);
      const double paidBefore = r.real(QStringLiteral("amount_paid"), 0);
      const qint64 due = duePaisa(total, paidBefore);
      // A receipt still marked open with nothing due is passed over unchanged, and the loop goes
      // on to later ones.
      if (due <= 0) continue;
      const double part = fromPaisa(std::min(left, due));
      tx.execute(QStringLiteral("UPDATE stock_receipts SET amount_paid = ?, payment_status = ?, payment_method = ?, "
                                "updated_at = ? WHERE id = ?"),
                 {paidBefore + part, statusAfter(total, paidBefore, part), a.paymentMethod, now,
                  r.text(QStringLiteral("id"))});
      // Counting in integers lets the remainder reach exactly 0, which ends the loop.
      left -= toPaisa(part);
    }
    // One movement covers the whole payment and names no receipt, since it may have been spread
    // over several. If the open receipts take less than the payment, the full amount is still
    // entered on the account.
    writeLedgerMovement(tx,
                        LedgerMovement{a.shopId, account->text(QStringLiteral("id")), QStringLiteral("credit"), payment,
                                       std::nullopt, std::nullopt, a.paymentMethod,
                                       a.description.value_or(QStringLiteral("Vendor payment")), a.recordedByUserId},
                        now);
  });
}

}  // namespace zanvo
