#pragma once
// The history of goods received ("/stock/receipts"): the newest 100 receipts with vendor,
// number, time, payment status and total, a search over them, and a tap that opens a
// receipt's slip.
#include "data/stock/ReceiptsHistory.h"
#include "platform/state/State.h"
#include "ui/screens/ScreenRegistry.h"

#include <QWidget>
#include <vector>

class QLabel;
class QLineEdit;
class QStackedWidget;

namespace zanvo::ui {
template <class T>
class LiveListModel;
}

namespace zanvo::features::stock {

class ReceiptsHistoryScreen : public QWidget {
  Q_OBJECT
public:
  explicit ReceiptsHistoryScreen(ui::ScreenContext context, QWidget* parent = nullptr);

  void setSearch(const QString& text);
  void openReceipt(int row);
  const std::vector<ReceiptRow>& shownRows() const;
  enum class Shown { loading, empty, list, noResults };
  Shown shown() const;
  QString noResultsText() const;

private:
  void refresh();

  ui::ScreenContext ctx_;
  state::ProviderContainer& container_;
  QString search_;
  ui::LiveListModel<ReceiptRow>* model_;
  QStackedWidget* body_;
  QStackedWidget* results_;
  QLineEdit* searchBox_;
  QLabel* noResults_;
  state::Subscription sub_;
};

}  // namespace zanvo::features::stock
