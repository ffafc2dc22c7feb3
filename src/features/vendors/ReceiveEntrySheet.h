#pragma once
// The sheet that adds one product to the receiving cart: a size and pieces, or (sold by
// weight) packs or a typed amount, with the cost and an optional new selling price. The
// derived lines (total, cost per kg, margin) follow the typing. Enter adds, Esc closes.
#include "core/vendors/ReceivingEntry.h"
#include "data/stock/Product.h"
#include "data/stock/ProductVariant.h"
#include "platform/state/State.h"

#include <QWidget>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zanvo::features {

class ReceiveEntrySheet : public QWidget {
  Q_OBJECT
public:
  ReceiveEntrySheet(state::ProviderContainer& container, Product product, std::vector<ProductVariant> sizes,
                    QWidget* parent = nullptr);

  QLineEdit* qtyField() const { return qty_; }
  QLineEdit* amountField() const { return amount_; }
  QLineEdit* costField() const { return cost_; }
  QLineEdit* sellField() const { return sell_; }
  QLabel* totalLine() const { return totalLine_; }
  QLabel* packCostLine() const { return packCostLine_; }
  QLabel* marginLine() const { return marginLine_; }
  QLabel* costLabel() const { return costLabel_; }
  void selectSize(int index);
  void selectPack(int kg);  // 0: the custom amount
  // Adds the line and closes the sheet, or shows why it cannot (the sheet stays open).
  bool add();

protected:
  void keyPressEvent(QKeyEvent* e) override;

private:
  EntryInput input() const;
  void refresh();

  state::ProviderContainer& container_;
  Product product_;
  std::vector<ProductVariant> sizes_;
  int size_ = -1;
  std::optional<int> pack_;
  bool custom_ = false;
  std::vector<QPushButton*> sizeChips_;
  std::vector<QPushButton*> packChips_;
  QPushButton* customChip_ = nullptr;
  QWidget* qtyBox_;
  QWidget* amountBox_;
  QLabel* qtyLabel_;
  QLabel* amountLabel_;
  QLineEdit* qty_;
  QLineEdit* amount_;
  QLabel* costLabel_;
  QLabel* sellLabel_;
  QLineEdit* cost_;
  QLineEdit* sell_;
  QLabel* totalLine_;
  QLabel* packCostLine_;
  QLabel* marginLine_;
};

}  // namespace zanvo::features
