#pragma once
// One vendor: what the shop owes (with the way to pay it), the way into a new receiving
// (restaurants: the "Receive stock" banner), and the vendor's ledger, newest first.
#include "data/models/CreditLedgerEntry.h"
#include "ui/models/LiveListModel.h"
#include "ui/screens/ScreenRegistry.h"

#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;

namespace zanvo::ui {
class LiveListView;
class Tappable;
}

namespace zanvo::features {

class VendorDetailScreen : public QWidget {
  Q_OBJECT
public:
  explicit VendorDetailScreen(ui::ScreenContext ctx, QWidget* parent = nullptr);
  ~VendorDetailScreen() override;
  QFrame* payableCard() const { return payable_; }
  QPushButton* receiveButton() const { return receive_; }
  QPushButton* linksButton() const { return links_; }

private:
  void refresh();
  ui::ScreenContext ctx_;
  QString vendorId_;
  QString accountId_;
  std::vector<state::Subscription> subs_;
  state::Subscription ledgerSub_;
  QLabel* title_;
  ui::Tappable* banner_;
  QFrame* payable_;
  QLabel* owedLabel_;
  QPushButton* pay_;
  QLabel* ledgerTitle_;
  ui::LiveListModel<CreditLedgerEntry>* ledger_;
  ui::LiveListView* ledgerList_;
  QPushButton* receive_;
  QPushButton* links_;
};

}  // namespace zanvo::features
