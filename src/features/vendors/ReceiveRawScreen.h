#pragma once
// A restaurant or bakery receiving from one vendor: the vendor's linked raw items and product
// sizes, each tapped for its quantity and cost, Paid or Unpaid, and completing as one
// numbered receipt. Without a vendor the screen asks for one first. Lines live on the screen.
#include "data/vendors/RestaurantReceiveService.h"
#include "ui/screens/ScreenRegistry.h"

#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;

namespace zanvo::features {

class ReceiveRawScreen : public QWidget {
  Q_OBJECT
public:
  explicit ReceiveRawScreen(ui::ScreenContext ctx, QWidget* parent = nullptr);
  ~ReceiveRawScreen() override;
  QListWidget* items() const { return items_; }
  QListWidget* vendors() const { return vendors_; }
  QPushButton* completeButton() const { return complete_; }
  QPushButton* unpaidButton() const { return unpaid_; }
  // Answers the quantity-and-cost question for the offered item in `row` (typed texts).
  void answer(int row, const QString& qty, const QString& cost);
  void ask(int row);
  void chooseVendor(const QString& id, const QString& name);
  void complete();

private:
  void refreshItems();
  void refreshLines();
  ui::ScreenContext ctx_;
  QString vendorId_;
  QString vendorName_;
  bool paid_ = true;
  bool saving_ = false;
  std::vector<RawItem> raw_;
  std::vector<std::pair<QString, ProductVariant>> sizes_;  // label, size
  std::vector<RawReceiveLine> rawLines_;
  std::vector<ProductReceiveLine> sizeLines_;
  std::vector<state::Subscription> subs_;
  QLabel* vendorLabel_;
  QListWidget* vendors_;
  QWidget* body_;
  QListWidget* items_;
  QListWidget* lines_;
  QLabel* total_;
  QLabel* error_;
  QPushButton* paidBtn_;
  QPushButton* unpaid_;
  QPushButton* complete_;
};

}  // namespace zanvo::features
