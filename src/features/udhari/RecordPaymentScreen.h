#pragma once
// Records one payment a customer makes against the udhari balance: amount (with quick
// amounts), optional notes and a method; a save writes the payment and returns to the
// customer's ledger. The rules are PaymentFormRules; this is their look.
#include "core/payments/PaymentFormRules.h"
#include "data/customers/Customer.h"
#include "ui/screens/ScreenRegistry.h"

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

namespace zanvo::ui {
class IconTextButton;
class Tappable;
}

namespace zanvo::features {

class RecordPaymentScreen : public QWidget {
  Q_OBJECT
public:
  explicit RecordPaymentScreen(ui::ScreenContext ctx, QWidget* parent = nullptr);

  const PaymentFormRules& form() const { return form_; }
  double outstanding() const { return outstanding_; }
  QLineEdit* amountField() const { return amount_; }
  void save();

private:
  QWidget* buildFormPage(const std::function<void()>& goBack);
  QFrame* buildCustomerCard(QWidget* body);
  void buildAmountField(QWidget* body, QVBoxLayout* bl);
  QWidget* buildAmountChips(QWidget* body);
  void buildNotesField(QWidget* body, QVBoxLayout* bl);
  void buildMethodTiles(QWidget* body, QVBoxLayout* bl);
  QFrame* buildErrorBox(QWidget* body);
  void refresh();
  void refreshForm();
  void setAmount(const QString& text);
  QString ledgerRoute() const;

  ui::ScreenContext ctx_;
  state::ProviderContainer& container_;
  QString customerId_;
  std::optional<Customer> customer_;
  double outstanding_ = 0;
  PaymentFormRules form_;
  state::Subscription customerSub_, accountSub_;
  QStackedWidget* pages_;
  QLabel* name_;
  QLabel* phone_;
  QLabel* owes_;
  QLineEdit* amount_;
  QWidget* chips_;
  QPushButton* fullChip_;
  QPlainTextEdit* notes_;
  std::vector<ui::Tappable*> methodTiles_;
  QFrame* errorBox_;
  QLabel* errorText_;
  QLabel* saveHint_ = nullptr;  // why Save is off, under the amount
  ui::IconTextButton* saveButton_;
};

}  // namespace zanvo::features
