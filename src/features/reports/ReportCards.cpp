/*
 * Builds the cards of the reports screen: headline figures, profit breakdown, two KPI tiles,
 * payment split, top products and top deals. Constructors lay out the fixed frame and leave the
 * figures blank; the setters then fill labels or, in the list cards, clear and rebuild the rows.
 * The list cards keep the last data shown and skip a rebuild when equal data arrives. Amounts,
 * percentages and comparisons are formatted or decided by shared helper functions, while the bars
 * are painted by small colour blocks that share a layout's width by weight.
 */
#include "features/reports/ReportCards.h"

#include "core/format/Format.h"
#include "core/reports/ReportCardRules.h"
#include "i18n/Strings.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ClearLayout.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/IconTile.h"
#include "ui/widgets/Skeleton.h"
#include "ui/widgets/TextAlign.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <functional>

namespace zanvo::features::reports {

using namespace zanvo::ui;

namespace {

// A block of one colour, resolved when painted so a theme switch needs no rebuild. The ends
// of a bar are rounded on their outer side only.
class ColorBlock : public QWidget {
public:
  // `color` is called at each paint, so it must stay callable as long as the widget lives: capture
  // values, not references to locals.
  ColorBlock(std::function<QColor()> color, int height, bool roundStart, bool roundEnd, QWidget* parent)
      : QWidget(parent), color_(std::move(color)), roundStart_(roundStart), roundEnd_(roundEnd) {
    setFixedHeight(height);
    // Even a tiny share keeps one pixel. The Ignored policy below leaves the rest of the width to
    // the layout's stretch factors.
    setMinimumWidth(1);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color_());
    const QRectF r = rect();
    // Half the height makes a rounded end a semicircle: a bar 12 high gets a radius of 6.
    const double radius = r.height() / 2;
    // In a right-to-left window the layout has already mirrored the blocks; "start" is the
    // reading start.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The first block of a bar has only its start rounded. Left to right that is its left side;
    // right to left the flags swap and its right side is rounded.
    const bool roundLeft = rtl ? roundEnd_ : roundStart_;
    const bool roundRight = rtl ? roundStart_ : roundEnd_;
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);  // the squared halves add to the rounded shape
    path.addRoundedRect(r, radius, radius);
    // Squares the left corners by laying a full-height rectangle over the left half. It overlaps
    // the rounded shape, and with the default odd-even rule that overlap would be left unfilled.
    if (!roundLeft) path.addRect(QRectF(r.left(), r.top(), r.width() / 2, r.height()));
    if (!roundRight) path.addRect(QRectF(r.center().x(), r.top(), r.width() / 2, r.height()));
    p.drawPath(path);
  }

private:
  std::function<QColor()> color_;
  bool roundStart_;
  bool roundEnd_;
};

// Blocks side by side whose widths follow their weights (layout stretch factors).
QWidget* weightedBar(const std::vector<std::pair<int, std::function<QColor()>>>& parts, int height, QWidget* parent) {
  // The order of `parts` is the reading order, and the weights are relative: 3 and 1 split the bar
  // as 75 and 25 do.
  auto* bar = new QWidget(parent);
  bar->setObjectName("weightedBar");
  bar->setFixedHeight(height);
  auto* lay = new QHBoxLayout(bar);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  QList<QVariant> weights;
  for (size_t i = 0; i < parts.size(); ++i) {
    // A part without weight gets no block at all; the block's minimum width would otherwise still
    // show a sliver of its colour.
    if (parts[i].first <= 0) continue;
    const bool first = i == 0;
    // The end is rounded on the last block that is really drawn. With weights 60, 40, 0, 0 that is
    // the second one, since only empty parts follow it.
    const bool last = i + 1 == parts.size() || std::all_of(parts.begin() + long(i) + 1, parts.end(),
                                                           [](const auto& p) { return p.first <= 0; });
    lay->addWidget(new ColorBlock(parts[i].second, height, first, last, bar), parts[i].first);
    weights << parts[i].first;
  }
  // Holds the weights of the drawn blocks only, in order, so its length can be smaller than that
  // of `parts`.
  bar->setProperty("weights", weights);
  return bar;
}

