#pragma once
// The counter screen ("/sale/new"): the cashier finds products, scans barcodes, adds sizes,
// weighed goods and deals, and goes on to checkout. It owns no cart data: the cart is the
// app-wide CartController, changed only through its operations.
//
// Keyboard: a scanner types into the scan capture whenever no text field has the focus; F2
// or / puts the cursor in the search field; + and - step the last cart line and * (or F4)
// types its quantity; F12 or Ctrl+Enter opens checkout; Esc clears the search, closes sheets
// and otherwise leaves the screen (asking first when the cart holds something).
#include "data/stock/Deal.h"
#include "features/counter/SaleCatalogue.h"
#include "platform/state/State.h"
#include "ui/screens/ScreenRegistry.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class QLabel;
class QToolButton;

namespace zanvo::ui {
class ScanCapture;
}

namespace zanvo::features {

class CartPane;
class PhoneCartFooter;
class ProductBrowser;

// The signed-in user counts as a salesperson on this screen only when the row's role is
// exactly "salesperson"; the greeting uses the first word of the full name.
bool isSalespersonRow(const std::optional<QVariantMap>& row);
QString greetingName(const std::optional<QVariantMap>& row);
// "Hello, Ali" without the catalogue's wave emoji, which the screen draws as an icon.
QString greetingText(const std::optional<QVariantMap>& row);
// A scanned code as the not-found message shows it: very long codes are cut.
QString shownCode(const QString& code);

class NewSaleScreen : public QWidget {
  Q_OBJECT
public:
  explicit NewSaleScreen(ui::ScreenContext context, QWidget* parent = nullptr);
  ~NewSaleScreen() override;

  // The barcode path: a code from the scanner or the search field.
  void addScannedBarcode(const QString& code);
  ProductBrowser* browser() const { return browser_; }
  CartPane* cartPane() const { return cartPane_; }
  ui::ScanCapture* scanCapture() const { return scan_; }
  const std::shared_ptr<const SaleCatalogue>& catalogue() const { return catalogue_; }
  bool wideLayout() const { return wide_; }
  // The flows of the title bar (exposed for tests).
  void leave();
  void askClearCart();
  void signOut();
  void openCheckout();

protected:
  bool eventFilter(QObject* o, QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

private:
  QWidget* buildTitleBar();
  QWidget* buildHello();
  QWidget* buildExchangeBanner();
  QWidget* buildBody();
  void wireShortcuts();
  void listenToSources();
  void rebuildCatalogue();
  // Runs the scan capture's focus rule on the next turn, unless a sheet or dialog is open.
  void scheduleFocusRule();
  void scheduleCatalogue();
  void refreshGridPage();
  void refreshCart();
  void refreshUser();
  void refreshExchange();
  void applyLayout();
  void tapProduct(int index);
  void addDeal(const Deal& deal);
  void addSize(const Product& product, const ProductVariant& size);
  void flashAdded(const QString& name);
  std::optional<Product> liveRow(const QString& productId) const;
  bool handleKey(QKeyEvent* k);
  bool scanIdle() const;

  ui::ScreenContext ctx_;
  state::ProviderContainer& container_;
  std::shared_ptr<const SaleCatalogue> catalogue_;
  bool cataloguePending_ = false;
  bool salesperson_ = false;
  bool wide_ = true;

  QWidget* titleBar_;
  QToolButton* back_;
  QLabel* title_;
  QLabel* hello_;
  QWidget* helloBox_;
  QToolButton* clear_;
  QToolButton* lock_;
  QToolButton* more_;
  QWidget* exchange_;
  QLabel* exchangeText_;
  ui::ScanCapture* scan_;
  ProductBrowser* browser_;
  QWidget* divider_;
  CartPane* cartPane_;
  PhoneCartFooter* footer_;
  std::vector<state::Subscription> subs_;
};

}  // namespace zanvo::features
