/*
 * Builds the home dashboard's panels and the grey placeholders for some of them. The panels with
 * data listen to their providers in the constructor and then draw once themselves; later changes
 * arrive through refresh(). Where a figure depends on a chosen period, follow() comes first: it
 * listens to the provider for the new period and then calls refresh(), which reads under the same
 * key. The grids choose their columns when resized and move the existing cards without making new
 * ones. Taps go out through copies of the navigation functions, and the placeholders listen to
 * nothing.
 */
#include "features/dashboard/DashboardPanels.h"

#include "core/format/Format.h"
#include "core/navigation/Routes.h"
#include "data/dashboard/DashboardPeriod.h"
#include "data/dashboard/DashboardQueries.h"
#include "data/expenses/ExpenseQueries.h"
#include "data/dashboard/TopSellerQueries.h"
#include "data/shared/Clock.h"
#include "i18n/Strings.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ClearLayout.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/IconTile.h"
#include "ui/widgets/Skeleton.h"
#include "ui/widgets/TextAlign.h"
#include "features/dashboard/PanelParts.h"

#include <QEvent>
#include <QPushButton>
#include <algorithm>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace zanvo::features::dashboard {

using namespace zanvo::ui;

namespace {

// Turns the vertical wheel into sideways scrolling for a strip.
class SidewaysWheel : public QObject {
public:
  // The scroll area is also the parent, so the filter is deleted with it and area_ stays valid for
  // the filter's whole life.
  explicit SidewaysWheel(QScrollArea* area) : QObject(area), area_(area) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::Wheel) return false;
    auto* w = static_cast<QWheelEvent*>(e);
    const QPoint d = w->angleDelta();
    // A sideways movement, as from a touchpad or tilting wheel, takes precedence over the vertical
    // one.
    const int steps = d.x() != 0 ? d.x() : d.y();
    QScrollBar* bar = area_->horizontalScrollBar();
    if (bar->maximum() == 0) return false;  // nothing to scroll: the page scrolls instead
    const int dir = area_->layoutDirection() == Qt::RightToLeft ? 1 : -1;
    // In a left-to-right layout one notch down, a delta of -120, adds 60 to the bar's value.
    // setValue() stops at the ends, and the event is still consumed there, so the page does not
    // start moving when the strip runs out.
    bar->setValue(bar->value() + dir * steps / 2);
    return true;
  }

private:
  QScrollArea* area_;
};

}  // namespace

// ----- metric card -----

MetricCard::MetricCard(const QString& icon, const QString& route, const DashNav& nav, QWidget* parent)
    : Tappable(parent, 12) {
  setSurface(this, Surface::card);
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleDescription(route);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(space::lg, space::md, space::lg, space::md);
  l->setSpacing(space::xs);
  auto* top = new QHBoxLayout;
  top->addWidget(new IconLabel(icon, ColorRole::secondary, 22, this));
  top->addStretch(1);
  top->addWidget(new IconLabel(chevronName(this), ColorRole::muted, 18, this));
  l->addLayout(top);
  // The caption, value and hint start out empty; the owner fills them through setContent().
  label_ = makeLabel(QString(), TextRole::bodySmall, this);
  label_->setObjectName("metricLabel");
  setTextColor(label_, ColorRole::secondary);
  l->addWidget(label_);
  value_ = new ElidedLabel(QString(), this);
  value_->setObjectName("metricValue");
  setTextRole(value_, TextRole::headlineMedium);
  setTextWeight(value_, 700);
  alignReadingStart(value_);  // the figure under its caption, on an Urdu card too
  l->addWidget(value_);
  hint_ = makeLabel(QString(), TextRole::bodySmall, this);
  hint_->setObjectName("metricHint");
  setTextColor(hint_, ColorRole::muted);
  QFont f = hint_->font();
  f.setItalic(true);
  hint_->setFont(f);
  hint_->setWordWrap(true);
  // A hidden widget takes no room in the layout, so a card without a hint leaves no gap for one.
  hint_->setVisible(false);
  l->addWidget(hint_);
  // Keeps the text at the top when another card in the same row is taller, for example one that
  // has a hint.
  l->addStretch(1);
  setMinimumWidth(0);
  setOnTap([nav, route] {
    if (nav.open) nav.open(route);
  });
}

