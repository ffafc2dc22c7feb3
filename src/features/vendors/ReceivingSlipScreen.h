#pragma once
// One stock receipt as its paper slip: share (Copy / Save as), print, record a cash payment
// against it while something is due, and Done back to the vendor.
#include "core/vendors/ReceivingSlip.h"
#include "ui/screens/ScreenRegistry.h"

#include <QWidget>

class QPushButton;
class QStackedWidget;
class QToolButton;

namespace zanvo::ui {
class ReceiptPaperView;
}

namespace zanvo::features {

class ReceivingSlipScreen : public QWidget {
  Q_OBJECT
public:
  explicit ReceivingSlipScreen(ui::ScreenContext ctx, QWidget* parent = nullptr);
  ~ReceivingSlipScreen() override;
  ui::ReceiptPaperView* paper() const { return paper_; }
  QPushButton* payButton() const { return pay_; }
  QString shareText() const;
  void share();
  void print();
  // The cash payment dialog; `amountText` set: answers it at once (tests).
  void recordPayment(std::optional<QString> amountText = std::nullopt);

private:
  void refresh();
  void leave();
  std::optional<SlipShop> shop() const;
  ui::ScreenContext ctx_;
  QString receiptId_;
  std::vector<state::Subscription> subs_;
  std::optional<SlipHeader> header_;
  std::vector<SlipItem> items_;
  QStackedWidget* stack_;
  QToolButton* shareAction_;
  QToolButton* printAction_;
  QWidget* panel_;
  ui::ReceiptPaperView* paper_;
  QPushButton* pay_;
};

}  // namespace zanvo::features
