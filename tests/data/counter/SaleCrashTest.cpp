// Sales survive a process killed at any moment. A child process (this test program, started
// again with SaleCrashChild selected) records sales in a loop on a database file and is killed
// with SIGKILL at random moments, 200 times. After each kill the file is opened again and every
// sale must be whole or absent: its lines, its deal rows, its udhari debit and the account
// balance agree, the upload queue holds exactly the rows written, no receipt number is used
// twice, and SQLite's integrity check passes.
#include "core/sale/Money.h"
#include "data/counter/SaleService.h"
#include "data/shared/AppSchema.h"
#include "data/shared/Store.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <cstdio>
#include <random>

using namespace zanvo;

namespace {

const char* kDbVariable = "ZANVO_SALE_CRASH_DB";

// The catalogue every run sells from: three sizes, a kg product, a two-size deal, a customer.
void seed(LocalStore& db) {
  db.writeTransaction([](SqlExecutor& tx) {
    tx.execute("INSERT INTO products (id, shop_id, category_id, name, is_weighed, is_active, track_stock) VALUES "
               "('p1', 'shop1', 'cat1', 'Tea', 0, 1, 1), ('p2', 'shop1', 'cat1', 'Burger', 0, 1, 1)");
    tx.execute("INSERT INTO products (id, shop_id, category_id, name, is_weighed, weighed_unit, current_rate_per_unit, "
               "current_stock_grams, is_active, track_stock) VALUES ('g1', 'shop1', 'cat1', 'Chicken', 1, 'kg', 612.5, "
               "1000000000, 1, 1)");
    tx.execute("INSERT INTO product_variants (id, shop_id, product_id, size_label, selling_price, cost_price, stock_quantity, "
               "is_active) VALUES ('v1', 'shop1', 'p1', '500g', 650.25, 600, 1000000000, 1), "
               "('v2', 'shop1', 'p1', '1 kg', 1250, NULL, 1000000000, 1), ('v3', 'shop1', 'p2', 'Zinger', 350, NULL, 1000000000, 1), "
               "('v4', 'shop1', 'p2', 'Fries', 100, NULL, 1000000000, 1)");
    tx.execute("INSERT INTO customers (id, shop_id, name) VALUES ('c1', 'shop1', 'Rashid')");
  });
}

CartState crashCart(LocalStore& db, qint64 n) {
  auto product = [&](const char* id) { return Product::fromRow(db.get("SELECT * FROM products WHERE id = ?", {id})); };
  auto size = [&](const char* id) { return ProductVariant::fromRow(db.get("SELECT * FROM product_variants WHERE id = ?", {id})); };
  CartState cart;
  cart.items.push_back(CartItem{newId(), product("p1"), size("v1"), 1 + n % 3, std::nullopt, 650.25});
  cart.items.push_back(CartItem{newId(), product("p1"), size("v2"), 2, std::nullopt, 1250});
  cart.items.push_back(CartItem{newId(), product("g1"), std::nullopt, std::nullopt, 333 + n % 500, 612.5});
  cart.deals.push_back(CartDeal{newId(), "d1", "Zinger meal", 500, 1 + n % 2,
                                {CartDealComponent{"v3", "Burger", "Zinger", 350, 1}, CartDealComponent{"v4", "Burger", "Fries", 100, 2}}});
  cart.discount = double(n % 7);
  return cart;
}

qint64 scalar(LocalStore& db, const QString& sql) { return db.get(sql).integer("n"); }

// Everything a sale must agree with; empty when the file is sound.
QStringList problems(LocalStore& db) {
  QStringList out;
  auto zero = [&](const char* what, const QString& sql) {
    const qint64 n = scalar(db, sql);
    if (n != 0) out << QString("%1: %2").arg(what).arg(n);
  };
  const QString ok = db.get("PRAGMA integrity_check").at(0).toString();
  if (ok != "ok") out << "integrity_check: " + ok;
  zero("receipt numbers used twice",
       "SELECT COUNT(*) AS n FROM (SELECT receipt_number FROM sales GROUP BY receipt_number HAVING COUNT(*) > 1)");
  zero("sales without all their lines",
       "SELECT COUNT(*) AS n FROM sales s WHERE (SELECT COUNT(*) FROM sale_items WHERE sale_id = s.id) != 5 "
       "OR (SELECT COUNT(*) FROM sale_deals WHERE sale_id = s.id) != 1");
  zero("lines without their sale", "SELECT COUNT(*) AS n FROM sale_items WHERE sale_id NOT IN (SELECT id FROM sales)");
  zero("deal rows without their sale", "SELECT COUNT(*) AS n FROM sale_deals WHERE sale_id NOT IN (SELECT id FROM sales)");
  zero("deal lines without their deal row",
       "SELECT COUNT(*) AS n FROM sale_items WHERE sale_deal_id IS NOT NULL AND sale_deal_id NOT IN (SELECT id FROM sale_deals)");
  zero("lines that do not add up to the subtotal",
       "SELECT COUNT(*) AS n FROM sales s WHERE abs((SELECT SUM(line_total) FROM sale_items WHERE sale_id = s.id AND "
       "sale_deal_id IS NULL) + (SELECT SUM(line_total) FROM sale_deals WHERE sale_id = s.id) - s.subtotal) > 0.00501");  // weighed lines keep fractions of a paisa
  zero("deal shares that do not add up to the deal",
       "SELECT COUNT(*) AS n FROM sale_deals d WHERE abs((SELECT SUM(line_total) FROM sale_items WHERE sale_deal_id = d.id) "
       "- d.line_total) > 0.005");
  zero("udhari sales without exactly one matching debit",
       "SELECT COUNT(*) AS n FROM sales s WHERE s.payment_method = 'udhari' AND (SELECT COUNT(*) FROM credit_transactions t "
       "WHERE t.sale_id = s.id AND t.transaction_type = 'debit' AND abs(t.amount - (s.total_amount - s.amount_paid)) < 0.005 "
       "AND t.description = 'Sale #' || s.receipt_number) != 1");
  zero("debits without their sale", "SELECT COUNT(*) AS n FROM credit_transactions WHERE sale_id NOT IN (SELECT id FROM sales)");
  zero("a balance that is not the sum of its debits",
       "SELECT COUNT(*) AS n FROM credit_accounts a WHERE abs(a.current_balance - (SELECT COALESCE(SUM(amount), 0) FROM "
       "credit_transactions WHERE credit_account_id = a.id)) > 0.005");

  // The queue against the tables, through an indexed copy of its entries.
  db.execute("DROP TABLE IF EXISTS temp.q");
  db.execute("CREATE TEMP TABLE q AS SELECT id AS qid, tx_id, json_extract(data, '$.op') AS op, json_extract(data, '$.type') AS type, "
             "json_extract(data, '$.id') AS rid, data FROM ps_crud");
  db.execute("CREATE INDEX temp.q_rid ON q (type, rid)");
  for (const char* table : {"sales", "sale_items", "sale_deals", "credit_transactions", "credit_accounts"}) {
    zero(qPrintable(QString("%1 rows missing from the queue").arg(table)),
         QString("SELECT COUNT(*) AS n FROM %1 r WHERE NOT EXISTS (SELECT 1 FROM q WHERE q.type = '%1' AND q.rid = r.id AND q.op = 'PUT')").arg(table));
    zero(qPrintable(QString("%1 queue entries without their row").arg(table)),
         QString("SELECT COUNT(*) AS n FROM q WHERE q.type = '%1' AND q.rid NOT IN (SELECT id FROM %1)").arg(table));
    zero(qPrintable(QString("%1 rows queued twice").arg(table)),
         QString("SELECT COUNT(*) AS n FROM (SELECT rid FROM q WHERE type = '%1' AND op = 'PUT' GROUP BY rid HAVING COUNT(*) > 1)").arg(table));
  }
  zero("lines queued in another transaction than their sale",
       "SELECT COUNT(*) AS n FROM q l JOIN sale_items i ON i.id = l.rid JOIN q s ON s.type = 'sales' AND s.rid = i.sale_id "
       "WHERE l.type = 'sale_items' AND l.tx_id != s.tx_id");
  zero("balance moves not queued once per debit",
       "SELECT COUNT(*) AS n FROM credit_accounts a WHERE (SELECT COUNT(*) FROM q WHERE type = 'credit_accounts' AND rid = a.id "
       "AND op = 'PATCH') != (SELECT COUNT(*) FROM credit_transactions WHERE credit_account_id = a.id)");
  zero("a queued balance that differs from the account",
       "SELECT COUNT(*) AS n FROM credit_accounts a WHERE abs(a.current_balance - (SELECT json_extract(data, '$.data.current_balance') "
       "FROM q WHERE type = 'credit_accounts' AND rid = a.id ORDER BY qid DESC LIMIT 1)) > 0.005");
  db.execute("DROP TABLE temp.q");
  return out;
}

}  // namespace

