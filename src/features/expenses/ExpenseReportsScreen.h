#pragma once
// Spending for a chosen span at "/expenses/reports": the total against the span before, the
// split by category, and the totals of the last six months. Every figure is a live query, so
// the screen follows new, edited and deleted expenses while it is open.
#include "data/expenses/ExpenseQueries.h"
#include "ui/screens/ScreenRegistry.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace zanvo::ui {
class AppChip;
}

namespace zanvo::features {

enum class ExpenseSpan { thisMonth, days30, days90 };
QString expenseSpanLabel(ExpenseSpan span);
ExpenseRange expenseSpanRange(ExpenseSpan span, const QDateTime& now);

// Six months side by side on a common base line: the amount over each bar, the month under it.
class MonthlyBars : public QWidget {
  Q_OBJECT
public:
  explicit MonthlyBars(QWidget* parent = nullptr);
  void setMonths(std::vector<MonthTotal> months);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent* e) override;

private:
  std::vector<MonthTotal> months_;
};

class ExpenseReportsScreen : public QWidget {
  Q_OBJECT
public:
  explicit ExpenseReportsScreen(ui::ScreenContext& ctx, QWidget* parent = nullptr);
  ExpenseSpan span() const { return span_; }
  void chooseSpan(ExpenseSpan span);
  QString headlineText() const;
  QString changeText() const;
  QStringList categoryShares() const;

private:
  void follow();
  void refresh();

  ui::ScreenContext ctx_;
  state::ProviderContainer& container_;
  ExpenseSpan span_ = ExpenseSpan::thisMonth;
  std::vector<state::Subscription> subs_;
  std::vector<ui::AppChip*> chips_;
  QLabel* headLabel_;
  QLabel* headTotal_;
  QWidget* changeRow_;
  QLabel* changeIcon_;
  QLabel* changeText_;
  QVBoxLayout* categories_;
  QWidget* categoriesCard_;
  QWidget* categoriesEmpty_;
  MonthlyBars* bars_;
  QWidget* barsCard_;
  QWidget* barsEmpty_;
};

}  // namespace zanvo::features
