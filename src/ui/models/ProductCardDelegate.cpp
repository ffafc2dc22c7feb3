/*
 * Turns a product into display texts, works out where each part of its card goes, paints it and
 * routes taps. productCardView does the stock and text decisions up front; the delegate gets the
 * result through its view function. paint and editorEvent both call layout with the same inputs,
 * so the area that reacts to a tap is the one drawn. A part that does not apply keeps a null
 * rectangle. The offsets in layout and the sum in cardHeight describe the same card and must be
 * changed together.
 */
#include "ui/models/ProductCardDelegate.h"

#include "core/icons/CategoryIcons.h"
#include "i18n/Strings.h"
#include "ui/common/CatalogueTexts.h"
#include "ui/models/RowDelegate.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Icons.h"
#include "ui/widgets/CardPaint.h"

#include <QPainter>
#include <QPainterPath>

namespace zanvo::ui {

ProductCardView productCardView(const Product& product, const std::vector<ProductVariant>& variants,
                                const std::optional<Category>& category, const ProductCardOptions& options) {
  ProductCardView v;
  v.icon = category ? categoryIcon(category->iconKey.value_or(QString()), category->name, product.isWeighed)
                    : categoryIcon(std::nullopt, product.isWeighed);
  v.name = product.name;
  v.brand = product.brand.value_or(QString());
  v.state = stockCardState(product, variants, options.showAddStock);
  v.showStatus = options.showStatus;
  v.finishedSizes = finishedSizesText(v.state.finishedSizes);
  // A weighed product takes this branch whatever its variants are. Its rate is shown even when
  // stock is not tracked; only the amount is then left out.
  if (product.isWeighed) {
    v.footerIcon = QStringLiteral("scale");
    if (product.trackStock) v.footer = weighedStockText(product);
    v.footerStrong = true;
    v.footerTrailing = weighedRateText(product);
  } else if (variants.empty()) {
    v.footer = t().stock.noVariantsTapAdd;
  } else {
    v.footerIcon = QStringLiteral("sell");
    v.footer = variantCountText(int(variants.size()));
    // A price label that is set, even to an empty string, suppresses the stock total. Without one,
    // tracked variants holding 5, 0 and 7 give a total of 12.
    if (!options.priceLabel && product.trackStock) {
      qint64 sum = 0;
      for (const auto& s : variants) sum += s.stockQuantity;
      v.footerTrailing = inStockText(sum);
    }
  }
  v.price = options.priceLabel.value_or(QString());
  return v;
}

namespace {

constexpr int kInset = 4;  // half the gap between two cards
constexpr int kIconSide = 32;

QFont nameFont(const QFont& f) { return rowfont::sized(f, 14, QFont::Bold); }
QFont brandFont(const QFont& f) { return rowfont::sized(f, 11); }
QFont finishedFont(const QFont& f) { return rowfont::sized(f, 10, QFont::DemiBold); }
QFont footerFont(const QFont& f, bool strong) {
  return strong ? rowfont::sized(f, 14, QFont::DemiBold) : rowfont::sized(f, 12, QFont::Medium);
}
QFont priceFont(const QFont& f) { return rowfont::sized(f, 14, QFont::Bold); }
int h(const QFont& f) { return QFontMetrics(f).height(); }

// Room for the brand line is kept even when a product has no brand, so that cards do not differ in
// height.
int headerHeight(const QFont& f) { return std::max(kIconSide, h(nameFont(f)) + 1 + h(brandFont(f))); }
// A 14 pixel icon or the text, whichever is taller, with 3 pixels above and below; paint takes the
// same 3 off again.
int addStockHeight(const QFont& f) { return std::max(14, h(rowfont::pill(f))) + 6; }
int statusHeight(const QFont& f) { return std::max(rowpaint::pillHeight(f), addStockHeight(f)); }
// Measures both footer fonts, so weighed and counted products get footers of equal height.
int footerHeight(const QFont& f) { return std::max({16, h(footerFont(f, true)), h(footerFont(f, false))}); }

}  // namespace

ProductCardDelegate::ProductCardDelegate(ViewFn view, QObject* parent)
    : QStyledItemDelegate(parent), view_(std::move(view)) {}

int ProductCardDelegate::cardHeight(const QFont& f, bool withPrice, bool withStatus) {
  return 2 * kInset + 12 + headerHeight(f) + 8 + (withStatus ? statusHeight(f) + 4 + h(finishedFont(f)) + 8 : 0) + 1 +
         8 + footerHeight(f) + (withPrice ? 2 + h(priceFont(f)) : 0) + 10;
}

QSize ProductCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const bool withPrice = index.isValid() && !view_(index).price.isEmpty();
  return {std::max(option.rect.width(), 220), cardHeight(option.font, withPrice)};
}

