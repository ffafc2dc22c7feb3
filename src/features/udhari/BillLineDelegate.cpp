/*
 * Lays out and paints the lines of a bill, and keeps their list exactly as tall as its rows. One
 * static layout function works out the wrapped texts and rectangles of a row; the size hint, the
 * painting and the list's total height all go through it, so they agree as long as they use the
 * same width, font and direction. The list measures itself again when its model signals a change
 * or its width changes.
 */
#include "features/udhari/BillLineDelegate.h"

#include "ui/models/LiveListView.h"
#include "ui/models/RowDelegate.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Roles.h"
#include "ui/widgets/CardPaint.h"

#include <QPainter>
#include <QResizeEvent>
#include <QTextLayout>

namespace zanvo::features {

using namespace zanvo::ui;

namespace {

QFont amountFont(const QFont& base) { return BillLineDelegate::nameFont(base); }

// A line's height in `font`: Nastaliq needs far more than Latin text.
int lineHeight(const QFont& font) {
  const QFontMetrics fm(font);
  return std::max(fm.height(), fm.lineSpacing());
}

}  // namespace

QFont BillLineDelegate::nameFont(const QFont& base) { return rowfont::sized(base, 13, QFont::DemiBold); }
QFont BillLineDelegate::underFont(const QFont& base) { return rowfont::sized(base, 12); }

BillLineDelegate::BillLineDelegate(const Model* model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}

// The viewport's width is the one the list uses for its total height, so a row's size hint and
// that total wrap alike.
int BillLineDelegate::rowWidth(const QStyleOptionViewItem& option) {
  if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget)) return view->viewport()->width();
  return option.rect.width();
}

// Fills every rectangle and wrapped line for one row. Only the left, top and width of the given
// rectangle count; the height comes out as a result.
BillLineDelegate::Layout BillLineDelegate::layout(const QRect& rect, const BillLine& line, const QFont& font,
                                                  Qt::LayoutDirection dir) {
  Layout l;
  // Worked out left to right, then mirrored for right to left.
  const QRect box(rect.left(), rect.top(), std::max(0, rect.width()), 0);
  const QFont nf = nameFont(font), uf = underFont(font), af = amountFont(font);
  const int nameH = lineHeight(nf), underH = lineHeight(uf), amountH = lineHeight(af);
  const int top = box.top() + space::xs;
  int x = box.left();
  if (line.deal) {
    l.icon = QRect(x, top, kIcon, kIcon);
    x += kIcon + space::sm;
  }
  // Measured with the Latin figures variant of the font, plus 2 px of slack, so the amount keeps
  // its width and the name gets what is left.
  const int amountW = QFontMetrics(ui::withLatinFigures(af)).horizontalAdvance(line.amount) + 2;
  // QRect's right() is the last pixel inside, hence the + 1: in a row from 0 to 299 a 60 px amount
  // starts at 240.
  l.amount = QRect(box.right() + 1 - amountW, top, amountW, amountH);
  // In a very narrow row the remainder can be negative; wrapping then still gets a width of 1.
  const int textW = std::max(1, l.amount.left() - space::sm - x);
  l.nameLines = cardpaint::wrappedLines(line.name, nf, textW);
  for (const QString& u : line.under) l.underLines << cardpaint::wrappedLines(u, uf, textW);
  l.name = QRect(x, top, textW, int(l.nameLines.size()) * nameH);
  // bottom() is inclusive too: a name of two 20 px lines from y 10 ends at 49, and the lines under
  // it start at 50. With none, this rectangle has no height.
  l.under = QRect(x, l.name.bottom() + 1, textW, int(l.underLines.size()) * underH);
  // The tallest of the text column, the amount and a deal's icon sets the height, so a short name
  // cannot cut the other two.
  const int content = std::max({l.name.height() + l.under.height(), amountH, line.deal ? kIcon : 0});
  l.height = content + 2 * space::xs;
  if (dir == Qt::RightToLeft) {
    const QRect whole(box.left(), box.top(), box.width(), l.height);
    // An item leaves its icon rectangle null, and that one must not be mirrored into a real place.
    for (QRect* r : {&l.icon, &l.name, &l.under, &l.amount})
      if (!r->isNull()) *r = rowpaint::mirrored(dir, whole, *r);
  }
  return l;
}

