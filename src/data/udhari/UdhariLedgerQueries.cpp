/*
 * Reads, filters and writes the credit ledger. A write inserts a movement and shifts the account's
 * stored balance in the same transaction, so the two stay in step. The ledger stream reads the
 * movements newest first together with that balance and works backwards from it to a balance for
 * each row. `filterLedger()` then narrows such a list and, if anything was left out, counts the
 * balances again over what remains. Both directions of counting depend on the newest-first order.
 */
#include "data/udhari/UdhariLedgerQueries.h"

#include "core/sale/Money.h"
#include "data/shared/Clock.h"
#include "data/shared/Session.h"

#include <QUuid>
#include <cmath>
#include <stdexcept>

namespace zanvo {

// ----- LedgerQuery -----

std::optional<QDateTime> LedgerQuery::since(const QDateTime& now) const {
  // The day is taken in UTC, so a range starts at midnight UTC and not at local midnight; entry
  // times are compared in UTC as well.
  const QDate today = now.toUTC().date();
  switch (range) {
    case LedgerRange::all:
      return std::nullopt;
    case LedgerRange::thisMonth:
      return QDateTime(QDate(today.year(), today.month(), 1), QTime(0, 0), Qt::UTC);
    case LedgerRange::threeMonths: {
      int year = today.year();
      int month = today.month() - 3;
      // Crossing the year boundary: on 15 February 2025 the month becomes -1, then 11, and the
      // year 2024, so the range starts on 15 November 2024.
      if (month < 1) {
        month += 12;
        year -= 1;
      }
      // A day the target month lacks rolls over into the next month (31 May -> 3 March).
      QDate start = QDate(year, month, 1).addDays(today.day() - 1);
      return QDateTime(start, QTime(0, 0), Qt::UTC);
    }
  }
  return std::nullopt;
}

bool LedgerQuery::isActive() const {
  // A search of blanks only is not active, which agrees with `ledgerEntryMatches()`, where the
  // trimmed text is empty and lets the entry through.
  return !search.trimmed().isEmpty() || type != LedgerType::all || range != LedgerRange::all;
}

LedgerQuery LedgerQuery::copyWith(std::optional<QString> newSearch, std::optional<LedgerType> newType,
                                  std::optional<LedgerRange> newRange) const {
  // An absent argument keeps the present value, so clearing the search takes an empty string, not
  // nullopt.
  LedgerQuery q = *this;
  if (newSearch) q.search = *newSearch;
  if (newType) q.type = *newType;
  if (newRange) q.range = *newRange;
  return q;
}

// ----- running balances and filter -----

std::vector<CreditLedgerEntry> withRunningBalances(const std::vector<CreditLedgerEntry>& entries,
                                                   std::optional<double> newestBalance) {
  std::vector<CreditLedgerEntry> out;
  out.reserve(entries.size());
  // In whole paisa: a running balance that should be 0 is 0, not 3.55e-15.
  if (newestBalance) {
    // Starts from the known balance and undoes one entry at a time. With a balance of 500, a
    // newest credit of 200 and an older debit of 700, the credit shows 500 and the debit 500 + 200
    // = 700. Older rows are not needed, so a list cut off at its old end still gets correct
    // balances.
    qint64 balance = toPaisa(*newestBalance);
    for (const auto& e : entries) {
      out.push_back(e.withBalanceAfter(fromPaisa(balance)));
      balance -= toPaisa(e.signedAmount());
    }
    return out;
  }
  // Without a known balance the sum grows from the oldest entry, at the back, so `out` is sized
  // first and filled from its end. For the debit of 700 and the later credit of 200 this gives
  // 700, then 500. The loop tests `i` before lowering it, so the unsigned index reaches 0 without
  // wrapping, and an empty list is skipped.
  out.resize(entries.size());
  qint64 sum = 0;
  for (size_t i = entries.size(); i-- > 0;) {
    sum += toPaisa(entries[i].signedAmount());
    out[i] = entries[i].withBalanceAfter(fromPaisa(sum));
  }
  return out;
}

bool ledgerEntryMatches(const CreditLedgerEntry& e, const LedgerQuery& query, const std::optional<QDateTime>& since) {
  if (query.type == LedgerType::purchases && !e.isDebit()) return false;
  if (query.type == LedgerType::payments && e.isDebit()) return false;
  // The start itself belongs to the range: an entry at exactly midnight is kept.
  if (since && e.occurredAt.toUTC() < *since) return false;
  const QString needle = query.search.trimmed().toLower();
  if (needle.isEmpty()) return true;
  const QString receipt = e.receiptNumber ? QString::number(*e.receiptNumber) : QString();
  // The amount is searched as a rounded whole number, so 149.60 is found by "150" but not by
  // "149".
  const QString amount = QString::number(qint64(std::round(e.amount)));
  // Each field matches on any part of its text: "12" finds receipt 412. An entry without a receipt
  // number has an empty string here, which cannot contain the non-empty needle.
  return receipt.contains(needle) || amount.contains(needle) ||
         (e.description && e.description->toLower().contains(needle)) ||
         (e.paymentMethod && e.paymentMethod->toLower().contains(needle));
}

std::vector<CreditLedgerEntry> filterLedger(const std::vector<CreditLedgerEntry>& entries, const LedgerQuery& query,
                                            const QDateTime& now) {
  const auto since = query.since(now);
  std::vector<CreditLedgerEntry> kept;
  kept.reserve(entries.size());
  for (const auto& e : entries)
    if (ledgerEntryMatches(e, query, since)) kept.push_back(e);
  // If nothing was filtered out, the incoming balances stay, including their anchor on the stored
  // balance. Otherwise they restart at 0 and cover the kept entries alone: an older payment of 300
  // and a newer one of 200 then show -300 and -500, not what the account stood at.
  if (kept.size() == entries.size()) return kept;
  return withRunningBalances(kept);
}

// ----- shared writes -----

QString findOrCreateCreditAccount(SqlExecutor& tx, const QString& shopId, const QString& counterpartyType,
                                  const QString& counterpartyId, const QString& now) {
  // Runs on the caller's executor, so the lookup, a possible insert and the movement that follows
  // can share one transaction. A counterparty is identified by shop, type and id together.
  auto found = tx.getOptional(
      QStringLiteral("SELECT id FROM credit_accounts WHERE shop_id = ? AND counterparty_type = ? AND counterparty_id = ? LIMIT 1"),
      {shopId, counterpartyType, counterpartyId});
  if (found) return found->text(QStringLiteral("id"));
  const QString id = newId();
  // Only "vendor" gives a payable account; every other type text ends up as receivable.
  const QString direction = counterpartyType == QLatin1String("vendor") ? QStringLiteral("payable") : QStringLiteral("receivable");
  // A new account opens at 0 because `writeLedgerMovement()` adds the first amount; putting that
  // amount in here as well would count it twice.
  tx.execute(QStringLiteral("INSERT INTO credit_accounts (id, shop_id, counterparty_type, counterparty_id, direction, "
                            "current_balance, last_activity_at, created_at, updated_at) VALUES (?, ?, ?, ?, ?, 0, ?, ?, ?)"),
             {id, shopId, counterpartyType, counterpartyId, direction, now, now, now});
  return id;
}

void writeLedgerMovement(SqlExecutor& tx, const LedgerMovement& m, const QString& now) {
  // An invalid QVariant is bound as SQL NULL, which keeps an absent value apart from an empty
  // text.
  auto orNull = [](const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); };
  // The amount is stored as given, without a sign; the direction is carried by `transaction_type`.
  // Call this inside a transaction, since the insert and the balance update below must both happen
  // or neither.
  tx.execute(QStringLiteral("INSERT INTO credit_transactions (id, shop_id, credit_account_id, transaction_type, amount, "
                            "sale_id, stock_receipt_id, payment_method, description, recorded_by_user_id, occurred_at, "
                            "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             SqlArgs{newId(), m.shopId, m.accountId, m.transactionType, m.amount, orNull(m.saleId),
                     orNull(m.stockReceiptId), orNull(m.paymentMethod), m.description, m.recordedByUserId, now, now});
  // Any type other than "debit" lowers the balance, the same rule as
  // `CreditLedgerEntry::signedAmount()`. A NULL balance counts as 0, and the result is rounded to
  // two decimals: 100.10 plus 0.20 is stored as 100.3.
  const bool debit = m.transactionType == QLatin1String("debit");
  // The balance is kept in whole paisa, so paying off what is owed leaves exactly 0.
  tx.execute(debit ? QStringLiteral("UPDATE credit_accounts SET current_balance = "
                                    "ROUND((COALESCE(current_balance, 0) + ?) * 100) / 100.0, last_activity_at = ? WHERE id = ?")
                   : QStringLiteral("UPDATE credit_accounts SET current_balance = "
                                    "ROUND((COALESCE(current_balance, 0) - ?) * 100) / 100.0, last_activity_at = ? WHERE id = ?"),
             {m.amount, now, m.accountId});
}

