#pragma once
// An inclusive range of local calendar days over which expenses are read and summed. Only the
// two dates count: ranges made at 00:05 and at 23:55 of one day are the same key, so a family
// of live queries keyed by ranges keeps one query per distinct pair of days.
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>

namespace zanvo {

struct ExpenseRange {
  QDate from;  // first day
  QDate to;    // last day, included

  ExpenseRange() = default;
  ExpenseRange(QDate first, QDate last) : from(first), to(last) {}
  // The local calendar dates of two moments.
  ExpenseRange(const QDateTime& first, const QDateTime& last)
      : from(first.toLocalTime().date()), to(last.toLocalTime().date()) {}

  // `now` is any moment; its local date is "today".
  static ExpenseRange today(const QDateTime& now);
  // The 1st to the last day of the current month, days after today included.
  static ExpenseRange thisMonth(const QDateTime& now);
  // Today and the n - 1 days before it.
  static ExpenseRange lastNDays(int n, const QDateTime& now);

  // YYYY-MM-DD: the bounds the queries compare with expenses.expense_date.
  QString fromIso() const;
  QString toIso() const;

  // Dates order exactly as their YYYY-MM-DD texts do.
  bool operator==(const ExpenseRange& o) const { return from == o.from && to == o.to; }
  bool operator<(const ExpenseRange& o) const { return from != o.from ? from < o.from : to < o.to; }
};

inline size_t qHash(const ExpenseRange& r, size_t seed = 0) { return qHashMulti(seed, r.fromIso(), r.toIso()); }

// The local date of a moment (clock values are UTC; "today" is the shop's own calendar day).
QDate localDate(const QDateTime& moment);

}  // namespace zanvo
