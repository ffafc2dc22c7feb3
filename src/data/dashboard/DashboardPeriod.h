#pragma once
// The dashboard's chosen period and what it resolves to. The period, the custom range and the
// current local day live for the run; the screen moves the day on at local midnight, so a till
// left running overnight never shows yesterday as "Today".
#include "core/dashboard/DashboardRules.h"
#include "core/expenses/ExpenseRange.h"
#include "data/shared/DayRange.h"
#include "platform/state/State.h"

#include <optional>

namespace zanvo {

class DashPeriodNotifier : public state::Notifier<DashPeriod> {
public:
  DashPeriodNotifier() : Notifier(DashPeriod::today) {}
  void set(DashPeriod period) { setState(period); }
};
extern const state::NotifierProvider<DashPeriodNotifier> dashPeriodProvider;

class DashCustomRangeNotifier : public state::Notifier<std::optional<DashCustomRange>> {
public:
  DashCustomRangeNotifier() : Notifier(std::nullopt) {}
  void set(std::optional<DashCustomRange> range) { setState(std::move(range)); }
};
extern const state::NotifierProvider<DashCustomRangeNotifier> dashCustomRangeProvider;

// The local date the periods are resolved against: the write clock's day when first read.
class DashTodayNotifier : public state::Notifier<QDate> {
public:
  explicit DashTodayNotifier(QDate today) : Notifier(today) {}
  // Reads the clock again; a new day rebuilds every range.
  void refresh();
};
extern const state::NotifierProvider<DashTodayNotifier> dashTodayProvider;

// The period's first and last day.
extern const state::Provider<DashDays> dashDaysProvider;
// The same days as the keys of the sales figures and of the expense total.
extern const state::Provider<DayRange> dashRangeProvider;
extern const state::Provider<ExpenseRange> dashExpenseRangeProvider;
// The period's profit: all zero while its figures have no value (first load or a failure);
// a missing expense total counts 0 and a missing any-expense flag false.
extern const state::Provider<ProfitSnapshot> dashProfitProvider;

}  // namespace zanvo
