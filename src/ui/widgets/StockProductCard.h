#pragma once
// The product tile of the stock overview and of the new-sale grid: category icon, name and
// brand, the stock state (finished, low or neither) in its border and status row, a stock
// summary in its footer and, in the stock overview, the "Add stock" action. Everything is
// worked out from the product and its sizes on each build; the card keeps no state.
#include "data/stock/Category.h"
#include "data/stock/Product.h"
#include "data/stock/ProductVariant.h"
#include "ui/widgets/Tappable.h"

#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace zanvo::ui {

// The stock state of one product as the card shows it.
struct StockCardState {
  bool finished = false;
  bool low = false;
  QStringList finishedSizes;  // labels of the sizes below 1, when tracked and not finished
  bool addAction = false;     // the "Add stock" action is offered
  bool operator==(const StockCardState&) const = default;
};

// The size below which (at or below its threshold, 5 without one) a size counts as low.
inline constexpr qint64 kDefaultLowStockThreshold = 5;

StockCardState stockCardState(const Product& product, const std::vector<ProductVariant>& variants, bool showAddStock);
// The line under the status row: "<label> finished" or "<n> sizes finished"; empty for none.
QString finishedSizesText(const QStringList& sizes);
// "1 variant", "3 variants" (the same words in every language).
QString variantCountText(int count);
// A weighed product's stock amount in its unit: "999 g", "1.00 kg", "500 ml", "1.50 litre", "12 dz".
QString weighedStockText(const Product& product);
// A weighed product's rate: "Rs 1,200 / kg".
QString weighedRateText(const Product& product);

// The footer line of a weighed product: scale icon, the stock amount when shown, the rate.
class WeighedStockRow : public QWidget {
  Q_OBJECT
public:
  WeighedStockRow(const Product& product, bool showAmount, QWidget* parent = nullptr);
};

struct StockProductCardOptions {
  std::function<void()> onTap;
  bool showAddStock = false;
  std::optional<QString> priceLabel;  // a ready-made price line shown at the foot
  bool gridLayout = false;            // large icon block in the middle (new-sale grid)
  bool showStatus = true;             // the pill, "Add stock" and the finished sizes line
  // Opens the refill sheet for the product and its sizes (the "Add stock" action).
  std::function<void(const Product&, const std::vector<ProductVariant>&)> onAddStock;
};

class StockProductCard : public Tappable {
  Q_OBJECT
public:
  StockProductCard(Product product, std::vector<ProductVariant> variants, std::optional<Category> category,
                   StockProductCardOptions options, QWidget* parent = nullptr);

  const StockCardState& state() const { return state_; }
  // The border as drawn: width and colour.
  double borderWidth() const;
  QColor borderColor() const;
  // The "Add stock" target, or null when not offered.
  Tappable* addStockButton() const { return addStock_; }

protected:
  void paintEvent(QPaintEvent* e) override;

private:
  Product product_;
  std::vector<ProductVariant> variants_;
  StockProductCardOptions options_;
  StockCardState state_;
  Tappable* addStock_ = nullptr;
};

}  // namespace zanvo::ui
