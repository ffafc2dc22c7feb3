#pragma once
// The product side of the new-sale screen, top to bottom: the search field, the deals strip,
// the category chips and the product grid. The grid is a QListView over ProductGridModel,
// painted by the product card delegate: 50,000 products cost only the cards on screen, and a
// keystroke walks the prepared catalogue (SaleCatalogue) without touching the painting.
// Typing filters at once (no debounce); Enter hands the text to the barcode path and empties
// the field; Down moves into the grid, where the arrow keys move and Enter adds.
#include "data/stock/Category.h"
#include "data/stock/Deal.h"
#include "features/counter/ProductGridModel.h"
#include "features/counter/SaleCatalogue.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QLineEdit;
class QListView;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QHBoxLayout;

namespace zanvo::features {

// A row that scrolls sideways, with arrows at its ends while it overflows.
class HScrollRow : public QWidget {
  Q_OBJECT
public:
  static constexpr int kStep = 160;
  explicit HScrollRow(QWidget* parent = nullptr);
  QHBoxLayout* row() const { return row_; }
  void clear();
  void scrollBy(int dx);

protected:
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

private:
  void updateArrows();
  QScrollArea* scroll_;
  QWidget* inner_;
  QHBoxLayout* row_;
  QPushButton* back_;
  QPushButton* forward_;
  bool arrowsPending_ = false;
};

struct BrowserActions {
  std::function<void(int product)> tap;        // a card tapped (catalogue index)
  std::function<void(const QString&)> submit;  // Enter in the search field, trimmed
  std::function<void(const Deal&)> addDeal;    // a deal chip tapped
};

class ProductBrowser : public QWidget {
  Q_OBJECT
public:
  ProductBrowser(BrowserActions actions, QWidget* parent = nullptr);

  // A new catalogue (a delivery of products or sizes): the rows are filtered again and
  // compared with the rows shown.
  void setCatalogue(std::shared_ptr<const SaleCatalogue> catalogue, const QHash<QString, int>& rank);
  void setRank(const QHash<QString, int>& rank) { rank_ = rank; }
  void setCategories(const std::vector<Category>& categories);
  void setDeals(const std::vector<Deal>& deals);
  // Whether an empty grid is truly empty: the first sync has completed and the product list
  // was read. Then it says "No products match"; before, it shows skeleton cards.
  void setReady(bool ready);
  // Grid columns follow the window's breakpoint.
  void setColumns(int columns);

  QString query() const { return query_; }
  std::optional<QString> category() const { return category_; }
  void setQuery(const QString& text);
  void setCategory(const std::optional<QString>& categoryId);

  QLineEdit* searchField() const { return search_; }
  QListView* grid() const { return grid_; }
  ProductGridModel* model() const { return model_; }
  // Which of skeleton, empty message and grid shows (0, 1, 2).
  int shownPage() const;
  void focusSearch();
  void focusGrid();

protected:
  bool eventFilter(QObject* o, QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

private:
  void refilter(bool sameFilter);
  void updatePage();
  void updateCell();
  void rebuildChips();

  BrowserActions actions_;
  std::shared_ptr<const SaleCatalogue> catalogue_;
  QHash<QString, int> rank_;
  GridFilter filter_;
  QString query_;
  std::optional<QString> category_;
  std::vector<Category> categories_;
  bool ready_ = false;
  int columns_ = 5;

  QLineEdit* search_;
  HScrollRow* deals_;
  HScrollRow* chips_;
  QStackedWidget* pages_;
  QListView* grid_;
  ProductGridModel* model_;
  SaleCardDelegate* delegate_;
};

}  // namespace zanvo::features
