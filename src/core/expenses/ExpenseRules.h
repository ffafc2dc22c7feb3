#pragma once
// The rules the expense screens show: the amount typed into a form, the day headers of the
// list, the ordinal of a recurring day, and the figures of the expense reports.
#include "core/expenses/ExpenseRange.h"

#include <QDate>
#include <QString>
#include <optional>

namespace zanvo {

// ----- amounts -----
enum class AmountProblem { none, notANumber, notPositive };
struct AmountCheck {
  double value = 0;  // meaningful only without a problem
  AmountProblem problem = AmountProblem::none;
};
// Commas may stand anywhere ("1,5,0,0" is 1500); one decimal point, which may lead or trail
// (".5", "12."). Anything else is not a number; 0 and below are refused.
AmountCheck checkAmount(const QString& text);
// The field's message in the current language; empty without a problem.
QString amountProblemText(AmountProblem problem);
// The text an edited amount starts from: grouped, with its paisa when it has any
// ("1,234.56", "2,500.40", "1,500"), so saving it unchanged stores the same amount.
QString amountFieldText(double amount);

// ----- list -----
// "Today", "Yesterday", else "5 Mar" this year or "5 Mar 2024" (a future day too); a key that
// is not a date is shown as it is.
QString expenseDayLabel(const QString& dayKey, const QDate& today);
// "1 entry", "3 entries" in the current language.
QString entryCountText(int count);
// "1 recurring expense added for this month" / "n recurring ..."; empty for 0.
QString postedCountText(int count);

// ----- recurring -----
// English ordinal of a day: 1st, 2nd, 3rd, 4th, 11th, 12th, 13th, 21st, ...
QString ordinal(int n);
// "15th of each month", with " · <category>" when there is one.
QString recurringSubtitle(int dayOfMonth, const std::optional<QString>& categoryName);
// The row's title: the trimmed description, else the category name, else the fallback name.
QString recurringTitle(const std::optional<QString>& description, const std::optional<QString>& categoryName);

// ----- reports -----
// The range of as many days that ends the day before `range` begins.
ExpenseRange previousRange(const ExpenseRange& range);
// The change against the previous span; none when the previous total is 0 or less.
struct SpendingChange {
  bool increase = false;
  int percent = 0;  // absolute, halves rounded up
};
std::optional<SpendingChange> spendingChange(double total, double previous);
// "60%", or "—" when the span's total is 0.
QString shareText(double categoryTotal, double spanTotal);
// A category bar in thousandths of the largest category.
struct BarWeights {
  int filled = 1;
  int rest = 1000;
};
BarWeights categoryBarWeights(double categoryTotal, double largestTotal);
// Height in pixels of a month's bar: 2 to 102.
double monthBarHeight(double total, double largestTotal);
// "2025-12" gives "Dec"; anything not of that form is shown unchanged.
QString monthBarLabel(const QString& label);

}  // namespace zanvo
