/*
 * Lists the customers who owe a shop and sums what they owe. The query held in
 * `udhariQueryProvider` becomes a SQL statement that filters and orders, its rows become
 * `UdhariCustomer` values, and the search then runs over those in memory. `applyUdhariQuery` does
 * all three steps on debtors already loaded, so a change to a filter or an order belongs both
 * there and in `udhariCustomersStatement`. Amounts are compared in whole paisa, which keeps
 * floating-point remainders from counting as debt.
 */
#include "data/udhari/UdhariOverviewQueries.h"

#include "core/sale/Money.h"
#include "data/shared/Clock.h"
#include "data/shared/Session.h"

#include <algorithm>

namespace zanvo {

// Presence decides, not content: an omitted argument keeps the field, while an empty string passed
// as the search clears it.
UdhariQuery UdhariQuery::copyWith(std::optional<QString> newSearch, std::optional<UdhariSort> newSort,
                                  std::optional<UdhariFilter> newFilter) const {
  UdhariQuery q = *this;
  if (newSearch) q.search = *newSearch;
  if (newSort) q.sort = *newSort;
  if (newFilter) q.filter = *newFilter;
  return q;
}

UdhariCustomer UdhariCustomer::fromRow(const Row& row) {
  UdhariCustomer c;
  c.customerId = rowread::requireText(row, QStringLiteral("customer_id"));
  // Called for its check alone; the account id is not kept in the customer.
  rowread::requireText(row, QStringLiteral("account_id"));
  c.name = rowread::optText(row, QStringLiteral("name")).value_or(QString());
  // A customer synced without a phone is still a debtor: the list must not lose them.
  c.phone = rowread::optText(row, QStringLiteral("phone")).value_or(QString());
  // A missing limit becomes 0, which the over-limit filter reads as having no limit.
  c.creditLimit = rowread::optReal(row, QStringLiteral("credit_limit")).value_or(0);
  // Balances are sums of real amounts (10.06 + 15.50 - 25.56 leaves 3.55e-15): whole paisa.
  c.currentBalance = roundToPaisa(rowread::optReal(row, QStringLiteral("current_balance")).value_or(0));
  // The two debtor statements differ here: one returns `last_activity_ms`, the other the stored
  // text. The column's presence picks the branch, so a NULL in the milliseconds column leaves the
  // activity empty and never falls through to the text.
  if (row.indexOf(QStringLiteral("last_activity_ms")) >= 0) {
    // Read by SQLite already: milliseconds since 1970, NULL without a readable time.
    if (auto ms = rowread::optInt(row, QStringLiteral("last_activity_ms")))
      c.lastActivityAt = QDateTime::fromMSecsSinceEpoch(*ms, Qt::UTC);
  } else if (auto at = rowread::optDateTime(row, QStringLiteral("last_activity_at"))) {
    c.lastActivityAt = at->toUTC();
  }
  return c;
}

std::optional<qint64> UdhariCustomer::daysSinceActivity(const QDateTime& now) const {
  if (!lastActivityAt) return std::nullopt;
  // Integer division drops the part day: 29 days and 23 hours give 29.
  return lastActivityAt->msecsTo(now) / qint64(86'400'000);
}

// On truncated days, above 29 means 30 full days or more, the same edge as the statement's `<=`
// test. No activity counts as 0 days.
bool UdhariCustomer::isOverdue(const QDateTime& now) const { return daysSinceActivity(now).value_or(0) > 29; }

namespace {
// The needle must already be trimmed and lower-cased by the caller, since only the name is lowered
// here.
bool matchesSearch(const UdhariCustomer& d, const QString& needle) {
  return needle.isEmpty() || d.name.toLower().contains(needle) || d.phone.contains(needle);
}
}  // namespace

std::vector<UdhariCustomer> searchUdhari(std::vector<UdhariCustomer> debtors, const UdhariQuery& query) {
  const QString needle = query.search.trimmed().toLower();
  if (needle.isEmpty()) return debtors;
  std::erase_if(debtors, [&](const UdhariCustomer& d) { return !matchesSearch(d, needle); });
  return debtors;
}

std::vector<UdhariCustomer> applyUdhariQuery(std::vector<UdhariCustomer> debtors, const UdhariQuery& query,
                                             const QDateTime& now) {
  const QString needle = query.search.trimmed().toLower();
  std::vector<UdhariCustomer> out;
  out.reserve(debtors.size());
  for (auto& d : debtors) {
    if (!matchesSearch(d, needle)) continue;
    if (query.filter == UdhariFilter::overdue && !d.isOverdue(now)) continue;
    // A limit of 0 never counts as exceeded, and a balance equal to its limit is not over it.
    if (query.filter == UdhariFilter::overLimit && !(toPaisa(d.creditLimit) > 0 && toPaisa(d.currentBalance) > toPaisa(d.creditLimit))) continue;
    out.push_back(std::move(d));
  }
  // Customers without activity end up last in both date orders: `oldestFirst` treats them as
  // active now, `recentFirst` as active in 1970. Equal rows keep their incoming order because the
  // sorts are stable.
  const QDateTime epoch = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
  switch (query.sort) {
    case UdhariSort::amountDesc:
      std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.currentBalance > b.currentBalance; });
      break;
    case UdhariSort::oldestFirst:
      std::stable_sort(out.begin(), out.end(), [&](const auto& a, const auto& b) {
        return a.lastActivityAt.value_or(now) < b.lastActivityAt.value_or(now);
      });
      break;
    case UdhariSort::nameAsc: {
      // Lower-case once per debtor, not once per comparison.
      std::vector<std::pair<QString, UdhariCustomer>> keyed;
      keyed.reserve(out.size());
      // `std::move` is only a cast here. The customer is moved while the pair is built, after
      // `toLower()` has made its own string, so the key is read from an intact name.
      for (auto& d : out) keyed.emplace_back(d.name.toLower(), std::move(d));
      std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      out.clear();
      for (auto& k : keyed) out.push_back(std::move(k.second));
      break;
    }
    case UdhariSort::recentFirst:
      std::stable_sort(out.begin(), out.end(), [&](const auto& a, const auto& b) {
        return a.lastActivityAt.value_or(epoch) > b.lastActivityAt.value_or(epoch);
      });
      break;
  }
  return out;
}

