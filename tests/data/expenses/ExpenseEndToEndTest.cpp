// Expenses saved on one device reach another device of the same shop through the local
// backend, and a recurring expense posted on one device is not posted again on the other.
#include "core/periods/ReportPeriods.h"
#include "data/expenses/ExpenseWrites.h"
#include "data/shared/Clock.h"
#include "support/SyncDevice.h"
#include "support/TestUtil.h"

using namespace zanvo;
using zanvo::test::waitUntil;

namespace {
// Every test here needs two devices that share one demo shop, so the fixture adds no state of its
// own.
struct ExpenseE2E : test::DemoShopTest {};

// The query must name its count n, because that is the column read back.
qint64 count(LocalStore& db, const QString& sql, const SqlArgs& args) { return db.get(sql, args).integer("n"); }
}  // namespace

TEST_F(ExpenseE2E, AnExpenseReachesTheSecondDeviceWithItsAmountAndDay) {
  auto a = owner();
  auto b = owner();
  const QString shop = a->shopId();
  ASSERT_FALSE(shop.isEmpty());
  const QString id = saveExpense({.shopId = shop, .amount = 1234.56, .description = QString("Bijli"),
                                  .date = QDateTime(QDate(2026, 5, 3), QTime(0, 0), Qt::LocalTime),
                                  .createdBy = a->userId()},
                                 *a->store);
  // The upload is awaited before the arrival on b, so a timeout shows which half of the journey
  // stalled.
  ASSERT_TRUE(waitUntil([&] { return a->store->pendingUploadCount() == 0; }, 600000));
  ASSERT_TRUE(waitUntil([&] { return count(*b->store, "SELECT COUNT(*) AS n FROM expenses WHERE id = ?", {id}) == 1; }, 600000));
  const Row r = b->store->get("SELECT * FROM expenses WHERE id = ?", {id});
  // The paisa must survive both transfers, and the day arrives as plain text without a time, so
  // midnight in a local zone cannot shift it to 2 May.
  EXPECT_DOUBLE_EQ(r.real("amount"), 1234.56);
  EXPECT_EQ(r.text("expense_date"), "2026-05-03");
  EXPECT_EQ(r.text("shop_id"), shop);
}

TEST_F(ExpenseE2E, ARecurringRowPostedOnOneDeviceIsNotPostedOnTheOther) {
  auto a = owner();
  auto b = owner();
  const QString shop = a->shopId();
  // Day 1 is due on whatever real date the test runs, since the 1st of the current month has
  // always come.
  const QString rid = saveRecurringExpense({.shopId = shop, .amount = 2500, .description = QString("Shop rent"), .dayOfMonth = 1},
                                           *a->store);
  EXPECT_EQ(generateDueRecurringExpenses(shop, *a->store), 1);
  ASSERT_TRUE(waitUntil([&] { return a->store->pendingUploadCount() == 0; }, 600000));
  const QDate today = localDate(zanvo::clock().now());
  // The posting mark is the first of the month, not the day of posting: a run on 20 May 2026
  // leaves 2026-05-01.
  const QString month = ymd(QDate(today.year(), today.month(), 1));
  // Without this wait b would still see the month as unposted and add a second rent row.
  ASSERT_TRUE(waitUntil(
      [&] {
        // The row may not have reached the second device yet.
        const auto row = b->store->getOptional("SELECT last_generated_at FROM recurring_expenses WHERE id = ?", {rid});
        return row && row->text("last_generated_at") == month;
      },
      15000));
  EXPECT_EQ(generateDueRecurringExpenses(shop, *b->store), 0);
  // The one row is the expense a posted, received through sync; b has added none.
  EXPECT_EQ(count(*b->store, "SELECT COUNT(*) AS n FROM expenses WHERE description = 'Shop rent'", {}), 1);
}
