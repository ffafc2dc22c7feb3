#pragma once
// The weight entry sheet: how a product sold by weight (or by counted units such as pieces or
// dozens) goes into the cart. The cashier types the quantity in the product's base unit on
// the keypad or the keyboard, or picks a quick amount, sees the price as it will be charged,
// and adds the line. Amounts above the stock of a tracked product are refused before the
// cart is asked.
#include "data/counter/CartController.h"
#include "data/stock/Product.h"
#include "platform/state/State.h"

#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;

namespace zanvo::features {

// ----- rules -----

// The typed entry: digits only, at most eight.
class WeightEntry {
public:
  static constexpr int kMaxDigits = 8;
  // "0".."9" append, "C" empties, the backspace key drops the last digit.
  void press(const QString& key);
  void set(qint64 quantity) { text_ = QString::number(quantity); }
  const QString& text() const { return text_; }
  qint64 quantity() const;  // 0 while empty

private:
  QString text_;
};

QString weightUnit(const Product& product);  // "kg" when the product has none
double weightRate(const Product& product);   // 0 when none
// rate x (n / 1000) for kg and litre, rate x n otherwise.
double weightPrice(double rate, qint64 quantity, const QString& unit);
// "750 g", "1.50 kg", "250 ml", "1.50 L"; other units "3 pc", "2 dz".
QString weightQuantityText(qint64 quantity, const QString& unit);
// The quick amounts (kg only): 250 g, 500 g, 1 kg, 2 kg, 5 kg.
std::vector<std::pair<QString, qint64>> weightQuickAmounts(const QString& unit);

// The stock line: only for a tracked product; short when less is left than typed.
struct WeightStock {
  bool tracked = false;
  qint64 available = 0;  // stock less what the cart already holds (may be below 0)
  bool shortage = false;
  QString line;          // "In stock: 400 g" or the shortage sentence
};
WeightStock weightStock(const Product& liveRow, qint64 inCart, qint64 quantity);

// ----- the sheet -----

class WeightEntrySheet : public QWidget {
  Q_OBJECT
public:
  // `liveRow` gives the product's row as the live list has it now (none: the given product).
  WeightEntrySheet(state::ProviderContainer& container, Product product,
                   std::function<std::optional<Product>()> liveRow, QWidget* parent = nullptr);
  ~WeightEntrySheet() override;

  const WeightEntry& entry() const { return entry_; }
  void press(const QString& key);
  void quick(qint64 quantity);
  // Adds the line (as the button does); true when the cart took it and the sheet closes.
  bool add();
  QString quantityText() const;
  QString totalText() const;
  QString addText() const;
  bool canAdd() const;
  QString stockLine() const;
  QSize sizeHint() const override;

protected:
  void keyPressEvent(QKeyEvent* e) override;

private:
  Product live() const;
  void refresh();

  state::ProviderContainer& container_;
  Product product_;
  std::function<std::optional<Product>()> liveRow_;
  WeightEntry entry_;
  QScrollArea* scroll_;
  QWidget* body_;
  QLabel* stock_;
  QLabel* quantity_;
  QLabel* total_;
  QPushButton* add_;
  state::Subscription cartSub_;
};

// Opens the sheet (at most 85 % of the window's height); `closed` runs when it closes.
WeightEntrySheet* showWeightEntrySheet(state::ProviderContainer& container, const Product& product,
                                       std::function<std::optional<Product>()> liveRow,
                                       std::function<void()> closed = {});

}  // namespace zanvo::features
