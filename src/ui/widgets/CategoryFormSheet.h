#pragma once
// The sheet that creates a product category, or renames one and changes its icon. It
// closes with the saved category's id; dismissing it gives none.
#include "data/stock/Category.h"
#include "platform/state/State.h"

#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace zanvo::ui {

class CategoryFormSheet : public QWidget {
  Q_OBJECT
public:
  CategoryFormSheet(state::ProviderContainer& container, std::optional<Category> category, QWidget* parent = nullptr);
  QLineEdit* nameField() const { return name_; }
  const QString& iconKey() const { return iconKey_; }
  void chooseIcon(const QString& key);
  QString errorText() const;
  // Validates, checks the name against the live categories and saves; on success the sheet
  // closes with the id. False when refused or failed (the sheet stays with what was typed).
  bool save();

signals:
  void saved(const QString& id);

private:
  void setError(const QString& message);
  void setBusy(bool busy);
  state::ProviderContainer& container_;
  std::optional<Category> category_;
  QString iconKey_;
  QLineEdit* name_;
  QLabel* nameError_;
  QLabel* error_;
  QPushButton* saveButton_;
  std::vector<QToolButton*> tiles_;
  bool busy_ = false;
};

// Opens the sheet over the window; `done` runs once with the saved id, or none when the
// sheet was dismissed. Returns the sheet (null without a window).
CategoryFormSheet* openCategoryFormSheet(state::ProviderContainer& container, std::optional<Category> category,
                                         std::function<void(std::optional<QString>)> done);

}  // namespace zanvo::ui
