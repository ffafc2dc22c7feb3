/*
 * Feeds a list view with catalogue indexes and draws each one as a tile. setRows takes a catalogue
 * together with its row indexes, since an index has meaning only in the catalogue it was made for,
 * and reports a reset, one run removed or inserted, or single changed rows. cardView builds what a
 * tile shows on first use and keeps it in views_ until the catalogue, the row set or the
 * categories are replaced. The delegate gets that card through the index's model, and its painting
 * and its check for a cut price share the same fonts and insets.
 */
#include "features/counter/ProductGridModel.h"

#include "ui/models/RowDelegate.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Roles.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>

namespace zanvo::features {

ProductGridModel::ProductGridModel(QObject* parent) : QAbstractListModel(parent) {}

void ProductGridModel::setCategories(QHash<QString, Category> categories) {
  if (categories == categories_) return;
  categories_ = std::move(categories);
  // Each cached card was built with its old category, so the cards must go before the view asks
  // for them again.
  views_.clear();
  if (!rows_.empty()) emit dataChanged(index(0), index(int(rows_.size()) - 1));
}

// The order of steps matters: the comparisons read the old rows_ and catalogue_, so the changed
// rows are collected before either is touched, and dataChanged goes out last because it uses row
// numbers of the new list.
void ProductGridModel::setRows(std::shared_ptr<const SaleCatalogue> catalogue, std::vector<int> rows, bool sameFilter) {
  const bool sameCatalogue = catalogue == catalogue_;
  // Without a catalogue on both sides there are no ids to compare, so a first delivery and a
  // cleared one reset as well.
  if (!sameFilter || !catalogue_ || !catalogue) {
    beginResetModel();
    catalogue_ = std::move(catalogue);
    rows_ = std::move(rows);
    views_.clear();
    endResetModel();
    return;
  }
  // Equal indexes alone prove nothing when the catalogue is another object, as the same number may
  // then stand for another product.
  if (sameCatalogue && rows == rows_) return;
  // A new delivery under the same filter: compare by product id.
  const SaleCatalogue& before = *catalogue_;
  const SaleCatalogue& after = *catalogue;
  auto idBefore = [&](int r) -> const QString& { return before.product(rows_[size_t(r)]).id; };
  auto idAfter = [&](int r) -> const QString& { return after.product(rows[size_t(r)]).id; };
  // Takes a row of the old list and a row of the new one; the same product may have a different
  // catalogue index in each.
  auto sameRow = [&](int a, int b) {
    const int i = rows_[size_t(a)], j = rows[size_t(b)];
    return before.product(i) == after.product(j) && before.sizesOf(i) == after.sizesOf(j);
  };
  const int oldCount = int(rows_.size()), newCount = int(rows.size());
  int head = 0;
  while (head < oldCount && head < newCount && idBefore(head) == idAfter(head)) ++head;
  // From A B C D to A D, head stops at 1 and the ends step back to 3 and 1, so old rows 1 to 2 are
  // the run to remove and nothing is inserted.
  int oldEnd = oldCount, newEnd = newCount;
  // The bounds on head keep a row already counted from the top from being counted again from the
  // bottom.
  while (oldEnd > head && newEnd > head && idBefore(oldEnd - 1) == idAfter(newEnd - 1)) {
    --oldEnd;
    --newEnd;
  }
  // From A B C to A X C both B and X are left in the middle, which neither a lone removal nor a
  // lone insertion can describe.
  if (oldEnd > head && newEnd > head) {  // more than one run changed: start over
    beginResetModel();
    catalogue_ = std::move(catalogue);
    rows_ = std::move(rows);
    views_.clear();
    endResetModel();
    return;
  }
  // Rows kept on both sides (same ids): which of them changed.
  std::vector<int> changed;
  for (int r = 0; r < head; ++r)
    if (!sameRow(r, r)) changed.push_back(r);
  // Rows below the run pair up by their distance from it, and the new row number is recorded: D
  // above was row 3 and is noted as row 1.
  for (int k = 0; k < oldCount - oldEnd; ++k)
    if (!sameRow(oldEnd + k, newEnd + k)) changed.push_back(newEnd + k);
  std::shared_ptr<const SaleCatalogue> next = std::move(catalogue);
  if (oldEnd > head) {
    beginRemoveRows({}, head, oldEnd - 1);
    rows_.erase(rows_.begin() + head, rows_.begin() + oldEnd);
    endRemoveRows();
  }
  catalogue_ = next;
  // The cards are keyed by catalogue index, and an index may belong to another product from here
  // on.
  views_.clear();
  if (newEnd > head) {
    beginInsertRows({}, head, newEnd - 1);
    rows_ = std::move(rows);
    endInsertRows();
  } else {
    // The ids shown already match, but their catalogue indexes may have moved, so the new ones are
    // still taken over.
    rows_ = std::move(rows);
  }
  for (int r : changed) emit dataChanged(index(r), index(r));
}

int ProductGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

// Serves only the name and the id; the delegate takes everything else from cardView.
QVariant ProductGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= int(rows_.size()) || !catalogue_) return {};
  const Product& p = catalogue_->product(rows_[size_t(index.row())]);
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole || role == Qt::ToolTipRole) return p.name;
  if (role == ProductIdRole) return p.id;
  return {};
}

