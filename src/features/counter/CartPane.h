#pragma once
// The sale cart on the new-sale screen: the right-hand pane of the wide layout (also inside
// the cart sheet of the narrow layouts), and the narrow layouts' footer bar with the count,
// the total and the checkout button. Every change goes through CartController; a refused
// change leaves the cart as it was and the controller's message shows. The lines are the
// rows of a list model keyed by line id, and each row's widget follows that row, so a scan
// changes one row in place rather than rebuilding the list.
#include "data/counter/CartController.h"
#include "platform/state/State.h"
#include "ui/models/LiveListModel.h"

#include <QFrame>
#include <QWidget>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace zanvo::ui {
class IconTextButton;
class RowWidgetColumn;
}  // namespace zanvo::ui

namespace zanvo::features {

// ----- rules -----

// What the quantity prompt answers for a typed text: a number to set (0 removes the line),
// or a message to show and keep the prompt open (letters, a sign, decimals, too large).
struct QuantityAnswer {
  std::optional<qint64> quantity;
  QString error;
};
QuantityAnswer readQuantityAnswer(const QString& text);

// One line of the cart as the pane lists it.
using CartLine = std::variant<CartDeal, CartItem>;
QString cartLineId(const CartLine& line);
// The lines in the pane's order: the deal lines, then the item lines, each as added.
std::vector<CartLine> cartLines(const CartState& state);

// ----- widgets -----

// One bordered box: minus, the quantity (a button that opens the prompt when settable), plus.
class QtyStepper : public QFrame {
  Q_OBJECT
public:
  QtyStepper(std::function<void()> minus, std::function<void()> plus, std::function<void(qint64)> set,
             QWidget* parent = nullptr);
  void setQuantity(qint64 quantity);
  QPushButton* valueButton() const { return value_; }

private:
  qint64 quantity_ = 0;
  std::function<void(qint64)> set_;
  QPushButton* value_;
};

// Opens the quantity prompt over the window: `answer` gets the number typed (0 or more).
// Letters, signs and absurd numbers are refused in the prompt with a message; closing it
// answers nothing.
QWidget* promptQuantity(qint64 current, std::function<void(qint64)> answer);

class CartPane : public QWidget {
  Q_OBJECT
public:
  CartPane(state::ProviderContainer& container, std::function<void()> checkout, QWidget* parent = nullptr);
  ~CartPane() override;
  // The line the keyboard acts on: the last item line, else the last deal line.
  std::optional<QString> lastLineId() const;
  // Steps or prompts the last line (the keyboard's +, - and *).
  void stepLast(int delta);
  void promptLast();
  // The row widget of a line, or none.
  QWidget* rowFor(const QString& lineId) const;
  const ui::LiveListModel<CartLine>& lines() const { return *lines_; }

private:
  void refresh();

  state::ProviderContainer& container_;
  std::function<void()> checkout_;
  QLabel* count_;
  QStackedWidget* body_;
  QScrollArea* scroll_;
  ui::LiveListModel<CartLine>* lines_;
  ui::RowWidgetColumn* rows_;
  QWidget* totals_;
  QLabel* total_;
  ui::IconTextButton* checkoutButton_;
  state::Subscription sub_;
};

// The bottom bar of the narrow layouts: nothing while the cart is empty.
class PhoneCartFooter : public QFrame {
  Q_OBJECT
public:
  PhoneCartFooter(state::ProviderContainer& container, std::function<void()> checkout, std::function<void()> openCart,
                  QWidget* parent = nullptr);
  ~PhoneCartFooter() override;
  // Shown only in the narrow layouts, and there only while the cart has lines.
  void setNarrow(bool narrow);

private:
  void refresh();
  bool narrow_ = false;
  state::ProviderContainer& container_;
  QLabel* badge_;
  QLabel* count_;
  QLabel* total_;
  ui::IconTextButton* checkoutButton_;
  state::Subscription sub_;
};

// The cart sheet of the narrow layouts (at most 75 % of the window's height).
void openCartSheet(state::ProviderContainer& container, std::function<void()> checkout);

// "Checkout · Rs 1,250" with its shortcut in the tooltip.
ui::IconTextButton* makeCheckoutButton(QWidget* parent, std::function<void()> checkout);

}  // namespace zanvo::features
