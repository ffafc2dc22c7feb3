#pragma once
// The live figures of the home dashboard. They read the live sales and lines only; the
// archive is consulted solely to date a refund by the sale it refunds. Each provider runs no
// query without a current shop (its empty value instead) and, once read, lives for the run.
// The metrics and the running-out list run on the store's read worker (each member re-runs
// after every sale, so they stay off the UI thread); the two short lists run where they are
// watched. The metrics keep one partial sum per day (DaySums.h): a re-run computes again only
// the days the store's day change log marked since the last one.
#include "data/dashboard/DashboardRows.h"
#include "data/shared/DayRange.h"
#include "data/shared/Store.h"
#include "platform/state/State.h"

#include <vector>

namespace zanvo {

// The figures of an inclusive span of local days. A range whose first day is after its last
// gives zeros.
extern const state::Family<DayRange, state::StreamProvider<TodayMetrics>> metricsForRangeProvider;
// The figures of the current local day, as SQLite's clock tells it at each re-run.
extern const state::StreamProvider<TodayMetrics> todayMetricsProvider;
// The shop's five newest sales and refunds, by their own sale time.
extern const state::StreamProvider<std::vector<RecentSale>> recentSalesProvider;
// Sizes and weighed products at or below their low-stock level, lowest remaining first.
extern const state::StreamProvider<std::vector<LowStockItem>> lowStockItemsProvider;

// The statements, also used by the benchmarks and the plan checks. The metrics take the shop
// id, then the first and last day key; today's only the shop id; low stock the shop id twice.
SqlStatement metricsForRangeSql(const QString& shopId, const DayRange& range);
SqlStatement todayMetricsSql(const QString& shopId);
SqlStatement recentSalesSql(const QString& shopId);
SqlStatement lowStockSql(const QString& shopId);

}  // namespace zanvo
