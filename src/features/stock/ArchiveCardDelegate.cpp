/*
 * Measures and paints the cards of the archive grid. sizeHint() gives the view its cell size, and
 * paint() asks layout() for the rectangles and draws into them. Both start from layoutWidth() and
 * cellWidth(), so the cells the view places and the cards drawn in them agree. The column count is
 * asked from the owner each time, so when it changes the view must lay its items out again.
 */
#include "features/stock/ArchiveCardDelegate.h"

#include "core/format/Format.h"
#include "i18n/Strings.h"
#include "ui/models/RowDelegate.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Roles.h"
#include "ui/widgets/CardPaint.h"

#include <QAbstractItemView>
#include <QScrollBar>
#include <QStyle>
#include <QPainter>
#include <QPainterPath>

namespace zanvo::features::stock {

using namespace zanvo::ui;

namespace {
constexpr int kIconBox = 36;
constexpr int kActionIcon = 16;

// Measuring and painting both take their fonts from these helpers. A size changed in only one of
// the two places would clip the text or break lines wrongly.
QFont nameFont(const QFont& base) { return rowfont::sized(base, 14, QFont::Bold); }
QFont smallFont(const QFont& base) { return rowfont::sized(base, 12); }
QFont actionFont(const QFont& base) { return rowfont::sized(base, 14, QFont::Bold); }

// A row without a deletion time gives an empty text, and the space at the start of the bottom row
// stays blank.
QString whenText(const ArchivedRow& row) {
  return row.deletedAt ? t().stock.archivedOn({.date = formatDayMonth(*row.deletedAt)}) : QString();
}
QString actionText(const ArchiveCard& card) { return card.restoring ? t().stock.saving : t().stock.restore; }
}  // namespace

int ArchiveCardDelegate::layoutWidth(const QAbstractItemView* view) {
  // A wrapping list lays its cells out in its largest viewport less a vertical scroll bar,
  // whether the bar shows or not.
  return view->maximumViewportSize().width() -
         view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view->verticalScrollBar());
}

// For 3 columns a width of 901 gives 300 per cell, and 900 gives 299, so three cells take 897. The
// outer max keeps the result at 1 or more, which layout() needs because it divides by it.
int ArchiveCardDelegate::cellWidth(int viewWidth) const {
  // A pixel short of an even share: the view wraps a line whose cells fill it to the last pixel.
  return std::max(1, (viewWidth - 1) / std::max(1, columns_()));
}

ArchiveCardDelegate::ArchiveCardDelegate(const Model* model, std::function<int()> columns, QObject* parent)
    : QStyledItemDelegate(parent), model_(model), columns_(std::move(columns)) {}

int ArchiveCardDelegate::cardHeight(const QFont& font) {
  // As tall as two lines of name, a brand line and the bottom row in the view's font
  // (Nastaliq lines are far taller), so the grid's rows line up.
  const QFontMetrics big(nameFont(font)), small(smallFont(font));
  // The two small lines are the brand and the bottom row, and the lone 1 is the divider. The brand
  // is counted even for a product without one, so the height depends on the font alone.
  const int h = space::md + space::sm + 2 * big.lineSpacing() + 3 * space::xs + 1 + 2 * small.lineSpacing() + space::lg;
  return std::max(kMinCardHeight, h);
}

// The gap below a card is part of its cell: the card starts at the cell's top and leaves kGap free
// at the bottom. Without a view the option's own width stands in.
QSize ArchiveCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
  return {cellWidth(view ? layoutWidth(view) : option.rect.width()), cardHeight(option.font) + kGap};
}

