#include "data/reports/ReportQueries.h"

#include "data/reports/ReportDaySums.h"
#include "data/reports/ReportStatements.h"
#include "data/shared/Clock.h"
#include "data/shared/Session.h"
#include "data/shared/Store.h"

#include <QHash>
#include <QPointer>

#include <map>
#include <mutex>
#include <tuple>

namespace zanvo {

using namespace state;

ReportDays reportDays(ReportPeriod period, const QDateTime& now, const std::optional<DateRange>& customRange) {
  const LocalDaySpan span = reportPeriodDays(period, now, customRange);
  switch (period) {
    case ReportPeriod::today: return {span.first, span.last};
    case ReportPeriod::custom:
      if (customRange) return {span.first, span.last};
      return {span.first, std::nullopt};
    case ReportPeriod::week:
    case ReportPeriod::month:
      // Open-ended: a sale dated after today by the device clock still counts.
      return {span.first, std::nullopt};
  }
  return {span.first, span.last};
}

std::optional<ReportDays> previousReportDays(ReportPeriod period, const QDateTime& now,
                                             const std::optional<DateRange>& customRange) {
  const QDate today = now.toLocalTime().date();
  switch (period) {
    case ReportPeriod::today: return ReportDays{today.addDays(-1), today.addDays(-1)};
    case ReportPeriod::week: return ReportDays{today.addDays(-13), today.addDays(-7)};
    case ReportPeriod::month: {
      const QDate first(today.year(), today.month(), 1);
      return ReportDays{first.addMonths(-1), first.addDays(-1)};
    }
    case ReportPeriod::custom: {
      if (!customRange) return std::nullopt;
      const QDate from = customRange->from.date();
      const qint64 days = customRange->from.msecsTo(customRange->to) / (24LL * 60 * 60 * 1000);
      const QDate end = from.addDays(-1);
      return ReportDays{end.addDays(-days), end};
    }
  }
  return std::nullopt;
}

ReportSummary computeReportSummary(SqlExecutor& db, const QString& shopId, const ReportDays& days) {
  ReportSummary out;
  for (const Row& r : db.getAll(reportsql::summary(), reportsql::reportArgs(shopId, days))) {
    const QString method = r.text(QStringLiteral("method"));
    const double amount = r.real(QStringLiteral("amount"));
    if (method == QLatin1String("cash")) out.cash += amount;
    else if (method == QLatin1String("card")) out.card += amount;
    else if (method == QLatin1String("udhari")) {
      // Paid at the counter (or given back in cash) is cash; only what the ledger holds is udhari.
      const double onCredit = r.real(QStringLiteral("on_credit"));
      out.udhari += onCredit;
      out.cash += amount - onCredit;
    } else out.other += amount;
    out.total += amount;
  }
  return out;
}

ReportProfit reportProfitOf(double revenue, double grossRevenue, double cost, double uncosted, double units, double grams,
                            qint64 saleCount) {
  ReportProfit out;
  out.revenue = revenue;
  out.grossRevenue = grossRevenue;
  out.cost = cost;
  out.uncosted = uncosted;
  out.grossProfit = out.revenue - out.cost - out.uncosted;
  out.units = qint64(units);
  out.kg = grams / 1000.0;
  out.saleCount = saleCount;
  out.avgSale = out.saleCount == 0 ? 0 : out.revenue / double(out.saleCount);
  return out;
}

ReportProfit computeReportProfit(SqlExecutor& db, const QString& shopId, const ReportDays& days) {
  const auto row = db.getOptional(reportsql::profit(), reportsql::reportArgs(shopId, days));
  if (!row) return ReportProfit{};
  return reportProfitOf(row->real(QStringLiteral("revenue")), row->real(QStringLiteral("gross_revenue")),
                        row->real(QStringLiteral("cost")), row->real(QStringLiteral("uncosted")),
                        row->real(QStringLiteral("units")), row->real(QStringLiteral("grams")), row->integer(QStringLiteral("cnt")));
}

double computeReportRevenue(SqlExecutor& db, const QString& shopId, const std::optional<ReportDays>& days) {
  if (!days) return 0;
  const auto row = db.getOptional(reportsql::revenue(), reportsql::reportArgs(shopId, *days));
  return row ? row->real(QStringLiteral("rev")) : 0;
}

namespace {
using namespace Qt::Literals::StringLiterals;
// Bucket labels are static text: a year of buckets then costs nothing to label, copy or free.
const QString kHourLabels[24] = {u"00"_s, u"01"_s, u"02"_s, u"03"_s, u"04"_s, u"05"_s, u"06"_s, u"07"_s,
                                 u"08"_s, u"09"_s, u"10"_s, u"11"_s, u"12"_s, u"13"_s, u"14"_s, u"15"_s,
                                 u"16"_s, u"17"_s, u"18"_s, u"19"_s, u"20"_s, u"21"_s, u"22"_s, u"23"_s};
const QString kDayNumbers[31] = {u"1"_s,  u"2"_s,  u"3"_s,  u"4"_s,  u"5"_s,  u"6"_s,  u"7"_s,  u"8"_s,
                                 u"9"_s,  u"10"_s, u"11"_s, u"12"_s, u"13"_s, u"14"_s, u"15"_s, u"16"_s,
                                 u"17"_s, u"18"_s, u"19"_s, u"20"_s, u"21"_s, u"22"_s, u"23"_s, u"24"_s,
                                 u"25"_s, u"26"_s, u"27"_s, u"28"_s, u"29"_s, u"30"_s, u"31"_s};
// The week's labels stay English, Monday first as QDate::dayOfWeek counts.
const QString kWeekdays[7] = {u"Mon"_s, u"Tue"_s, u"Wed"_s, u"Thu"_s, u"Fri"_s, u"Sat"_s, u"Sun"_s};
}  // namespace

std::vector<TrendBucket> computeReportTrend(SqlExecutor& db, const QString& shopId, ReportPeriod period,
                                            const ReportDays& days, const QDateTime& now) {
  std::vector<TrendBucket> out;
  const SqlArgs args = reportsql::reportArgs(shopId, days);
  if (period == ReportPeriod::today) {
    double byHour[24] = {};
    for (const Row& r : db.getAll(reportsql::hourTrend(), args)) {
      const qint64 h = r.integer(QStringLiteral("h"), -1);
      if (h >= 0 && h < 24) byHour[h] += r.real(QStringLiteral("rev"));
    }
    out.reserve(24);
    for (int h = 0; h < 24; ++h) out.push_back({kHourLabels[h], byHour[h]});
    return out;
  }
  QHash<QString, double> byDay;
  for (const Row& r : db.getAll(reportsql::dayTrend(), args))
    byDay.insert(r.text(QStringLiteral("d")), r.real(QStringLiteral("rev")));
  return reportDayBuckets(period, days, now, [&](const QDate& d) { return byDay.value(ymd(d), 0); });
}

std::vector<TrendBucket> reportDayBuckets(ReportPeriod period, const ReportDays& days, const QDateTime& now,
                                          const std::function<double(const QDate&)>& revenueOf) {
  std::vector<TrendBucket> out;
  // The buckets are the period's calendar days, whatever rows exist: a sale dated after
  // today (in the open-ended week or month) has no bucket and is left out of the chart.
  const QDate first = days.first;
  const QDate last = days.last ? *days.last : now.toLocalTime().date();
  for (QDate d = first; d.isValid() && d <= last; d = d.addDays(1)) {
    const QString& label = period == ReportPeriod::week ? kWeekdays[d.dayOfWeek() - 1] : kDayNumbers[d.day() - 1];
    out.push_back({label, revenueOf(d)});
  }
  return out;
}

std::vector<ReportTopProduct> computeReportTopProducts(SqlExecutor& db, const QString& shopId, const ReportDays& days) {
  std::vector<ReportTopProduct> out;
  for (const Row& r : db.getAll(reportsql::topProducts(), reportsql::reportArgs(shopId, days))) {
    ReportTopProduct p;
    p.name = r.textOrNull(QStringLiteral("name")).value_or(QStringLiteral("Unknown"));
    p.variantLabel = r.textOrNull(QStringLiteral("variant_label"));
    p.units = qint64(r.real(QStringLiteral("units")));
    p.kg = r.real(QStringLiteral("grams")) / 1000.0;
    p.revenue = r.real(QStringLiteral("revenue"));
    out.push_back(std::move(p));
  }
  return out;
}

std::vector<DealSalesStat> computeReportTopDeals(SqlExecutor& db, const QString& shopId, const ReportDays& days) {
  std::vector<DealSalesStat> out;
  for (const Row& r : db.getAll(reportsql::topDeals(), reportsql::reportArgs(shopId, days))) {
    out.push_back({r.textOrNull(QStringLiteral("name")).value_or(QStringLiteral("Deal")),
                   qint64(r.real(QStringLiteral("units"))), r.real(QStringLiteral("revenue"))});
  }
  return out;
}

namespace {

const QStringList kSalesTables{QStringLiteral("sales"), QStringLiteral("archived_sales")};
// The split of udhari refunds reads the ledger credit they wrote.
const QStringList kSummaryTables{QStringLiteral("sales"), QStringLiteral("archived_sales"), QStringLiteral("credit_transactions")};
const QStringList kLineTables{QStringLiteral("sales"), QStringLiteral("archived_sales"), QStringLiteral("sale_items"),
                              QStringLiteral("archived_sale_items"), QStringLiteral("product_variants")};
const QStringList kDealTables{QStringLiteral("sales"), QStringLiteral("archived_sales"), QStringLiteral("sale_deals")};

// What one computation is given: the shop, the period, the held custom range and the time of
// the change it answers (read on the UI thread, so the days follow the clock at each change).
struct ReportAsk {
  QString shop;
  ReportPeriod period;
  std::optional<DateRange> range;
  QDateTime now;
  ReportDays days() const { return reportDays(period, now, range); }
};

// One member: without a shop its empty value and nothing runs; with one, the computation
// `make` gives for its period (one per build; what it keeps lives while a build holds it) runs on
// the read worker after every committed change to `tables`. Only custom depends on the held range,
// so only custom members are rebuilt when it changes.
template <class T>
using ReportCompute = std::function<T(SqlExecutor&, const ReportAsk&)>;

template <class T>
Family<ReportPeriod, StreamProvider<T>> reportFamily(const char* name, QStringList tables, std::function<ReportCompute<T>(ReportPeriod)> make,
                                                     QString lane = {}) {
  const QString familyName = QString::fromLatin1(name);
  return {familyName, [familyName, tables, make, lane](const ReportPeriod& period) {
            return StreamProvider<T>{
                familyName,
                [period, tables, make, lane](Ref& ref, StreamSink<T> sink) {
                  const auto shop = watchShopId(ref);
                  if (!shop) {
                    sink.data(T{});
                    return;
                  }
                  std::optional<DateRange> range;
                  if (period == ReportPeriod::custom) range = ref.watch(customReportRangeProvider).state();
                  const QString shopId = *shop;
                  liveWorkerQuery<T>(ref, sink, tables, [shopId, period, range, compute = make(period)]() {
                    ReportAsk ask{shopId, period, range, clock().now()};
                    return std::function<T(SqlExecutor&)>([ask, compute](SqlExecutor& db) { return compute(db, ask); });
                  }, lane);
                },
                keepAlive};
          }};
}

// A computation that keeps nothing between runs.
template <class T>
std::function<ReportCompute<T>(ReportPeriod)> fresh(ReportCompute<T> compute) {
  return [compute](ReportPeriod) { return compute; };
}

// The day sums of one store's period, one keeper for the summary, the comparison and the trend
// while any of them is alive: a page opening reads each day's sales for the first figure that
// needs them, not once per figure. Their runs may come from several members at once, so each
// holds the lock. The profit, the longest of them, keeps its own on a connection of its own, so
// the page waits for the longest figure and not for their sum.
enum class DaySumsKeeper { figures, profit };

struct SharedDaySums {
  std::mutex lock;
  ReportDaySums sums;
};

std::shared_ptr<SharedDaySums> sharedDaySums(ReportPeriod period, DaySumsKeeper keeper) {
  struct Kept {
    QPointer<LocalStore> store;
    std::weak_ptr<SharedDaySums> sums;
  };
  static std::mutex lock;
  static std::map<std::tuple<const LocalStore*, ReportPeriod, DaySumsKeeper>, Kept> kept;
  LocalStore* store = &localStore();
  const std::lock_guard<std::mutex> hold(lock);
  // Drop what no member holds any more (and what a closed store left).
  for (auto it = kept.begin(); it != kept.end();)
    it = it->second.sums.expired() || !it->second.store ? kept.erase(it) : std::next(it);
  Kept& k = kept[{store, period, keeper}];
  auto sums = k.sums.lock();
  if (!sums) {
    sums = std::make_shared<SharedDaySums>();
    k = Kept{store, sums};
  }
  return sums;
}

// A computation over the period's shared day sums.
template <class T>
std::function<ReportCompute<T>(ReportPeriod)> fromDaySums(T (*compute)(ReportDaySums&, SqlExecutor&, const ReportAsk&),
                                                          DaySumsKeeper keeper = DaySumsKeeper::figures) {
  return [compute, keeper](ReportPeriod period) {
    auto shared = sharedDaySums(period, keeper);
    return ReportCompute<T>([shared, compute](SqlExecutor& db, const ReportAsk& a) {
      const std::lock_guard<std::mutex> hold(shared->lock);
      return compute(shared->sums, db, a);
    });
  };
}

QDate todayOf(const ReportAsk& a) { return a.now.toLocalTime().date(); }

}  // namespace

// The summary, the profit, the comparison and the trend are sums over days: kept per day.
const Family<ReportPeriod, StreamProvider<ReportSummary>> reportSummaryProvider = reportFamily<ReportSummary>(
    "reportSummaryProvider", kSummaryTables,
    fromDaySums<ReportSummary>([](ReportDaySums& sums, SqlExecutor& db, const ReportAsk& a) {
      return sums.summary(db, a.shop, a.days(), todayOf(a));
    }));

const Family<ReportPeriod, StreamProvider<ReportProfit>> reportProfitProvider = reportFamily<ReportProfit>(
    "reportProfitProvider", kLineTables,
    fromDaySums<ReportProfit>([](ReportDaySums& sums, SqlExecutor& db, const ReportAsk& a) { return sums.profit(db, a.shop, a.days(), todayOf(a)); },
                              DaySumsKeeper::profit),
    kReportProfitLane);

// The comparison and the trend follow the archive too: after it is cleared or filled they
// must agree with the revenue shown beside them.
const Family<ReportPeriod, StreamProvider<ReportComparison>> reportComparisonProvider = reportFamily<ReportComparison>(
    "reportComparisonProvider", kSalesTables,
    fromDaySums<ReportComparison>([](ReportDaySums& sums, SqlExecutor& db, const ReportAsk& a) {
      return ReportComparison{sums.revenue(db, a.shop, a.days(), todayOf(a)),
                              sums.revenue(db, a.shop, previousReportDays(a.period, a.now, a.range), todayOf(a))};
    }));

const Family<ReportPeriod, StreamProvider<std::vector<TrendBucket>>> reportTrendProvider = reportFamily<std::vector<TrendBucket>>(
    "reportTrendProvider", kSalesTables,
    fromDaySums<std::vector<TrendBucket>>([](ReportDaySums& sums, SqlExecutor& db, const ReportAsk& a) {
      return sums.trend(db, a.shop, a.period, a.days(), a.now);
    }));

const Family<ReportPeriod, StreamProvider<std::vector<ReportTopProduct>>> reportTopProductsProvider =
    reportFamily<std::vector<ReportTopProduct>>(
        "reportTopProductsProvider", kLineTables,
        fresh<std::vector<ReportTopProduct>>(
            [](SqlExecutor& db, const ReportAsk& a) { return computeReportTopProducts(db, a.shop, a.days()); }),
        kReportListsLane);

const Family<ReportPeriod, StreamProvider<std::vector<DealSalesStat>>> reportTopDealsProvider =
    reportFamily<std::vector<DealSalesStat>>(
        "reportTopDealsProvider", kDealTables,
        fresh<std::vector<DealSalesStat>>(
            [](SqlExecutor& db, const ReportAsk& a) { return computeReportTopDeals(db, a.shop, a.days()); }),
        kReportListsLane);

}  // namespace zanvo