// The child: sells until it is killed. Skipped unless started by the test below.
TEST(SaleCrashChild, RecordsSalesUntilKilled) {
  const QString path = qEnvironmentVariable(kDbVariable);
  if (path.isEmpty()) GTEST_SKIP() << "runs only as the crash test's child process";
  auto db = LocalStore::open(path, appSchema());
  for (qint64 n = 0;; ++n) {
    SaleRequest request;
    if (n % 2 == 1) {
      request.paymentMethod = "udhari";
      request.customerId = "c1";
      request.amountPaid = double(n % 5) * 100;
    }
    recordSale(*db, SaleActor{"shop1", "u1"}, crashCart(*db, n), request);
    std::printf("sold\n");
    std::fflush(stdout);
  }
}

TEST(SaleCrash, EverySaleIsWholeOrAbsentAfterAKillAtAnyMoment) {
  QTemporaryDir dir;
  const QString path = dir.filePath("pos_app.db");
  {
    auto db = LocalStore::open(path, appSchema());
    seed(*db);
  }
  std::mt19937 rng(7);
  // The waits below are nets for a child that hangs, not speed limits: on a loaded machine a
  // child's start and first sale can take many seconds.
  constexpr int kNetMs = 120000;
  qint64 lastSales = 0;
  int roundsThatSold = 0;
  for (int round = 0; round < 200; ++round) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kDbVariable, path);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=SaleCrashChild.RecordsSalesUntilKilled"});
    ASSERT_TRUE(child.waitForStarted(kNetMs));
    // Most kills come after the first sale, at a random point of a later one; every tenth
    // may come during start-up.
    if (round % 10 != 0) {
      QByteArray said;
      while (!said.contains("sold\n")) {
        ASSERT_TRUE(child.waitForReadyRead(kNetMs)) << "the child never sold";
        said += child.readAllStandardOutput();
      }
    }
    QThread::usleep(std::uniform_int_distribution<int>(0, 8000)(rng));
    child.kill();  // SIGKILL
    ASSERT_TRUE(child.waitForFinished(kNetMs));
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << "the child stopped by itself in round " << round;

    auto db = LocalStore::open(path, appSchema());
    const QStringList found = problems(*db);
    ASSERT_TRUE(found.isEmpty()) << "round " << round << ": " << found.join("; ").toStdString();
    const qint64 sales = scalar(*db, "SELECT COUNT(*) AS n FROM sales");
    if (sales > lastSales) ++roundsThatSold;
    lastSales = sales;
  }
  EXPECT_GE(roundsThatSold, 150) << "the kills should mostly land while sales are written";
  std::printf("%lld sales over 200 kills\n", static_cast<long long>(lastSales));
}