// A row out of range gives a default card. The card is returned by value, so a caller's copy
// outlives the next clearing of views_.
ui::ProductCardView ProductGridModel::cardView(int row) const {
  if (!catalogue_ || row < 0 || row >= int(rows_.size())) return {};
  const int i = rows_[size_t(row)];
  if (auto it = views_.constFind(i); it != views_.cend()) return *it;
  const Product& p = catalogue_->product(i);
  const auto& sizes = catalogue_->sizesOf(i);
  ui::ProductCardOptions o;
  o.showAddStock = false;
  o.showStatus = false;
  o.priceLabel = salePriceLabel(p, sizes);
  // Stays empty when the product's category is not in the table; the card is then built without
  // one.
  std::optional<Category> category;
  if (auto c = categories_.constFind(p.categoryId); c != categories_.cend()) category = *c;
  ui::ProductCardView v = ui::productCardView(p, sizes, category, o);
  views_.insert(i, v);
  return v;
}

namespace {

constexpr int kPad = 12;
constexpr int kIcon = 36;
QFont tileName(const QFont& f) { return ui::rowfont::sized(f, 14, QFont::Bold); }
QFont tileBrand(const QFont& f) { return ui::rowfont::sized(f, 11); }
QFont tileFooter(const QFont& f) { return ui::rowfont::sized(f, 11, QFont::Medium); }
QFont tilePrice(const QFont& f) { return ui::rowfont::sized(f, 15, QFont::Bold); }
int lineHeight(const QFont& f) { return QFontMetrics(f).height(); }
// The line `text` takes in `f`: a text without Urdu letters (a Latin name on an Urdu screen)
// the Latin face's line, not the Urdu face's far taller one.
int lineHeight(const QFont& f, const QString& text) {
  // These are the two Unicode classes of strong right-to-left letters, so a text of only digits
  // and punctuation counts as Latin.
  const bool urdu = std::any_of(text.cbegin(), text.cend(), [](QChar ch) {
    return ch.direction() == QChar::DirR || ch.direction() == QChar::DirAL;
  });
  return lineHeight(urdu ? f : ui::withLatinFigures(f));
}

// Up to `maxLines` lines of `text` wrapped in `width`, the last one elided when more is left.
QStringList wrapLines(const QString& text, const QFont& font, int width, int maxLines) {
  QStringList lines;
  QTextLayout layout(text, font);
  QTextOption o;
  o.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(o);
  layout.beginLayout();
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    // Setting the width is what breaks the line, so it must come before the line's start and
    // length are read.
    line.setLineWidth(width);
    // With maxLines 2, the first pass adds a wrapped line and the second takes all the remaining
    // text, elided only if it is too wide.
    if (int(lines.size()) == maxLines - 1) {  // the last line takes the rest, cut with an ellipsis
      lines << QFontMetrics(font).elidedText(text.mid(line.textStart()).trimmed(), Qt::ElideRight, width);
      break;
    }
    lines << text.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  return lines;
}

}  // namespace

namespace {
// The card's inside, within the cell the view gives it.
QRect cardInside(const QRect& cell) {
  // Half the gap comes off each side, so neighbouring cards end up a full gap apart. A 200 by 200
  // cell gives a 188 px card and an inside of 164 by 166.
  const QRect card = cell.adjusted(SaleCardDelegate::kGap / 2, SaleCardDelegate::kGap / 2, -SaleCardDelegate::kGap / 2,
                                   -SaleCardDelegate::kGap / 2);
  return card.adjusted(kPad, kPad, -kPad, -10);
}

// The price font, a size or two smaller for a long price range before it would be cut.
QFont fittedPrice(const QFont& f, const QString& price, int width) {
  // Starts at 15 px, drops to 13 if that is too wide and to 12 if 13 is too. The result at 12 is
  // not measured here; cutWholeTexts does that.
  QFont font = tilePrice(f);
  for (int px : {13, 12})
    if (QFontMetrics(ui::withLatinFigures(font)).horizontalAdvance(price) > width)
      font = ui::rowfont::sized(f, px, QFont::Bold);
  return font;
}
}  // namespace

QStringList SaleCardDelegate::cutWholeTexts(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  auto* model = qobject_cast<const ProductGridModel*>(index.model());
  if (!model) return {};
  const QString price = model->cardView(index.row()).price;
  // The same width and font as in paint, so what is reported as cut is what the tile cuts.
  const int width = cardInside(option.rect).width();
  if (QFontMetrics(ui::withLatinFigures(fittedPrice(option.font, price, width))).horizontalAdvance(price) > width)
    return {price};
  return {};
}