// Each call replaces all three texts, so leaving out the hint removes an earlier one. The spoken
// name uses the full value even when the label has to shorten it, and leaves out the hint.
void MetricCard::setContent(const QString& label, const QString& value, const QString& hint) {
  label_->setText(label);
  value_->setFullText(value);
  hint_->setText(hint);
  hint_->setVisible(!hint.isEmpty());
  if (!hint.isEmpty()) {
    // At most two lines.
    hint_->setMaximumHeight(hint_->fontMetrics().lineSpacing() * 2 + 4);
  }
  setAccessibleName(label + QStringLiteral(", ") + value);
}

QString MetricCard::label() const { return label_->text(); }
QString MetricCard::value() const { return value_->fullText(); }
// isVisibleTo() asks whether the hint would show if the card did, so the answer is also right
// before the card is on screen.
QString MetricCard::hint() const { return hint_->isVisibleTo(this) ? hint_->text() : QString(); }

// ----- metrics grid -----

MetricsGrid::MetricsGrid(state::ProviderContainer& container, const DashNav& nav, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName("dashMetrics");
  grid_ = new QGridLayout(this);
  grid_->setContentsMargins(0, 0, 0, 0);
  grid_->setSpacing(kGap);
  // The order here, the order of the names below and the indexes in refresh() belong together:
  // sales, transactions, items, profit. Moving an entry in one means moving it in all three.
  const std::pair<const char*, const char*> parts[] = {
      {"payments", routes::pattern::sales}, {"receipt_long", routes::pattern::sales}, {"shopping_bag", routes::pattern::sales},
      {"trending_up", routes::pattern::reports}};
  const char* names[] = {"metricSales", "metricTransactions", "metricItems", "metricProfit"};
  for (int i = 0; i < 4; ++i) {
    auto* card = new MetricCard(parts[i].first, parts[i].second, nav, this);
    card->setObjectName(names[i]);
    cards_.push_back(card);
  }
  // Gives the cards a place before the first resize; resizeEvent() then corrects the columns to
  // the real width.
  place(4);
  rangeSub_ = container_.listen(dashRangeProvider, [this] { follow(); });
  // The profit comes from one fixed provider whatever the range, so a redraw is enough here, while
  // a new range has to go through follow().
  profitSub_ = container_.listen(dashProfitProvider, [this] { refresh(); });
  follow();
}

// Each range has a metrics provider of its own, so a new range needs a new subscription. The
// assignment leaves metricsSub_ holding the current range only, and the direct refresh() shows its
// figures without waiting for the provider to change.
void MetricsGrid::follow() {
  metricsSub_ = container_.listen(metricsForRangeProvider(container_.read(dashRangeProvider)), [this] { refresh(); });
  refresh();
}

void MetricsGrid::refresh() {
  const auto& v = container_.read(metricsForRangeProvider(container_.read(dashRangeProvider)));
  // Until the range has a value the cards show the figures of a default TodayMetrics.
  const TodayMetrics m = v.valueOr(TodayMetrics{});
  const ProfitSnapshot& p = container_.read(dashProfitProvider);
  const auto& d = t().dashboard;
  cards_[0]->setContent(d.salesLabel, formatPkr(m.revenue));
  cards_[1]->setContent(d.transactions, QString::number(m.count));
  cards_[2]->setContent(d.itemsSold, QString::number(m.units));
  // Without recorded expenses the card is labelled as gross profit and the hint says why. With
  // them it is labelled as net, and the empty hint hides that line.
  cards_[3]->setContent(p.hasExpenses ? d.profitNet : d.profitGross, formatPkr(p.displayProfit()),
                        p.hasExpenses ? QString() : d.expensesNotTracked);
}

void MetricsGrid::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  place(metricsGridColumns(width()));
}

