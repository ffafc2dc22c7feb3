/*
 * Checks the rules of an expenses screen: reading and writing amounts, wording for days and
 * recurring entries, date ranges, and the figures behind the report bars. Amounts make a round
 * trip, since amountFieldText fills a field that checkAmount must be able to read back. Ranges
 * hold whole days, both ends included, and previousRange derives the period a report compares
 * with. The rest maps numbers or keys to text, with a fixed answer for zero or unknown input.
 */
#include "core/expenses/ExpenseRules.h"
#include "core/icons/ExpenseIcons.h"
#include "i18n/AppLocale.h"

#include <gtest/gtest.h>

using namespace zanvo;

namespace {

struct AmountCase {
  const char* text;
  double value;
  AmountProblem problem;
};

TEST(ExpenseAmount, Rule) {
  // Commas are dropped wherever they stand, so 1,5,0,0 and the lakh grouping 1,50,000 both read.
  // Outer spaces are trimmed, but an inner one is refused. Signs and exponents are not accepted
  // characters, which is why -5 is notANumber and not notPositive.
  const AmountCase cases[] = {
      {"1,500", 1500, AmountProblem::none},       {"1,5,0,0", 1500, AmountProblem::none},
      {"1,50,000", 150000, AmountProblem::none},  {"12.", 12, AmountProblem::none},
      {".5", 0.5, AmountProblem::none},           {" 1234.56 ", 1234.56, AmountProblem::none},
      {".", 0, AmountProblem::notANumber},        {"1.2.3", 0, AmountProblem::notANumber},
      {"", 0, AmountProblem::notANumber},         {",", 0, AmountProblem::notANumber},
      {"-5", 0, AmountProblem::notANumber},       {"1e3", 0, AmountProblem::notANumber},
      {"1 500", 0, AmountProblem::notANumber},    {"0", 0, AmountProblem::notPositive},
      {"0.00", 0, AmountProblem::notPositive},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.text);
    const AmountCheck c = checkAmount(QString::fromUtf8(k.text));
    EXPECT_EQ(c.problem, k.problem);
    // A refused amount has no meaningful value, so the zeros in those rows are not compared.
    if (k.problem == AmountProblem::none) {
      EXPECT_DOUBLE_EQ(c.value, k.value);
    }
  }
  EXPECT_EQ(amountProblemText(AmountProblem::notANumber), "Enter an amount");
  EXPECT_EQ(amountProblemText(AmountProblem::notPositive), "Must be more than zero");
}

TEST(ExpenseAmount, EditedAmountRoundTrips) {
  const std::pair<double, const char*> cases[] = {
      {1234.56, "1,234.56"}, {2500.40, "2,500.40"}, {1500, "1,500"}, {0.05, "0.05"}, {1234567.891, "1,234,567.89"}};
  for (const auto& [amount, text] : cases) {
    EXPECT_EQ(amountFieldText(amount), text);
    // The field shows two decimals, so 1234567.891 comes back as 1234567.89. The tolerance is half
    // of the last shown digit, the most that rounding can lose.
    EXPECT_NEAR(checkAmount(amountFieldText(amount)).value, amount, 0.005);
  }
}

TEST(ExpenseRules, Ordinals) {
  // 11, 12 and 13 take "th" despite their last digit, while 21, 22 and 23 go back to following it.
  const std::pair<int, const char*> cases[] = {{1, "1st"},   {2, "2nd"},   {3, "3rd"},   {4, "4th"},
                                               {11, "11th"}, {12, "12th"}, {13, "13th"}, {21, "21st"},
                                               {22, "22nd"}, {23, "23rd"}, {30, "30th"}, {31, "31st"}};
  for (const auto& [n, text] : cases) EXPECT_EQ(ordinal(n), text);
  EXPECT_EQ(recurringSubtitle(15, std::nullopt), "15th of each month");
  EXPECT_EQ(recurringSubtitle(1, QString("Rent")), "1st of each month · Rent");
  // A title of spaces counts as none, so the next choice is used; the fixed wording comes last.
  EXPECT_EQ(recurringTitle(QString("  "), QString("Rent")), "Rent");
  EXPECT_EQ(recurringTitle(QString(" Shop rent "), QString("Rent")), "Shop rent");
  EXPECT_EQ(recurringTitle(std::nullopt, std::nullopt), "Recurring expense");
}

TEST(ExpenseRules, DayLabels) {
  const QDate today(2026, 3, 10);
  EXPECT_EQ(expenseDayLabel("2026-03-10", today), "Today");
  EXPECT_EQ(expenseDayLabel("2026-03-09", today), "Yesterday");
  EXPECT_EQ(expenseDayLabel("2026-03-08", today), "8 Mar");
  // The year appears only when it differs from today's.
  EXPECT_EQ(expenseDayLabel("2025-12-31", today), "31 Dec 2025");
  EXPECT_EQ(expenseDayLabel("2026-03-12", today), "12 Mar");  // dated ahead by another device
  // Text that is not a date is returned as it came, so the entry keeps a heading.
  EXPECT_EQ(expenseDayLabel("someday", today), "someday");
  EXPECT_EQ(entryCountText(1), "1 entry");
  EXPECT_EQ(entryCountText(0), "0 entries");
  EXPECT_EQ(postedCountText(1), "1 recurring expense added for this month");
  EXPECT_EQ(postedCountText(2), "2 recurring expenses added for this month");
  // Nothing posted gives empty text, unlike the entry count, which words its zero.
  EXPECT_EQ(postedCountText(0), "");
}

