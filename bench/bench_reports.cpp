// Report figures on a generated large shop: 1,000,000 sale lines over two years (250,000 sales,
// 2 % of them refunded the next day, weighed lines, deal rows, expenses), with the sales of 88
// to 120 days ago also held in the archive as a device that downloaded them holds them.
//
// Each member's computation runs through the store's read worker (queued, computed on its
// connection in one read transaction, applied back on this thread) and, turn about, the same
// SQL on a bare sqlite3 handle, for today, the week, the month and 365 days. Then the time
// this thread spends on a 4-line sale commit with every member alive against none alive.
//
// The shop is generated once into the build folder and reused (ZANVO_BENCH_REGENERATE=1
// builds it again; ZANVO_BENCH_DB chooses the file).
#include "data/reports/ReportQueries.h"
#include "data/reports/ReportSql.h"
#include "data/session/Clock.h"
#include "data/session/Session.h"
#include "data/store/AppSchema.h"
#include "data/store/Store.h"
#include "platform/db/ReadWorker.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <ctime>

using namespace zanvo;

namespace {

const QString kShop = QStringLiteral("11111111-2222-4333-8444-555555555555");
constexpr int kSaleLines = 1'000'000;
constexpr int kLinesPerSale = 4;
constexpr int kSizes = 20'000;
constexpr int kVersion = 2;  // bump when the generated data changes (2: refunds, weighed lines, deals, archive)

QString benchPath() {
  const QString chosen = qEnvironmentVariable("ZANVO_BENCH_DB");
  if (!chosen.isEmpty()) return chosen;
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("bench-reports-v%1.db").arg(kVersion));
}

class Stmt {
public:
  Stmt(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &s_, nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "prepare failed: %s\n%s\n", sqlite3_errmsg(db), sql);
      std::abort();
    }
  }
  ~Stmt() { sqlite3_finalize(s_); }
  Stmt& text(int i, const QString& v) {
    const QByteArray b = v.toUtf8();
    sqlite3_bind_text(s_, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Stmt& integer(int i, qint64 v) { sqlite3_bind_int64(s_, i, v); return *this; }
  Stmt& real(int i, double v) { sqlite3_bind_double(s_, i, v); return *this; }
  Stmt& null(int i) { sqlite3_bind_null(s_, i); return *this; }
  void run() {
    if (sqlite3_step(s_) != SQLITE_DONE) {
      std::fprintf(stderr, "step failed: %s\n", sqlite3_errmsg(sqlite3_db_handle(s_)));
      std::abort();
    }
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
  }
private:
  sqlite3_stmt* s_ = nullptr;
};

QString idFor(const char* kind, qint64 n) { return QStringLiteral("%1-%2").arg(QLatin1String(kind)).arg(n, 9, 10, QLatin1Char('0')); }

void exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::fprintf(stderr, "%s\n%s\n", err, sql);
    std::abort();
  }
}

