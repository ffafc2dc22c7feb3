#pragma once
// Receiving goods from one vendor: the browser of the vendor's linked products (a tap opens
// the entry sheet) and the receiving cart pane beside it from 840 px; narrower, a footer with
// the line count and total opens the pane in a sheet. The app-bar back arrow empties the
// cart; the system back keeps it.
#include "data/stock/Product.h"
#include "ui/models/LiveListModel.h"
#include "ui/screens/ScreenRegistry.h"

#include <QWidget>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace zanvo::ui {
class LiveListView;
}

namespace zanvo::features {

class QuickAddProductSheet;

// The cart pane: the lines with their totals, Paid / Unpaid, and "Complete receiving".
class ReceivingCartPane : public QWidget {
  Q_OBJECT
public:
  ReceivingCartPane(ui::ScreenContext& ctx, QString vendorId, bool inSheet, QWidget* parent = nullptr);
  ~ReceivingCartPane() override;
  QPushButton* paidButton() const { return paid_; }
  QPushButton* unpaidButton() const { return unpaid_; }
  QPushButton* completeButton() const { return complete_; }
  QLabel* errorLine() const { return error_; }
  QLabel* totalLabel() const { return total_; }
  void complete();

private:
  void refresh();
  void setPaid(bool paid);
  ui::ScreenContext& ctx_;
  QString vendorId_;
  bool inSheet_;
  bool paidChoice_ = true;
  bool saving_ = false;
  state::Subscription sub_;
  QLabel* count_;
  QWidget* empty_;
  QWidget* linesBox_;
  QVBoxLayout* lines_;
  QLabel* total_;
  QPushButton* paid_;
  QPushButton* unpaid_;
  QLabel* error_;
  QPushButton* complete_;
};

class ReceiveCartScreen : public QWidget {
  Q_OBJECT
public:
  explicit ReceiveCartScreen(ui::ScreenContext ctx, QWidget* parent = nullptr);
  ~ReceiveCartScreen() override;

  QLineEdit* searchField() const { return search_; }
  ui::LiveListView* browser() const { return grid_; }
  ReceivingCartPane* pane() const { return pane_; }
  QFrame* footer() const { return footer_; }
  const std::vector<Product>& shownProducts() const { return model_->rows(); }
  void openEntry(int row);
  void openCartSheet();
  QuickAddProductSheet* openQuickAdd();
  QToolButton* quickAddButton() const { return quickAdd_; }
  void leaveEmptyingCart();

protected:
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;
  void showEvent(QShowEvent* e) override;

private:
  void refresh();
  void refreshProducts();
  void applyWidth();
  ui::ScreenContext ctx_;
  QString vendorId_;
  std::vector<state::Subscription> subs_;
  QLabel* title_;
  QLineEdit* search_;
  QToolButton* quickAdd_;
  ui::LiveListModel<Product>* model_;
  ui::LiveListView* grid_;
  QWidget* divider_;
  ReceivingCartPane* pane_;
  QFrame* footer_;
  QLabel* footerCount_;
  QLabel* footerTotal_;
};

}  // namespace zanvo::features