// A shop customer with a business name is shown as "City Store (Asha)", the others by plain name.
// The balance test rounds to paisa first, so 0.004 gives 0 and is left out while 0.01 gives 1 and
// stays.
QString udhariCustomersSql() {
  return QStringLiteral(
      "SELECT c.id AS customer_id, ca.id AS account_id, "
      "(CASE WHEN c.customer_type = 'shop' AND TRIM(COALESCE(c.business_name, '')) <> '' "
      "THEN TRIM(c.business_name) || ' (' || c.name || ')' ELSE c.name END) AS name, "
      "c.phone, c.credit_limit, ca.current_balance, ca.last_activity_at "
      "FROM credit_accounts ca JOIN customers c ON c.id = ca.counterparty_id "
      "WHERE ca.shop_id = ? AND ca.counterparty_type = 'customer' AND ROUND(ca.current_balance * 100) > 0 AND c.deleted_at IS NULL");
}

// The inner SELECT names the computed columns so that the outer WHERE and ORDER BY can use them.
// For the time, midnight UTC on 2 January 1970 is Julian day 2440588.5; less 2440587.5 that is 1
// day, or 86400000 ms.
SqlStatement udhariCustomersStatement(const QString& shopId, const UdhariQuery& query, const QDateTime& now) {
  // SQLite reads the stored ISO times itself (a time zone suffix or Z; none counts as UTC) and
  // counts in whole milliseconds, as julianday() keeps them.
  static const QString lastMs = QStringLiteral(
      "CAST(ROUND((julianday(ca.last_activity_at) - 2440587.5) * 86400000.0) AS INTEGER)");
  const qint64 nowMs = now.toMSecsSinceEpoch();
  QString sql = QStringLiteral(
                    "SELECT customer_id, account_id, name, phone, credit_limit, current_balance, last_activity_ms FROM ("
                    "SELECT c.id AS customer_id, ca.id AS account_id, "
                    "(CASE WHEN c.customer_type = 'shop' AND TRIM(COALESCE(c.business_name, '')) <> '' "
                    "THEN TRIM(c.business_name) || ' (' || c.name || ')' ELSE c.name END) AS name, "
                    "c.phone, c.credit_limit, ca.current_balance, %1 AS last_activity_ms "
                    "FROM credit_accounts ca JOIN customers c ON c.id = ca.counterparty_id "
                    "WHERE ca.shop_id = ? AND ca.counterparty_type = 'customer' AND ROUND(ca.current_balance * 100) > 0 "
                    "AND c.deleted_at IS NULL) d")
                    .arg(lastMs);
  // Arguments bind by position, so they must be added in the order of the question marks: shop id,
  // then filter, then sort. Overdue with oldest first gives shop id, now less 30 days, now.
  SqlArgs args{shopId};
  switch (query.filter) {
    case UdhariFilter::all: break;
    case UdhariFilter::overdue:
      // 30 whole days or more since the last activity.
      sql += QStringLiteral(" WHERE last_activity_ms <= ?");
      // `30LL` forces 64-bit arithmetic, since 2,592,000,000 does not fit a 32-bit int. A NULL
      // activity fails the comparison, so such customers are not overdue, as in `isOverdue`.
      args << nowMs - 30LL * 86'400'000;
      break;
    case UdhariFilter::overLimit:
      sql += QStringLiteral(" WHERE ROUND(credit_limit * 100) > 0 AND ROUND(current_balance * 100) > ROUND(credit_limit * 100)");
      break;
  }
  // Ties keep one order (by customer), so a re-run never shuffles equal rows.
  switch (query.sort) {
    // Ordering by rounded paisa makes balances that differ only by a floating-point remainder
    // equal, so the customer id decides between them.
    case UdhariSort::amountDesc: sql += QStringLiteral(" ORDER BY ROUND(current_balance * 100) DESC, customer_id"); break;
    case UdhariSort::oldestFirst:
      // No activity counts as now.
      sql += QStringLiteral(" ORDER BY COALESCE(last_activity_ms, ?), customer_id");
      args << nowMs;
      break;
    case UdhariSort::recentFirst:
      // No activity counts as 1970.
      sql += QStringLiteral(" ORDER BY COALESCE(last_activity_ms, 0) DESC, customer_id");
      break;
    case UdhariSort::nameAsc: sql += QStringLiteral(" ORDER BY lower(name), customer_id"); break;
  }
  return {sql, args};
}