// Called from a block's paint, so the theme's current colours are read each time. Keep the cases
// in step with paymentRole, or a legend amount no longer matches its part of the bar.
QColor paymentColor(PaymentPartKind kind) {
  const AppColorExtension& c = appColors();
  switch (kind) {
    case PaymentPartKind::cash: return c.success;
    case PaymentPartKind::card: return QColor(0xFF1E88E5);  // a fixed blue accent in both themes
    case PaymentPartKind::udhari: return c.warning;
    case PaymentPartKind::other: return c.textMuted;
  }
  // Reached only by a value outside the named kinds; it is drawn like `other`.
  return c.textMuted;
}

// The legend amount's colour: the bar's colour, through the role that carries it (the card's
// blue is the info colour's).
ColorRole paymentRole(PaymentPartKind kind) {
  switch (kind) {
    case PaymentPartKind::cash: return ColorRole::success;
    case PaymentPartKind::card: return ColorRole::info;
    case PaymentPartKind::udhari: return ColorRole::warning;
    case PaymentPartKind::other: return ColorRole::muted;
  }
  return ColorRole::muted;
}

QString paymentLabel(PaymentPartKind kind) {
  const auto& r = t().reports;
  switch (kind) {
    case PaymentPartKind::cash: return r.cash;
    case PaymentPartKind::card: return r.card;
    case PaymentPartKind::udhari: return r.udhari;
    case PaymentPartKind::other: return r.other;
  }
  return QString();
}

// The rank of a top product in a small circle: gold, silver and bronze with dark digits for
// the first three, the muted surface after them. Painted, so the digits keep one size in
// every language.
class RankBadge : public QWidget {
public:
  // `rank` starts at 1. The paint code indexes the medal table with rank - 1 for ranks up to 3, so
  // 0 or a negative rank must not be passed.
  RankBadge(int rank, QWidget* parent) : QWidget(parent), rank_(rank) {
    setObjectName("rankBadge");
    setProperty("rank", rank);
    setFixedSize(28, 28);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    static const QRgb medals[] = {0xFFFFC107, 0xFFB0BEC5, 0xFFCD7F32};
    const AppColorExtension& c = appColors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(rank_ <= 3 ? QColor(medals[rank_ - 1]) : c.surfaceAlt);
    // The half-pixel inset keeps the smoothed edge of the circle inside the widget, where it is
    // not cut off.
    p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(12);
    f.setBold(true);
    p.setFont(f);
    p.setPen(rank_ <= 3 ? QColor(0xFF2A2A1A) : c.textSecondary);
    p.drawText(rect(), Qt::AlignCenter, QString::number(rank_));
  }

private:
  int rank_;
};

QFrame* divider(QWidget* parent) {
  auto* rule = new QFrame(parent);
  setSurface(rule, Surface::divider);
  rule->setFixedHeight(1);
  return rule;
}

QLabel* amountLabel(const QString& text, TextRole role, QWidget* parent) {
  // "Rs 1,250" runs left to right in every language on its own; where it sits is set by the
  // caller for the page's reading direction.
  return makeLabel(text, role, parent);
}

// A value over its caption, on the headline card.
QWidget* headlineStat(QLabel*& value, QLabel*& caption, const char* name, QWidget* parent) {
  // Both labels are handed back through the reference parameters and start empty, so the caller
  // must set their texts. The parent box owns them.
  auto* box = new QWidget(parent);
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(space::xxs);
  value = amountLabel(QString(), TextRole::titleMedium, box);
  value->setObjectName(QString::fromLatin1(name));
  setTextWeight(value, 700);
  setTextColor(value, ColorRole::onPrimary);
  value->setAlignment(Qt::AlignCenter);
  caption = makeLabel(QString(), TextRole::bodySmall, box);
  // The caption's object name derives from the value's: "statProfit" gives "statProfitCaption".
  caption->setObjectName(QString::fromLatin1(name) + QStringLiteral("Caption"));
  setTextColor(caption, ColorRole::onPrimary);
  caption->setAlignment(Qt::AlignCenter);
  caption->setWordWrap(true);
  v->addWidget(value);
  v->addWidget(caption);
  return box;
}

}  // namespace

