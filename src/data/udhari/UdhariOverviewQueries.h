#pragma once
// The udhari overview: every customer who owes the shop, with search, filter and order,
// and the total outstanding.
#include "data/udhari/UdhariLedgerQueries.h"

#include <QDateTime>
#include <optional>
#include <vector>

namespace zanvo {

enum class UdhariSort { amountDesc, oldestFirst, nameAsc, recentFirst };
enum class UdhariFilter { all, overdue, overLimit };

struct UdhariQuery {
  QString search{};
  UdhariSort sort = UdhariSort::amountDesc;
  UdhariFilter filter = UdhariFilter::all;

  UdhariQuery copyWith(std::optional<QString> search = std::nullopt, std::optional<UdhariSort> sort = std::nullopt,
                       std::optional<UdhariFilter> filter = std::nullopt) const;
  bool operator==(const UdhariQuery&) const = default;
};

struct UdhariCustomer {
  QString customerId;
  QString name;  // display name
  QString phone;
  double creditLimit = 0;
  double currentBalance = 0;
  std::optional<QDateTime> lastActivityAt;

  static UdhariCustomer fromRow(const Row& row);
  // Whole days since the last activity (truncated toward zero), none without activity.
  std::optional<qint64> daysSinceActivity(const QDateTime& now = QDateTime::currentDateTimeUtc()) const;
  // 30 whole days or more without activity; never without any activity.
  bool isOverdue(const QDateTime& now = QDateTime::currentDateTimeUtc()) const;
  bool operator==(const UdhariCustomer&) const = default;
};

struct UdhariTotals {
  double total = 0;
  qint64 count = 0;
  bool operator==(const UdhariTotals&) const = default;
};

// Search, filter and order over debtors in memory (what the statement does, for values at hand).
std::vector<UdhariCustomer> applyUdhariQuery(std::vector<UdhariCustomer> debtors, const UdhariQuery& query,
                                             const QDateTime& now = QDateTime::currentDateTimeUtc());

// The debtor statement (one argument: the shop id), every debtor in no particular order.
QString udhariCustomersSql();
// The debtors the query's filter keeps, in its order, for one shop at `now`: filter and order
// run in SQL, and the last activity comes back as milliseconds since 1970 (no text to parse).
// The search is left to `searchUdhari`, which lower-cases as the rest of the program does.
SqlStatement udhariCustomersStatement(const QString& shopId, const UdhariQuery& query, const QDateTime& now);
// Keeps the debtors whose name (any case) or phone contains the query's search; order kept.
std::vector<UdhariCustomer> searchUdhari(std::vector<UdhariCustomer> debtors, const UdhariQuery& query);
QString udhariTotalsSql();

extern const state::NotifierProvider<ValueNotifier<UdhariQuery>> udhariQueryProvider;
extern const state::StreamProvider<std::vector<UdhariCustomer>> udhariCustomersProvider;
extern const state::StreamProvider<UdhariTotals> udhariTotalsProvider;

}  // namespace zanvo