// Each balance is rounded before summing, so the sum adds whole numbers: 10.06 and 15.50 become
// 1006 + 1550 = 2556, then 25.56. Dividing by 100.0 keeps the fraction, and COALESCE turns the
// NULL sum of no rows into 0.
QString udhariTotalsSql() {
  return QStringLiteral(
      "SELECT COALESCE(SUM(ROUND(current_balance * 100)), 0) / 100.0 AS total, COUNT(*) AS cnt FROM credit_accounts "
      "WHERE shop_id = ? AND counterparty_type = 'customer' AND ROUND(current_balance * 100) > 0");
}

const state::NotifierProvider<ValueNotifier<UdhariQuery>> udhariQueryProvider{
    "udhariQueryProvider", [](state::Ref&) { return std::make_unique<ValueNotifier<UdhariQuery>>(UdhariQuery{}); },
    state::keepAlive};

const state::StreamProvider<std::vector<UdhariCustomer>> udhariCustomersProvider{
    "udhariCustomersProvider", [](state::Ref& ref, state::StreamSink<std::vector<UdhariCustomer>> sink) {
      const UdhariQuery query = ref.watch(udhariQueryProvider).state();
      // "Overdue" is judged at the time the list was opened or its query last changed.
      const QDateTime now = clock().now();
      // The lambdas capture `query` and `now` by value because they may run after this builder has
      // returned. Rows arrive filtered and ordered, and the search only removes some, so the order
      // holds.
      shopQuery(ref, sink, {}, [query, now](const QString& shop) { return udhariCustomersStatement(shop, query, now); },
                [query](const Rows& rows) { return searchUdhari(rowsAs<UdhariCustomer>(rows), query); });
    }};

const state::StreamProvider<UdhariTotals> udhariTotalsProvider{
    "udhariTotalsProvider", [](state::Ref& ref, state::StreamSink<UdhariTotals> sink) {
      shopQuery(ref, sink, {}, [](const QString& shop) { return SqlStatement{udhariTotalsSql(), {shop}}; }, [](const Rows& rows) {
        // An aggregate without GROUP BY gives one row even for a shop without debtors, so this is
        // only a guard for `front()`.
        if (rows.empty()) return UdhariTotals{};
        return UdhariTotals{rowread::optReal(rows.front(), QStringLiteral("total")).value_or(0),
                            rowread::optInt(rows.front(), QStringLiteral("cnt")).value_or(0)};
      });
    }};

}  // namespace zanvo
