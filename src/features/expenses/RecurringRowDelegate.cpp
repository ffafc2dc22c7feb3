/*
 * Paints the rows of the recurring expenses list and turns taps and keys on them into callbacks.
 * One geometry function serves measuring, painting and hit testing, so the switch is tapped
 * exactly where it is drawn. The delegate changes no data: it reads rows from the model and hands
 * the row and the wanted state to its owner. Each entry point first checks that the index still
 * has a row in the model.
 */
#include "features/expenses/RecurringRowDelegate.h"

#include "core/expenses/ExpenseRules.h"
#include "core/format/Format.h"
#include "ui/models/RowDelegate.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Roles.h"
#include "ui/widgets/CardPaint.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace zanvo::features {

using namespace zanvo::ui;

namespace {
constexpr int kIcon = 40;
constexpr int kTrackW = 40, kTrackH = 22, kKnobInset = 3;
// The box that takes the tap is 44 x 26, which leaves 2 px around the 40 x 22 track on each side.
constexpr int kSwitchW = kTrackW + 4, kSwitchH = kTrackH + 4;
constexpr int kPadX = space::lg, kPadY = space::md, kGap = space::sm;

// These fonts are used for both measuring and painting; if the two differed, the wrapped lines
// would not fit their boxes.
QFont titleFont(const QFont& base) { return rowfont::sized(base, 16, QFont::Bold); }
QFont subtitleFont(const QFont& base) { return rowfont::sized(base, 12); }
QFont amountFont(const QFont& base) { return rowfont::sized(base, 16, QFont::Bold); }

// Draws the track centred in r, with the knob at one end. For a box of 44 x 26 at 0,0 the track
// runs from x = 2 to 42 and the knob is 16 wide: left to right it starts at 42 - 3 - 16 = 23 when
// on, and at 2 + 3 = 5 when off.
void paintSwitch(QPainter& p, const QRect& r, bool on, Qt::LayoutDirection dir) {
  const QRectF track(QPointF(r.left() + (r.width() - kTrackW) / 2.0, r.top() + (r.height() - kTrackH) / 2.0),
                     QSizeF(kTrackW, kTrackH));
  QPainterPath path;
  path.addRoundedRect(track, kTrackH / 2.0, kTrackH / 2.0);
  p.fillPath(path, on ? primaryColor() : appColors().border);
  // The knob sits at the reading end when on.
  const double knob = kTrackH - 2 * kKnobInset;
  // Right to left swaps the ends: on is at the right in one direction and at the left in the
  // other.
  const bool atRight = on != (dir == Qt::RightToLeft);
  const double x = atRight ? track.right() - kKnobInset - knob : track.left() + kKnobInset;
  p.setPen(Qt::NoPen);
  p.setBrush(on ? roleColor(ColorRole::onPrimary) : QColor(Qt::white));
  p.drawEllipse(QRectF(x, track.top() + kKnobInset, knob, knob));
}
}  // namespace

RecurringRowDelegate::RecurringRowDelegate(const Model* model, OpenFn onOpen, SwitchFn onSwitch, QObject* parent)
    : QStyledItemDelegate(parent), model_(model), onOpen_(std::move(onOpen)), onSwitch_(std::move(onSwitch)) {}

// Works out all boxes of a row from its texts, font and width. The height of `rect` is not used,
// which lets sizeHint() call this with a height of 0 to learn the real one.
RecurringRowDelegate::Layout RecurringRowDelegate::layout(const QRect& rect, const RecurringExpense& row,
                                                          const QFont& font, Qt::LayoutDirection dir) const {
  Layout l;
  // The page's margin on both sides, and centred when the page is wider than a card.
  const int w = std::max(0, std::min(rect.width() - 2 * space::page, kMaxWidth));
  // Worked out left to right in a box at the row's top, then mirrored for right to left.
  const QRect box(rect.left() + (rect.width() - w) / 2, rect.top(), w, 0);
  const QFontMetrics ft(titleFont(font)), fs(subtitleFont(font)), fa(amountFont(font));
  const QString amount = formatPkr(row.amount);
  const int amountW = QFontMetrics(ui::withLatinFigures(amountFont(font))).horizontalAdvance(amount) + 2;
  int x = box.left() + kPadX;
  // QRect::right() is the last pixel inside, so one is added to get the edge: a box from 0 with a
  // width of 760 has right() 759 and its edge at 760.
  int right = box.right() + 1 - kPadX;
  const int textLeft = x + kIcon + space::md;
  // The switch and the amount take their widths first, and the texts wrap in what is left. On a
  // very narrow row that can fall below zero, hence the clamp.
  const int textRight = right - kSwitchW - space::md - amountW - space::md;
  const int textW = std::max(0, textRight - textLeft);
  l.titleLines = cardpaint::twoLines(recurringTitle(row.description, row.categoryName), titleFont(font), textW);
  l.subtitleLines = cardpaint::twoLines(recurringSubtitle(row.dayOfMonth, row.categoryName), subtitleFont(font), textW);
  const int textsH = int(l.titleLines.size()) * ft.height() + space::xxs + int(l.subtitleLines.size()) * fs.height();
  // The tallest part sets the height: texts of 34 px still give the icon's 40, texts of 60 give
  // 60.
  const int content = std::max({kIcon, textsH, fa.height(), kSwitchH});
  l.height = content + 2 * kPadY;
  l.card = QRect(box.left(), box.top(), w, l.height);
  const int cy = l.card.top() + l.height / 2;
  l.icon = QRect(x, cy - kIcon / 2, kIcon, kIcon);
  l.toggle = QRect(right - kSwitchW, cy - kSwitchH / 2, kSwitchW, kSwitchH);
  // Moves the edge past the switch and its gap, so that the amount ends just before them.
  right -= kSwitchW + space::md;
  l.amount = QRect(right - amountW, cy - fa.height() / 2, amountW, fa.height());
  const int top = cy - textsH / 2;
  l.title = QRect(textLeft, top, textW, int(l.titleLines.size()) * ft.height());
  // bottom() is the last pixel of the title, so the +1 starts the gap right after it.
  l.subtitle = QRect(textLeft, l.title.bottom() + 1 + space::xxs, textW, int(l.subtitleLines.size()) * fs.height());
  // Mirrors the finished boxes within the whole row, which moves the icon to the right and the
  // switch to the left. Line breaks and height stay the same.
  if (dir == Qt::RightToLeft)
    for (QRect* r : {&l.card, &l.icon, &l.amount, &l.toggle, &l.title, &l.subtitle})
      *r = rowpaint::mirrored(dir, rect, *r);
  return l;
}

