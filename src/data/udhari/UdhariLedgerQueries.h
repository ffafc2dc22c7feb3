#pragma once
// Credit accounts and their ledgers: one account per shop and counterparty with a stored
// balance, and one `credit_transactions` row per movement, written in the same write
// transaction as the balance change. Reading a customer's account and ledger, the ledger
// filter with running balances, and recording a customer's payment.
#include "data/udhari/CreditAccount.h"
#include "data/udhari/CreditLedgerEntry.h"
#include "data/shared/Store.h"
#include "platform/state/State.h"

#include <QDateTime>
#include <optional>
#include <vector>

namespace zanvo {

// A plain piece of app-wide state that screens replace as a whole.
template <class T>
class ValueNotifier : public state::Notifier<T> {
public:
  explicit ValueNotifier(T initial) : state::Notifier<T>(std::move(initial)) {}
  void set(T value) { this->setState(std::move(value)); }
};

enum class LedgerType { all, purchases, payments };
enum class LedgerRange { all, thisMonth, threeMonths };

struct LedgerQuery {
  QString search{};
  LedgerType type = LedgerType::all;
  LedgerRange range = LedgerRange::all;

  // The earliest moment the range keeps (UTC), or none for `all`.
  std::optional<QDateTime> since(const QDateTime& now = QDateTime::currentDateTimeUtc()) const;
  bool isActive() const;
  LedgerQuery copyWith(std::optional<QString> search = std::nullopt, std::optional<LedgerType> type = std::nullopt,
                       std::optional<LedgerRange> range = std::nullopt) const;
  bool operator==(const LedgerQuery&) const = default;
};

// Running balances over a newest-first list. With `newestBalance` (the account's stored
// balance) the newest entry carries it and each older one the balance before the next
// newer movement; the ledger then agrees with the account even when older rows were cut
// off. Without it the sum starts at 0 below the oldest entry.
std::vector<CreditLedgerEntry> withRunningBalances(const std::vector<CreditLedgerEntry>& entries,
                                                   std::optional<double> newestBalance = std::nullopt);

// Keeps the entries the query selects (same order). When every entry stays, the balances
// as given are kept (the ledger's, anchored on the account); otherwise they are summed
// over the entries that remain.
std::vector<CreditLedgerEntry> filterLedger(const std::vector<CreditLedgerEntry>& entries, const LedgerQuery& query,
                                            const QDateTime& now = QDateTime::currentDateTimeUtc());
// Whether one entry passes the query's type, range and search.
bool ledgerEntryMatches(const CreditLedgerEntry& entry, const LedgerQuery& query, const std::optional<QDateTime>& since);

// Finds the shop's account of a counterparty ("customer"/"vendor"), creating it with balance
// 0 when missing. Runs inside the caller's write transaction; returns the account id.
QString findOrCreateCreditAccount(SqlExecutor& tx, const QString& shopId, const QString& counterpartyType,
                                  const QString& counterpartyId, const QString& now);
// Inserts one ledger row and moves the account's balance by it (debit up, credit down).
struct LedgerMovement {
  QString shopId;
  QString accountId;
  QString transactionType;  // "debit" or "credit"
  double amount = 0;
  std::optional<QString> saleId;
  std::optional<QString> stockReceiptId;
  std::optional<QString> paymentMethod;
  QString description;
  QString recordedByUserId;
};
void writeLedgerMovement(SqlExecutor& tx, const LedgerMovement& movement, const QString& now);

// ----- providers -----
extern const state::Family<QString, state::StreamProvider<std::optional<CreditAccount>>> creditAccountForCustomerProvider;
// Newest 200 movements of an account, newest first, with balances anchored on the account.
extern const state::Family<QString, state::StreamProvider<std::vector<CreditLedgerEntry>>> creditLedgerProvider;
extern const state::NotifierProvider<ValueNotifier<LedgerQuery>> ledgerQueryProvider;

// ----- writes -----
struct CustomerPaymentArgs {
  QString shopId;
  QString customerId;
  double amount = 0;  // above 0
  QString paymentMethod;
  std::optional<QString> description{};
  QString recordedByUserId;
};
// Creates the account on the customer's first movement. Throws std::invalid_argument for an
// amount not above 0; database failures roll everything back and pass on.
void recordCustomerPayment(const CustomerPaymentArgs& args, LocalStore& db = localStore());

}  // namespace zanvo