int SaleCardDelegate::tileHeight(const QFont& f) {
  // The fixed parts add up to 92 px, plus two name lines and one each for brand, footer and price.
  // They mirror the offsets in paint, so a change to one needs the other.
  return kGap + kPad + kIcon + 8 + 2 * lineHeight(tileName(f)) + 2 + lineHeight(tileBrand(f)) + 8 +
         lineHeight(tileFooter(f)) + 4 + lineHeight(tilePrice(f)) + 10;
}

QSize SaleCardDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const { return cell_; }

void SaleCardDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  auto* model = qobject_cast<const ProductGridModel*>(index.model());
  if (!model) return;
  const ui::ProductCardView v = model->cardView(index.row());
  const auto& c = ui::appColors();
  const QFont& f = option.font;
  const Qt::LayoutDirection dir = option.direction;
  const QRect cell = option.rect;
  const QRect card = cell.adjusted(kGap / 2, kGap / 2, -kGap / 2, -kGap / 2);
  const QRect in = cardInside(cell);
  // Positions below are worked out left to right and turned for the layout direction here. The
  // card itself is inset equally on both sides and needs no turning.
  auto put = [&](const QRect& r) { return ui::rowpaint::mirrored(dir, cell, r); };
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  p->setRenderHint(QPainter::TextAntialiasing);
  const bool marked = v.state.finished || v.state.low;
  const double bw = marked ? 1.5 : 1.0;
  QPainterPath path;
  // A pen draws half its width on either side of the path, so the path is inset by half the usual
  // border width.
  path.addRoundedRect(QRectF(card).adjusted(bw / 2, bw / 2, -bw / 2, -bw / 2), 12, 12);
  p->fillPath(path, c.surface);
  const bool hot = option.state & QStyle::State_MouseOver;
  const bool current = (option.state & QStyle::State_HasFocus) || (option.state & QStyle::State_Selected);
  if (hot || current) p->fillPath(path, ui::withOpacity(ui::primaryColor(), current ? 0.10 : 0.05));
  // Focus or selection outranks the stock colours, and finished outranks low.
  const QColor border = current ? ui::primaryColor() : v.state.finished ? c.error : v.state.low ? c.warning : c.border;
  p->setPen(QPen(border, current ? 2.0 : bw));
  p->drawPath(path);

  int y = in.top();
  ui::rowpaint::iconSquare(*p, put(QRect(in.left(), y, kIcon, kIcon)), v.icon, c.surfaceAlt, c.textSecondary, 20);
  y += kIcon + 8;
  // The name wraps as it is drawn, Latin face first; each line and the brand take their own
  // line's height. The price and stock lines keep to the card's foot, so cards of a row still
  // line up.
  const QFont name = tileName(f);
  for (const QString& line : wrapLines(v.name, ui::withLatinFigures(name), in.width(), 2)) {
    const int nh = lineHeight(name, line);
    ui::rowpaint::text(*p, put(QRect(in.left(), y, in.width(), nh)), line, name, c.text, dir);
    y += nh;
  }
  ui::rowpaint::text(*p, put(QRect(in.left(), y + 2, in.width(), lineHeight(tileBrand(f), v.brand))), v.brand,
                     tileBrand(f), c.textSecondary, dir);
  // The foot: the stock line over the price; a long price range gets a smaller size before
  // it is cut.
  const QFont price = fittedPrice(f, v.price, in.width());
  // QRect::bottom() is the last pixel inside, hence the + 1. The line height is that of the
  // full-size price font even when the price is drawn smaller, so the foot stays level across
  // cards.
  const int priceTop = in.bottom() + 1 - lineHeight(tilePrice(f));
  ui::rowpaint::text(*p, put(QRect(in.left(), priceTop, in.width(), lineHeight(tilePrice(f)))), v.price, price, c.text,
                     dir);
  const QFont foot = tileFooter(f);
  const int fh = lineHeight(foot);
  const int footTop = priceTop - 4 - fh;
  int fx = in.left();
  if (!v.footerIcon.isEmpty()) {
    ui::paintIcon(*p, QRectF(put(QRect(fx, footTop + (fh - 14) / 2, 14, 14))), v.footerIcon, c.textSecondary, 14);
    // The text starts 20 px further in after an icon, and its width shrinks by as much, so it
    // still ends at the card's inner edge.
    fx += 14 + 6;
  }
  const QString footer = v.footer.isEmpty() ? v.footerTrailing : v.footer;
  ui::rowpaint::text(*p, put(QRect(fx, footTop, in.right() + 1 - fx, fh)), footer, foot,
                     v.state.finished ? c.error : c.textSecondary, dir);
  p->restore();
}

}  // namespace zanvo::features
