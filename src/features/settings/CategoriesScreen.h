#pragma once
// "/settings/categories": the shop's product categories with their active product counts,
// created and renamed through the category sheet, archived when no product uses them.
#include "data/stock/Category.h"
#include "ui/screens/ScreenRegistry.h"

#include <QHash>
#include <QWidget>
#include <optional>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace zanvo::ui {
class IconTextButton;
}

namespace zanvo::features {

class CategoriesScreen : public QWidget {
  Q_OBJECT
public:
  explicit CategoriesScreen(ui::ScreenContext ctx, QWidget* parent = nullptr);

  // Checks, asks and archives the category (the archive button of its row).
  void archive(const Category& category);
  // Opens the category sheet: empty to create, with a category to rename it.
  void openForm(const std::optional<Category>& category);
  int rowCount() const { return int(rows_.size()); }
  bool isShowingPlaceholder() const;

protected:
  void resizeEvent(QResizeEvent* e) override;

private:
  void refresh();

  ui::ScreenContext ctx_;
  std::vector<state::Subscription> subs_;
  std::vector<Category> rows_;
  QHash<QString, int> counts_;
  QWidget* placeholder_ = nullptr;
  QLabel* empty_ = nullptr;
  QWidget* list_ = nullptr;
  QVBoxLayout* listLayout_ = nullptr;
  ui::IconTextButton* fab_ = nullptr;
};

}  // namespace zanvo::features
