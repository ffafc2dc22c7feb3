#pragma once
// A manual stock correction ("/stock/adjust"): pick a product (and its size), write off or
// add a quantity with a reason; saved as one stock movement.
#include "data/stock/Product.h"
#include "data/stock/ProductVariant.h"
#include "platform/state/State.h"
#include "ui/models/RowDelegate.h"
#include "ui/screens/ScreenRegistry.h"

#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

namespace zanvo::features::stock {

class LabeledField;

// A row of the product picker: the name, and a weighed product's stock in its own unit under it.
ui::RowView adjustPickRow(const Product& p);

class StockAdjustScreen : public QWidget {
  Q_OBJECT
public:
  explicit StockAdjustScreen(ui::ScreenContext context, QWidget* parent = nullptr);

  void chooseProduct(const QString& productId);
  void chooseSize(const QString& sizeId);
  void setWriteOff(bool writeOff);
  void setReason(const QString& key);
  void openPicker();
  bool save();

  QLineEdit* quantity() const;
  QTextEdit* notes() const { return notes_; }
  QString errorText() const;
  QString quantityLabel() const;
  const std::optional<QString>& productId() const { return productId_; }
  const std::optional<QString>& sizeId() const { return sizeId_; }

private:
  void refresh();
  std::vector<ProductVariant> sizesOfChosen() const;
  std::optional<Product> chosenProduct() const;
  void setError(const QString& message);

  ui::ScreenContext ctx_;
  state::ProviderContainer& container_;
  std::optional<QString> productId_;
  std::optional<QString> sizeId_;
  QString reason_ = QStringLiteral("damage");
  bool writeOff_ = true;
  bool saving_ = false;

  QLabel* productText_;
  QWidget* sizesBox_;
  QWidget* sizeChips_;
  QPushButton* writeOffButton_;
  QPushButton* addButton_;
  LabeledField* quantity_;
  QWidget* reasonChips_;
  QTextEdit* notes_;
  QLabel* error_;
  QPushButton* save_;
  std::vector<state::Subscription> subs_;
};

}  // namespace zanvo::features::stock