// Puts the cards into the given number of columns, filling row by row. It divides by columns, so
// that must be at least 1. With 2 columns card 3 lands in row 1, column 1; with 4 it lands in row
// 0, column 3. An unchanged count returns at once, which spares the layout work during most
// resizing.
void MetricsGrid::place(int columns) {
  if (columns == columns_) return;
  columns_ = columns;
  // removeWidget() only takes a card out of the layout; the card itself lives on as a child of the
  // grid.
  for (auto* c : cards_) grid_->removeWidget(c);
  // All four columns are set each time. Otherwise columns 2 and 3 would keep their stretch after
  // going from 4 to 2 and hold half the width empty.
  for (int i = 0; i < 4; ++i) grid_->setColumnStretch(i, i < columns ? 1 : 0);
  for (int i = 0; i < int(cards_.size()); ++i) grid_->addWidget(cards_[i], i / columns, i % columns);
}

// ----- skeletons -----

MetricsGridSkeleton::MetricsGridSkeleton(QWidget* parent) : QWidget(parent) {
  setObjectName("dashMetricsSkeleton");
  grid_ = new QGridLayout(this);
  grid_->setContentsMargins(0, 0, 0, 0);
  grid_->setSpacing(kGap);
  // The boxes are not in the grid yet. The first resize puts them there, since columns_ starts at
  // 0 and matches neither 2 nor 4.
  for (int i = 0; i < 4; ++i) boxes_.push_back(new SkeletonBox(std::nullopt, 100, 12, this));
}

void MetricsGridSkeleton::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // This goes by the width of the whole window, not of the widget: 599 gives two columns and 600
  // gives four.
  const int columns = window()->width() < 600 ? 2 : 4;
  if (columns == columns_) return;
  columns_ = columns;
  for (auto* b : boxes_) grid_->removeWidget(b);
  for (int i = 0; i < 4; ++i) grid_->setColumnStretch(i, i < columns ? 1 : 0);
  for (int i = 0; i < 4; ++i) grid_->addWidget(boxes_[i], i / columns, i % columns);
}

TopSellersStripSkeleton::TopSellersStripSkeleton(QWidget* parent) : QWidget(parent) {
  setObjectName("dashTopSellersSkeleton");
  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(kGap);
  for (int i = 0; i < 4; ++i) l->addWidget(new SkeletonBox(kSellerWidth, kStripHeight, 12, this));
  l->addStretch(1);
  setMinimumWidth(0);
  // Ignored makes the surrounding layout disregard the width the four boxes ask for, so the
  // placeholder does not force a narrow page wider.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  setFixedHeight(kStripHeight);
}

RecentSalesListSkeleton::RecentSalesListSkeleton(QWidget* parent) : QFrame(parent) {
  setObjectName("dashListSkeleton");
  setSurface(this, Surface::card);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(space::lg, space::md, space::lg, space::md);
  l->setSpacing(space::lg);
  // Each row copies the outline of a recent sale: a 40-pixel tile, two lines of text, and the
  // amount at the far end. The row number decides the widths of the two bars.
  for (int i = 0; i < 4; ++i) {
    auto* row = new QHBoxLayout;
    row->setSpacing(space::md);
    row->addWidget(new SkeletonBox(40, 40, 10, this));
    auto* bars = new QVBoxLayout;
    bars->setSpacing(space::xs);
    const auto [first, second] = skeletonListBarWidths(i);
    bars->addWidget(new SkeletonBox(first, 14, 4, this));
    bars->addWidget(new SkeletonBox(second, 10, 4, this));
    row->addLayout(bars);
    row->addStretch(1);
    row->addWidget(new SkeletonBox(64, 14, 4, this));
    l->addLayout(row);
  }
}

// ----- new-sale card and section header -----

