/*
 * Lays out and paints list rows from a RowView, and supplies the fonts, colours and drawing
 * helpers that other delegates can share. layout places the parts with fixed widths from both
 * edges inwards and gives the texts what is left; paint then draws into those rectangles. sizeHint
 * uses the same layout when rows may grow with their texts, and a height from the font alone
 * otherwise. Positions are worked out left to right and flipped as the last step. Texts are
 * measured and drawn with the same Latin-figure fonts, so that widths agree.
 */
#include "ui/models/RowDelegate.h"

#include "ui/theme/AppColors.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QTextLayout>
#include <QTextOption>

namespace zanvo::ui {

QColor toneColor(Tone tone) {
  const auto& c = appColors();
  switch (tone) {
    case Tone::neutral: return c.textSecondary;
    case Tone::primary: return primaryColor();
    case Tone::success: return c.success;
    case Tone::warning: return c.warning;
    case Tone::error: return c.error;
    case Tone::muted: return c.textMuted;
  }
  // Reached only by a value outside the enum; it then looks neutral.
  return c.textSecondary;
}

namespace rowfont {
// Copies the base font, so family and other settings carry over and only pixel size and weight
// change.
QFont sized(const QFont& base, int pixelSize, int weight) {
  QFont f = base;
  f.setPixelSize(pixelSize);
  f.setWeight(QFont::Weight(weight));
  return f;
}
QFont title(const QFont& base) { return sized(base, 14, QFont::DemiBold); }
QFont subtitle(const QFont& base) { return sized(base, 12); }
QFont amount(const QFont& base) { return sized(base, 14, QFont::ExtraBold); }
QFont small(const QFont& base) { return sized(base, 11); }
QFont pill(const QFont& base) { return sized(base, 10, QFont::Bold); }
}  // namespace rowfont

namespace rowpaint {

// Leaves r as it is for left to right. Otherwise it swaps the side margins: in a box 100 wide, a
// rectangle at 10 with width 20 moves to 70.
QRect mirrored(Qt::LayoutDirection dir, const QRect& box, const QRect& r) { return QStyle::visualRect(dir, box, r); }

void text(QPainter& p, const QRect& r, const QString& text, const QFont& font, const QColor& color,
          Qt::LayoutDirection dir, bool alignEnd) {
  if (text.isEmpty() || r.width() <= 0) return;
  const QFont drawn = withLatinFigures(font);
  const QFontMetrics fm(drawn);
  // Elided with the font that is drawn; measuring with another one could cut a text that fits or
  // let one overflow.
  const QString shown = fm.elidedText(text, Qt::ElideRight, r.width());
  QTextOption o;
  o.setWrapMode(QTextOption::NoWrap);
  // Each text keeps its own direction (a Latin name or "+Rs 1,250" in an Urdu row reads left
  // to right); the side it sits on follows the row's direction.
  o.setTextDirection(Qt::LayoutDirectionAuto);
  // True for the right-hand side. An end-aligned amount sits right in a left-to-right row and left
  // in a right-to-left one; start-aligned text does the opposite.
  const bool right = (dir == Qt::RightToLeft) != alignEnd;
  // AlignAbsolute makes left and right mean the physical sides. Without it Qt would swap them for
  // right-to-left text, and the side would depend on the text's language.
  o.setAlignment((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter);
  p.setFont(drawn);
  p.setPen(color);
  p.drawText(QRectF(r), shown, o);
}

int pillHeight(const QFont& base) { return QFontMetrics(rowfont::pill(base)).height() + 6; }
// Leaves 9 pixels on each side of the text, which pill then centres: a text 40 wide gives a pill
// of 58.
int pillWidth(const QString& text, const QFont& base) {
  return QFontMetrics(withLatinFigures(rowfont::pill(base))).horizontalAdvance(text) + 18;
}

void pill(QPainter& p, const QRect& r, const Pill& pill, const QFont& base) {
  const QColor col = pill.tone == Tone::neutral ? appColors().textSecondary : toneColor(pill.tone);
  QPainterPath path;
  path.addRoundedRect(QRectF(r), r.height() / 2.0, r.height() / 2.0);
  p.fillPath(path, withOpacity(col, pill.tone == Tone::neutral ? 0.12 : 0.18));
  QTextOption o;
  o.setWrapMode(QTextOption::NoWrap);
  o.setAlignment(Qt::AlignCenter);
  p.setFont(withLatinFigures(rowfont::pill(base)));
  p.setPen(col);
  p.drawText(QRectF(r), pill.text, o);
}

void iconSquare(QPainter& p, const QRect& r, const QString& icon, const QColor& tint, const QColor& iconColor,
                int iconSize) {
  QPainterPath path;
  path.addRoundedRect(QRectF(r), 10, 10);
  p.fillPath(path, tint);
  paintIcon(p, QRectF(r), icon, iconColor, iconSize);
}

}  // namespace rowpaint

namespace {
constexpr int kPadY = 10;
constexpr int kTitleIcon = 14;
constexpr int kChevron = 18;
int padX(const RowStyle& s) { return s.card ? 12 : 8; }
// A small line stands out (bold) when it carries a tone of its own.
QFont noteFont(const QFont& base, Tone tone) {
  return rowfont::sized(base, 11, tone == Tone::muted ? QFont::Normal : QFont::Bold);
}
}  // namespace

RowDelegate::RowDelegate(ViewFn view, RowStyle style, QObject* parent)
    : QStyledItemDelegate(parent), view_(std::move(view)), style_(style) {}

// Depends only on the font and the style, so it holds for all rows. It allows for one subtitle
// line and no footnote. With texts 35 high, amounts 34 and an icon of 40, the content is 40; a
// plain row adds 20 for padding and 1 for the dividing line, giving 61, and a card with a gap of 8
// adds 20 and 10, giving 70.
int RowDelegate::rowHeight(const QFont& font) const {
  const int titleLine = std::max(QFontMetrics(rowfont::title(font)).height(), rowpaint::pillHeight(font));
  const int texts = titleLine + 2 + QFontMetrics(rowfont::subtitle(font)).height();
  const int amounts = QFontMetrics(rowfont::amount(font)).height() + 2 + QFontMetrics(rowfont::small(font)).height();
  const int content = std::max({style_.iconSide, texts, amounts});
  return content + 2 * kPadY + (style_.card ? style_.gap + 2 : 1);
}

QSize RowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const int width = std::max(option.rect.width(), 200);
  const int base = rowHeight(option.font);
  if (!style_.fitTexts) return {width, base};
  // The base height is good enough for this trial layout, because contentHeight comes from the
  // parts and not from the height of the rectangle. The width does matter, since it decides where
  // the subtitle wraps. In a plain row, content of 60 gives 81, and a row never gets lower than
  // the base.
  const Layout l = layout(QRect(0, 0, width, base), view_(index), option.font, option.direction);
  return {width, std::max(base, l.contentHeight + 2 * kPadY + (style_.card ? style_.gap + 2 : 1))};
}

namespace {
// The room `text` takes as painted (figures in an Urdu row come from the Latin face), plus
// a pixel each side for antialiasing.
int advance(const QFont& font, const QString& text) {
  return QFontMetrics(withLatinFigures(font)).horizontalAdvance(text) + 2;
}

// The first `maxLines` lines of `text` wrapped at `width`; the last one holds the rest, to be
// elided when painted.
QStringList wrapped(const QString& text, const QFont& font, int width, int maxLines) {
  QStringList out;
  // With a single line there is nothing to wrap; the whole text goes back and is elided when
  // painted.
  if (maxLines <= 1 || width <= 0) return {text};
  QTextLayout tl(text, withLatinFigures(font));
  QTextOption opt;
  opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  tl.setTextOption(opt);
  tl.beginLayout();
  for (;;) {
    QTextLine line = tl.createLine();
    if (!line.isValid()) break;
    // The width has to be set before the line's length is read, as this is what decides how much
    // text the line takes.
    line.setLineWidth(width);
    // On the last permitted line, takes everything from its start to the end of the text. With
    // maxLines 2, the first pass stores a normal line and the second stores the rest and stops.
    if (out.size() + 1 == maxLines) {
      out << text.mid(line.textStart()).trimmed();
      break;
    }
    out << text.mid(line.textStart(), line.textLength()).trimmed();
  }
  tl.endLayout();
  if (out.isEmpty()) out << text;
  return out;
}
}  // namespace

// x is the next free pixel on the left and right the first one past the free space. Each part that
// is present moves one of them inwards by its size and a gap; the order of the blocks is therefore
// the order on screen, from the outer edge in.
RowDelegate::Layout RowDelegate::layout(const QRect& rect, const RowView& v, const QFont& font,
                                        Qt::LayoutDirection dir) const {
  Layout l;
  // A card leaves its gap to the next row at the bottom. A plain row leaves its top pixel free for
  // the dividing line that paint draws there.
  const QRect box = style_.card ? rect.adjusted(0, 0, 0, -style_.gap) : rect.adjusted(0, 1, 0, 0);
  l.card = box;
  const QRect inner = box.adjusted(padX(style_), kPadY, -padX(style_), -kPadY);
  const int cy = inner.center().y();
  int x = inner.left();
  int right = inner.right() + 1;
  if (!v.icon.isEmpty()) {
    l.icon = QRect(x, cy - style_.iconSide / 2, style_.iconSide, style_.iconSide);
    x += style_.iconSide + 12;
  }
  // The end icon and the chevron share one rectangle, and the end icon wins when both are set.
  if (v.chevron || !v.endIcon.isEmpty()) {
    const int side = v.endIcon.isEmpty() ? kChevron : 20;
    l.chevron = QRect(right - side, cy - side / 2, side, side);
    right -= side + 4;
  }
  if (!v.trailing.isEmpty()) {
    const QFontMetrics fm(rowfont::small(font));
    const int w = advance(rowfont::small(font), v.trailing);
    l.trailing = QRect(right - w, cy - fm.height() / 2, w, fm.height());
    right -= w + 8;
  }
  if (!v.amount.isEmpty()) {
    const QFontMetrics fa(rowfont::amount(font));
    const QFontMetrics fn(rowfont::small(font));
    // The amount and its note share the wider of their two widths, so their ends line up.
    const int w = std::max(advance(rowfont::amount(font), v.amount),
                           v.amountNote.isEmpty() ? 0 : advance(rowfont::small(font), v.amountNote));
    const int h = fa.height() + (v.amountNote.isEmpty() ? 0 : 2 + fn.height());
    const int top = cy - h / 2;
    if (v.amountNote.isEmpty()) {
      l.amount = QRect(right - w, top, w, fa.height());
    } else if (v.amountNoteAbove) {
      l.amountNote = QRect(right - w, top, w, fn.height());
      l.amount = QRect(right - w, top + fn.height() + 2, w, fa.height());
    } else {
      l.amount = QRect(right - w, top, w, fa.height());
      l.amountNote = QRect(right - w, top + fa.height() + 2, w, fn.height());
    }
    right -= w + 12;
  }
  const QFontMetrics ft(rowfont::title(font));
  const QFontMetrics fs(rowfont::subtitle(font));
  // The line grows to the height of a pill only in rows that have pills.
  const int titleLine = std::max(ft.height(), v.pills.empty() ? 0 : rowpaint::pillHeight(font));
  const QFontMetrics fsm(rowfont::small(font));
  const int avail = std::max(0, right - x);
  if (!v.subtitle.isEmpty()) l.subtitleParts = wrapped(v.subtitle, rowfont::subtitle(font), avail, v.subtitleLines);
  const int subLines = int(l.subtitleParts.size());
  const int h = titleLine + (v.subtitle.isEmpty() ? 0 : 2 + subLines * fs.height()) +
                (v.footnote.isEmpty() ? 0 : 2 + fsm.height());
  // The tallest of icon, amount block and text block, without padding, for sizeHint. Absent parts
  // have null rectangles and count as 0.
  l.contentHeight =
      std::max({l.icon.height(), l.amount.height() + (l.amountNote.isNull() ? 0 : 2 + l.amountNote.height()), h});
  const int top = cy - h / 2;
  // The title gives way to what follows it on its line.
  int extras = v.titleIcon.isEmpty() ? 0 : kTitleIcon + 6;
  for (const Pill& p : v.pills) extras += rowpaint::pillWidth(p.text, font) + 6;
  // The title is as wide as its text unless the icon and pills need the room. With 200 available,
  // a title measuring 152, an icon taking 20 and a pill taking 64, it gets 200 - 84 = 116 and is
  // elided.
  const int titleW = std::min(advance(rowfont::title(font), v.title), std::max(0, avail - extras));
  l.title = QRect(x, top, titleW, titleLine);
  int px = x + titleW + 6;
  if (!v.titleIcon.isEmpty()) {
    // The title icon, if there is one, comes first in this list and the pills follow in their own
    // order. paint reads the list back by position and relies on that.
    l.pillsAndIcon.push_back(QRect(px, top + (titleLine - kTitleIcon) / 2, kTitleIcon, kTitleIcon));
    px += kTitleIcon + 6;
  }
  const int ph = rowpaint::pillHeight(font);
  for (const Pill& p : v.pills) {
    const int w = rowpaint::pillWidth(p.text, font);
    // A pill that runs out of room is narrowed, down to zero width, but still gets its entry so
    // that later positions stay right. paint skips the empty ones.
    l.pillsAndIcon.push_back(QRect(px, top + (titleLine - ph) / 2, std::min(w, std::max(0, right - px)), ph));
    px += w + 6;
  }
  if (!v.subtitle.isEmpty()) l.subtitle = QRect(x, top + titleLine + 2, avail, subLines * fs.height());
  if (!v.footnote.isEmpty())
    l.footnote =
        QRect(x, top + titleLine + (v.subtitle.isEmpty() ? 0 : 2 + subLines * fs.height()) + 2, avail, fsm.height());

  // The card spans the full width of the row, so it needs no flipping.
  if (dir == Qt::RightToLeft) {
    for (QRect* r : {&l.icon, &l.title, &l.subtitle, &l.amount, &l.amountNote, &l.trailing, &l.chevron, &l.footnote})
      if (!r->isNull()) *r = rowpaint::mirrored(dir, rect, *r);
    for (QRect& r : l.pillsAndIcon) r = rowpaint::mirrored(dir, rect, r);
  }
  return l;
}

void RowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const RowView v = view_(index);
  const auto& c = appColors();
  const Qt::LayoutDirection dir = option.direction;
  const Layout l = layout(option.rect, v, option.font, dir);
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  p->setRenderHint(QPainter::TextAntialiasing);
  const bool hot = option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus);
  QPainterPath shape;
  if (style_.card) {
    shape.addRoundedRect(QRectF(l.card).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p->fillPath(shape, c.surface);
    if (hot) p->fillPath(shape, withOpacity(primaryColor(), 0.06));
    p->setPen(QPen(c.border, 1));
    p->drawPath(shape);
  } else {
    // The line lies above a row, so the first row has none.
    if (index.row() > 0) p->fillRect(QRect(option.rect.left(), option.rect.top(), option.rect.width(), 1), c.border);
    shape.addRoundedRect(QRectF(l.card), 10, 10);
    if (hot) p->fillPath(shape, withOpacity(primaryColor(), 0.06));
  }
  if (!v.icon.isEmpty()) {
    const QColor col = toneColor(v.iconTone);
    rowpaint::iconSquare(*p, l.icon, v.icon, withOpacity(col, 0.10), col, 20);
  }
  const QFont& f = option.font;
  rowpaint::text(*p, l.title, v.title, rowfont::title(f), c.text, dir);
  // Counts through pillsAndIcon in the order layout filled it. It must move on even for a pill
  // that is not drawn.
  size_t extra = 0;
  if (!v.titleIcon.isEmpty()) paintIcon(*p, QRectF(l.pillsAndIcon[extra++]), v.titleIcon, c.textSecondary, kTitleIcon);
  for (const Pill& pl : v.pills) {
    const QRect r = l.pillsAndIcon[extra++];
    if (r.width() > 0) rowpaint::pill(*p, r, pl, f);
  }
  // Gets the line height back from the total that layout set: three parts in 45 pixels are 15
  // each.
  const int subLine = l.subtitleParts.isEmpty() ? 0 : l.subtitle.height() / int(l.subtitleParts.size());
  for (int i = 0; i < l.subtitleParts.size(); ++i)
    rowpaint::text(*p, QRect(l.subtitle.left(), l.subtitle.top() + i * subLine, l.subtitle.width(), subLine),
                   l.subtitleParts[i], rowfont::subtitle(f), c.textSecondary, dir);
  rowpaint::text(*p, l.footnote, v.footnote, noteFont(f, v.footnoteTone), toneColor(v.footnoteTone), dir);
  // A neutral amount uses the main text colour, not the secondary one that toneColor gives for
  // neutral.
  rowpaint::text(*p, l.amount, v.amount, rowfont::amount(f),
                 v.amountTone == Tone::neutral ? c.text : toneColor(v.amountTone), dir, true);
  rowpaint::text(*p, l.amountNote, v.amountNote, noteFont(f, v.amountNoteTone), toneColor(v.amountNoteTone), dir, true);
  rowpaint::text(*p, l.trailing, v.trailing, rowfont::small(f), c.textMuted, dir, true);
  // The rectangle is already flipped to the other edge, but the glyph is not, so a right-to-left
  // row needs the chevron that points left. An end icon is drawn the same in both directions.
  if (!v.endIcon.isEmpty())
    paintIcon(*p, QRectF(l.chevron), v.endIcon, toneColor(v.endIconTone), l.chevron.width());
  else if (v.chevron)
    paintIcon(*p, QRectF(l.chevron), dir == Qt::RightToLeft ? "chevron_left" : "chevron_right", c.textMuted, kChevron);
  p->restore();
}

}  // namespace zanvo::ui
