#pragma once
// One customer's udhari account: the balance against the credit limit, the newest movements
// with running balances under the program-wide ledger filter, each sale's bill, and the way
// to record a payment. The filter outlives the screen: only the app-bar back (once loaded)
// and "Clear filters" reset it.
#include "data/udhari/CreditAccount.h"
#include "data/udhari/CreditLedgerEntry.h"
#include "data/customers/Customer.h"
#include "data/udhari/UdhariLedgerQueries.h"
#include "ui/models/LiveListModel.h"
#include "ui/screens/ScreenRegistry.h"

#include <QWidget>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QFrame;
class QScrollArea;

namespace zanvo::ui {
class LiveListView;
class RowDelegate;
}  // namespace zanvo::ui

namespace zanvo::features {

// Where the ledger's app-bar arrow leads: "/customers" or the vendor's page it was opened
// from, else "/udhari".
QString ledgerBackRoute(const nav::Location& location);
// The ledger's own route, with its origin when it has one.
QString ledgerRoute(const QString& customerId, const nav::Location& location);

class CustomerLedgerScreen : public QWidget {
  Q_OBJECT
public:
  explicit CustomerLedgerScreen(ui::ScreenContext ctx, QWidget* parent = nullptr);

  // The rows shown now (after the filter), newest first.
  const std::vector<CreditLedgerEntry>& shownRows() const { return shown_; }
  QLineEdit* search() const { return search_; }
  void openRow(int row);

private:
  QWidget* buildLedgerPage(const QString& back);
  QFrame* buildBalanceHeader(QWidget* top);
  QWidget* buildFilterBar(QWidget* top);
  QScrollArea* buildFilterChips(QWidget* bar);
  QWidget* buildCountLine(QWidget* bar);
  QWidget* buildRows(QWidget* column);
  void listenToSources();
  void watchAccount();
  void refresh();
  void refreshHeader();
  void refreshFilterBar();
  void update(const LedgerQuery& next);
  void clearFilters();
  LedgerQuery query() const;

  ui::ScreenContext ctx_;
  state::ProviderContainer& container_;
  QString customerId_;
  std::optional<Customer> customer_;
  std::optional<CreditAccount> account_;
  std::vector<CreditLedgerEntry> loaded_;
  std::vector<CreditLedgerEntry> shown_;
  state::Subscription customerSub_, accountSub_, ledgerSub_, querySub_;
  QString watchedAccount_;

  QStackedWidget* pages_;
  QLabel* title_ = nullptr;
  QFrame* header_ = nullptr;
  QLabel* phone_ = nullptr;
  QLabel* balance_ = nullptr;
  QLabel* limit_ = nullptr;
  QWidget* filterBar_ = nullptr;
  QLineEdit* search_ = nullptr;
  std::vector<QPushButton*> typeChips_;
  std::vector<QPushButton*> rangeChips_;
  QWidget* countLine_ = nullptr;
  QLabel* count_ = nullptr;
  QStackedWidget* body_ = nullptr;
  ui::LiveListModel<CreditLedgerEntry>* model_ = nullptr;
  ui::RowDelegate* delegate_ = nullptr;
  ui::LiveListView* list_ = nullptr;
  bool syncingField_ = false;
};

}  // namespace zanvo::features
