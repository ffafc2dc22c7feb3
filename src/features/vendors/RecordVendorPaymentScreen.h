/*
 * Declares the payment page, whose widgets are views on one form object. The public accessors hand
 * out the live widgets, so text set through the amount field takes the same path as typing.
 */
#pragma once
// Paying a vendor against everything owed: the amount (pre-filled once with what is owed,
// quick chips), notes and the method; the payment settles open receipts oldest first.
#include "core/payments/PaymentFormRules.h"
#include "ui/screens/ScreenRegistry.h"

#include <QWidget>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace zanvo::features {

class RecordVendorPaymentScreen : public QWidget {
  Q_OBJECT
public:
  explicit RecordVendorPaymentScreen(ui::ScreenContext ctx, QWidget* parent = nullptr);
  ~RecordVendorPaymentScreen() override;
  QLineEdit* amountField() const { return amount_; }
  QLineEdit* notesField() const { return notes_; }
  QPushButton* saveButton() const { return save_; }
  QLabel* errorLine() const { return error_; }
  QWidget* chips() const { return chips_; }
  void chooseMethod(const QString& method);
  void save();

private:
  QScrollArea* buildForm();
  QFrame* buildVendorCard(QWidget* page);
  void buildAmountField(QWidget* page, QVBoxLayout* col);
  QWidget* buildAmountChips(QWidget* page);
  void buildMethodButtons(QWidget* page, QVBoxLayout* col);
  QFrame* buildErrorBox(QWidget* page);
  QFrame* buildSaveBar();
  void refresh();
  // Balance at the time of the call; 0 while it has no value.
  double owed() const;
  ui::ScreenContext ctx_;
  QString vendorId_;
  // Holds the entry that gets saved; the widgets follow it or write into it.
  PaymentFormRules form_;
  std::vector<state::Subscription> subs_;
  QStackedWidget* stack_;
  QLabel* name_;
  QLabel* phone_;
  QLabel* owedLabel_;
  QLineEdit* amount_;
  QWidget* chips_;
  // Kept because its caption carries the balance and changes with it; the other chips have fixed
  // captions.
  QPushButton* fullChip_;
  QLineEdit* notes_;
  // Method code and its button, in display order.
  std::vector<std::pair<QString, QPushButton*>> methods_;
  QFrame* errorBox_;
  QLabel* error_;
  QPushButton* save_;
  QFrame* bar_;
};

}  // namespace zanvo::features