// A card holding one centred, muted sentence, shown in place of a list without entries. The label
// is named after the card: "paymentEmpty" contains "paymentEmptyText".
QFrame* emptyTile(const QString& text, const char* objectName, QWidget* parent) {
  auto* card = new QFrame(parent);
  card->setObjectName(objectName);
  setSurface(card, Surface::card);
  auto* l = new QVBoxLayout(card);
  l->setContentsMargins(space::lg, space::xl, space::lg, space::xl);
  auto* label = makeLabel(text, TextRole::bodyMedium, card);
  label->setObjectName(QStringLiteral("%1Text").arg(QString::fromLatin1(objectName)));
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  setTextColor(label, ColorRole::muted);
  l->addWidget(label);
  return card;
}

// ----- headline -----

HeadlineCard::HeadlineCard(QWidget* parent) : QFrame(parent) {
  setObjectName("headlineCard");
  setSurface(this, Surface::accent);
  setRadius(this, 16);
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(space::xl, space::lg, space::xl, space::lg);
  lay->setSpacing(space::xs);
  auto* caption = makeLabel(t().reports.revenue, TextRole::bodyMedium, this);
  setTextColor(caption, ColorRole::onPrimary);
  lay->addWidget(caption);
  revenue_ = amountLabel(QString(), TextRole::displayMedium, this);
  revenue_->setObjectName("headlineRevenue");
  setTextWeight(revenue_, 800);
  setTextColor(revenue_, ColorRole::onPrimary);
  alignReadingStart(revenue_);
  lay->addWidget(revenue_);
  discount_ = makeLabel(QString(), TextRole::bodySmall, this);
  discount_->setObjectName("headlineDiscount");
  setTextColor(discount_, ColorRole::onPrimary);
  alignReadingStart(discount_);
  lay->addWidget(discount_);

  compareRow_ = new QWidget(this);
  auto* cr = new QHBoxLayout(compareRow_);
  cr->setContentsMargins(0, space::xs, 0, space::xs);
  cr->setSpacing(space::sm);
  pill_ = new QFrame(compareRow_);
  pill_->setObjectName("changePill");
  auto* pl = new QHBoxLayout(pill_);
  pl->setContentsMargins(space::sm, space::xxs, space::sm, space::xxs);
  pl->setSpacing(space::xs);
  // The icon and tone given here are only a start; setValues replaces both according to the
  // direction of the change.
  pillIcon_ = new IconLabel("trending_up", ColorRole::success, 16, pill_);
  pillText_ = amountLabel(QString(), TextRole::labelMedium, pill_);
  pillText_->setObjectName("changeText");
  setTextWeight(pillText_, 700);
  pl->addWidget(pillIcon_);
  pl->addWidget(pillText_);
  cr->addWidget(pill_);
  vs_ = new ElidedLabel(QString(), compareRow_);
  vs_->setObjectName("vsPrevious");
  setTextRole(vs_, TextRole::bodySmall);
  setTextColor(vs_, ColorRole::onPrimary);
  alignReadingStart(vs_);
  // The stretch gives this text the width the pill leaves, and a long text is elided instead of
  // widening the card.
  cr->addWidget(vs_, 1);
  lay->addWidget(compareRow_);

  lay->addSpacing(space::sm);
  auto* stats = new QHBoxLayout;
  stats->setSpacing(space::md);
  // The margin and sales captions never change after construction, so locals are enough. The
  // profit caption is a member because setValues switches it between net and gross.
  QLabel* marginCaption = nullptr;
  QLabel* salesCaption = nullptr;
  stats->addWidget(headlineStat(profitValue_, profitCaption_, "statProfit", this), 1);
  auto rule = [this] {
    auto* r = new QFrame(this);
    r->setFixedWidth(1);
    setSurface(r, Surface::divider);
    return r;
  };
  stats->addWidget(rule());
  stats->addWidget(headlineStat(marginValue_, marginCaption, "statMargin", this), 1);
  stats->addWidget(rule());
  stats->addWidget(headlineStat(salesValue_, salesCaption, "statSales", this), 1);
  marginCaption->setText(t().reports.margin);
  salesCaption->setText(t().reports.sales);
  lay->addLayout(stats);
}

