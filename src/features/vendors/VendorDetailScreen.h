#pragma once
// One vendor, as one scrolling column: the way into a new receiving (restaurants: the "Receive
// stock" banner and the linked items), the customer who is the same party, what the shop owes
// with the way to pay it, the ledger newest first, and the products bought here.
#include "data/udhari/CreditLedgerEntry.h"
#include "data/stock/Product.h"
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

class RestaurantLinksBlock;

class VendorDetailScreen : public QWidget {
  Q_OBJECT
public:
  explicit VendorDetailScreen(ui::ScreenContext ctx, QWidget* parent = nullptr);
  ~VendorDetailScreen() override;
  QFrame* payableCard() const { return payable_; }
  QFrame* customerCard() const { return customer_; }
  QLabel* customerOwes() const { return customerOwes_; }
  QPushButton* receiveButton() const { return receive_; }
  QPushButton* linksButton() const { return links_; }
  RestaurantLinksBlock* restaurantLinks() const { return restaurantLinks_; }
  const std::vector<Product>& linkedProducts() const { return products_->rows(); }
  QFrame* noProductsBox() const { return noProducts_; }
  void openUdhari();

private:
  void refresh();
  void refreshCustomer();
  QFrame* buildCustomerCard();
  QWidget* buildLinkedProducts();
  ui::ScreenContext ctx_;
  QString vendorId_;
  QString accountId_;
  QString customerId_;
  std::vector<state::Subscription> subs_;
  QLabel* title_;
  ui::Tappable* banner_;
  RestaurantLinksBlock* restaurantLinks_;
  QFrame* customer_;
  QLabel* customerOwes_;
  QLabel* customerHint_;
  QFrame* payable_;
  QLabel* owedLabel_;
  QPushButton* pay_;
  QLabel* ledgerTitle_;
  ui::LiveListModel<CreditLedgerEntry>* ledger_;
  ui::LiveListView* ledgerList_;
  QWidget* productsSection_;
  QPushButton* links_;
  QFrame* noProducts_;
  ui::LiveListModel<Product>* products_;
  ui::LiveListView* productsList_;
  QPushButton* receive_;
};

}  // namespace zanvo::features
