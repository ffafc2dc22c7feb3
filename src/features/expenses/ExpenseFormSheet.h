#pragma once
// The sheet in which one expense is added, edited or deleted, and the small sheet that makes a
// new expense category on the spot and hands its id back to the form.
#include "data/expenses/ExpenseRows.h"
#include "platform/state/State.h"

#include <QDateTime>
#include <QWidget>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace zanvo::ui {
class Tappable;
}

namespace zanvo::features {

class ExpenseFormSheet : public QWidget {
  Q_OBJECT
public:
  ExpenseFormSheet(state::ProviderContainer& container, std::optional<Expense> existing, QWidget* parent = nullptr);

  bool isEdit() const { return existing_.has_value(); }
  QLineEdit* amountField() const { return amount_; }
  QPlainTextEdit* noteField() const { return note_; }
  QComboBox* categoryBox() const { return category_; }
  QLabel* amountError() const { return amountError_; }
  QLabel* errorBox() const { return errorBox_; }
  const QDateTime& date() const { return date_; }
  void setDate(const QDate& day);
  // Validates and writes; the sheet closes itself on success.
  void save();
  void confirmDelete();
  void addCategory();
  // The date picker bounded to 1 January three years back and today.
  void pickDate();

protected:
  void changeEvent(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  static constexpr int kNoteMax = 500;
  void sizeNoteForTwoLines();
  void refreshCategories();
  void showAmountError();
  void showError(const QString& message);
  void setBusy(bool busy);
  void refreshDate();

  state::ProviderContainer& container_;
  std::optional<Expense> existing_;
  std::optional<QString> categoryId_;
  QDateTime date_;
  bool busy_ = false;
  bool amountTouched_ = false;
  state::Subscription categoriesSub_;

  QLineEdit* amount_;
  QLabel* amountError_;
  QComboBox* category_;
  QPushButton* newCategory_;
  ui::Tappable* dateField_;
  QLabel* dateText_;
  QPlainTextEdit* note_;
  QLabel* errorBox_;
  QPushButton* main_;
  QToolButton* delete_ = nullptr;
};

// Opens the form over the window of `from`; `existing` none adds a new expense.
ExpenseFormSheet* showExpenseFormSheet(state::ProviderContainer& container, std::optional<Expense> existing,
                                       QWidget* from = nullptr);

class CategoryFormSheet : public QWidget {
  Q_OBJECT
public:
  explicit CategoryFormSheet(state::ProviderContainer& container, QWidget* parent = nullptr);
  QLineEdit* nameField() const { return name_; }
  QLabel* nameError() const { return nameError_; }
  const QString& iconKey() const { return iconKey_; }
  void chooseIcon(const QString& key);
  // Validates and writes; the sheet closes with the new category's id.
  void save();

private:
  state::ProviderContainer& container_;
  QString iconKey_ = QStringLiteral("other");
  QLineEdit* name_;
  QLabel* nameError_;
  QLabel* errorBox_;
  std::vector<std::pair<QString, ui::Tappable*>> tiles_;
  QPushButton* create_;
};

// `done` gets the new id, none when the sheet is dismissed. With no window to show the sheet in
// the answer is null and `done` is never called.
CategoryFormSheet* showCategoryFormSheet(state::ProviderContainer& container,
                                         std::function<void(std::optional<QString>)> done, QWidget* from = nullptr);

}  // namespace zanvo::features
