/*
 * Checks what saving, editing and deleting leave in the expense tables, largely by reading the raw
 * rows afterwards. The save calls serve new rows and edits alike: without an id they create a row
 * and return its id, with one they change that row. An edit replaces what the user can enter but
 * keeps the creator, the creation time and the posting mark. Where kept and renewed timestamps
 * must be told apart, the test moves the clock between the writes.
 */
#include "ExpenseFixture.h"

#include "core/expenses/ExpenseRules.h"

using namespace zanvo;

namespace {

class ExpenseWrites : public test::ExpenseFixture {};

TEST_F(ExpenseWrites, EditKeepsCreatorAndCreationTime) {
  const QString created = now();
  const QString id = saveExpense({.shopId = "shop1", .amount = 50, .categoryId = QString("c1"),
                                  .description = QString("tea"), .date = clock_->now(), .createdBy = QString("u1")});
  clock_->advanceMs(60'000);
  // The edit passes a different shop and creator, and both must be ignored. An absent category or
  // description clears the stored one; it does not mean "leave as it is".
  saveExpense({.shopId = "shop2", .id = id, .amount = 75, .categoryId = std::nullopt, .description = std::nullopt,
               .date = QDateTime(QDate(2027, 1, 3), QTime(0, 0), Qt::LocalTime), .createdBy = QString("u2")});
  const Row r = rows("SELECT * FROM expenses").at(0);
  EXPECT_EQ(r.value("shop_id"), "shop1");
  EXPECT_EQ(r.value("created_by"), "u1");
  EXPECT_EQ(r.value("created_at"), created);
  EXPECT_EQ(r.value("updated_at"), now());
  EXPECT_DOUBLE_EQ(r.value("amount").toDouble(), 75);
  EXPECT_TRUE(r.value("category_id").isNull());
  EXPECT_TRUE(r.value("description").isNull());
  EXPECT_EQ(r.value("expense_date"), "2027-01-03");
  EXPECT_GE(db().pendingUploadCount(), 2);  // both writes go up to the backend
}

TEST_F(ExpenseWrites, StoredUnderTheLocalDay) {
  // 02:00 on 5 March in Karachi is 21:00 UTC on the 4th.
  clock_->set(test::utc("2026-03-04T21:00:00.000Z"));
  saveExpense({.shopId = "shop1", .amount = 10, .date = clock_->now()});
  EXPECT_EQ(rows("SELECT expense_date FROM expenses").at(0).value("expense_date"), "2026-03-05");
  // Today's range must turn the instant into a day the same way as saving does, or an expense
  // saved between midnight and 05:00 in Karachi would be missing from today's list.
  EXPECT_EQ(ExpenseRange::today(clock_->now()).fromIso(), "2026-03-05");
}

TEST_F(ExpenseWrites, EditingOnlyTheNoteKeepsPaisa) {
  saveExpense({.shopId = "shop1", .amount = 1234.56, .date = clock_->now()});
  auto& c = container();
  const Expense e = read(c, expensesProvider(ExpenseRange::today(clock_->now()))).at(0);
  // What the form shows and reads back when only the note changes.
  const QString field = amountFieldText(e.amount);
  EXPECT_EQ(field, "1,234.56");
  // The check has to accept the grouping comma that the field itself shows. A field rounded to
  // 1,235 would change the amount when only the note was touched.
  const AmountCheck parsed = checkAmount(field);
  ASSERT_EQ(parsed.problem, AmountProblem::none);
  saveExpense({.shopId = "shop1", .id = e.id, .amount = parsed.value, .description = QString("new note"), .date = e.expenseDate});
  EXPECT_DOUBLE_EQ(rows("SELECT amount FROM expenses").at(0).value("amount").toDouble(), 1234.56);
}

TEST_F(ExpenseWrites, NewCategoryListsAfterTheShopsOwn) {
  category("sys", "Rent", "rent", 10);
  const QString id = saveExpenseCategory("shop1", "Aaa", "fuel");
  const Row r = rows("SELECT * FROM expense_categories WHERE id = ?", {id}).at(0);
  // 900 lies beyond the 10 of the existing category, so "Aaa" is listed last although its name
  // would sort first.
  EXPECT_EQ(r.value("sort_order").toInt(), 900);
  EXPECT_EQ(r.value("is_system").toInt(), 0);
  EXPECT_EQ(r.value("icon_key"), "fuel");
  auto& c = container();
  const auto cats = read(c, expenseCategoriesProvider);
  ASSERT_EQ(cats.size(), 2u);
  EXPECT_EQ(cats[1].id, id);
}

TEST_F(ExpenseWrites, RecurringEditsKeepPostingState) {
  const QString id = saveRecurringExpense({.shopId = "shop1", .amount = 2500.4, .dayOfMonth = 5});
  Row r = rows("SELECT * FROM recurring_expenses").at(0);
  EXPECT_EQ(r.value("frequency"), "monthly");
  EXPECT_EQ(r.value("is_active").toInt(), 1);
  EXPECT_TRUE(r.value("last_generated_at").isNull());
  // Stands for a January posting that has already happened.
  localStore().execute("UPDATE recurring_expenses SET last_generated_at = '2027-01-01'");
  clock_->advanceMs(1000);
  saveRecurringExpense({.shopId = "shop1", .id = id, .amount = 2600, .dayOfMonth = 9, .active = false});
  r = rows("SELECT * FROM recurring_expenses").at(0);
  // The edit moves the day from 5 to 9. If it also cleared the mark, January could be posted a
  // second time once the row is active again.
  EXPECT_EQ(r.value("last_generated_at"), "2027-01-01");
  EXPECT_EQ(r.value("day_of_month").toInt(), 9);
  EXPECT_EQ(r.value("is_active").toInt(), 0);
  EXPECT_EQ(r.value("updated_at"), now());
  deleteRecurringExpense(id);
  auto& c = container();
  // Inactive rows are normally still listed, so the empty list is due to the deletion and not to
  // the pause.
  EXPECT_TRUE(read(c, recurringExpensesProvider).empty());
}

}  // namespace
