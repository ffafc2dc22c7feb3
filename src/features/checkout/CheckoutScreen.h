#pragma once
// Checkout ("/sale/checkout"), opened over the new-sale screen: the order once more with the
// discount and the round-down, the payment method, the customer, the part of an udhari bill
// paid now, and the button that records the sale (SaleService.completeSale) and shows the
// sale-complete overlay. The cart is watched live; the screen keeps only its own choices,
// which start afresh on every visit.
//
// Keyboard: 1 to 5 choose the payment method, F3 the customer, F6 the discount, F7 the
// round-down; F12 or Ctrl+Enter completes the sale; Esc goes back to the new-sale screen.
#include "core/errors/UserFacingError.h"
#include "data/customers/Customer.h"
#include "platform/state/State.h"
#include "ui/screens/ScreenRegistry.h"

#include <QWidget>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QGridLayout;

namespace zanvo::ui {
class IconTextButton;
class Tappable;
}

namespace zanvo::features {

class UdhariSummaryBar;

class CheckoutScreen : public QWidget {
  Q_OBJECT
public:
  explicit CheckoutScreen(ui::ScreenContext context, QWidget* parent = nullptr);
  ~CheckoutScreen() override;

  void selectMethod(const QString& code);
  void pickCustomer();
  void clearCustomer();
  void completeSale();
  void toggleChhoot();
  void discountAction();
  void editUdhari();

  const QString& method() const { return method_; }
  const std::optional<Customer>& customer() const { return customer_; }
  double paidNow() const { return paidNow_; }
  const std::optional<UserFacingError>& error() const { return error_; }
  bool completing() const { return completing_; }
  bool wideLayout() const { return wide_; }

protected:
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;

private:
  void refresh();
  void refreshSummary();
  void refreshPayment();
  void applyLayout();
  void setError(std::optional<UserFacingError> error);
  void showUdhariSheet();
  bool canDiscount() const;

  ui::ScreenContext ctx_;
  state::ProviderContainer& container_;
  QString method_ = QStringLiteral("cash");
  std::optional<Customer> customer_;
  bool completing_ = false;
  std::optional<UserFacingError> error_;
  bool saleDone_ = false;
  double paidNow_ = 0;
  bool wide_ = true;
  bool leaving_ = false;

  QScrollArea* leftScroll_;
  QScrollArea* rightScroll_;
  QVBoxLayout* leftColumn_;
  QVBoxLayout* rightColumn_;
  QWidget* divider_;
  QWidget* summary_;
  QVBoxLayout* summaryLayout_;
  QWidget* payment_;
  QGridLayout* methods_;
  std::vector<ui::Tappable*> methodTiles_;
  QWidget* customerBox_;
  QVBoxLayout* customerLayout_;
  UdhariSummaryBar* udhariBar_;
  QWidget* errorBox_;
  QLabel* errorText_;
  ui::IconTextButton* complete_;
  std::vector<state::Subscription> subs_;
};

}  // namespace zanvo::features