void HeadlineCard::setValues(const ReportProfit& profit, const ReportComparison& comparison, double expenses,
                             bool hasExpenses) {
  revenue_->setText(formatPkr(profit.revenue));
  // The discount is the gap between revenue before and after it: 5,000 gross and 4,800 net show
  // 200. With no gap, or a negative one, the line is hidden.
  const double discount = profit.grossRevenue - profit.revenue;
  discount_->setVisible(discount > 0);
  discount_->setText(t().reports.afterDiscount({.amount = formatPkr(discount)}));

  // Only the visibility depends on this test. The pill and its text are filled in either way, so
  // the row holds current values whenever it is shown.
  compareRow_->setVisible(reportComparisonShown(comparison.previous, profit.revenue));
  const double change = reportChange(comparison.current, comparison.previous);
  // One decision drives both the icon and the colour, so an upward arrow cannot appear in the
  // error tone.
  const bool rises = reportChangeRises(change);
  const ColorRole tone = rises ? ColorRole::success : ColorRole::error;
  // The pill takes the page's colour, the ground the success and error colours are chosen
  // for in each theme: a tint of them on the filled card read faintly (a rise about 2:1 in the
  // dark theme).
  setSurface(pill_, Surface::page);
  setRadius(pill_, 10);
  pillIcon_->setIcon(rises ? "trending_up" : "trending_down", tone);
  pillText_->setText(reportChangeText(change));
  setTextColor(pillText_, tone);
  vs_->setFullText(reportVsPreviousText(comparison.previous));

  // The caption and the amount below switch on the same flag. A gross profit of 1,200 with
  // expenses of 300 reads 900 as net profit; without recorded expenses it reads 1,200 as gross
  // profit.
  profitCaption_->setText(hasExpenses ? t().dashboard.profitNet : t().dashboard.profitGross);
  profitValue_->setText(formatPkr(hasExpenses ? profit.grossProfit - expenses : profit.grossProfit));
  // The margin is always worked out from gross profit, even when the profit beside it is net of
  // expenses.
  marginValue_->setText(reportMarginText(profit.grossProfit, profit.revenue));
  salesValue_->setText(QString::number(profit.saleCount));
  // Comes last, after the pill's surface and the text's colour have been set for this change.
  repolish(pill_);
  repolish(pillText_);
}

// ----- profit breakdown (English-only texts) -----

