#pragma once
// One size card of the product form: label, prices, stock, low-stock alert and barcode,
// with its remove or bring-back badge. An archived card is faded and its label locked.
#include "data/stock/ProductWrites.h"

#include <QFrame>
#include <functional>

class QToolButton;
class QPushButton;

namespace zanvo::features::stock {

class LabeledField;

class SizeCard : public QFrame {
  Q_OBJECT
public:
  SizeCard(const SizeDraft& draft, QWidget* parent = nullptr);
  SizeDraft draft() const;
  bool archived() const { return archived_; }
  void setArchived(bool archived);
  void setShown(bool stock, bool more);
  // Field checks as Save runs them; true when every shown field passes.
  bool validate();
  bool stockLooksOut() const;  // the stock field is drawn in the error colour
  LabeledField* labelField() const { return label_; }
  LabeledField* priceField() const { return selling_; }
  LabeledField* stockField() const { return stock_; }
  LabeledField* barcodeField() const { return barcode_; }
  QWidget* badge() const;

  std::function<void()> onRemove;
  std::function<void()> onRestore;

private:
  void refreshStockLook();
  std::optional<QString> id_;
  bool archived_ = false;
  LabeledField *label_, *selling_, *cost_, *stock_, *low_, *barcode_;
  QWidget *stockRow_;
  QToolButton* remove_;
  QPushButton* restore_;
};

}  // namespace zanvo::features::stock