// ----- providers -----

const state::Family<QString, state::StreamProvider<std::optional<CreditAccount>>> creditAccountForCustomerProvider{
    "creditAccountForCustomerProvider", [](const QString& customerId) {
      return state::StreamProvider<std::optional<CreditAccount>>{
          "creditAccountForCustomerProvider",
          [customerId](state::Ref& ref, state::StreamSink<std::optional<CreditAccount>> sink) {
            shopQuery(
                ref, sink, std::nullopt,
                [&customerId](const QString& shop) {
                  return SqlStatement{
                      QStringLiteral("SELECT id, shop_id, counterparty_id, current_balance, last_activity_at FROM credit_accounts "
                                     "WHERE shop_id = ? AND counterparty_type = 'customer' AND counterparty_id = ? LIMIT 1"),
                      {shop, customerId}};
                },
                [](const Rows& rows) -> std::optional<CreditAccount> {
                  // No row means that the customer has no account yet, which readers can tell from
                  // an account with a balance of 0.
                  if (rows.empty()) return std::nullopt;
                  return CreditAccount::fromRow(rows.front());
                });
          }};
    }};

const state::Family<QString, state::StreamProvider<std::vector<CreditLedgerEntry>>> creditLedgerProvider{
    "creditLedgerProvider", [](const QString& accountId) {
      return state::StreamProvider<std::vector<CreditLedgerEntry>>{
          "creditLedgerProvider", [accountId](state::Ref& ref, state::StreamSink<std::vector<CreditLedgerEntry>> sink) {
            // The account's balance comes with the rows, so both are read from one snapshot and
            // the running balances are anchored on it.
            liveQuery<std::vector<CreditLedgerEntry>>(
                ref, sink,
                QStringLiteral("SELECT t.*, s.receipt_number, s.is_return AS sale_is_return, "
                               "orig.receipt_number AS refunded_receipt_number, ca.current_balance AS _account_balance "
                               "FROM credit_transactions t LEFT JOIN sales s ON s.id = t.sale_id "
                               "LEFT JOIN sales orig ON orig.id = s.original_sale_id "
                               "LEFT JOIN credit_accounts ca ON ca.id = t.credit_account_id "
                               "WHERE t.credit_account_id = ? ORDER BY t.occurred_at DESC, t.rowid DESC LIMIT 200"),
                {accountId}, [](const Rows& rows) {
                  // The query orders by time and then by rowid, so movements with the same
                  // timestamp still have a fixed order. It returns the latest 200 at most, which
                  // is why the balances need the anchor below: sums started at 0 would miss the
                  // older movements.
                  std::vector<CreditLedgerEntry> entries;
                  entries.reserve(rows.size());
                  for (const auto& r : rows) entries.push_back(CreditLedgerEntry::fromRow(r));
                  // Without the account row (not synced yet) the sums start at 0 instead.
                  std::optional<double> anchor;
                  // Each row carries the same account balance, so the first one is enough. A NULL
                  // from the join leaves the anchor empty.
                  if (!rows.empty()) anchor = rowread::optReal(rows.front(), QStringLiteral("_account_balance"));
                  return withRunningBalances(entries, anchor);
                });
          }};
    }};