ProfitBreakdown::ProfitBreakdown(QWidget* parent) : QFrame(parent) {
  setObjectName("profitBreakdown");
  setSurface(this, Surface::card);
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(space::lg, space::md, space::lg, space::md);
  lay->setSpacing(space::sm);
  // Adds one caption and value line to `into` and hands the value label back through `value`.
  // `bold` affects only the caption, as values are heavy in every line.
  auto row = [this](QVBoxLayout* into, const QString& caption, QLabel*& value, const char* name, bool bold) {
    auto* h = new QHBoxLayout;
    h->setSpacing(space::md);
    auto* c = makeLabel(caption, TextRole::bodyMedium, this);
    c->setWordWrap(true);
    alignReadingStart(c);
    if (bold) setTextWeight(c, 700);
    h->addWidget(c, 1);
    value = amountLabel(QString(), TextRole::bodyMedium, this);
    value->setObjectName(QString::fromLatin1(name));
    setTextWeight(value, 700);
    alignReadingEnd(value);
    h->addWidget(value);
    // Adding the line to a layout that is already installed moves its labels to that layout's
    // widget. That is why labels created with the card as parent still hide together with
    // expenseRows_.
    into->addLayout(h);
  };
  row(lay, QStringLiteral("Gross profit (sales minus cost)"), gross_, "breakdownGross", false);
  // Expenses, the divider and net profit share one container, so a single visibility call shows or
  // hides them together.
  expenseRows_ = new QWidget(this);
  auto* el = new QVBoxLayout(expenseRows_);
  el->setContentsMargins(0, 0, 0, 0);
  el->setSpacing(space::sm);
  row(el, QStringLiteral("Expenses (rent, bills, salaries...)"), expenses_, "breakdownExpenses", false);
  setTextColor(expenses_, ColorRole::error);
  el->addWidget(divider(expenseRows_));
  row(el, QStringLiteral("Net profit"), net_, "breakdownNet", true);
  lay->addWidget(expenseRows_);
  note_ = makeLabel(QStringLiteral("Expenses are not counted yet. Record rent, bills and salaries under Expenses "
                                   "to see your net profit."),
                    TextRole::bodySmall, this);
  note_->setObjectName("breakdownNote");
  note_->setWordWrap(true);
  alignReadingStart(note_);
  setTextColor(note_, ColorRole::muted);
  lay->addWidget(note_);
}

void ProfitBreakdown::setValues(double grossProfit, double expenses, bool hasExpenses) {
  gross_->setText(formatPkr(grossProfit));
  // The rows and the note are opposites: exactly one of them is shown, depending on whether
  // expenses are recorded.
  expenseRows_->setVisible(hasExpenses);
  note_->setVisible(!hasExpenses);
  // `expenses` is passed as a positive amount; the minus sign is only put in front of the text,
  // and the subtraction happens below.
  expenses_->setText(QStringLiteral("-") + formatPkr(expenses));
  const double net = grossProfit - expenses;
  net_->setText(formatPkr(net));
  // Breaking even counts as good: a net of 0 is shown in the success colour, and only a loss in
  // the error colour.
  setTextColor(net_, net >= 0 ? ColorRole::success : ColorRole::error);
  repolish(net_);
}

// ----- KPI tiles -----

KpiRow::KpiRow(QWidget* parent) : QWidget(parent) {
  setObjectName("kpiRow");
  auto* lay = new QHBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(space::md);
  // Builds one tile and returns its value label through `value`, for setValues to fill. The
  // caption is fixed here.
  auto tile = [this, lay](const QString& caption, const QString& icon, ColorRole tone, QLabel*& value, const char* name) {
    auto* card = new QFrame(this);
    setSurface(card, Surface::card);
    auto* h = new QHBoxLayout(card);
    h->setContentsMargins(space::lg, space::md, space::lg, space::md);
    h->setSpacing(space::md);
    h->addWidget(new IconTile(icon, tone, {}, card), 0, Qt::AlignVCenter);
    auto* v = new QVBoxLayout;
    v->setSpacing(space::xxs);
    auto* c = makeLabel(caption, TextRole::bodySmall, card);
    setTextColor(c, ColorRole::secondary);
    c->setWordWrap(true);
    value = amountLabel(QString(), TextRole::titleMedium, card);
    value->setObjectName(QString::fromLatin1(name));
    setTextWeight(value, 700);
    alignReadingStart(value);
    v->addWidget(c);
    v->addWidget(value);
    h->addLayout(v, 1);
    lay->addWidget(card, 1);
  };
  tile(t().reports.avgSale, "point_of_sale", ColorRole::info, avg_, "kpiAvgSale");
  tile(t().reports.itemsSold, "inventory_2", ColorRole::warning, items_, "kpiItems");
}

