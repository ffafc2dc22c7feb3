#pragma once
// The shop's customers: a search by name or phone that waits 250 ms after the last
// keystroke, pages of 50 that grow as the list nears its end, each customer's udhari
// balance (watched per visible row), and the add-customer sheet. A tap opens the customer's
// ledger with this screen as the way back.
#include "data/customers/Customer.h"
#include "ui/models/LiveListModel.h"
#include "ui/screens/ScreenRegistry.h"

#include <QHash>
#include <QWidget>
#include <map>
#include <memory>

class QLineEdit;
class QToolButton;

namespace zanvo::ui {
class InfiniteScroll;
class LiveListView;
class TimerHandle;
}  // namespace zanvo::ui

namespace zanvo::features {

class CustomersScreen : public QWidget {
  Q_OBJECT
public:
  explicit CustomersScreen(ui::ScreenContext ctx, QWidget* parent = nullptr);
  ~CustomersScreen() override;

  QLineEdit* search() const { return search_; }
  ui::LiveListModel<Customer>* model() const { return model_; }
  ui::LiveListView* listView() const { return list_; }
  // The balance shown on a row (0 while its account is unknown or missing).
  double balanceOf(const QString& customerId) const { return balances_.value(customerId, 0); }
  void openRow(int row);
  void openAddSheet();

protected:
  void resizeEvent(QResizeEvent* e) override;

private:
  void onQueryChanged(const QString& text);
  void watchVisibleRows();
  void refreshEmpty();
  void placeAddButton();

  ui::ScreenContext ctx_;
  state::ProviderContainer& container_;
  QLineEdit* search_;
  ui::LiveListModel<Customer>* model_;
  ui::LiveListView* list_;
  ui::InfiniteScroll* more_ = nullptr;
  QToolButton* add_;
  std::unique_ptr<ui::TimerHandle> debounce_;
  std::map<QString, state::Subscription> watches_;
  QHash<QString, double> balances_;
};

}  // namespace zanvo::features
