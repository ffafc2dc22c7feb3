// The customers screen's page with a search over a shop of 5,000 customers (the large
// shop's count), and recording a customer's payment, each through the store and models and
// as the same statements on a bare sqlite3 handle. The *_OverBare benchmarks run the two in
// turn within one loop, so a busy machine slows both alike; read the "ratio" counter.
#include "data/customers/Customer.h"
#include "data/udhari/UdhariLedgerQueries.h"
#include "data/customers/CustomerQueries.h"
#include "data/shared/AppSchema.h"
#include "data/shared/Store.h"
#include "support/BareRun.h"
#include "support/Statement.h"
#include "support/StoreOverBare.h"
#include "support/ProgramAllocator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QUuid>
#include <benchmark/benchmark.h>
#include <sqlite3.h>


using namespace zanvo;

namespace {

const QString kShop = QStringLiteral("11111111-2222-4333-8444-555555555555");
constexpr int kCustomers = 5'000;
// Eighteen words, a count the seeding below repeats as a literal: it indexes with c % 18 and (c /
// 18) % 18, so a shorter list would be read past its end and added words would never be used.
const char* const kWords[] = {"Ali",   "Ahmed", "Sana",  "Bilal", "Fatima", "Usman", "Ayesha", "Hamza", "Zainab",
                              "Imran", "Nadia", "Tariq", "Hina",  "Kashif", "Rabia", "Saad",  "Mehwish", "Faisal"};

// The name is fixed, so a run that ended early leaves a file the next run finds and deletes before
// seeding.
QString path() { return QDir::temp().filePath(QStringLiteral("zanvo-bench-customers.sqlite")); }

// Two connections to one database file: `store` is owned here, while `bare` is a raw handle that
// main closes.
struct Shop {
  std::unique_ptr<LocalStore> store;
  sqlite3* bare = nullptr;
};

using bench::exec;

// Built on the first call and kept for the whole process. The benchmarks call it once before their
// loops so that seeding 5,000 customers is not timed.
Shop& shop() {
  static Shop s = [] {
    QFile::remove(path());
    // SQLite's side files go too: a write-ahead log left by an earlier run does not belong to the
    // new database.
    QFile::remove(path() + "-wal");
    QFile::remove(path() + "-shm");
    Shop sh;
    sh.store = LocalStore::open(path(), appSchema());
    const QString now = QStringLiteral("2025-06-01T10:00:00.000Z");
    // One transaction for all 10,000 rows, which spares a commit for each insert.
    sh.store->writeTransaction([&](SqlExecutor& tx) {
      for (int c = 0; c < kCustomers; ++c) {
        const QString id = QStringLiteral("cust-%1").arg(c);
        // Customer 19 becomes "Ahmed Ahmed 19" with phone 03000000019 and an update date of
        // 2025-05-20; the number at the end keeps names distinct when the word pairs repeat after
        // 324.
        tx.execute(QStringLiteral("INSERT INTO customers (id, shop_id, name, phone, credit_limit, customer_type, "
                                  "created_at, updated_at) VALUES (?, ?, ?, ?, 5000, 'individual', ?, ?)"),
                   {id, kShop, QStringLiteral("%1 %2 %3").arg(kWords[c % 18], kWords[(c / 18) % 18]).arg(c),
                    QStringLiteral("03%1").arg(c, 9, 10, QLatin1Char('0')), now,
                    QStringLiteral("2025-05-%1T10:00:00.000Z").arg(1 + c % 28, 2, 10, QLatin1Char('0'))});
        // Account acc-N belongs to customer cust-N, a pairing payBare relies on. The balance is so
        // large that payments of 10 do not use it up.
        tx.execute(QStringLiteral("INSERT INTO credit_accounts (id, shop_id, counterparty_type, counterparty_id, "
                                  "direction, current_balance, created_at, updated_at) VALUES (?, ?, 'customer', ?, "
                                  "'receivable', 100000000, ?, ?)"),
                   {QStringLiteral("acc-%1").arg(c), kShop, id, now, now});
      }
    });
    // Opened without the create flag, so it must come after the store has made the file.
    sqlite3_open_v2(path().toUtf8().constData(), &sh.bare, SQLITE_OPEN_READWRITE, nullptr);
    exec(sh.bare, "PRAGMA journal_mode = WAL");
    // Unlike the journal mode, which the file remembers, this and the busy timeout hold for this
    // connection only and must be set on each open.
    exec(sh.bare, "PRAGMA synchronous = NORMAL");
    exec(sh.bare, "PRAGMA busy_timeout = 5000");
    return sh;
  }();
  return s;
}

int64_t bareRun(const QString& sql, const SqlArgs& args) { return bench::bareRun(shop().bare, sql, args); }

// ----- the customers page with a search -----

const QString kSearch = QStringLiteral("ali");

// The timed work includes building the SQL and turning the rows into Customer records; pageBare
// builds the same SQL but makes no records.
size_t pageThroughStore() {
  const auto q = customersPagedSql(kShop, kSearch, 50);
  auto rows = rowsAs<Customer>(shop().store->getAll(q.sql, q.args));
  benchmark::DoNotOptimize(rows);
  return rows.size();
}

int64_t pageBare() {
  const auto q = customersPagedSql(kShop, kSearch, 50);
  return bareRun(q.sql, q.args);
}

void BM_CustomersPageSearch_Store(benchmark::State& state) {
  shop();
  size_t n = 0;
  for (auto _ : state) n = pageThroughStore();
  state.counters["rows"] = double(n);
}
BENCHMARK(BM_CustomersPageSearch_Store)->Unit(benchmark::kMicrosecond);

void BM_CustomersPageSearch_Bare(benchmark::State& state) {
  shop();
  int64_t n = 0;
  for (auto _ : state) n = pageBare();
  state.counters["rows"] = double(n);
}
BENCHMARK(BM_CustomersPageSearch_Bare)->Unit(benchmark::kMicrosecond);

// ----- recording a payment -----

int nextCustomer = 0;

// Shares `nextCustomer` with payBare, so when the two run in turn they pay different customers;
// after cust-4999 the count wraps to cust-0.
void payThroughStore() {
  recordCustomerPayment(CustomerPaymentArgs{.shopId = kShop,
                                            .customerId = QStringLiteral("cust-%1").arg(nextCustomer++ % kCustomers),
                                            .amount = 10,
                                            .paymentMethod = QStringLiteral("cash"),
                                            .description = std::nullopt,
                                            .recordedByUserId = QStringLiteral("u1")},
                        *shop().store);
}

// The payment's statements as the store runs them: find the account, insert the movement,
// lower the balance, in one transaction (no upload queue).
void payBare() {
  const QString customer = QStringLiteral("cust-%1").arg(nextCustomer++ % kCustomers);
  const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
  // Takes the write lock at once, so any wait for the store's connection happens here under the
  // busy timeout, not midway through the payment.
  exec(shop().bare, "BEGIN IMMEDIATE");
  // Run for its cost alone: the id it finds is not used.
  bareRun(QStringLiteral("SELECT id FROM credit_accounts WHERE shop_id = ? AND counterparty_type = ? AND counterparty_id = ? LIMIT 1"),
          {kShop, QStringLiteral("customer"), customer});
  // Drops the five characters of "cust-", so cust-42 gives acc-42.
  const QString account = QStringLiteral("acc-") + customer.mid(5);
  bareRun(QStringLiteral("INSERT INTO credit_transactions (id, shop_id, credit_account_id, transaction_type, amount, "
                         "sale_id, stock_receipt_id, payment_method, description, recorded_by_user_id, occurred_at, "
                         "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
          {QUuid::createUuid().toString(QUuid::WithoutBraces), kShop, account, QStringLiteral("credit"), 10.0, QVariant(),
           QVariant(), QStringLiteral("cash"), QStringLiteral("Payment"), QStringLiteral("u1"), now, now});
  bareRun(QStringLiteral("UPDATE credit_accounts SET current_balance = current_balance - ?, last_activity_at = ? WHERE id = ?"),
          {10.0, now, account});
  exec(shop().bare, "COMMIT");
}

void BM_RecordCustomerPayment_Store(benchmark::State& state) {
  shop();
  for (auto _ : state) payThroughStore();
}
BENCHMARK(BM_RecordCustomerPayment_Store)->Unit(benchmark::kMicrosecond);

void BM_RecordCustomerPayment_Bare(benchmark::State& state) {
  shop();
  for (auto _ : state) payBare();
}
BENCHMARK(BM_RecordCustomerPayment_Bare)->Unit(benchmark::kMicrosecond);

// ----- turn about -----

void BM_CustomersPageSearch_StoreOverBare(benchmark::State& state) {
  shop();
  // Both functions are passed untimed; the helper runs them and reports in microseconds, as the
  // benchmark's unit below does.
  bench::storeOverBare<std::micro>(state, pageThroughStore, pageBare);
}
BENCHMARK(BM_CustomersPageSearch_StoreOverBare)->Unit(benchmark::kMicrosecond)->MinTime(2);

void BM_RecordCustomerPayment_StoreOverBare(benchmark::State& state) {
  shop();
  bench::storeOverBare<std::micro>(state, payThroughStore, payBare);
}
BENCHMARK(BM_RecordCustomerPayment_StoreOverBare)->Unit(benchmark::kMicrosecond)->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
  zanvo::bench::useProgramAllocator();
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The shop is a static that would otherwise outlive `app`, so the store is let go while the
  // application object still exists.
  shop().store.reset();
  sqlite3_close(shop().bare);
  // Only after both connections are closed; SQLite normally removes the log and shared-memory
  // files when the last one closes, which leaves just this file.
  QFile::remove(path());
  return 0;
}
