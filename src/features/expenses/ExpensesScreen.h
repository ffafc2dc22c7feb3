#pragma once
// The shop's expenses at "/expenses": a period and a category choice, the total banner, the
// expenses grouped by day, and the way to add one. Each opening posts the recurring expenses
// that have fallen due this month, once, after the first paint.
#include "data/expenses/ExpenseQueries.h"
#include "features/expenses/ExpenseDayList.h"
#include "ui/screens/ScreenRegistry.h"

#include <QWidget>
#include <optional>

class QHBoxLayout;
class QLabel;
class QListView;
class QStackedWidget;

namespace zanvo::ui {
class AppChip;
class IconTextButton;
}  // namespace zanvo::ui

namespace zanvo::features {

enum class ExpensePeriod { today, days7, thisMonth, days90 };
QString expensePeriodLabel(ExpensePeriod period);
ExpenseRange expensePeriodRange(ExpensePeriod period, const QDateTime& now);

class ExpensesScreen : public QWidget {
  Q_OBJECT
public:
  explicit ExpensesScreen(ui::ScreenContext& ctx, QWidget* parent = nullptr);

  ExpensePeriod period() const { return period_; }
  const std::optional<QString>& categoryId() const { return categoryId_; }
  void choosePeriod(ExpensePeriod period);
  void chooseCategory(std::optional<QString> id);
  // What the banner shows now.
  double shownTotal() const { return total_; }
  int shownCount() const { return count_; }
  QListView* list() const { return list_; }
  expenses::ExpenseListModel* model() const { return model_; }
  void openExpense(int row);

protected:
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

private:
  void follow();
  void refresh();
  void rebuildCategoryChips(const std::vector<ExpenseCategory>& categories);
  void postDueRecurring();
  void placeAddButton();

  ui::ScreenContext ctx_;
  state::ProviderContainer& container_;
  ExpensePeriod period_ = ExpensePeriod::thisMonth;
  std::optional<QString> categoryId_;
  state::Subscription expensesSub_;
  state::Subscription categoriesSub_;
  std::vector<ExpenseCategory> categories_;
  bool categoriesShown_ = false;
  bool posted_ = false;
  double total_ = 0;
  int count_ = 0;

  QLabel* bannerTotal_;
  QLabel* bannerLine_;
  std::vector<ui::AppChip*> periodChips_;
  QWidget* categoryRow_;
  QHBoxLayout* categoryChips_;
  std::vector<std::pair<std::optional<QString>, ui::AppChip*>> categoryChipList_;
  QStackedWidget* stack_;
  QWidget* emptyBox_;
  QLabel* emptyTitle_;
  QLabel* emptyBody_;
  QListView* list_;
  expenses::ExpenseListModel* model_;
  ui::IconTextButton* add_;
};

}  // namespace zanvo::features