TEST(ExpenseRanges, FactoriesAndKeys) {
  auto at = [](int y, int m, int d, int h, int min) { return QDateTime(QDate(y, m, d), QTime(h, min), Qt::LocalTime); };
  // The time of day must not be part of a range: five past midnight and five to midnight give the
  // same key.
  EXPECT_EQ(ExpenseRange::today(at(2026, 3, 3, 0, 5)), ExpenseRange::today(at(2026, 3, 3, 23, 55)));
  // Equal ranges must hash alike, or a hash lookup would miss an entry stored earlier that day.
  EXPECT_EQ(qHash(ExpenseRange::today(at(2026, 3, 3, 0, 5))), qHash(ExpenseRange::today(at(2026, 3, 3, 23, 55))));
  EXPECT_EQ(ExpenseRange::lastNDays(1, at(2026, 3, 3, 9, 0)), ExpenseRange::today(at(2026, 3, 3, 9, 0)));
  // Today counts as one of the seven, so the start is six days back.
  EXPECT_EQ(ExpenseRange::lastNDays(7, at(2026, 3, 3, 9, 0)).fromIso(), "2026-02-25");
  // The month runs to its last day, here the 29th of a leap year, not just to the given day.
  EXPECT_EQ(ExpenseRange::thisMonth(at(2028, 2, 10, 9, 0)).toIso(), "2028-02-29");
  const ExpenseRange dec = ExpenseRange::thisMonth(at(2026, 12, 31, 23, 0));
  EXPECT_EQ(dec.fromIso() + " " + dec.toIso(), "2026-12-01 2026-12-31");
  // Ranges with the same start are ordered by their end.
  EXPECT_TRUE(ExpenseRange(QDate(2026, 1, 1), QDate(2026, 1, 31)) < ExpenseRange(QDate(2026, 1, 1), QDate(2026, 2, 1)));
}

TEST(ExpenseReports, PreviousRange) {
  // "This month" in March of a year without 29 February: the 31 days before it.
  const ExpenseRange prev = previousRange({QDate(2026, 3, 1), QDate(2026, 3, 31)});
  // The length is kept, not the calendar month: 3 days of January and 28 of February make 31.
  EXPECT_EQ(prev, ExpenseRange(QDate(2026, 1, 29), QDate(2026, 2, 28)));
  EXPECT_EQ(previousRange({QDate(2026, 3, 10), QDate(2026, 3, 16)}), ExpenseRange(QDate(2026, 3, 3), QDate(2026, 3, 9)));
  EXPECT_EQ(previousRange({QDate(2026, 3, 10), QDate(2026, 3, 10)}), ExpenseRange(QDate(2026, 3, 9), QDate(2026, 3, 9)));
}

TEST(ExpenseReports, ChangeSharesAndBars) {
  struct Change { double total, previous; bool shown, increase; int pct; };
  // 1125 against 1000 is 12.5%, shown as 13. A fall to nothing is 100% with increase false, and
  // with no earlier spending there is no change to show, as the division would be by zero.
  const Change changes[] = {{1125, 1000, true, true, 13}, {0, 1000, true, false, 100}, {1000, 1000, true, false, 0},
                            {500, 0, false, false, 0}};
  for (const auto& k : changes) {
    const auto c = spendingChange(k.total, k.previous);
    ASSERT_EQ(c.has_value(), k.shown);
    if (c) {
      EXPECT_EQ(c->increase, k.increase);
      EXPECT_EQ(c->percent, k.pct);
    }
  }
  EXPECT_EQ(shareText(600, 1000), "60%");
  EXPECT_EQ(shareText(125, 1000), "13%");
  EXPECT_EQ(shareText(5, 0), "—");
  // Weights are thousandths of the largest total: 100 of 600 gives 167 and leaves 833. A tiny
  // total is raised to 1 so its bar stays visible, yet its rest remains 1000, so the two do not
  // always sum to 1000.
  const std::tuple<double, int, int> bars[] = {{600, 1000, 0}, {300, 500, 500}, {100, 167, 833}, {0.1, 1, 1000}};
  for (const auto& [total, filled, rest] : bars) {
    const BarWeights w = categoryBarWeights(total, 600);
    EXPECT_EQ(w.filled, filled);
    EXPECT_EQ(w.rest, rest);
  }
  EXPECT_EQ(categoryBarWeights(0, 0).filled, 1);
  EXPECT_EQ(categoryBarWeights(0, 0).rest, 1000);
  // The height is 2 plus 100 times the share of the largest month, so an empty month still draws a
  // thin line and half gives 52.
  EXPECT_DOUBLE_EQ(monthBarHeight(0, 1000), 2);
  EXPECT_DOUBLE_EQ(monthBarHeight(500, 1000), 52);
  EXPECT_DOUBLE_EQ(monthBarHeight(1000, 1000), 102);
  EXPECT_DOUBLE_EQ(monthBarHeight(0, 0), 2);
  EXPECT_EQ(monthBarLabel("2025-12"), "Dec");
  // A key with no valid month is shown unchanged.
  EXPECT_EQ(monthBarLabel("2025-13"), "2025-13");
  EXPECT_EQ(monthBarLabel("Dec"), "Dec");
}

TEST(ExpenseIcons, KeysAndFallback) {
  EXPECT_EQ(expenseIcon(QString(" RENT ")), "home_work_outlined");
  EXPECT_EQ(expenseIcon(QString("internet")), "wifi");
  EXPECT_EQ(expenseIcon(std::nullopt), "payments_outlined");
  EXPECT_EQ(expenseIcon(QString("yacht")), "payments_outlined");
  EXPECT_EQ(expenseIconKeys().size(), 16);
  // A listed key that falls back to the default icon would look the same as an unknown one, so the
  // fallback is barred here.
  for (const auto& k : expenseIconKeys()) EXPECT_NE(expenseIcon(k), "payments_outlined") << k.toStdString();
}

}  // namespace
