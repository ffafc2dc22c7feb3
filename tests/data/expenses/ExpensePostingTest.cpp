/*
 * Checks when a recurring expense becomes a plain expense row, how often, and with which values.
 * Tests set the clock to noon of a Karachi day, lay down recurring rows, run the posting and read
 * the tables afterwards. The state that links one run to the next is last_generated_at, which
 * holds the first day of the month last posted and so blocks a second posting in that month.
 */
#include "ExpenseFixture.h"

using namespace zanvo;

namespace {

class ExpensePosting : public test::ExpenseFixture {
protected:
  // Noon of a Karachi day.
  void today(const char* iso) { clock_->set(QDateTime(day(iso), QTime(12, 0), Qt::LocalTime)); }
  QStringList postedDays() {
    QStringList out;
    for (const auto& r : rows("SELECT expense_date FROM expenses ORDER BY expense_date")) out << r.value("expense_date").toString();
    return out;
  }
};

// One row of the due-day table: lastPosted is the mark before the run, and posted is the
// expense_date expected after it.
struct DueCase {
  const char* today;
  QVariant day;
  QVariant lastPosted;
  const char* posted;  // nullptr: nothing posted
};

TEST_F(ExpensePosting, DueDayOfTheMonth) {
  const DueCase cases[] = {
      {"2026-02-28", 31, {}, "2026-02-28"},            // short month: its last day
      {"2028-02-29", 31, {}, "2028-02-29"},            // leap year
      {"2028-02-28", 31, {}, nullptr},                 // the 29th has not come
      {"2026-04-30", 31, {}, "2026-04-30"},
      {"2026-04-29", 30, {}, nullptr},                 // before the due day
      {"2026-04-01", 0, {}, "2026-04-01"},             // day 0 and below fall on the 1st
      {"2026-04-01", -3, {}, "2026-04-01"},
      {"2026-04-01", QVariant(), {}, "2026-04-01"},    // no day: the 1st
      {"2026-04-15", 10, "2026-01-01", "2026-04-10"},  // three months missed: this month only
      {"2026-04-15", 10, "2026-04-01", nullptr},       // already posted this month
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.today) + " day " + k.day.toString().toStdString());
    // Each case needs an empty store, because the id "r" is used again and an expense left by the
    // case before would show up in postedDays(). Going down first and then up keeps the
    // framework's own SetUp and TearDown calls paired.
    TearDown();
    SetUp();
    today(k.today);
    recurring("r", 500, k.day, 1, k.lastPosted);
    const int n = generateDueRecurringExpenses("shop1");
    EXPECT_EQ(n, k.posted ? 1 : 0);
    EXPECT_EQ(postedDays(), k.posted ? QStringList{k.posted} : QStringList{});
    const QString last = rows("SELECT last_generated_at FROM recurring_expenses").at(0).value("last_generated_at").toString();
    // A run on 2026-04-15 that posts leaves "2026-04" plus "-01", whatever the due day. When
    // nothing is posted the old mark must stay, and NULL compares as empty text.
    EXPECT_EQ(last, k.posted ? QStringLiteral("%1-01").arg(QString(k.today).left(7)) : k.lastPosted.toString());
  }
}

TEST_F(ExpensePosting, PostsOncePerMonthAsAPlainExpense) {
  today("2026-05-20");
  category("rent", "Rent");
  // Inserted directly because the recurring() helper sets neither category nor description. The
  // row also has no frequency and still posts.
  insert("recurring_expenses", {{"id", "r"}, {"shop_id", "shop1"}, {"amount", 2500.4}, {"category_id", "rent"},
                                {"description", "Shop rent"}, {"day_of_month", 1}, {"is_active", 1}});
  recurring("paused", 9, 1, 0);
  recurring("deleted", 9, 1, 1, {}, "2026-05-01T00:00:00.000Z");
  // All three rows have day 1, so a result of 1 shows that the paused and the deleted one were
  // passed over.
  EXPECT_EQ(generateDueRecurringExpenses("shop1"), 1);
  EXPECT_EQ(generateDueRecurringExpenses("shop1"), 0);  // a second run
  const auto posted = rows("SELECT * FROM expenses");
  ASSERT_EQ(posted.size(), 1u);
  const Row& e = posted[0];
  EXPECT_DOUBLE_EQ(e.value("amount").toDouble(), 2500.4);
  EXPECT_EQ(e.value("category_id"), "rent");
  EXPECT_EQ(e.value("description"), "Shop rent");
  EXPECT_EQ(e.value("expense_date"), "2026-05-01");  // the due day, not the day of posting
  EXPECT_TRUE(e.value("created_by").isNull());
  EXPECT_EQ(e.value("created_at"), now());

  // Next month it posts again.
  today("2026-06-01");
  // The mark now says 2026-05-01, an earlier month, and day 1 is due on 1 June itself.
  EXPECT_EQ(generateDueRecurringExpenses("shop1"), 1);
}

TEST_F(ExpensePosting, OverlappingRunsPostOnce) {
  today("2026-05-20");
  recurring("a", 100, 3);
  recurring("b", 200, 4);
  const auto first = recurringCandidates("shop1");
  const auto second = recurringCandidates("shop1");  // read before the first run wrote
  ASSERT_EQ(first.size(), 2u);
  int posted = 0;
  // Both lists hold the same two candidates, so the second pass can't learn from its list that the
  // work is done. The posting step has to go by what the store says at that moment: 2 from the
  // first pass and 0 from the second.
  for (const auto& x : first) posted += postRecurringExpense("shop1", x);
  for (const auto& x : second) posted += postRecurringExpense("shop1", x);
  EXPECT_EQ(posted, 2);
  EXPECT_EQ(rows("SELECT * FROM expenses").size(), 2u);
}

TEST_F(ExpensePosting, SwitchedOnAgainAfterPostingDoesNotPostTwice) {
  today("2026-05-20");
  recurring("r", 100, 3);
  EXPECT_EQ(generateDueRecurringExpenses("shop1"), 1);
  setRecurringExpenseActive("r", false);
  // Switching off and on must leave the posting mark alone; day 3 has already passed on 20 May, so
  // a cleared mark would post again.
  setRecurringExpenseActive("r", true);
  EXPECT_EQ(generateDueRecurringExpenses("shop1"), 0);
}

}  // namespace
