// Expense queries and the recurring posting on a shop with 20,000 expenses over three years
// and 30 categories. Each query runs through the local store with the row models the
// providers build, and the same SQL on a bare sqlite3 handle beside it; the posting of 50 due
// recurring expenses runs through the store (each row and its upload-queue entries) and as
// the same statements on a bare handle.
#include "data/expenses/ExpenseQueries.h"
#include "data/expenses/ExpenseWrites.h"
#include "data/shared/Clock.h"
#include "data/shared/AppSchema.h"
#include "data/shared/Store.h"
#include "support/ProgramAllocator.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace zanvo;

namespace {

const QString kShop = QStringLiteral("11111111-2222-4333-8444-555555555555");
constexpr int kExpenses = 20'000;
constexpr int kCategories = 30;
constexpr int kRecurring = 50;
// The raw statements in BM_Post50_Bare spell out 2027-01-01, the first of this day's month, so
// moving this date to another month means changing those literals too.
const QDate kToday(2027, 1, 15);

// Holds the temporary folder, the database file in it, and a second connection to that same file
// beside the store's own.
struct Shop {
  QTemporaryDir dir;
  QString path;
  sqlite3* bare = nullptr;
};

// Built once, on the first call, and handed out by reference afterwards. The store is opened
// before the bare handle because it creates the file and its tables.
Shop& shop() {
  static Shop* s = [] {
    auto* sh = new Shop;
    sh->path = sh->dir.filePath("expenses.db");
    // Code that asks the clock gets noon of kToday, whatever day the benchmark is run.
    setClock(std::make_shared<FixedClock>(QDateTime(kToday, QTime(12, 0), Qt::LocalTime)));
    setLocalStore(LocalStore::open(sh->path, appSchema()));
    // The fixed seed gives the same rows on every run. Each expense draws its day, then its
    // amount, then its category, so adding or reordering a draw changes the whole data set.
    QRandomGenerator rng(7);
    localStore().applyDownloaded([&](SqlExecutor& tx) {
      for (int c = 0; c < kCategories; ++c)
        tx.execute("INSERT INTO expense_categories (id, shop_id, name, icon_key, sort_order) VALUES (?, ?, ?, 'other', ?)",
                   {QStringLiteral("cat%1").arg(c), kShop, QStringLiteral("Category %1").arg(c), c});
      for (int i = 0; i < kExpenses; ++i) {
        // The draw is 0 to 1094 days back, so no expense lies in the future. A 90-day window holds
        // about 20,000 × 90 / 1,095, or some 1,640 rows.
        const QDate day = kToday.addDays(-qint64(rng.bounded(3 * 365)));
        // Seeded ids run from e0 to e19999; resetRecurring relies on that leading letter to keep
        // them.
        tx.execute("INSERT INTO expenses (id, shop_id, amount, category_id, description, expense_date, created_at) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?)",
                   {QStringLiteral("e%1").arg(i), kShop, double(rng.bounded(100, 50'000)),
                    QStringLiteral("cat%1").arg(rng.bounded(kCategories)), QStringLiteral("note %1").arg(i),
                    ymd(day), QStringLiteral("%1T10:00:00.000Z").arg(ymd(day))});
      }
    });
    // Without the create flag this only opens a file that already exists, so it has to follow
    // LocalStore::open.
    sqlite3_open_v2(sh->path.toUtf8().constData(), &sh->bare, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(sh->bare, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);  // as the store writes
    return sh;
  }();
  return *s;
}

// Counted back from kToday, which must stay defined above it: objects at this level are
// initialised in the order they are written.
const ExpenseRange k90 = ExpenseRange::lastNDays(90, QDateTime(kToday, QTime(12, 0), Qt::LocalTime));

// Every row and column of a statement on the bare handle, texts copied out as the store does.
int bareRead(const SqlStatement& q) {
  sqlite3_stmt* st = nullptr;
  // Prepared anew on each call, so the bare figures include parsing and planning the SQL.
  sqlite3_prepare_v2(shop().bare, q.sql.toUtf8().constData(), -1, &st, nullptr);
  for (int i = 0; i < q.args.size(); ++i) {
    const QByteArray v = q.args[i].toString().toUtf8();
    // Parameters count from 1. SQLite must take its own copy of the text, since v is gone at the
    // end of this turn while the statement is stepped later.
    sqlite3_bind_text(st, i + 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
  }
  int rows = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    const int n = sqlite3_column_count(st);
    for (int c = 0; c < n; ++c) {
      // Texts are converted to QString; other values are read as a double, with NULL giving 0.
      // DoNotOptimize keeps the compiler from dropping reads whose results go nowhere.
      if (sqlite3_column_type(st, c) == SQLITE_TEXT)
        benchmark::DoNotOptimize(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                                   sqlite3_column_bytes(st, c)));
      else benchmark::DoNotOptimize(sqlite3_column_double(st, c));
    }
    ++rows;
  }
  sqlite3_finalize(st);
  return rows;
}

void BM_List90_Store(benchmark::State& s) {
  // The SQL is built outside the loop, so only running it and making the Expense values is timed.
  const auto q = expensesSql(kShop, k90);
  for (auto _ : s) benchmark::DoNotOptimize(rowsAs<Expense>(localStore().getAll(q.sql, q.args)));
}
void BM_List90_Bare(benchmark::State& s) {
  const auto q = expensesSql(kShop, k90);
  for (auto _ : s) benchmark::DoNotOptimize(bareRead(q));
}
void BM_Total90_Store(benchmark::State& s) {
  const auto q = expenseTotalSql(kShop, k90);
  // front() needs at least one row in the result.
  for (auto _ : s) benchmark::DoNotOptimize(localStore().getAll(q.sql, q.args).front().real("total"));
}
void BM_Total90_Bare(benchmark::State& s) {
  const auto q = expenseTotalSql(kShop, k90);
  for (auto _ : s) benchmark::DoNotOptimize(bareRead(q));
}
void BM_ByCategory90_Store(benchmark::State& s) {
  const auto q = expenseByCategorySql(kShop, k90);
  for (auto _ : s) benchmark::DoNotOptimize(rowsAs<ExpenseCategoryTotal>(localStore().getAll(q.sql, q.args)));
}
void BM_ByCategory90_Bare(benchmark::State& s) {
  const auto q = expenseByCategorySql(kShop, k90);
  for (auto _ : s) benchmark::DoNotOptimize(bareRead(q));
}
void BM_Trend6_Store(benchmark::State& s) {
  // January 2027 less five months is 1 August 2026, so August to January makes the six months that
  // monthlyTrend is asked for.
  const QDate first = QDate(kToday.year(), kToday.month(), 1).addMonths(-5);
  const auto q = expenseMonthlySql(kShop, first);
  for (auto _ : s) benchmark::DoNotOptimize(monthlyTrend(localStore().getAll(q.sql, q.args), kToday, 6));
}
void BM_Trend6_Bare(benchmark::State& s) {
  const auto q = expenseMonthlySql(kShop, QDate(kToday.year(), kToday.month(), 1).addMonths(-5));
  for (auto _ : s) benchmark::DoNotOptimize(bareRead(q));
}

// Fifty recurring rows due today, never posted.
void resetRecurring() {
  // Both posting benchmarks call this before each pass. Otherwise the rows would already be marked
  // for January and, from the second pass on, the bare candidate query would find nothing to post.
  localStore().applyDownloaded([](SqlExecutor& tx) {
    tx.execute("DELETE FROM recurring_expenses");
    tx.execute("DELETE FROM expenses WHERE id NOT LIKE 'e%'");
    // last_generated_at is left out and so stays NULL, which the candidate query takes as never
    // posted. Day 1 has already passed on 15 January.
    for (int i = 0; i < kRecurring; ++i)
      tx.execute("INSERT INTO recurring_expenses (id, shop_id, amount, category_id, description, frequency, day_of_month, "
                 "is_active) VALUES (?, ?, 1000, 'cat1', 'rent', 'monthly', 1, 1)",
                 {QStringLiteral("r%1").arg(i), kShop});
  });
  // Comes last so that each timed pass starts with this table empty and does not pay for entries
  // left by earlier passes.
  localStore().execute("DELETE FROM ps_crud");
}

void BM_Post50_Store(benchmark::State& s) {
  shop();
  for (auto _ : s) {
    s.PauseTiming();
    resetRecurring();
    s.ResumeTiming();
    benchmark::DoNotOptimize(generateDueRecurringExpenses(kShop));
  }
}

void BM_Post50_Bare(benchmark::State& s) {
  sqlite3* db = shop().bare;
  for (auto _ : s) {
    s.PauseTiming();
    resetRecurring();
    s.ResumeTiming();
    // The same candidate read, then per row: read its month, insert the expense, mark the row.
    sqlite3_stmt* cand = nullptr;
    // Dates written as yyyy-MM-dd sort as text in date order, so the plain < finds rows last
    // posted before this month.
    sqlite3_prepare_v2(db, "SELECT * FROM recurring_expenses WHERE shop_id = ?1 AND deleted_at IS NULL AND is_active = 1 "
                           "AND (last_generated_at IS NULL OR last_generated_at < '2027-01-01')", -1, &cand, nullptr);
    const QByteArray shopId = kShop.toUtf8();
    sqlite3_bind_text(cand, 1, shopId.constData(), -1, SQLITE_STATIC);
    // The ids are copied out because SQLite's text pointer is only good until the next step, and
    // so that the read is finished before the loop updates the same table. Column 0 of the SELECT
    // * is taken as the id.
    std::vector<QByteArray> ids;
    while (sqlite3_step(cand) == SQLITE_ROW) ids.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(cand, 0)));
    sqlite3_finalize(cand);
    int n = 0;
    for (const auto& id : ids) {
      // Takes the write lock before the month is read, so no other connection can change the row
      // between that read and the update. Each row has its own transaction, making 50 commits a
      // pass.
      sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
      sqlite3_stmt* st = nullptr;
      sqlite3_prepare_v2(db, "SELECT last_generated_at FROM recurring_expenses WHERE id = ?1", -1, &st, nullptr);
      sqlite3_bind_text(st, 1, id.constData(), -1, SQLITE_STATIC);
      sqlite3_step(st);
      sqlite3_finalize(st);
      // Kept in a named variable because SQLITE_STATIC makes SQLite use these bytes in place until
      // the statement has run.
      const QByteArray eid = newId().toUtf8();
      sqlite3_prepare_v2(db, "INSERT INTO expenses (id, shop_id, amount, category_id, description, expense_date, created_at, "
                             "updated_at) VALUES (?1, ?2, 1000, 'cat1', 'rent', '2027-01-01', 'x', 'x')", -1, &st, nullptr);
      sqlite3_bind_text(st, 1, eid.constData(), -1, SQLITE_STATIC);
      sqlite3_bind_text(st, 2, shopId.constData(), -1, SQLITE_STATIC);
      sqlite3_step(st);
      sqlite3_finalize(st);
      // Once marked, the row fails the candidate test, as 2027-01-01 is not less than itself.
      sqlite3_prepare_v2(db, "UPDATE recurring_expenses SET last_generated_at = '2027-01-01', updated_at = 'x' WHERE id = ?1",
                         -1, &st, nullptr);
      sqlite3_bind_text(st, 1, id.constData(), -1, SQLITE_STATIC);
      sqlite3_step(st);
      sqlite3_finalize(st);
      sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
      ++n;
    }
    benchmark::DoNotOptimize(n);
  }
}

}  // namespace

BENCHMARK(BM_List90_Store)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_List90_Bare)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Total90_Store)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Total90_Bare)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ByCategory90_Store)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ByCategory90_Bare)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Trend6_Store)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Trend6_Bare)->Unit(benchmark::kMicrosecond);
// Registered after the queries, and so run after them by default, because posting adds expenses
// that would otherwise fall into the ranges they read.
BENCHMARK(BM_Post50_Store)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Post50_Bare)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  zanvo::bench::useProgramAllocator();
  QCoreApplication app(argc, argv);
  qputenv("TZ", "Asia/Karachi");
  // Builds the data before any timing starts. The store-side query benchmarks use localStore()
  // without calling shop() themselves, so they depend on this call.
  shop();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Lets go of the installed store while the application object still exists.
  setLocalStore(nullptr);
  return 0;
}