void generate(const QString& path) {
  for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(path + suffix);
  auto store = LocalStore::open(path, appSchema());
  sqlite3* db = store->handle();
  QRandomGenerator r(20251215);
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const char* methods[] = {"cash", "cash", "cash", "card", "easypaisa", "udhari", "mixed"};
  store->applyDownloaded([&](SqlExecutor&) {
    Stmt size(db, "INSERT INTO product_variants (id, shop_id, product_id, size_label, selling_price, cost_price) "
                  "VALUES (?, ?, ?, ?, ?, ?)");
    for (int v = 0; v < kSizes; ++v) {
      size.text(1, idFor("size", v)).text(2, kShop).text(3, idFor("prod", v / 2)).text(4, v % 2 ? "Large" : "Small")
          .real(5, 50 + v % 900);
      if (v % 9 == 0) size.null(6); else size.real(6, (50 + v % 900) * 0.8);
      size.run();
    }
    Stmt sale(db, "INSERT INTO sales (id, shop_id, receipt_number, subtotal, total_amount, payment_method, is_return, "
                  "original_sale_id, sold_at, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    Stmt line(db, "INSERT INTO sale_items (id, shop_id, sale_id, product_variant_id, product_id, product_name_snapshot, "
                  "variant_label_snapshot, quantity, quantity_grams, unit_price, line_total, cost_price_snapshot, created_at) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    Stmt deal(db, "INSERT INTO sale_deals (id, shop_id, sale_id, deal_name_snapshot, quantity, line_total, created_at) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?)");
    const int sales = kSaleLines / kLinesPerSale;
    const qint64 span = 2LL * 365 * 86400;
    qint64 receipt = 0, refundLines = 0;
    for (int s = 0; s < sales; ++s) {
      const QDateTime when = now.addSecs(-span + span * s / sales);
      const QString at = isoTimestamp(when);
      const QString saleId = idFor("sale", s);
      double total = 0;
      struct L { int v; int qty; int grams; double amount; double cost; };
      L lines[kLinesPerSale];
      for (int l = 0; l < kLinesPerSale; ++l) {
        const int v = int(r.bounded(kSizes) * r.generateDouble());
        const bool weighed = l == 3 && s % 3 == 0;
        const double price = 50 + v % 900;
        L x{v, weighed ? 0 : 1 + int(r.bounded(3)), weighed ? 250 * (1 + int(r.bounded(12))) : 0, 0, 0};
        x.amount = weighed ? price * x.grams / 1000.0 : price * x.qty;
        x.cost = s % 11 == 0 ? 0 : price * 0.8;  // some lines sold before their cost was known
        lines[l] = x;
        total += x.amount;
      }
      for (int l = 0; l < kLinesPerSale; ++l) {
        const L& x = lines[l];
        line.text(1, idFor("line", qint64(s) * kLinesPerSale + l)).text(2, kShop).text(3, saleId);
        if (x.grams) line.null(4).text(5, idFor("prod", x.v / 2)).text(6, QStringLiteral("Loose %1").arg(x.v / 2)).null(7).null(8).integer(9, x.grams);
        else line.text(4, idFor("size", x.v)).text(5, idFor("prod", x.v / 2)).text(6, QStringLiteral("Product %1").arg(x.v / 2))
                 .text(7, x.v % 2 ? "Large" : "Small").integer(8, x.qty).null(9);
        line.real(10, 50 + x.v % 900).real(11, x.amount).real(12, x.cost).text(13, at).run();
      }
      sale.text(1, saleId).text(2, kShop).integer(3, ++receipt).real(4, total).real(5, total).text(6, methods[s % 7])
          .integer(7, 0).null(8).text(9, at).text(10, at).run();
      if (s % 20 == 0)
        deal.text(1, idFor("deal", s)).text(2, kShop).text(3, saleId)
            .text(4, s % 40 == 0 ? QStringLiteral("Combo %1").arg(s % 7) : QStringLiteral("COMBO %1").arg(s % 7))
            .integer(5, 1).real(6, 300).text(7, at).run();
      // One sale in fifty comes back the next day: its first two lines.
      const QDateTime back = when.addDays(1);
      if (s % 50 == 7 && back < now) {
        const QString refundId = idFor("refund", s);
        const QString bat = isoTimestamp(back);
        double refunded = 0;
        for (int l = 0; l < 2; ++l) {
          const L& x = lines[l];
          refunded += x.amount;
          line.text(1, idFor("rline", refundLines++)).text(2, kShop).text(3, refundId);
          if (x.grams) line.null(4).text(5, idFor("prod", x.v / 2)).text(6, QStringLiteral("Loose %1").arg(x.v / 2)).null(7).null(8).integer(9, x.grams);
          else line.text(4, idFor("size", x.v)).text(5, idFor("prod", x.v / 2)).text(6, QStringLiteral("Product %1").arg(x.v / 2))
                   .text(7, x.v % 2 ? "Large" : "Small").integer(8, x.qty).null(9);
          line.real(10, 50 + x.v % 900).real(11, x.amount).real(12, x.cost).text(13, bat).run();
        }
        sale.text(1, refundId).text(2, kShop).integer(3, ++receipt).real(4, refunded).real(5, refunded)
            .text(6, methods[s % 7]).integer(7, 1).text(8, saleId).text(9, bat).text(10, bat).run();
      }
    }
    Stmt expense(db, "INSERT INTO expenses (id, shop_id, amount, description, expense_date, created_at) VALUES (?, ?, ?, ?, ?, ?)");
    for (int d = 0; d < 730; ++d)
      for (int e = 0; e < 3; ++e)
        expense.text(1, idFor("exp", d * 3 + e)).text(2, kShop).real(3, 200 + r.bounded(5000)).text(4, "Bench")
            .text(5, ymd(now.addDays(-d).toLocalTime().date())).text(6, isoTimestamp(now)).run();
  });
  // What a device holds after downloading 88 to 120 days ago: the same sales and lines again.
  const QString low = isoTimestamp(now.addDays(-120)), high = isoTimestamp(now.addDays(-88));
  store->writeTransaction([&](SqlExecutor& tx) {
    tx.execute("INSERT INTO archived_sales SELECT * FROM sales WHERE shop_id = ? AND sold_at >= ? AND sold_at < ?",
               {kShop, low, high});
    tx.execute("INSERT INTO archived_sale_items SELECT si.* FROM sale_items si JOIN archived_sales a ON a.id = si.sale_id",
               {});
    tx.execute("DELETE FROM ps_crud");
  });
  exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
}

bool upToDate(const QString& path) {
  if (qEnvironmentVariableIntValue("ZANVO_BENCH_REGENERATE") == 1 || !QFile::exists(path)) return false;
  sqlite3* db = nullptr;
  bool ok = false;
  if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM archived_sales", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
      ok = sqlite3_column_int64(s, 0) > 0;
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return ok;
}

struct Shop {
  LocalStore* store = nullptr;  // the process-wide store
  sqlite3* bare = nullptr;
  ReadWorker* worker = nullptr;
};

Shop& shop() {
  static Shop s = [] {
    const QString path = benchPath();
    if (!upToDate(path)) {
      std::fprintf(stderr, "generating %s ...\n", qPrintable(path));
      generate(path);
    }
    Shop sh;
    auto store = LocalStore::open(path, appSchema());
    sh.store = store.get();
    setLocalStore(std::move(store));
    sqlite3_open_v2(path.toUtf8().constData(), &sh.bare, SQLITE_OPEN_READONLY, nullptr);
    sh.worker = new ReadWorker(path, sh.store);
    return sh;
  }();
  return s;
}

// The same statement on the bare handle: prepare, bind, step every row, read every column.
int64_t bareRun(const QString& sql, const SqlArgs& args) {
  sqlite3* db = shop().bare;
  sqlite3_stmt* s = nullptr;
  const QByteArray utf8 = sql.toUtf8();
  if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &s, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "bare prepare failed: %s\n", sqlite3_errmsg(db));
    std::abort();
  }
  for (int i = 0; i < args.size(); ++i) {
    const QVariant& v = args[i];
    if (v.isNull()) sqlite3_bind_null(s, i + 1);
    else {
      const QByteArray t = v.toString().toUtf8();
      sqlite3_bind_text(s, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    }
  }
  int64_t rows = 0;
  const int cols = sqlite3_column_count(s);
  while (sqlite3_step(s) == SQLITE_ROW) {
    for (int c = 0; c < cols; ++c) benchmark::DoNotOptimize(sqlite3_column_type(s, c));
    ++rows;
  }
  sqlite3_finalize(s);
  return rows;
}