// Places everything as for left to right and flips it at the end. The header and status parts are
// placed from the top down, the price, footer and divider from the bottom up, so spare height
// falls between the two groups.
ProductCardDelegate::Layout ProductCardDelegate::layout(const QRect& rect, const ProductCardView& v, const QFont& f,
                                                        Qt::LayoutDirection dir) const {
  Layout l;
  l.card = rect.adjusted(kInset, kInset, -kInset, -kInset);
  const QRect in = l.card.adjusted(12, 12, -12, -10);
  int x = in.left();
  l.icon = QRect(x, in.top(), kIconSide, kIconSide);
  x += kIconSide + 8;
  l.name = QRect(x, in.top(), in.right() + 1 - x, h(nameFont(f)));
  // QRect::bottom() is the last row inside the rectangle, so adding 2 leaves one free pixel, the
  // same one that headerHeight counts.
  if (!v.brand.isEmpty()) l.brand = QRect(x, l.name.bottom() + 2, l.name.width(), h(brandFont(f)));

  int y = in.top() + headerHeight(f) + 8;
  const int sh = statusHeight(f);
  if (v.showStatus && (v.state.finished || v.state.low)) {
    const QString text = v.state.finished ? t().stock.finishedBadge : t().stock.lowStock;
    const int ph = rowpaint::pillHeight(f);
    l.pill = QRect(in.left(), y + (sh - ph) / 2, rowpaint::pillWidth(text, f), ph);
  }
  if (v.showStatus && v.state.addAction) {
    // Padding 6, icon 14, gap 3, the text, 2 spare pixels and padding 6. A text 40 wide gives 71;
    // paint takes off the padding and then 17 for icon and gap, which leaves 42 for the text.
    const int w =
        6 + 14 + 3 + QFontMetrics(withLatinFigures(rowfont::pill(f))).horizontalAdvance(t().stock.refill) + 2 + 6;
    const int ah = addStockHeight(f);
    l.addStock = QRect(in.right() + 1 - w, y + (sh - ah) / 2, w, ah);
  }
  if (v.showStatus && !v.finishedSizes.isEmpty())
    l.finished = QRect(in.left(), y + sh + 4, in.width(), h(finishedFont(f)));

  // The footer sits at the bottom of the card.
  int bottom = in.bottom() + 1;
  // bottom is the first row below the free space. From 160, a price 18 high starts at 142 and
  // moves bottom to 140; a footer 18 high then starts at 122 and the divider sits at 113.
  if (!v.price.isEmpty()) {
    l.price = QRect(in.left(), bottom - h(priceFont(f)), in.width(), h(priceFont(f)));
    bottom = l.price.top() - 2;
  }
  const int fh = footerHeight(f);
  const int footerTop = bottom - fh;
  int fx = in.left();
  if (!v.footerIcon.isEmpty()) {
    const int side = v.footerStrong ? 16 : 14;
    l.footerIcon = QRect(fx, footerTop + (fh - side) / 2, side, side);
    fx += side + (v.footerStrong ? 8 : 6);
  }
  int fr = in.right() + 1;
  if (!v.footerTrailing.isEmpty()) {
    const int w = QFontMetrics(withLatinFigures(footerFont(f, false))).horizontalAdvance(v.footerTrailing) + 2;
    l.footerTrailing = QRect(fr - w, footerTop, w, fh);
    fr -= w + 8;
  }
  // The footer text gets what the icon and the trailing text leave, down to zero, at which point
  // it is not drawn.
  l.footer = QRect(fx, footerTop, std::max(0, fr - fx), fh);
  l.divider = QRect(in.left(), footerTop - 8 - 1, in.width(), 1);

  // The card and the divider have equal margins on both sides, so flipping would not move them and
  // they are not listed.
  if (dir == Qt::RightToLeft)
    for (QRect* r : {&l.icon, &l.name, &l.brand, &l.pill, &l.addStock, &l.finished, &l.footerIcon, &l.footer,
                     &l.footerTrailing, &l.price})
      if (!r->isNull()) *r = rowpaint::mirrored(dir, rect, *r);
  return l;
}

void ProductCardDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const ProductCardView v = view_(index);
  const auto& c = appColors();
  const QFont& f = option.font;
  const Qt::LayoutDirection dir = option.direction;
  const Layout l = layout(option.rect, v, f, dir);
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  p->setRenderHint(QPainter::TextAntialiasing);

  // The border shows the stock state even when showStatus is off and there is no pill.
  const bool marked = v.state.finished || v.state.low;
  const double bw = marked ? 1.5 : 1.0;
  const QColor border = v.state.finished ? c.error : v.state.low ? c.warning : c.border;
  QPainterPath path;
  // A pen is centred on its path, so moving the path in by half the pen width (0.75 for a marked
  // card) keeps the border inside the card.
  path.addRoundedRect(QRectF(l.card).adjusted(bw / 2, bw / 2, -bw / 2, -bw / 2), 12, 12);
  p->fillPath(path, c.surface);
  if (option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus))
    p->fillPath(path, withOpacity(primaryColor(), 0.06));
  p->setPen(QPen(border, bw));
  p->drawPath(path);

  rowpaint::iconSquare(*p, l.icon, v.icon, c.surfaceAlt, c.textSecondary, 18);
  rowpaint::text(*p, l.name, v.name, nameFont(f), c.text, dir);
  rowpaint::text(*p, l.brand, v.brand, brandFont(f), c.textSecondary, dir);
  if (!l.pill.isNull())
    rowpaint::pill(*p, l.pill,
                   Pill{v.state.finished ? t().stock.finishedBadge : t().stock.lowStock,
                        v.state.finished ? Tone::error : Tone::warning},
                   f);
  if (!l.addStock.isNull()) {
    const QColor primary = primaryColor();
    const QRect r = l.addStock.adjusted(6, 3, -6, -3);
    // The button's own rectangle is already flipped within the cell. This second flip, within the
    // button, puts the icon on the right of its text in a right-to-left row.
    const QRect icon = rowpaint::mirrored(dir, r, QRect(r.left(), r.center().y() - 7, 14, 14));
    paintIcon(*p, QRectF(icon), "add", primary, 14);
    const QRect text = rowpaint::mirrored(dir, r, QRect(r.left() + 17, r.top(), r.width() - 17, r.height()));
    rowpaint::text(*p, text, t().stock.refill, rowfont::pill(f), primary, dir);
  }
  // No check is needed here or for the other texts: rowpaint::text draws nothing for an empty text
  // or a rectangle without width.
  rowpaint::text(*p, l.finished, v.finishedSizes, finishedFont(f), c.error, dir);
  p->fillRect(l.divider, c.border);
  if (!l.footerIcon.isNull()) paintIcon(*p, QRectF(l.footerIcon), v.footerIcon, c.textSecondary, l.footerIcon.width());
  rowpaint::text(*p, l.footer, v.footer, footerFont(f, v.footerStrong), v.footerStrong ? c.text : c.textSecondary, dir);
  rowpaint::text(*p, l.footerTrailing, v.footerTrailing, footerFont(f, false),
                 v.footerStrong ? c.textSecondary : c.text, dir, true);
  rowpaint::text(*p, l.price, v.price, priceFont(f), c.text, dir);
  p->restore();
}

bool ProductCardDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) {
  const std::optional<QPoint> at = cardpaint::tapAt(event, index, pressed_);
  if (!at) return false;
  const ProductCardView v = view_(index);
  const Layout l = layout(option.rect, v, option.font, option.direction);
  // The gap between cards belongs to the cell but not to the card, so a tap there is left
  // unhandled.
  if (!l.card.contains(*at)) return false;
  // The button lies inside the card, so it is tested first. A tap on it counts as handled even
  // when no handler is set and does not fall through to the card's.
  if (!l.addStock.isNull() && l.addStock.contains(*at)) {
    if (onAddStock_) onAddStock_(index);
  } else if (onTap_) {
    onTap_(index);
  }
  return true;
}

}  // namespace zanvo::ui
