#pragma once
// The size picker: which size of a product goes into the cart. One tap (or Enter, or the
// size's number key 1-9) adds one piece of that size and closes the sheet, whatever the
// cart answered; a refusal leaves the cart's stock message showing.
#include "data/stock/Product.h"
#include "data/stock/ProductVariant.h"
#include "platform/state/State.h"

#include <QWidget>
#include <vector>

namespace zanvo::ui {
class Tappable;
}

namespace zanvo::features {

// The sizes in display order (the caller's list is not changed).
std::vector<ProductVariant> sizesByDisplayOrder(const std::vector<ProductVariant>& sizes);
// A size is finished when the product tracks stock and fewer than one piece is left.
bool sizeFinished(const Product& product, const ProductVariant& size);

class VariantPickerSheet : public QWidget {
  Q_OBJECT
public:
  VariantPickerSheet(state::ProviderContainer& container, Product product, const std::vector<ProductVariant>& sizes,
                     QWidget* parent = nullptr);
  const std::vector<ProductVariant>& sizes() const { return sizes_; }
  // Adds one piece of the i-th listed size and closes the sheet.
  void choose(int index);
  QSize sizeHint() const override;

protected:
  bool eventFilter(QObject* o, QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void showEvent(QShowEvent* e) override;

private:
  void moveFocus(int step);
  state::ProviderContainer& container_;
  Product product_;
  std::vector<ProductVariant> sizes_;
  std::vector<ui::Tappable*> rows_;
  QWidget* list_ = nullptr;
  bool chosen_ = false;
};

VariantPickerSheet* showVariantPickerSheet(state::ProviderContainer& container, const Product& product,
                                           const std::vector<ProductVariant>& sizes);

}  // namespace zanvo::features