enum Member { summary, profit, comparison, trend, topProducts, topDeals };
const char* const kMemberNames[] = {"Summary", "Profit", "Comparison", "Trend", "TopProducts", "TopDeals"};
enum Span { today, week, month, year };
const char* const kSpanNames[] = {"Today", "Week", "Month", "365Days"};

ReportPeriod periodOf(Span s) {
  switch (s) {
    case today: return ReportPeriod::today;
    case week: return ReportPeriod::week;
    case month: return ReportPeriod::month;
    case year: return ReportPeriod::custom;
  }
  return ReportPeriod::today;
}
std::optional<DateRange> rangeOf(Span s) {
  if (s != year) return std::nullopt;
  const QDate t = QDate::currentDate();
  return DateRange{localMidnight(t.addDays(-364)), localMidnight(t)};
}

// The member's computation as the provider runs it.
void compute(SqlExecutor& db, Member m, Span s) {
  const ReportPeriod p = periodOf(s);
  const auto range = rangeOf(s);
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const ReportDays days = reportDays(p, now, range);
  switch (m) {
    case summary: benchmark::DoNotOptimize(computeReportSummary(db, kShop, days)); break;
    case profit: benchmark::DoNotOptimize(computeReportProfit(db, kShop, days)); break;
    case comparison:
      benchmark::DoNotOptimize(computeReportRevenue(db, kShop, days));
      benchmark::DoNotOptimize(computeReportRevenue(db, kShop, previousReportDays(p, now, range)));
      break;
    case trend: benchmark::DoNotOptimize(computeReportTrend(db, kShop, p, days, now)); break;
    case topProducts: benchmark::DoNotOptimize(computeReportTopProducts(db, kShop, days)); break;
    case topDeals: benchmark::DoNotOptimize(computeReportTopDeals(db, kShop, days)); break;
  }
}

