#pragma once
// Who owes the shop: the total outstanding over every open account, a pinned bar with the
// search, the sort menu and the filter chips, and one card per debtor. The query is
// app-wide and outlives the screen; "Clear filters" resets the sort too.
#include "data/udhari/UdhariOverviewQueries.h"
#include "ui/models/LiveListModel.h"
#include "ui/models/RowDelegate.h"
#include "ui/screens/ScreenRegistry.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace zanvo::ui {
class LiveListView;
class IconLabel;
}

namespace zanvo::features {

// The sort menu's items in the order shown (not the enum's order).
const std::vector<UdhariSort>& udhariSortMenuOrder();

// Which empty state the overview shows for a query.
enum class UdhariEmpty { search, overdue, overLimit, settled };
UdhariEmpty udhariEmptyFor(const UdhariQuery& query);

// A debtor's card as a painted row: the name, phone and activity line (or the days overdue),
// the balance in the warning colour, or the error colour with "Over limit" over the limit.
ui::RowView udhariCardView(const UdhariCustomer& c, const QDateTime& now);
bool udhariOverLimit(const UdhariCustomer& c);

class UdhariOverviewScreen : public QWidget {
  Q_OBJECT
public:
  explicit UdhariOverviewScreen(ui::ScreenContext ctx, QWidget* parent = nullptr);

  ui::LiveListModel<UdhariCustomer>* model() const { return model_; }
  void openRow(int row);
  void chooseSort(UdhariSort sort);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QWidget* buildTotals(QWidget* column);
  void buildFilterBar();
  QToolButton* buildSortButton();
  QWidget* buildList(QWidget* column);
  QWidget* buildEmptyState();
  void wireStickyBar(QWidget* column);
  void placeBar();
  void fitList();
  void refresh();
  void refreshTotals();
  void update(const UdhariQuery& next);
  void clearFilters();
  UdhariQuery query() const;

  ui::ScreenContext ctx_;
  state::ProviderContainer& container_;
  state::Subscription querySub_, totalsSub_;
  QScrollArea* scroll_;
  QWidget* bar_;
  QWidget* barSlot_;
  QStackedWidget* totalsStack_;
  QLabel* total_;
  QLabel* count_;
  QLineEdit* search_;
  QToolButton* sort_;
  std::vector<QPushButton*> chips_;
  ui::LiveListModel<UdhariCustomer>* model_;
  ui::LiveListView* list_;
  QWidget* empty_;
  ui::IconLabel* emptyIcon_;
  QLabel* emptyTitle_;
  QLabel* emptyHint_;
  QPushButton* emptyClear_;
  bool syncingField_ = false;
};

}  // namespace zanvo::features
