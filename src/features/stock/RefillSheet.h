#pragma once
// The quick refill of a product sold in sizes: pick the size, type how many came in, see
// the stock before and after, save as a stock adjustment "Stock received".
#include "data/stock/Product.h"
#include "data/stock/ProductVariant.h"
#include "platform/state/State.h"

#include <QWidget>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zanvo::features::stock {

class RefillSheet : public QWidget {
  Q_OBJECT
public:
  RefillSheet(state::ProviderContainer& container, Product product, std::vector<ProductVariant> sizes,
              QWidget* parent = nullptr);
  QLineEdit* quantity() const { return quantity_; }
  QComboBox* sizePicker() const { return picker_; }
  QPushButton* saveButton() const { return save_; }
  qint64 current() const;
  qint64 adding() const;
  QString errorText() const;
  void chooseSize(int index);
  bool save();

private:
  void refresh();
  state::ProviderContainer& container_;
  Product product_;
  std::vector<ProductVariant> sizes_;
  int chosen_ = 0;
  bool saving_ = false;
  QComboBox* picker_ = nullptr;
  QLineEdit* quantity_;
  QLabel *now_, *add_, *after_;
  QLabel* error_;
  QPushButton* save_;
};

RefillSheet* showRefillStockSheet(state::ProviderContainer& container, const Product& product,
                                  const std::vector<ProductVariant>& sizes);

}  // namespace zanvo::features::stock