// The same statements on the bare handle.
void bare(Member m, Span s) {
  const ReportPeriod p = periodOf(s);
  const auto range = rangeOf(s);
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const SqlArgs args = reportsql::reportArgs(kShop, reportDays(p, now, range));
  switch (m) {
    case summary: bareRun(reportsql::summary(), args); break;
    case profit: bareRun(reportsql::profit(), args); break;
    case comparison:
      bareRun(reportsql::revenue(), args);
      if (auto prev = previousReportDays(p, now, range)) bareRun(reportsql::revenue(), reportsql::reportArgs(kShop, *prev));
      break;
    case trend: bareRun(p == ReportPeriod::today ? reportsql::hourTrend() : reportsql::dayTrend(), args); break;
    case topProducts: bareRun(reportsql::topProducts(), args); break;
    case topDeals: bareRun(reportsql::topDeals(), args); break;
  }
}

// One re-run through the read worker: queued, computed there in a read transaction, and
// its completion back on this thread.
void throughWorker(Member m, Span s) {
  bool done = false;
  shop().worker->submit([m, s](SqlExecutor& db) { compute(db, m, s); }, [&](std::exception_ptr e) {
    if (e) std::abort();
    done = true;
  });
  while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Turn about, so a busy machine slows both alike.
void BM_Member(benchmark::State& state) {
  const Member m = Member(state.range(0));
  const Span s = Span(state.range(1));
  shop();
  double storeMs = 0, bareMs = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    throughWorker(m, s);
    const auto t1 = std::chrono::steady_clock::now();
    bare(m, s);
    const auto t2 = std::chrono::steady_clock::now();
    storeMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
    bareMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
  }
  const double n = double(state.iterations());
  state.counters["store_ms"] = storeMs / n;
  state.counters["bare_ms"] = bareMs / n;
  state.counters["ratio"] = bareMs > 0 ? storeMs / bareMs : 0;
  state.SetLabel(std::string(kMemberNames[m]) + "/" + kSpanNames[s]);
}
BENCHMARK(BM_Member)
    ->ArgsProduct({{summary, profit, comparison, trend, topProducts, topDeals}, {today, week, month, year}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1);

double threadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Waits until every job queued on the read worker so far has run and been applied here (jobs
// run in order and their completions come back in order).
void waitForWorker() {
  bool done = false;
  shop().worker->submit([](SqlExecutor&) {}, [&](std::exception_ptr) { done = true; });
  while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// A 4-line sale written as the counter writes it, then this thread's share of what follows
// (the watches, queueing the re-runs, applying their results) until every alive member has
// computed again. Manual time: this thread's CPU time, not the worker's.
void BM_SaleCommit_UiThread(benchmark::State& state) {
  // 0: none alive; 1: the six families for today, the week, the month and 365 days; 2: the
  // same without the 365-day range; 3: none alive, but the worker has just read a year of lines
  // (top products) before each commit, as it has in 1: the commit itself then costs this thread
  // more (its pages and the store's structures are no longer in the processor's caches), which
  // is not the figures' work.
  const int alive = int(state.range(0));
  auto& db = *shop().store;
  auto clean = [&db] {
    db.execute("DELETE FROM sale_items WHERE sale_id LIKE 'bench-sale-%'");
    db.execute("DELETE FROM sales WHERE id LIKE 'bench-sale-%'");
    db.execute("DELETE FROM ps_crud");
  };
  clean();  // what an interrupted run left
  state::ProviderContainer c;
  c.overrideWith(currentShopIdProvider, std::function<void(state::Ref&, state::StreamSink<std::optional<QString>>)>(
                                            [](state::Ref&, state::StreamSink<std::optional<QString>> sink) { sink.data(kShop); }));
  c.read(customReportRangeProvider).set(rangeOf(year));
  std::vector<state::Subscription> subs;
  auto follow = [&](const auto& p) { subs.push_back(c.listen(p, [] {})); };
  if (alive == 1 || alive == 2) {
    for (ReportPeriod p : {ReportPeriod::today, ReportPeriod::week, ReportPeriod::month, ReportPeriod::custom}) {
      if (alive == 2 && p == ReportPeriod::custom) continue;
      follow(reportSummaryProvider(p));
      follow(reportProfitProvider(p));
      follow(reportComparisonProvider(p));
      follow(reportTrendProvider(p));
      follow(reportTopProductsProvider(p));
      follow(reportTopDealsProvider(p));
    }
  }
  QCoreApplication::processEvents();
  waitForWorker();  // the first values
  qint64 n = 0;

  double commitMs = 0, watchMs = 0, applyMs = 0;
  for (auto _ : state) {
    const QString saleId = QStringLiteral("bench-sale-%1").arg(++n);
    const QString at = isoTimestamp(QDateTime::currentDateTimeUtc());
    if (alive == 3) throughWorker(topProducts, year);  // the worker reads a year just before
    const double t0 = threadCpuMs();
    db.writeTransaction([&](SqlExecutor& tx) {
      tx.execute("INSERT INTO sales (id, shop_id, total_amount, payment_method, is_return, sold_at) "
                 "VALUES (?, ?, 400, 'cash', 0, ?)",
                 {saleId, kShop, at});
      for (int l = 0; l < 4; ++l)
        tx.execute("INSERT INTO sale_items (id, shop_id, sale_id, product_variant_id, product_name_snapshot, quantity, "
                   "line_total, cost_price_snapshot, created_at) VALUES (?, ?, ?, ?, 'Bench', 1, 100, 80, ?)",
                   {saleId + QString::number(l), kShop, saleId, idFor("size", l), at});
    });
    const double t1 = threadCpuMs();
    QCoreApplication::processEvents();  // the watches ask for their re-runs
    const double t2 = threadCpuMs();
    waitForWorker();
    const double t3 = threadCpuMs();
    commitMs += t1 - t0;
    watchMs += t2 - t1;
    applyMs += t3 - t2;
    state.SetIterationTime((t3 - t0) / 1e3);
  }
  // Leave the shop as it was.
  const double members = double(subs.size());
  subs.clear();
  clean();
  state.counters["members"] = members;
  const double iters = double(state.iterations());
  state.counters["commit_ms"] = commitMs / iters;    // the write transaction
  state.counters["watches_ms"] = watchMs / iters;    // the watches asking for re-runs
  state.counters["results_ms"] = applyMs / iters;    // the results applied
}
BENCHMARK(BM_SaleCommit_UiThread)->Arg(0)->Arg(3)->Arg(2)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  setLocalStore(nullptr);
  return 0;
}
