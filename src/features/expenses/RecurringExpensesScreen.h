/*
 * Declares a list screen and the form sheet it opens, which share no state of their own. Each
 * holds a reference to the provider container and subscribes to what it displays: the screen to
 * the recurring expenses, the form to the categories. The form works on its own copy of an
 * expense, so a list refresh does not disturb what is being typed.
 */
#pragma once
// The shop's monthly recurring expenses at "/expenses/recurring": each with its switch (a
// paused one faded), and the sheet that adds, edits and deletes them. Posting them as
// expenses happens when the expenses screen opens.
#include "data/expenses/ExpenseRows.h"
#include "ui/models/LiveListModel.h"
#include "ui/screens/ScreenRegistry.h"

#include <QWidget>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace zanvo::ui {
class IconTextButton;
class LiveListView;
}

namespace zanvo::features {

class RecurringRowDelegate;

class RecurringExpensesScreen : public QWidget {
  Q_OBJECT
public:
  // The context's container must not be null, as it is dereferenced at once; a null router only
  // makes the back button do nothing.
  explicit RecurringExpensesScreen(ui::ScreenContext& ctx, QWidget* parent = nullptr);
  // The list and its rows, in order (for tests).
  ui::LiveListView* list() const { return list_; }
  const ui::LiveListModel<RecurringExpense>* model() const { return model_; }
  RecurringRowDelegate* delegate() const { return delegate_; }

protected:
  void resizeEvent(QResizeEvent* e) override;

private:
  void refresh();
  void setActive(const QString& id, bool on);
  void placeAddButton();

  ui::ScreenContext ctx_;
  state::ProviderContainer& container_;
  state::Subscription sub_;
  // Set once a loaded list has been shown; after that refresh() ignores states without a value.
  bool hasShown_ = false;
  ui::LiveListModel<RecurringExpense>* model_;
  RecurringRowDelegate* delegate_;
  ui::LiveListView* list_;
  ui::IconTextButton* add_;
};

// One form for both adding and editing; whether existing_ holds a value decides the title, the
// delete button and the id that is saved.
class RecurringFormSheet : public QWidget {
  Q_OBJECT
public:
  RecurringFormSheet(state::ProviderContainer& container, std::optional<RecurringExpense> existing,
                     QWidget* parent = nullptr);
  QLineEdit* amountField() const { return amount_; }
  QComboBox* dayBox() const { return day_; }
  QComboBox* categoryBox() const { return category_; }
  QLineEdit* descriptionField() const { return description_; }
  QLabel* amountError() const { return amountError_; }
  QLabel* errorBox() const { return errorBox_; }
  int day() const;
  void save();
  void remove();

private:
  void refreshCategories();
  void showAmountError();

  state::ProviderContainer& container_;
  // A copy from the moment the sheet opened, empty for a new expense.
  std::optional<RecurringExpense> existing_;
  std::optional<QString> categoryId_;
  // True while a save is running; blocks a second save() and remove().
  bool busy_ = false;
  state::Subscription categoriesSub_;
  QLineEdit* amount_;
  // For problems with the typed amount; errorBox_ is for a missing shop or a failed save.
  QLabel* amountError_;
  QComboBox* category_;
  QComboBox* day_;
  QLineEdit* description_;
  QLabel* errorBox_;
  QPushButton* main_;
  // Stays null for a new expense, which has nothing to delete.
  QToolButton* delete_ = nullptr;
};

RecurringFormSheet* showRecurringFormSheet(state::ProviderContainer& container,
                                           std::optional<RecurringExpense> existing, QWidget* from = nullptr);

}  // namespace zanvo::features