QSize BillLineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const int width = rowWidth(option);
  // An index past the held rows gets no height here and is skipped in painting, so neither reads
  // outside the model.
  if (!index.isValid() || index.row() >= int(model_->rows().size())) return {width, 0};
  return {width, layout(QRect(0, 0, width, 0), model_->at(index.row()), option.font, option.direction).height};
}

void BillLineDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  if (!index.isValid() || index.row() >= int(model_->rows().size())) return;
  const BillLine& line = model_->at(index.row());
  const Qt::LayoutDirection dir = option.direction;
  // Worked out afresh from the option's rectangle, so nothing about a row is cached and a changed
  // line needs no clearing.
  const Layout l = layout(option.rect, line, option.font, dir);
  const auto& c = appColors();
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  p->setRenderHint(QPainter::TextAntialiasing);
  if (line.deal) paintIcon(*p, QRectF(l.icon), QStringLiteral("local_offer"), c.warning, kIcon);
  const QFont nf = nameFont(option.font), uf = underFont(option.font);
  const int nameH = lineHeight(nf), underH = lineHeight(uf);
  for (int i = 0; i < l.nameLines.size(); ++i)
    rowpaint::text(*p, QRect(l.name.left(), l.name.top() + i * nameH, l.name.width(), nameH), l.nameLines[i], nf,
                   c.text, dir);
  for (int i = 0; i < l.underLines.size(); ++i)
    rowpaint::text(*p, QRect(l.under.left(), l.under.top() + i * underH, l.under.width(), underH), l.underLines[i], uf,
                   c.textSecondary, dir);
  rowpaint::text(*p, l.amount, line.amount, amountFont(option.font), c.text, dir, true);
  p->restore();
}

// ----- view -----

BillLinesView::BillLinesView(BillLineDelegate::Model* model, QWidget* parent) : QListView(parent), model_(model) {
  setUpListView(this);
  // The lines are read, not tapped: no hover, no pointer, no stop on the keyboard's way.
  setUniformItemSizes(false);
  setLayoutMode(QListView::SinglePass);
  setResizeMode(QListView::Adjust);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setMouseTracking(false);
  viewport()->setAttribute(Qt::WA_Hover, false);
  unsetCursor();
  setFocusPolicy(Qt::NoFocus);
  // The height is set by the list itself from its rows, so a surrounding layout may change only
  // the width.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setModel(model);
  connect(model, &QAbstractItemModel::rowsInserted, this, [this] { fit(); });
  connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { fit(); });
  connect(model, &QAbstractItemModel::dataChanged, this, [this] { fit(); });
  connect(model, &QAbstractItemModel::layoutChanged, this, [this] { fit(); });
  connect(model, &QAbstractItemModel::modelReset, this, [this] { fit(); });
  // The model may already hold rows, for which no signal will come.
  fit();
}

// Wraps the texts of every row on each call, so its cost grows with the whole bill and not with
// the part in view.
int BillLinesView::contentHeight(int width) const {
  int h = 0;
  for (const BillLine& line : model_->rows())
    h += BillLineDelegate::layout(QRect(0, 0, width, 0), line, font(), layoutDirection()).height;
  return h;
}

QSize BillLinesView::sizeHint() const {
  const int w = viewport()->width();
  return {w, contentHeight(w)};
}

void BillLinesView::fit() {
  // A changed line may be taller or shorter now: lay the rows out again at once.
  scheduleDelayedItemsLayout();
  setFixedHeight(contentHeight(viewport()->width()));
}

void BillLinesView::resizeEvent(QResizeEvent* event) {
  QListView::resizeEvent(event);
  // Setting the height causes a resize of its own. Reacting to width changes only keeps that from
  // starting another round of measuring.
  if (event->size().width() != event->oldSize().width()) {
    // Rows wrap at the new width: their heights change with it.
    setFixedHeight(contentHeight(viewport()->width()));
    doItemsLayout();
  }
}

}  // namespace zanvo::features