// The height depends on how the texts wrap at this width, and a width below 200, such as an option
// without a rect yet, is measured as 200. The gap between cards is part of the row, and the last
// row also gets its clearance.
QSize RecurringRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const int width = std::max(option.rect.width(), 200);
  if (!index.isValid() || index.row() >= int(model_->rows().size())) return {width, 0};
  const Layout l = layout(QRect(0, 0, width, 0), model_->at(index.row()), option.font, option.direction);
  const bool last = index.row() == model_->rowCount() - 1;
  return {width, l.height + kGap + (last ? kLastRowClearance : 0)};
}

void RecurringRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  if (!index.isValid() || index.row() >= int(model_->rows().size())) return;
  const RecurringExpense& row = model_->at(index.row());
  const Qt::LayoutDirection dir = option.direction;
  const Layout l = layout(option.rect, row, option.font, dir);
  const auto& c = appColors();
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  p->setRenderHint(QPainter::TextAntialiasing);
  // Applies to everything drawn until restore(), so a paused row fades as a whole, card and switch
  // included.
  p->setOpacity(opacityOf(row));
  QPainterPath shape;
  // Half a pixel inwards puts the 1 px outline on whole pixels: an edge at 0 is drawn along 0.5
  // and covers 0 to 1.
  shape.addRoundedRect(QRectF(l.card).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  p->fillPath(shape, c.surface);
  if (option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus))
    p->fillPath(shape, withOpacity(primaryColor(), 0.06));
  p->setPen(QPen(c.border, 1));
  p->drawPath(shape);
  rowpaint::iconSquare(*p, l.icon, QStringLiteral("repeat"), withOpacity(c.warning, 0.12), c.warning, 20);
  const QFont ft = titleFont(option.font), fs = subtitleFont(option.font);
  const int th = QFontMetrics(ft).height(), sh = QFontMetrics(fs).height();
  // The lines are stacked by font height, the same step layout() used to size the title box.
  for (int i = 0; i < l.titleLines.size(); ++i)
    rowpaint::text(*p, QRect(l.title.left(), l.title.top() + i * th, l.title.width(), th), l.titleLines[i], ft, c.text,
                   dir);
  for (int i = 0; i < l.subtitleLines.size(); ++i)
    rowpaint::text(*p, QRect(l.subtitle.left(), l.subtitle.top() + i * sh, l.subtitle.width(), sh), l.subtitleLines[i],
                   fs, c.textSecondary, dir);
  rowpaint::text(*p, l.amount, formatPkr(row.amount), amountFont(option.font), c.text, dir, true);
  paintSwitch(*p, l.toggle, row.isActive, dir);
  p->restore();
}

// Returns true for events dealt with here. Space and Select flip the current row, and a tap flips
// or opens it depending on where it lands.
bool RecurringRowDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) {
  if (!index.isValid() || index.row() >= int(model_->rows().size())) return false;
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Other keys are left to the view, so Enter still reaches its own activation.
    if (key != Qt::Key_Space && key != Qt::Key_Select) return false;
    const RecurringExpense row = model_->at(index.row());  // a copy: the write re-orders the rows
    // Passes the state wanted next, not the present one: an active row is reported with false.
    if (onSwitch_) onSwitch_(row, !row.isActive);
    return true;
  }
  // Most mouse events give no point; pressed_ is carried from one event to the next to recognise a
  // tap.
  const std::optional<QPoint> at = cardpaint::tapAt(event, index, pressed_);
  if (!at) return false;
  const RecurringExpense row = model_->at(index.row());
  const Layout l = layout(option.rect, row, option.font, option.direction);
  if (!l.card.contains(*at)) return true;  // beside a narrow card: nothing
  // The switch lies inside the card, so it has to be tested before the rest of the card counts as
  // opening the row.
  if (l.toggle.contains(*at)) {
    if (onSwitch_) onSwitch_(row, !row.isActive);
  } else if (onOpen_) {
    onOpen_(row);
  }
  return true;
}

}  // namespace zanvo::features
