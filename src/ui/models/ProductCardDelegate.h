#pragma once
// The product card of the stock overview and the new-sale grid, painted: the same look as
// the StockProductCard widget (category icon, name and brand, stock pill and border, the
// finished sizes line, the footer with the stock summary, an optional price line and the
// "Add stock" action) for lists and grids of any length. Every card of one font has the
// same size, so a view can lay out 50,000 of them without measuring each.
#include "data/stock/Category.h"
#include "data/stock/Product.h"
#include "data/stock/ProductVariant.h"
#include "ui/widgets/StockProductCard.h"

#include <QStyledItemDelegate>
#include <functional>
#include <optional>

namespace zanvo::ui {

struct ProductCardView {
  QString icon;
  QString name;
  QString brand;
  StockCardState state;
  bool showStatus = true;
  QString finishedSizes;  // "Large finished", "2 sizes finished"
  QString footerIcon;     // "sell" or "scale"
  QString footer;         // "3 variants", a weighed stock amount, or the no-sizes hint
  bool footerStrong = false;
  QString footerTrailing;  // "12 in stock" or a weighed rate
  QString price;           // a price line at the foot; empty: none
  bool operator==(const ProductCardView&) const = default;
};

struct ProductCardOptions {
  bool showAddStock = false;
  bool showStatus = true;
  std::optional<QString> priceLabel{};
};

// The card's texts and state for one product, worked out as the widget does.
ProductCardView productCardView(const Product& product, const std::vector<ProductVariant>& variants,
                                const std::optional<Category>& category, const ProductCardOptions& options = {});

class ProductCardDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  using ViewFn = std::function<ProductCardView(const QModelIndex&)>;
  using TapFn = std::function<void(const QModelIndex&)>;
  explicit ProductCardDelegate(ViewFn view, QObject* parent = nullptr);

  // Taps go through the delegate, so a tap on "Add stock" does not also open the card.
  void setOnTap(TapFn fn) { onTap_ = std::move(fn); }
  void setOnAddStock(TapFn fn) { onAddStock_ = std::move(fn); }

  // The card's height for the view's font (its width is the cell's). Without the status row
  // (views with showStatus false) the card is the header, the divider and the footer.
  static int cardHeight(const QFont& font, bool withPrice, bool withStatus = true);
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  struct Layout {
    QRect card, icon, name, brand, pill, addStock, finished, divider, footerIcon, footer, footerTrailing, price;
  };
  Layout layout(const QRect& rect, const ProductCardView& view, const QFont& font, Qt::LayoutDirection dir) const;

protected:
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
  ViewFn view_;
  TapFn onTap_;
  TapFn onAddStock_;
  QPersistentModelIndex pressed_;
};

}  // namespace zanvo::ui
