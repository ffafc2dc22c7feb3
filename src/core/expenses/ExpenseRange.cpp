#include "core/expenses/ExpenseRange.h"

#include "core/periods/ReportPeriods.h"

namespace zanvo {

QDate localDate(const QDateTime& moment) { return moment.toLocalTime().date(); }

ExpenseRange ExpenseRange::today(const QDateTime& now) {
  const QDate d = localDate(now);
  return {d, d};
}

ExpenseRange ExpenseRange::thisMonth(const QDateTime& now) {
  const QDate d = localDate(now);
  const QDate first(d.year(), d.month(), 1);
  return {first, first.addMonths(1).addDays(-1)};
}

ExpenseRange ExpenseRange::lastNDays(int n, const QDateTime& now) {
  const QDate d = localDate(now);
  // Calendar steps, so a daylight-saving change on the way never shifts the first day.
  return {d.addDays(-(qMax(n, 1) - 1)), d};
}

QString ExpenseRange::fromIso() const { return ymd(from); }
QString ExpenseRange::toIso() const { return ymd(to); }

}  // namespace zanvo