ArchiveCardDelegate::Layout ArchiveCardDelegate::layout(const QRect& cell, int viewWidth, const ArchiveCard& c,
                                                        const QFont& font, Qt::LayoutDirection dir) const {
  Layout l;
  const int columns = std::max(1, columns_());
  const int cellW = cellWidth(viewWidth);
  // The gaps between columns are taken off the full row and the rest is shared out. With 3 cells
  // of 300 and a gap of 12 this is (900 - 24) / 3 = 292.
  const int cardW = std::max(0, (cellW * columns - (columns - 1) * kGap) / columns);
  // The column counted from the left edge, in either reading direction; each card moves a
  // share of the gap so the outer cards touch the edges.
  const int column = std::clamp(cell.left() / cellW, 0, columns - 1);
  // In that example the shifts are 0, 4 and 8, so the cards span 0 to 292, 304 to 596 and 608 to
  // 900: 12 between them and none outside.
  const int left = cell.left() + column * kGap / columns;
  l.card = QRect(left, cell.top(), cardW, cardHeight(font));
  // Worked out left to right inside the card, then mirrored.
  const QRect inner = l.card.adjusted(space::md, space::md, -space::md, -space::sm);
  const QFontMetrics big(nameFont(font)), small(smallFont(font)), action(actionFont(font));
  l.icon = QRect(inner.left(), inner.top(), kIconBox, kIconBox);
  // QRect::right() is the last pixel inside, so 1 is added to get the edge where the next part may
  // begin.
  const int textX = l.icon.right() + 1 + space::sm;
  const int textW = std::max(0, inner.right() + 1 - textX);
  l.nameLines = cardpaint::twoLines(c.row.name, nameFont(font), textW);
  l.name = QRect(textX, inner.top(), textW, int(l.nameLines.size()) * big.lineSpacing());
  // Without a brand the rectangle stays null, which the mirroring below and paint() both test.
  if (c.row.detail && !c.row.detail->isEmpty())
    l.brand = QRect(textX, l.name.bottom() + 1 + space::xxs, textW, small.lineSpacing());
  const int bottomH = std::max({small.height(), action.height(), kActionIcon});
  // The bottom row is placed up from the card's lower edge, not down from the name, so dividers
  // line up across a row of cards with one and two lines of name.
  const int bottomTop = inner.bottom() + 1 - bottomH;
  l.divider = QRect(inner.left(), bottomTop - space::xs - 1, inner.width(), 1);
  const QString act = actionText(c);
  const int actW = action.horizontalAdvance(act) + 2;
  l.action = QRect(inner.right() + 1 - actW, bottomTop, actW, bottomH);
  l.actionIcon = QRect(l.action.left() - space::xs - kActionIcon, bottomTop + (bottomH - kActionIcon) / 2, kActionIcon,
                       kActionIcon);
  // The date gets what the action and its icon leave over. A long action text in a narrow card
  // brings this down to 0, never below.
  l.when = QRect(inner.left(), bottomTop, std::max(0, l.actionIcon.left() - space::sm - inner.left()), bottomH);
  // A null rectangle is skipped, since mirroring could turn it into one that no longer counts as
  // null.
  if (dir == Qt::RightToLeft)
    for (QRect* r : {&l.icon, &l.name, &l.brand, &l.divider, &l.when, &l.actionIcon, &l.action})
      if (!r->isNull()) *r = rowpaint::mirrored(dir, l.card, *r);
  return l;
}

void ArchiveCardDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // at() needs a row the model still has, so an index past the end paints nothing.
  if (!index.isValid() || index.row() >= int(model_->rows().size())) return;
  const ArchiveCard& c = model_->at(index.row());
  const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
  const int viewWidth = view ? layoutWidth(view) : option.rect.width();
  const Qt::LayoutDirection dir = option.direction;
  const Layout l = layout(option.rect, viewWidth, c, option.font, dir);
  const auto& col = appColors();
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  p->setRenderHint(QPainter::TextAntialiasing);
  QPainterPath shape;
  // Half a pixel inward puts the one-pixel border on whole pixels, keeping it sharp and inside the
  // card.
  shape.addRoundedRect(QRectF(l.card).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  p->fillPath(shape, col.surface);
  // The tint marks a card that reacts to a tap, so one being restored gets none.
  if (!c.restoring && (option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus)))
    p->fillPath(shape, withOpacity(primaryColor(), 0.06));
  p->setPen(QPen(col.border, 1));
  p->drawPath(shape);
  QPainterPath square;
  square.addRoundedRect(QRectF(l.icon), 8, 8);
  p->fillPath(square, col.surfaceAlt);
  paintIcon(*p, QRectF(l.icon), c.icon, col.textSecondary, 20);
  const QFont big = nameFont(option.font), small = smallFont(option.font);
  const int line = QFontMetrics(big).lineSpacing();
  for (int i = 0; i < l.nameLines.size(); ++i)
    rowpaint::text(*p, QRect(l.name.left(), l.name.top() + i * line, l.name.width(), line), l.nameLines[i], big, col.text, dir);
  // The null test also protects `*c.row.detail`: layout() sets this rectangle only when there is a
  // detail to read.
  if (!l.brand.isNull()) rowpaint::text(*p, l.brand, *c.row.detail, small, col.textSecondary, dir);
  p->fillRect(l.divider, col.border);
  rowpaint::text(*p, l.when, whenText(c.row), small, col.textMuted, dir);
  const QColor actionColor = c.restoring ? col.textMuted : primaryColor();
  paintIcon(*p, QRectF(l.actionIcon), QStringLiteral("undo"), actionColor, kActionIcon);
  rowpaint::text(*p, l.action, actionText(c), actionFont(option.font), actionColor, dir, true);
  p->restore();
}

}  // namespace zanvo::features::stock