NewSaleHeroCard::NewSaleHeroCard(const DashNav& nav, QWidget* parent) : Tappable(parent, 16) {
  setObjectName("dashNewSaleCard");
  setSurface(this, Surface::accent);
  ui::setRadius(this, 16);
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(t().nav.newSale);
  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(space::lg, space::lg, space::lg, space::lg);
  l->setSpacing(space::lg);
  l->addWidget(new IconTile("add_shopping_cart", ColorRole::onPrimary, {.side = 48, .icon = 26, .radius = 12}, this));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(space::xxs);
  auto* title = makeLabel(t().nav.newSale, TextRole::titleLarge, this);
  setTextColor(title, ColorRole::onPrimary);
  auto* sub = makeLabel(t().dashboard.newSaleSubtitle, TextRole::bodyMedium, this);
  setTextColor(sub, ColorRole::onPrimary);
  sub->setWordWrap(true);
  texts->addWidget(title);
  texts->addWidget(sub);
  l->addLayout(texts, 1);
  // The arrow points in the reading direction. It is chosen once, while the card is being built.
  l->addWidget(new IconLabel(layoutDirection() == Qt::RightToLeft ? "arrow_back" : "arrow_forward", ColorRole::onPrimary, 24, this));
  setOnTap([nav] {
    // Starting a sale replaces the dashboard, while the other cards here open their page over it.
    if (nav.go) nav.go(routes::newSale());
  });
}

SectionHeader::SectionHeader(const QString& title, const QString& route, const DashNav& nav, QWidget* parent)
    : QWidget(parent) {
  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(0, space::sm, 0, 0);
  l->setSpacing(space::sm);
  auto* text = makeLabel(title, TextRole::titleMedium, this);
  text->setObjectName("sectionTitle");
  l->addWidget(text, 1);
  // Only this link reacts to a tap; the title beside it is a plain label.
  auto* link = new Tappable(this, 8);
  link->setObjectName("seeAll");
  link->setFocusPolicy(Qt::StrongFocus);
  link->setAccessibleName(t().common.seeAll);
  auto* ll = new QHBoxLayout(link);
  ll->setContentsMargins(space::sm, space::xxs, space::xs, space::xxs);
  ll->setSpacing(space::xxs);
  auto* linkText = makeLabel(t().common.seeAll, TextRole::labelLarge, link);
  setTextColor(linkText, ColorRole::secondary);
  ll->addWidget(linkText);
  ll->addWidget(new IconLabel(chevronName(this), ColorRole::secondary, 18, link));
  link->setOnTap([nav, route] {
    if (nav.open) nav.open(route);
  });
  l->addWidget(link);
}

// ----- top sellers -----

TopSellersStrip::TopSellersStrip(state::ProviderContainer& container, const DashNav& nav, QWidget* parent)
    : QWidget(parent), container_(container), nav_(nav) {
  setObjectName("dashTopSellers");
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName("dashTopSellersScroll");
  scroll_->setFrameShape(QFrame::NoFrame);
  // The row fills the viewport when its cards are few, and keeps its own minimum width when they
  // are many, which is what gives the strip something to scroll.
  scroll_->setWidgetResizable(true);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  row_ = new QWidget(scroll_);
  row_->setObjectName("dashTopSellersRow");
  rowLayout_ = new QHBoxLayout(row_);
  rowLayout_->setContentsMargins(0, 0, 0, 0);
  rowLayout_->setSpacing(kGap);
  scroll_->setWidget(row_);
  // Wheel events reach the viewport and not the scroll area around it, so the filter has to sit
  // there.
  scroll_->viewport()->installEventFilter(new SidewaysWheel(scroll_));
  l->addWidget(scroll_);
  empty_ = borderedBox(this, "dashTopSellersEmpty");
  auto* el = new QVBoxLayout(empty_);
  el->setContentsMargins(space::lg, space::md, space::lg, space::md);
  auto* et = makeLabel(t().dashboard.topSellersEmpty, TextRole::bodyMedium, empty_);
  setTextColor(et, ColorRole::secondary);
  et->setWordWrap(true);
  et->setAlignment(Qt::AlignCenter);
  el->addWidget(et);
  // At least as high as the plain strip, so the page moves little when the first sellers replace
  // the box.
  empty_->setMinimumHeight(kStripHeight);
  l->addWidget(empty_);
  sub_ = container_.listen(topSellersProvider, [this] { refresh(); });
  refresh();
}

