#pragma once
// The discount sheet: a manual discount on the whole bill, typed as the amount off or as
// what the customer pays. Apply (or Enter) sets it on the cart and closes the sheet; text
// that is not a number gives no discount and keeps Apply disabled.
#include "platform/state/State.h"

#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zanvo::features {

class DiscountSheet : public QWidget {
  Q_OBJECT
public:
  DiscountSheet(state::ProviderContainer& container, double subtotal, QWidget* parent = nullptr);
  QLineEdit* entry() const { return entry_; }
  bool customerPays() const { return customerPays_; }
  void setCustomerPays(bool on);
  std::optional<double> discount() const;
  bool apply();
  void focusEntry();

private:
  void refresh();
  state::ProviderContainer& container_;
  double subtotal_;
  bool customerPays_ = false;
  QPushButton* byAmount_;
  QPushButton* byFinal_;
  QLabel* label_;
  QLineEdit* entry_;
  QLabel* preview_;
  QPushButton* apply_;
};

DiscountSheet* showDiscountSheet(state::ProviderContainer& container, double subtotal);

}  // namespace zanvo::features