const state::NotifierProvider<ValueNotifier<LedgerQuery>> ledgerQueryProvider{
    "ledgerQueryProvider", [](state::Ref&) { return std::make_unique<ValueNotifier<LedgerQuery>>(LedgerQuery{}); },
    state::keepAlive};

// ----- writes -----

void recordCustomerPayment(const CustomerPaymentArgs& a, LocalStore& db) {
  // Written as a negated test so that NaN is refused too; `a.amount <= 0` would be false for it
  // and let it through.
  if (!(a.amount > 0)) throw std::invalid_argument("recordCustomerPayment: the amount must be above 0");
  // Taken once, so a newly made account, the movement and the last activity carry the same time.
  const QString now = nowTimestamp();
  // One transaction covers the account, the movement and the balance, so a payment is never
  // recorded without lowering what is owed.
  db.writeTransaction([&](SqlExecutor& tx) {
    const QString account = findOrCreateCreditAccount(tx, a.shopId, QStringLiteral("customer"), a.customerId, now);
    // A payment is a credit tied to no sale or stock receipt. It is not limited to the debt:
    // paying 500 on a balance of 300 leaves -200.
    writeLedgerMovement(tx,
                        LedgerMovement{a.shopId, account, QStringLiteral("credit"), a.amount, std::nullopt, std::nullopt,
                                       a.paymentMethod, a.description.value_or(QStringLiteral("Payment")),
                                       a.recordedByUserId},
                        now);
  });
}

}  // namespace zanvo