void KpiRow::setValues(const ReportProfit& profit) {
  // The average arrives ready in `profit`; nothing is divided here, so a period without sales
  // needs no special case at this point.
  avg_->setText(formatPkr(profit.avgSale));
  items_->setText(reportItemsText(profit.units, profit.kg));
}

// ----- payment breakdown -----

PaymentBreakdown::PaymentBreakdown(QWidget* parent) : QWidget(parent) {
  setObjectName("paymentBreakdown");
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  card_ = new QFrame(this);
  card_->setObjectName("paymentCard");
  setSurface(card_, Surface::card);
  auto* cl = new QVBoxLayout(card_);
  cl->setContentsMargins(space::lg, space::lg, space::lg, space::md);
  cl->setSpacing(space::md);
  // A fixed holder for the bar. setSummary replaces the bar inside its layout, so the bar's place
  // above the legend never changes. Its height must match the one passed to weightedBar.
  bar_ = new QWidget(card_);
  bar_->setFixedHeight(12);
  auto* barLay = new QVBoxLayout(bar_);
  barLay->setContentsMargins(0, 0, 0, 0);
  cl->addWidget(bar_);
  rows_ = new QVBoxLayout;
  rows_->setSpacing(space::sm);
  cl->addLayout(rows_);
  lay->addWidget(card_);
  empty_ = emptyTile(t().reports.noTransactionsInPeriod, "paymentEmpty", this);
  lay->addWidget(empty_);
  // Starts in the empty state, so the widget is consistent before any data arrives.
  setSummary({});
}

void PaymentBreakdown::setSummary(const ReportSummary& summary) {
  // first_ lets the constructor's call through: its default summary may equal the default shown_,
  // and without the flag the card and the empty tile would never get their visibility.
  if (!first_ && summary == shown_) return;
  first_ = false;
  shown_ = summary;
  // The bar and the legend are both built from this one list, so their order and colours agree. An
  // empty list swaps the card for the empty tile.
  const auto parts = reportPaymentParts(summary.cash, summary.card, summary.udhari, summary.other, summary.total);
  card_->setVisible(!parts.empty());
  empty_->setVisible(parts.empty());
  // The bar: one weighted block per part.
  auto* barLay = static_cast<QVBoxLayout*>(bar_->layout());
  clearLayout(barLay);
  std::vector<std::pair<int, std::function<QColor()>>> blocks;
  // The kind is copied into the function, because `parts` is gone by the time the block paints.
  for (const PaymentPart& p : parts) blocks.push_back({p.weight, [kind = p.kind] { return paymentColor(kind); }});
  barLay->addWidget(weightedBar(blocks, 12, bar_));
  clearLayout(rows_);
  for (const PaymentPart& p : parts) {
    auto* row = new QWidget(card_);
    row->setObjectName("paymentRow");
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(space::sm);
    // Rounded at both ends and as wide as it is high, the block becomes a dot with a radius of 5.
    auto* swatch = new ColorBlock([kind = p.kind] { return paymentColor(kind); }, 10, true, true, row);
    swatch->setFixedSize(10, 10);  // a fixed box, so the row's spacing stands between it and the label
    // Replaces the Ignored width policy that ColorBlock sets for use inside a bar.
    swatch->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    h->addWidget(swatch, 0, Qt::AlignVCenter);
    auto* label = makeLabel(paymentLabel(p.kind), TextRole::bodyMedium, row);
    h->addWidget(label, 1);
    auto* amount = amountLabel(formatPkr(p.amount), TextRole::bodyMedium, row);
    amount->setObjectName("paymentAmount");
    setTextWeight(amount, 700);
    setTextColor(amount, paymentRole(p.kind));
    h->addWidget(amount);
    auto* pill = makeLabel(QString::number(p.percent) + QLatin1Char('%'), TextRole::labelSmall, row);
    pill->setObjectName("paymentShare");
    pill->setLayoutDirection(Qt::LeftToRight);
    setSurface(pill, Surface::chip, ColorRole::secondary);
    setRadius(pill, 8);
    pill->setContentsMargins(space::sm, space::xxs, space::sm, space::xxs);
    pill->setAlignment(Qt::AlignCenter);
    // Short shares such as "5%" take as much room as longer ones, so the amounts before them line
    // up from row to row.
    pill->setMinimumWidth(48);
    h->addWidget(pill);
    rows_->addWidget(row);
  }
}

