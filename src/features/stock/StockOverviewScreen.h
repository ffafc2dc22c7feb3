#pragma once
// The stock overview ("/stock"): search, the three stock filters with their counts, the
// stock summary, and a grid of product cards that paints only the rows in view. A scanned
// code, or Enter in the search box, opens the product it belongs to or offers to add one.
#include "data/stock/CatalogueQueries.h"
#include "data/stock/StockOverview.h"
#include "platform/state/State.h"
#include "ui/screens/ScreenRegistry.h"

#include <QAbstractListModel>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace zanvo::ui {
class IconLabel;
struct PageParts;
class ProductCardDelegate;
}  // namespace zanvo::ui

namespace zanvo::features::stock {

// Rows of the grid: indexes into the product list, in display order.
class StockGridModel : public QAbstractListModel {
  Q_OBJECT
public:
  using QAbstractListModel::QAbstractListModel;
  // A new catalogue: rows equal to the held ones are repainted, others start over.
  void setRows(std::vector<int> rows);
  // The same catalogue seen through another search or filter: both lists follow `positions`
  // (each product's place in the display order), so the rows that went are removed and the
  // rows that came are inserted, run by run, and the rows that stay keep their place, their
  // selection and the scroll position. Work in proportion to the two lists, whatever the runs.
  void updateRows(std::vector<int> rows, const std::vector<int>& positions);
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  int productAt(int row) const;

private:
  std::vector<int> rows_;
  // While updateRows signals run by run, the rows stand as `head_` (first headSize_ of it)
  // followed by `tail_` read from its end backwards (removing) or from tailFrom_ on (inserting).
  enum class Phase { settled, removing, inserting } phase_ = Phase::settled;
  std::vector<int> head_, tail_;
  size_t headSize_ = 0, tailFrom_ = 0;
};

class StockOverviewScreen : public QWidget {
  Q_OBJECT
public:
  explicit StockOverviewScreen(ui::ScreenContext context, QWidget* parent = nullptr);

  void setSearch(const QString& text);
  void setFilter(zanvo::stock::StockFilter filter);
  void setSummaryOpen(bool open);
  // The exact look-up of a scanned or entered code.
  void handleBarcode(const QString& code);
  void addStockFor(int row);
  // Scrolls the grid back to its first row.
  void backToTop();
  bool backToTopShown() const;

  const std::vector<int>& visibleRows() const { return visible_; }
  const CatalogueRows& rows() const { return catalogue_->rows; }
  // The snapshot shown: the one the catalogue provider delivered, held as it is.
  const StockCatalogueRef& catalogue() const { return catalogue_; }
  int lowCount() const { return catalogue_->lowCount; }
  int outCount() const { return catalogue_->outCount; }
  const StockSummary& summary() const { return catalogue_->summary; }
  QListView* grid() const { return grid_; }
  int columns() const { return columns_; }

protected:
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

private:
  void buildHeaderActions(const ui::PageParts& page);
  void buildSearchBox(QWidget* content, QVBoxLayout* lay);
  void buildFilterChips(QWidget* content, QVBoxLayout* lay);
  void buildSummary(QWidget* content, QVBoxLayout* lay);
  void buildBody(QWidget* content, QVBoxLayout* lay);
  void buildGrid();
  void buildEmptyPage();
  void buildNoMatchesPage();
  void buildFloatingButtons();
  void listenToCatalogue();
  void recompute();
  void showRows(bool sameCatalogue);
  void refreshChips();
  void refreshSummary();
  void updateCell();

  ui::ScreenContext ctx_;
  state::ProviderContainer& container_;
  QString search_;
  zanvo::stock::StockFilter filter_ = zanvo::stock::StockFilter::all;
  bool summaryOpen_ = false;
  bool loading_ = true;
  // Shown the first screenful only: the counts, the summary, a search and a filter wait.
  bool partial() const { return catalogue_->partial; }
  bool restaurant_ = false;

  // Read and worked out on the read worker; never copied here.
  StockCatalogueRef catalogue_;
  QHash<QString, Category> categories_;
  std::vector<int> visible_;
  int columns_ = 0;

  QLineEdit* searchBox_;
  QPushButton* chips_[3];
  QWidget* summaryBox_;
  QLabel* summaryLine_;
  QPushButton* summaryToggle_;
  QWidget* summaryDetails_;
  QLabel *costValue_, *worthValue_, *profitValue_;
  QStackedWidget* body_;
  QListView* grid_;
  StockGridModel* model_;
  ui::ProductCardDelegate* delegate_;
  QLabel* noMatches_;
  ui::IconLabel* noMatchesIcon_;
  bool noMatchesForSearch_ = false;  // which icon the no-match panel shows
  QPushButton* showAll_;
  QPushButton* addButton_;
  QToolButton* jumpButton_;
  std::vector<state::Subscription> subs_;
  // The first screenful of the catalogue, listened to until the whole one has come.
  state::Subscription headSub_;
  bool headWanted_ = true;
  // A code scanned before the whole catalogue was read, looked up once it has been.
  std::optional<QString> pendingCode_;
};

}  // namespace zanvo::features::stock