// shown_ alone is not asked: the count is 0 whenever the scroll area is hidden in favour of the
// empty box.
int TopSellersStrip::cardCount() const { return scroll_->isVisibleTo(this) ? int(shown_.size()) : 0; }

void TopSellersStrip::refresh() {
  auto all = container_.read(topSellersProvider).valueOr({});
  // The list is cut before it is compared, so a change from the ninth seller on does not rebuild
  // the strip.
  if (all.size() > 8) all.resize(8);
  // shown_ starts as an empty list and would equal an empty first result. Without built_ that call
  // would return here and leave the strip and the empty box both visible.
  if (built_ && all == shown_) return;
  built_ = true;
  shown_ = std::move(all);
  clearLayout(rowLayout_);
  scroll_->setVisible(!shown_.empty());
  empty_->setVisible(shown_.empty());
  // kStripHeight is the least height; a card that asks for more raises it for all of them.
  int strip = kStripHeight;
  for (const TopSeller& s : shown_) {
    auto* card = new Tappable(row_, 12);
    card->setObjectName("topSellerCard");
    setSurface(card, Surface::card);
    card->setFixedWidth(kSellerWidth);
    card->setAccessibleName(s.productName);
    auto* cl = new QVBoxLayout(card);
    cl->setContentsMargins(space::md, space::md, space::md, space::md);
    cl->setSpacing(space::xs);
    auto* name = makeLabel(s.productName, TextRole::bodyMedium, card);
    setTextWeight(name, 700);
    name->setWordWrap(true);
    name->setMaximumHeight(name->fontMetrics().lineSpacing() * 2 + 2);
    cl->addWidget(name);
    // Pins the size and the pill to the bottom edge, whether the name takes one line or two.
    cl->addStretch(1);
    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(space::xs);
    auto* size = new ElidedLabel(s.variantLabel.value_or(QString()), card);
    setTextRole(size, TextRole::bodySmall);
    setTextColor(size, ColorRole::secondary);
    // A seller without a variant keeps an empty label, hidden so that it takes no room.
    size->setVisible(s.variantLabel.has_value());
    bottom->addWidget(size, 1);
    bottom->addWidget(pill(t().dashboard.unitsSold({.n = s.unitsSold}), ColorRole::success, card));
    cl->addLayout(bottom);
    card->setOnTap([nav = nav_] {
      if (nav.open) nav.open(routes::stock());
    });
    strip = std::max(strip, card->sizeHint().height());
    rowLayout_->addWidget(card);
  }
  // The cards have a fixed width, so this takes up the space after them when they do not fill the
  // strip.
  rowLayout_->addStretch(1);
  const int bar = scroll_->horizontalScrollBar()->sizeHint().height();
  // Room for the scroll bar is added even while it is not showing. If it appeared inside the
  // strip's own height it would cut off the cards, and there is no vertical scrolling to reach the
  // rest.
  scroll_->setFixedHeight(strip + bar);
  // The common height is known only after every card has been measured, hence this second pass.
  // The end stretch is counted too but has no widget, so it is skipped.
  for (int i = 0; i < rowLayout_->count(); ++i)
    if (auto* w = rowLayout_->itemAt(i)->widget()) w->setFixedHeight(strip);
}

// ----- expenses -----