// ----- top products -----

TopProducts::TopProducts(QWidget* parent) : QWidget(parent) {
  setObjectName("topProducts");
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  card_ = new QFrame(this);
  card_->setObjectName("topProductsCard");
  setSurface(card_, Surface::card);
  rows_ = new QVBoxLayout(card_);
  rows_->setContentsMargins(space::lg, space::xs, space::lg, space::xs);
  rows_->setSpacing(0);
  lay->addWidget(card_);
  empty_ = emptyTile(t().reports.noProductsInPeriod, "topProductsEmpty", this);
  lay->addWidget(empty_);
  // The placeholder is a separate card, so the product rows stay in place behind it while loading.
  busyCard_ = new QFrame(this);
  busyCard_->setObjectName("topProductsBusy");
  setSurface(busyCard_, Surface::card);
  auto* busyLay = new QVBoxLayout(busyCard_);
  busyLay->setContentsMargins(space::lg, space::md, space::lg, space::md);
  busyLay->addWidget(new ui::SkeletonList(3, true, busyCard_));
  lay->addWidget(busyCard_);
  setProducts({});
}

// Only switches what is visible. The products are kept, so ending the busy state brings back the
// last list, or the empty tile, without another setProducts.
void TopProducts::setBusy(bool busy) {
  if (busy == busy_) return;
  busy_ = busy;
  showState();
}

void TopProducts::showState() {
  // Exactly one of the three is shown: the placeholder while busy, otherwise the list if it has
  // products and the empty tile if not.
  busyCard_->setVisible(busy_);
  card_->setVisible(!busy_ && !shown_.empty());
  empty_->setVisible(!busy_ && shown_.empty());
}

void TopProducts::setProducts(const std::vector<ReportTopProduct>& products) {
  // As with the payment card, first_ makes the constructor's empty list pass, which sets the first
  // state.
  if (!first_ && products == shown_) return;
  first_ = false;
  shown_ = products;
  // Must follow the assignment, since it reads shown_. While busy, the rows below are still
  // rebuilt, but stay hidden until setBusy(false).
  showState();
  clearLayout(rows_);
  // The bars are scaled to the best revenue in the list, found by a scan, so no particular order
  // is assumed for it. Ranks do follow the order given: the first entry gets 1.
  double largest = 0;
  for (const auto& p : products) largest = std::max(largest, p.revenue);
  for (size_t i = 0; i < products.size(); ++i) {
    const ReportTopProduct& p = products[i];
    const int rank = int(i) + 1;
    // Dividers go between rows only: three products get two.
    if (i > 0) rows_->addWidget(divider(card_));
    auto* row = new QWidget(card_);
    row->setObjectName("topProductRow");
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, space::md, 0, space::md);
    h->setSpacing(space::md);
    auto* badge = new RankBadge(rank, row);
    h->addWidget(badge, 0, Qt::AlignVCenter);
    auto* mid = new QVBoxLayout;
    mid->setSpacing(space::xxs);
    auto* name = new ElidedLabel(p.name, row);
    name->setObjectName("productName");
    alignReadingStart(name);
    setTextRole(name, TextRole::titleSmall);
    setTextWeight(name, 600);
    mid->addWidget(name);
    // The variant line is left out when there is no label or a blank one, so such a row takes no
    // extra height.
    if (p.variantLabel && !p.variantLabel->isEmpty()) {
      auto* variant = makeLabel(*p.variantLabel, TextRole::bodySmall, row);
      variant->setObjectName("productVariant");
      alignReadingStart(variant);
      setTextColor(variant, ColorRole::secondary);
      mid->addWidget(variant);
    }
    // Splits the bar into a filled part and a rest. With revenues of 4,000 and 1,000, both rows
    // are measured against 4,000.
    const ReportBarWeights w = reportProductBarWeights(p.revenue, largest);
    auto* bar = weightedBar({{w.filled, [] { return appColors().success; }}, {w.rest, [] { return appColors().surfaceAlt; }}},
                            4, row);
    // Replaces the name weightedBar has set, so a lookup for product bars does not find the
    // payment bar.
    bar->setObjectName("productBar");
    mid->addSpacing(space::xxs);
    mid->addWidget(bar);
    // The middle column takes all spare width; the badge and the figures at the end keep their
    // own, and a long name is elided.
    h->addLayout(mid, 1);
    auto* end = new QVBoxLayout;
    end->setSpacing(0);
    auto* qty = amountLabel(reportProductQuantityText(p.units, p.kg), TextRole::titleSmall, row);
    qty->setObjectName("productQuantity");
    setTextWeight(qty, 700);
    alignReadingEnd(qty);
    auto* sold = makeLabel(t().reports.sold, TextRole::labelSmall, row);
    setTextColor(sold, ColorRole::secondary);
    alignReadingEnd(sold);
    auto* revenue = amountLabel(formatPkr(p.revenue), TextRole::bodySmall, row);
    revenue->setObjectName("productRevenue");
    alignReadingEnd(revenue);
    end->addWidget(qty);
    end->addWidget(sold);
    end->addWidget(revenue);
    h->addLayout(end);
    rows_->addWidget(row);
  }
}

