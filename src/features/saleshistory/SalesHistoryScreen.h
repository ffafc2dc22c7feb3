#pragma once
// "/sales": the shop's sales and refunds, newest first, 50 at a time, with a search that waits
// for a pause in typing (and also asks the archive of older sales), the filters sheet and the
// CSV export of the loaded rows. Each row opens the sale's detail.
#include "data/saleshistory/SaleHistoryEntry.h"
#include "ui/screens/ScreenRegistry.h"

#include <memory>
#include <QWidget>
#include <vector>

class QLabel;
class QLineEdit;
class QToolButton;

namespace zanvo::ui {
class TimerHandle;
template <class T>
class LiveListModel;
class LiveListView;
class InfiniteScroll;
}  // namespace zanvo::ui

namespace zanvo::features {

class SalesHistoryScreen : public QWidget {
  Q_OBJECT
public:
  static constexpr int kSearchDelayMs = 250;

  explicit SalesHistoryScreen(ui::ScreenContext ctx, QWidget* parent = nullptr);
  ~SalesHistoryScreen() override;

  ui::LiveListModel<SaleHistoryEntry>* model() const { return model_; }
  ui::LiveListView* listView() const { return list_; }
  QLineEdit* searchField() const { return search_; }
  // Runs the pending search now (what the timer does when it fires).
  void applySearch();
  void openFilters();
  // The loaded rows as CSV in the share dialog; nothing when there are none.
  void exportCsv();
  void loadMore();

private:
  void refreshBar();
  void refreshEmpty();

  ui::ScreenContext ctx_;
  std::vector<state::Subscription> subs_;
  state::Subscription archiveSub_;
  std::unique_ptr<ui::TimerHandle> searchTimer_;  // the pending search; released: cancelled
  QLineEdit* search_ = nullptr;
  QToolButton* filters_ = nullptr;
  QToolButton* export_ = nullptr;
  ui::LiveListModel<SaleHistoryEntry>* model_ = nullptr;
  ui::LiveListView* list_ = nullptr;
  ui::InfiniteScroll* scroll_ = nullptr;
  QLabel* emptyTitle_ = nullptr;
  QLabel* emptyHint_ = nullptr;
};

}  // namespace zanvo::features
