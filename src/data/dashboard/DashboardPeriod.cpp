/*
 * Derives the dashboard's dates and profit through a chain of watched providers. The chosen
 * period, custom range and current day resolve to a first and last day, which are then turned into
 * one key for the sales figures and another for the expense total. The profit provider reads both,
 * so a change at the start of the chain carries through to it.
 */
#include "data/dashboard/DashboardPeriod.h"

#include "core/periods/ReportPeriods.h"
#include "data/dashboard/DashboardQueries.h"
#include "data/expenses/ExpenseQueries.h"
#include "data/shared/Clock.h"

namespace zanvo {

using namespace state;

void DashTodayNotifier::refresh() { setState(localDate(clock().now())); }

const NotifierProvider<DashPeriodNotifier> dashPeriodProvider{
    "dashPeriodProvider", [](Ref&) { return std::make_unique<DashPeriodNotifier>(); }, keepAlive};

const NotifierProvider<DashCustomRangeNotifier> dashCustomRangeProvider{
    "dashCustomRangeProvider", [](Ref&) { return std::make_unique<DashCustomRangeNotifier>(); }, keepAlive};

const NotifierProvider<DashTodayNotifier> dashTodayProvider{
    "dashTodayProvider", [](Ref&) { return std::make_unique<DashTodayNotifier>(localDate(clock().now())); }, keepAlive};

const Provider<DashDays> dashDaysProvider{
    "dashDaysProvider",
    [](Ref& ref) {
      // All three are watched whatever the period, so a new day or an edited custom range always
      // resolves the days again.
      const DashPeriod period = ref.watch(dashPeriodProvider).state();
      const auto custom = ref.watch(dashCustomRangeProvider).state();
      const QDate today = ref.watch(dashTodayProvider).state();
      return resolveDashRange(period, custom, today);
    },
    keepAlive};

const Provider<DayRange> dashRangeProvider{
    "dashRangeProvider",
    [](Ref& ref) {
      const DashDays& d = ref.watch(dashDaysProvider);
      return DayRange{ymd(d.from), ymd(d.to)};
    },
    keepAlive};

const Provider<ExpenseRange> dashExpenseRangeProvider{
    "dashExpenseRangeProvider",
    [](Ref& ref) {
      const DashDays& d = ref.watch(dashDaysProvider);
      return ExpenseRange(d.from, d.to);
    },
    keepAlive};

const Provider<ProfitSnapshot> dashProfitProvider{
    "dashProfitProvider",
    [](Ref& ref) {
      const DayRange range = ref.watch(dashRangeProvider);
      const ExpenseRange expenseRange = ref.watch(dashExpenseRangeProvider);
      const auto& metrics = ref.watch(metricsForRangeProvider(range));
      // Leaves before the expenses are read; otherwise they would stand against zero revenue and
      // look like a loss.
      if (!metrics.hasValue()) return ProfitSnapshot{};
      ProfitSnapshot p;
      p.revenue = metrics.value().revenue;
      p.cost = metrics.value().cost;
      p.uncosted = metrics.value().uncosted;
      p.expenses = ref.watch(expenseTotalProvider(expenseRange)).valueOr(0);
      // Not tied to the range, so it can be true while this period's expenses are 0.
      p.hasExpenses = ref.watch(hasAnyExpensesProvider).valueOr(false);
      return p;
    },
    keepAlive};

}  // namespace zanvo