// ----- top deals -----

TopDeals::TopDeals(QWidget* parent) : QFrame(parent) {
  setObjectName("topDeals");
  setSurface(this, Surface::card);
  rows_ = new QVBoxLayout(this);
  rows_->setContentsMargins(space::lg, space::xs, space::lg, space::xs);
  rows_->setSpacing(0);
}

void TopDeals::setDeals(const std::vector<DealSalesStat>& deals) {
  // There is no first-call flag here: the count test makes an empty layout always build. An empty
  // list therefore passes each time, at no cost, and leaves the card without rows.
  if (deals == shown_ && rows_->count() > 0) return;
  shown_ = deals;
  clearLayout(rows_);
  // Deals appear in the order given; nothing is sorted or ranked here.
  for (size_t i = 0; i < deals.size(); ++i) {
    const DealSalesStat& d = deals[i];
    if (i > 0) rows_->addWidget(divider(this));
    auto* row = new QWidget(this);
    row->setObjectName("dealRow");
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, space::md, 0, space::md);
    h->setSpacing(space::md);
    h->addWidget(new IconLabel("local_offer", ColorRole::success, 22, row), 0, Qt::AlignVCenter);
    auto* name = new ElidedLabel(d.name, row);
    name->setObjectName("dealName");
    alignReadingStart(name);
    setTextRole(name, TextRole::titleSmall);
    setTextWeight(name, 600);
    h->addWidget(name, 1);
    auto* end = new QVBoxLayout;
    end->setSpacing(0);
    // The number comes before the word in every language, as in "12 sold" in English.
    auto* units = makeLabel(QString::number(d.units) + QLatin1Char(' ') + t().reports.sold, TextRole::bodyMedium, row);
    units->setObjectName("dealUnits");
    setTextWeight(units, 700);
    alignReadingEnd(units);
    auto* revenue = amountLabel(formatPkr(d.revenue), TextRole::bodySmall, row);
    setTextColor(revenue, ColorRole::secondary);
    alignReadingEnd(revenue);
    end->addWidget(units);
    end->addWidget(revenue);
    h->addLayout(end);
    rows_->addWidget(row);
  }
}

}  // namespace zanvo::features::reports