ExpensesSummaryCard::ExpensesSummaryCard(state::ProviderContainer& container, const DashNav& nav, QWidget* parent)
    : Tappable(parent, 12), container_(container) {
  setObjectName("dashExpensesCard");
  setSurface(this, Surface::card);
  setFocusPolicy(Qt::StrongFocus);
  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(space::lg, space::md, space::lg, space::md);
  l->setSpacing(space::md);
  l->addWidget(iconTile("payments", ColorRole::secondary, 40, this));

  // The figures and the prompt share one place in the row; refresh() shows exactly one of them.
  stats_ = new QWidget(this);
  auto* sl = new QHBoxLayout(stats_);
  sl->setContentsMargins(0, 0, 0, 0);
  sl->setSpacing(space::lg);
  // Builds a caption with an empty value under it and returns the value label, which refresh()
  // fills later. The boxes share the width equally.
  auto stat = [this, sl](const QString& label, const char* name) {
    auto* box = new QWidget(stats_);
    auto* bl = new QVBoxLayout(box);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->setSpacing(0);
    auto* caption = makeLabel(label, TextRole::bodySmall, box);
    setTextColor(caption, ColorRole::secondary);
    bl->addWidget(caption);
    auto* value = new ElidedLabel(QString(), box);
    value->setObjectName(name);
    setTextRole(value, TextRole::titleMedium);
    setTextWeight(value, 700);
    alignReadingStart(value);
    bl->addWidget(value);
    sl->addWidget(box, 1);
    return value;
  };
  periodValue_ = stat(t().dashboard.expensesLabel, "expensesPeriod");
  monthValue_ = stat(t().dashboard.expensesMonth, "expensesMonth");
  l->addWidget(stats_, 1);

  prompt_ = new QWidget(this);
  prompt_->setObjectName("expensesPrompt");
  auto* pl = new QVBoxLayout(prompt_);
  pl->setContentsMargins(0, 0, 0, 0);
  pl->setSpacing(0);
  auto* title = makeLabel(t().dashboard.expensesTitle, TextRole::bodySmall, prompt_);
  setTextColor(title, ColorRole::secondary);
  pl->addWidget(title);
  auto* text = makeLabel(t().dashboard.expensesPrompt, TextRole::titleSmall, prompt_);
  text->setWordWrap(true);
  pl->addWidget(text);
  l->addWidget(prompt_, 1);
  l->addWidget(new IconLabel(chevronName(this), ColorRole::muted, 20, this));

  setOnTap([nav] {
    if (nav.open) nav.open(routes::expenses());
  });
  // A new period or a new day can change which totals are needed, so both go through follow().
  // Whether there are expenses at all only affects what is shown, so it just redraws.
  rangeSub_ = container_.listen(dashExpenseRangeProvider, [this] { follow(); });
  todaySub_ = container_.listen(dashTodayProvider, [this] { follow(); });
  anySub_ = container_.listen(hasAnyExpensesProvider, [this] { refresh(); });
  follow();
}

namespace {
// The whole calendar month of the dashboard's current day.
ExpenseRange monthOf(state::ProviderContainer& c) {
  // Only the day matters here. Noon avoids midnight, which does not exist in some time zones on
  // the day the clocks change.
  return ExpenseRange::thisMonth(QDateTime(c.read(dashTodayProvider).state(), QTime(12, 0), Qt::LocalTime));
}
}  // namespace

// Both totals are subscribed again even if only one range has changed. When the day passes from
// the 31st to the 1st, this moves the month's figure on to the new month.
void ExpensesSummaryCard::follow() {
  monthSub_ = container_.listen(expenseTotalProvider(monthOf(container_)), [this] { refresh(); });
  periodSub_ = container_.listen(expenseTotalProvider(container_.read(dashExpenseRangeProvider)), [this] { refresh(); });
  refresh();
}

// The totals must be read with the same ranges that follow() listened to; otherwise the card would
// show a figure whose changes never reach it.
void ExpensesSummaryCard::refresh() {
  const bool any = container_.read(hasAnyExpensesProvider).valueOr(false);
  const double period = container_.read(expenseTotalProvider(container_.read(dashExpenseRangeProvider))).valueOr(0);
  const double month = container_.read(expenseTotalProvider(monthOf(container_))).valueOr(0);
  // The choice depends on whether any expense exists, not on the period's sum, so a period without
  // spending shows a zero figure and not the prompt.
  stats_->setVisible(any);
  prompt_->setVisible(!any);
  periodValue_->setFullText(formatPkr(period));
  monthValue_->setFullText(formatPkr(month));
  // The spoken name follows the half that is visible. With figures it gives the period's total and
  // leaves out the month's.
  setAccessibleName(any ? t().dashboard.expensesLabel + QStringLiteral(", ") + formatPkr(period)
                        : t().dashboard.expensesTitle + QStringLiteral(", ") + t().dashboard.expensesPrompt);
}

}  // namespace zanvo::features::dashboard
