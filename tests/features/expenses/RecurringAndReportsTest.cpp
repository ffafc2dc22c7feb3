// The recurring expenses screen with its switches and form, and the expense reports.
#include "ExpenseScreensFixture.h"

#include <QCheckBox>
#include <QComboBox>

using namespace zanvo;
using namespace zanvo::features;
using namespace zanvo::test;

namespace {
void recurring(const QString& id, double amount, int day, int active, QVariant note = {}) {
  RepoFixture::insert("recurring_expenses", {{"id", id}, {"shop_id", "shop1"}, {"amount", amount}, {"day_of_month", day},
                                             {"is_active", active}, {"description", note}, {"frequency", "monthly"},
                                             {"last_generated_at", "2026-05-01"}});
}
}  // namespace

TEST_F(ExpenseScreensTest, SwitchingARowOffFadesItAndMovesItLast) {
  recurring("rent", 2500.4, 1, 1, "Shop rent");
  recurring("bill", 900, 15, 1, "Bijli");
  open("/expenses/recurring");
  auto* s = app->findChild<RecurringExpensesScreen*>();
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->rows().size(), 2);
  EXPECT_EQ(s->rows()[0]->objectName(), "recurring:rent");
  EXPECT_EQ(s->rows()[0]->findChild<QLabel*>("rowSubtitle")->text(), "1st of each month");
  click(RecurringExpensesScreen::switchOf(s->rows()[0]));
  ASSERT_EQ(s->rows().size(), 2);
  EXPECT_EQ(s->rows()[1]->objectName(), "recurring:rent");
  EXPECT_TRUE(RecurringExpensesScreen::isFaded(s->rows()[1]));
  EXPECT_FALSE(RecurringExpensesScreen::isFaded(s->rows()[0]));
  EXPECT_EQ(localStore().get("SELECT is_active FROM recurring_expenses WHERE id = 'rent'").integer("is_active"), 0);
  click(RecurringExpensesScreen::switchOf(s->rows()[1]));
  EXPECT_EQ(s->rows()[0]->objectName(), "recurring:rent");
}

TEST_F(ExpenseScreensTest, RecurringFormKeepsPaisaAndThePausedState) {
  recurring("rent", 2500.4, 1, 0, "Shop rent");
  open("/expenses/recurring");
  auto* s = app->findChild<RecurringExpensesScreen*>();
  click(s->rows()[0]);
  auto* form = app->findChild<RecurringFormSheet*>();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->amountField()->text(), "2,500.40");
  form->dayBox()->setCurrentIndex(form->dayBox()->findData(28));
  EXPECT_EQ(form->dayBox()->currentText(), "28th");
  click(form->findChild<QPushButton*>("formSave"));
  const Row r = localStore().get("SELECT * FROM recurring_expenses");
  EXPECT_DOUBLE_EQ(r.real("amount"), 2500.4);
  EXPECT_EQ(r.integer("day_of_month"), 28);
  EXPECT_EQ(r.integer("is_active"), 0);
  EXPECT_EQ(r.text("last_generated_at"), "2026-05-01");
}

TEST_F(ExpenseScreensTest, NewRecurringStartsOnTheFirstAndDeleteAsksNothing) {
  open("/expenses/recurring");
  EXPECT_TRUE(find<QWidget>("recurringEmpty")->isVisible());
  click("addRecurring");
  auto* form = app->findChild<RecurringFormSheet*>();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->day(), 1);
  EXPECT_EQ(form->dayBox()->count(), 31);
  typeInto(form->amountField(), "0");
  click(form->findChild<QPushButton*>("formSave"));
  EXPECT_EQ(form->amountError()->text(), "Must be more than zero");
  form->amountField()->clear();
  typeInto(form->amountField(), "1,500");
  click(form->findChild<QPushButton*>("formSave"));
  const Row r = localStore().get("SELECT * FROM recurring_expenses");
  EXPECT_DOUBLE_EQ(r.real("amount"), 1500);
  EXPECT_EQ(r.integer("is_active"), 1);
  auto* s = app->findChild<RecurringExpensesScreen*>();
  ASSERT_EQ(s->rows().size(), 1);
  EXPECT_EQ(s->rows()[0]->findChild<QLabel*>("rowTitle")->text(), "Recurring expense");
  click(s->rows()[0]);
  click(app->findChild<RecurringFormSheet*>()->findChild<QWidget*>("formDelete"));
  EXPECT_EQ(snackText(), "Deleted");
  EXPECT_TRUE(s->rows().isEmpty());
}

TEST_F(ExpenseScreensTest, ReportsSwitchSpanAndRecompute) {
  category("rent", "Rent", "rent", 1);
  category("tea", "Chai", "food_tea", 2);
  expense("e1", 600, "2026-05-02", "rent");
  expense("e2", 300, "2026-05-19", "tea");
  expense("e3", 225, "2026-05-20");
  expense("prev", 1000, "2026-04-15", "rent");   // in the 31 days before this month
  expense("old", 500, "2026-03-01", "tea");      // inside 90 days only
  open("/expenses/reports");
  auto* s = app->findChild<ExpenseReportsScreen*>();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->headlineText(), "Rs 1,125");
  EXPECT_EQ(s->changeText(), "13% more than previous This month");
  EXPECT_EQ(s->categoryShares(), (QStringList{"53%", "27%", "20%"}));
  click("span2");
  EXPECT_EQ(s->headlineText(), "Rs 2,625");
  EXPECT_EQ(s->changeText(), "No spending in the previous period to compare with");
  EXPECT_EQ(s->categoryShares().size(), 3);
  // A new expense shows while the screen is open.
  saveExpense({.shopId = "shop1", .amount = 375, .date = clock_->now()});
  settle();
  EXPECT_EQ(s->headlineText(), "Rs 3,000");
}

TEST_F(ExpenseScreensTest, ReportsOfAShopWithoutExpenses) {
  open("/expenses/reports");
  auto* s = app->findChild<ExpenseReportsScreen*>();
  EXPECT_EQ(s->headlineText(), "Rs 0");
  EXPECT_EQ(s->changeText(), "No spending in the previous period to compare with");
  EXPECT_TRUE(find<QWidget>("categoriesEmpty")->isVisible());
  EXPECT_TRUE(find<QWidget>("barsEmpty")->isVisible());
}
