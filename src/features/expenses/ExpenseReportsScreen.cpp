/*
 * Shows spending for one of three spans as a headline, a category breakdown and a bar chart of
 * months. Choosing a chip stores the span and calls follow(), which subscribes to the queries for
 * that span and then calls refresh(). A change in one of those queries also leads to refresh(),
 * which reads the current values again and rewrites the widgets built once in the constructor. The
 * span in span_ is the state that ties these steps together, so it has to be set before follow()
 * runs. The two bar widgets keep plain numbers and look up theme colours while painting.
 */
#include "features/expenses/ExpenseReportsScreen.h"

#include "core/expenses/ExpenseRules.h"
#include "core/format/Format.h"
#include "core/icons/ExpenseIcons.h"
#include "core/navigation/Routes.h"
#include "data/shared/Clock.h"
#include "features/expenses/ExpensePage.h"
#include "i18n/Strings.h"
#include "ui/router/Router.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ClearLayout.h"
#include "ui/widgets/Tappable.h"
#include "ui/widgets/TextAlign.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zanvo::features {

using namespace zanvo::ui;
using namespace zanvo::features::expenses;

QString expenseSpanLabel(ExpenseSpan span) {
  switch (span) {
    case ExpenseSpan::thisMonth: return t().expenses.periodMonth;
    case ExpenseSpan::days30: return t().expenses.period30;
    case ExpenseSpan::days90: return t().expenses.period90;
  }
  // The switch has no default, so a compiler can warn when a new span lacks a case; this return
  // serves a value outside the enum.
  return QString();
}

// follow() and refresh() both get their range here, so the queries listened to and the queries
// read are worked out the same way from the span and the clock.
ExpenseRange expenseSpanRange(ExpenseSpan span, const QDateTime& now) {
  switch (span) {
    case ExpenseSpan::thisMonth: return ExpenseRange::thisMonth(now);
    case ExpenseSpan::days30: return ExpenseRange::lastNDays(30, now);
    case ExpenseSpan::days90: return ExpenseRange::lastNDays(90, now);
  }
  return ExpenseRange::thisMonth(now);
}

// ----- monthly bars -----

namespace {
constexpr int kBarsHeight = 150;
}

MonthlyBars::MonthlyBars(QWidget* parent) : QWidget(parent) {
  setObjectName("monthlyBars");
  setFixedHeight(kBarsHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MonthlyBars::setMonths(std::vector<MonthTotal> months) {
  months_ = std::move(months);
  // Painting is only scheduled here; paintEvent works the scale out again from the new months.
  update();
}

QSize MonthlyBars::sizeHint() const { return {360, kBarsHeight}; }
QSize MonthlyBars::minimumSizeHint() const { return {120, kBarsHeight}; }

void MonthlyBars::paintEvent(QPaintEvent*) {
  // Beyond having nothing to draw, an empty list would make the slot width below a division by
  // zero.
  if (months_.empty()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppColorExtension& c = appColors();
  double largest = 0;
  // The tallest month sets the scale for the others, so one large month makes the rest look
  // shorter.
  for (const auto& m : months_) largest = std::max(largest, m.total);
  QFont small = font();
  small.setPixelSize(11);
  const QFontMetrics fm(small);
  const int labelH = fm.height() + 4;
  // The month names get a strip at the bottom and the bars stand on its upper edge. With a font
  // height of 13 the strip is 17, and the base line lies at 150 - 17 = 133.
  const int base = height() - labelH;
  const int n = int(months_.size());
  const double slot = double(width()) / n;
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  p.setFont(small);
  for (int i = 0; i < n; ++i) {
    const MonthTotal& m = months_[size_t(i)];
    // With six months on a right-to-left screen, month 0 goes to column 5 and month 5 to column 0.
    const int col = rtl ? n - 1 - i : i;  // oldest month at the reading start
    const QRectF cell(col * slot, 0, slot, height());
    // The amount is written above the bar, so the height returned must leave room for it: with a
    // base of 133 and a font height of 13, a bar over 118 would push the text past the top edge.
    const double h = monthBarHeight(m.total, largest);
    // A bar takes half its slot, up to 28 pixels. At a width of 360 six slots are 60 each and the
    // bar is 28; at 120 they are 20 and the bar is 10.
    const double barW = std::min(28.0, slot * 0.5);
    const QRectF bar(cell.center().x() - barW / 2, base - h, barW, h);
    QPainterPath path;
    // The rounded shape reaches 4 pixels below the base line and the clip cuts that part off, so
    // the top corners are round and the foot is flat. The save and restore around it keep the clip
    // away from the texts drawn next.
    path.addRoundedRect(bar.adjusted(0, 0, 0, 4), 4, 4);
    p.save();
    p.setClipRect(QRectF(bar.left(), bar.top(), bar.width(), h));
    p.fillPath(path, m.total == 0 ? c.surfaceAlt : c.warning);
    p.restore();
    // A month without spending keeps its name but gets no amount, and its bar takes the quiet
    // surface colour.
    if (m.total != 0) {
      p.setPen(c.textSecondary);
      // A long amount is cut with an ellipsis to its own slot, less 2 pixels, so that neighbours
      // do not run together.
      const QString amount = fm.elidedText(formatPkrNoPrefix(m.total), Qt::ElideRight, int(slot) - 2);
      p.drawText(QRectF(cell.left(), bar.top() - fm.height() - 2, cell.width(), fm.height()), Qt::AlignCenter, amount);
    }
    p.setPen(c.textSecondary);
    p.drawText(QRectF(cell.left(), base + 2, cell.width(), labelH), Qt::AlignHCenter | Qt::AlignTop, monthBarLabel(m.label));
  }
}

// ----- screen -----

namespace {
// The category's part of the largest category, in thousandths, drawn in the theme's colours
// when painted.
class ShareBar : public QWidget {
public:
  ShareBar(int filled, int rest, QWidget* parent) : QWidget(parent), filled_(filled), rest_(rest) {
    setObjectName("shareBar");
    setFixedHeight(4);
    // Keeps the filled weight readable from outside as a property, since the bar has no text to
    // show it.
    setProperty("filled", filled);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColorExtension& c = appColors();
    // Weights of 250 and 750 on a bar 400 wide fill 100 pixels. The lower bound of 1 avoids
    // dividing by zero when both weights are 0, and the bar then stays unfilled.
    const double part = double(width()) * filled_ / double(std::max(1, filled_ + rest_));
    QRectF whole(rect());
    p.setPen(Qt::NoPen);
    p.setBrush(c.surfaceAlt);
    p.drawRoundedRect(whole, 2, 2);
    QRectF fill = whole;
    fill.setWidth(part);
    // The filled part starts at the reading side, so on a right-to-left screen it is moved to end
    // at the right edge.
    if (layoutDirection() == Qt::RightToLeft) fill.moveRight(whole.right());
    p.setBrush(c.warning);
    p.drawRoundedRect(fill, 2, 2);
  }

private:
  int filled_;
  int rest_;
};

QFrame* card(QWidget* parent, const char* name) {
  auto* f = new QFrame(parent);
  f->setObjectName(name);
  setSurface(f, Surface::card);
  return f;
}
}  // namespace

ExpenseReportsScreen::ExpenseReportsScreen(ScreenContext& ctx, QWidget* parent)
    : QWidget(parent), ctx_(ctx), container_(*ctx.container) {
  Router* router = ctx_.router;
  // Back returns to the previous page when there is one. Without history it goes to the expense
  // list, so the button still leads somewhere. The router may be null, and then a press does
  // nothing.
  const PageParts page = buildPage(this, t().expenses.reportsTitle, "expenseReportsScreen", [router] {
    if (!router) return;
    if (router->canPop()) router->pop();
    else router->go(routes::expenses());
  });
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* outer = new QWidget;
  auto* ol = new QHBoxLayout(outer);
  ol->setContentsMargins(space::page, space::sm, space::page, space::page);
  auto* colW = new QWidget(outer);
  colW->setMaximumWidth(760);
  colW->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* col = new QVBoxLayout(colW);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(space::md);
  // Centred and at most 760 wide: the stretches take what the column cannot.
  ol->addStretch(1);
  ol->addWidget(colW, 100, Qt::AlignTop);
  ol->addStretch(1);
  scroll->setWidget(outer);
  page.body->addWidget(scroll, 1);

  auto* chipRow = new QHBoxLayout;
  chipRow->setSpacing(space::sm);
  for (ExpenseSpan s : {ExpenseSpan::thisMonth, ExpenseSpan::days30, ExpenseSpan::days90}) {
    // The chip's own bool is ignored: a tap means this span, even on the chip already chosen, and
    // chooseSpan() then sets the state of the whole row.
    auto* chip = new AppChip(expenseSpanLabel(s), s == span_, [this, s](bool) { chooseSpan(s); }, colW);
    chip->setObjectName(QStringLiteral("span%1").arg(int(s)));
    chipRow->addWidget(chip);
    // The order matters: chooseSpan() compares a chip's position with the enum value, so the loop
    // above must list the spans in the order the enum declares them.
    chips_.push_back(chip);
  }
  chipRow->addStretch(1);
  col->addLayout(chipRow);

  auto* head = card(colW, "headlineCard");
  auto* hl = new QVBoxLayout(head);
  hl->setContentsMargins(space::xl, space::lg, space::xl, space::lg);
  hl->setSpacing(space::xs);
  headLabel_ = makeLabel(QString(), TextRole::bodyMedium, head);
  headLabel_->setObjectName("headlineLabel");
  setTextColor(headLabel_, ColorRole::secondary);
  headLabel_->setWordWrap(true);
  hl->addWidget(headLabel_);
  headTotal_ = makeLabel(QString(), TextRole::displayMedium, head);
  headTotal_->setObjectName("headlineTotal");
  alignReadingStart(headTotal_);  // under its label, not across the card from it
  setTextWeight(headTotal_, 700);
  hl->addWidget(headTotal_);
  changeRow_ = new QWidget(head);
  auto* cr = new QHBoxLayout(changeRow_);
  cr->setContentsMargins(0, 0, 0, 0);
  cr->setSpacing(space::xs);
  changeIcon_ = new IconLabel("trending_up", ColorRole::error, 18, changeRow_);
  cr->addWidget(changeIcon_, 0, Qt::AlignVCenter);
  changeText_ = makeLabel(QString(), TextRole::bodyMedium, changeRow_);
  changeText_->setObjectName("headlineChange");
  changeText_->setWordWrap(true);
  cr->addWidget(changeText_, 1);
  hl->addWidget(changeRow_);
  col->addWidget(head);

  col->addWidget(sectionTitle(t().expenses.byCategory, colW));
  categoriesCard_ = card(colW, "categoryBreakdown");
  categories_ = new QVBoxLayout(categoriesCard_);
  categories_->setContentsMargins(space::lg, space::sm, space::lg, space::sm);
  categories_->setSpacing(0);
  col->addWidget(categoriesCard_);
  categoriesEmpty_ = placeholderCard(t().expenses.noneInPeriod, "categoriesEmpty", colW);
  col->addWidget(categoriesEmpty_);

  col->addWidget(sectionTitle(t().expenses.last6Months, colW));
  barsCard_ = card(colW, "barsCard");
  auto* bl = new QVBoxLayout(barsCard_);
  bl->setContentsMargins(space::lg, space::lg, space::lg, space::md);
  bars_ = new MonthlyBars(barsCard_);
  bl->addWidget(bars_);
  col->addWidget(barsCard_);
  barsEmpty_ = placeholderCard(t().expenses.noneRecorded, "barsEmpty", colW);
  col->addWidget(barsEmpty_);
  col->addStretch(1);

  // Has to stay last, because follow() runs refresh(), which writes to the labels, cards and bars
  // created above.
  follow();
}

void ExpenseReportsScreen::chooseSpan(ExpenseSpan span) {
  span_ = span;
  // For days30, whose value is 1, the chip at position 1 is selected and the others are cleared.
  for (size_t i = 0; i < chips_.size(); ++i) chips_[i]->setSelectedState(int(i) == int(span));
  follow();
}

void ExpenseReportsScreen::follow() {
  const ExpenseRange range = expenseSpanRange(span_, clock().now());
  // The former span's subscriptions are dropped before new ones are added, so subs_ holds the four
  // belonging to the current span. The six-month trend does not depend on the span but is listened
  // to again because the list was emptied.
  subs_.clear();
  auto again = [this] { refresh(); };
  subs_.push_back(container_.listen(expenseTotalProvider(range), again));
  subs_.push_back(container_.listen(expenseTotalProvider(previousRange(range)), again));
  subs_.push_back(container_.listen(expenseByCategoryProvider(range), again));
  subs_.push_back(container_.listen(expenseMonthlyTrendProvider(6), again));
  // Fills the page at once with what the queries hold now, without waiting for one of them to
  // change.
  refresh();
}

void ExpenseReportsScreen::refresh() {
  const ExpenseRange range = expenseSpanRange(span_, clock().now());
  // A query that has no value yet counts as 0 or as an empty list, so the page can be drawn before
  // the results are in.
  const double total = container_.read(expenseTotalProvider(range)).valueOr(0);
  const double previous = container_.read(expenseTotalProvider(previousRange(range))).valueOr(0);
  const auto categories = container_.read(expenseByCategoryProvider(range)).valueOr({});
  const auto months = container_.read(expenseMonthlyTrendProvider(6)).valueOr({});
  const QString label = expenseSpanLabel(span_);

  headLabel_->setText(t().expenses.totalSpentSpan({.span = label}));
  headTotal_->setText(formatPkr(total));
  // No result means there is no change to state: the arrow is hidden and the text says so. More
  // spending takes the error colour and less the success colour.
  if (const auto change = spendingChange(total, previous)) {
    const ColorRole tone = change->increase ? ColorRole::error : ColorRole::success;
    // The member is declared as a QLabel; the cast holds because the constructor puts an IconLabel
    // there.
    static_cast<IconLabel*>(changeIcon_)->setIcon(change->increase ? "trending_up" : "trending_down", tone);
    changeIcon_->show();
    changeText_->setText(change->increase ? t().expenses.moreThanPrev({.pct = change->percent, .span = label})
                                          : t().expenses.lessThanPrev({.pct = change->percent, .span = label}));
    setTextColor(changeText_, tone);
  } else {
    changeIcon_->hide();
    changeText_->setText(t().expenses.noPrevious);
    setTextColor(changeText_, ColorRole::muted);
  }
  // The label's colour role changes while it is in use, so its style is applied anew once the role
  // is set in either branch.
  repolish(changeText_);

  // The rows are built afresh on each refresh; without this the new ones would be added under the
  // old.
  clearLayout(categories_);
  // The first category sets the scale for the bars, so the query has to deliver them with the
  // largest first.
  const double largest = categories.empty() ? 0 : categories.front().total;
  for (size_t i = 0; i < categories.size(); ++i) {
    const ExpenseCategoryTotal& c = categories[i];
    // The line goes above a row other than the first, so three categories have two lines between
    // them.
    if (i > 0) {
      auto* rule = new QFrame(categoriesCard_);
      setSurface(rule, Surface::divider);
      rule->setFixedHeight(1);
      categories_->addWidget(rule);
    }
    auto* row = new QWidget(categoriesCard_);
    row->setObjectName("categoryRow");
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, space::md, 0, space::md);
    h->setSpacing(space::md);
    h->addWidget(new IconLabel(expenseIcon(c.iconKey), ColorRole::warning, 22, row), 0, Qt::AlignVCenter);
    auto* mid = new QVBoxLayout;
    mid->setSpacing(space::xs);
    auto* name = makeLabel(c.categoryName, TextRole::titleMedium, row);
    name->setObjectName("reportCategoryName");
    name->setWordWrap(true);
    alignReadingStart(name);  // a Latin name on an Urdu screen sits by its icon, not by the amount
    mid->addWidget(name);
    // The bar and the percentage use different wholes. With categories of 600 and 300, the second
    // bar is measured against 600, the largest, while its share text is measured against the total
    // of 900.
    const BarWeights w = categoryBarWeights(c.total, largest);
    auto* bar = new ShareBar(w.filled, w.rest, row);
    mid->addWidget(bar);
    h->addLayout(mid, 1);
    auto* end = new QVBoxLayout;
    end->setSpacing(space::xxs);
    auto* amount = makeLabel(formatPkr(c.total), TextRole::titleMedium, row);
    setTextWeight(amount, 700);
    alignReadingEnd(amount);
    end->addWidget(amount);
    auto* share = makeLabel(shareText(c.total, total), TextRole::bodySmall, row);
    share->setObjectName("categoryShare");
    setTextColor(share, ColorRole::secondary);
    alignReadingEnd(share);
    end->addWidget(share);
    h->addLayout(end);
    categories_->addWidget(row);
  }
  // Exactly one of the two is visible, the card with rows or the placeholder.
  categoriesCard_->setVisible(!categories.empty());
  categoriesEmpty_->setVisible(categories.empty());

  bool anySpending = false;
  // The trend can hold months whose totals are all 0, so a list with entries is not enough; one
  // month other than 0 brings up the chart.
  for (const auto& m : months) anySpending = anySpending || m.total != 0;
  bars_->setMonths(months);
  barsCard_->setVisible(anySpending);
  barsEmpty_->setVisible(!anySpending);
}

QString ExpenseReportsScreen::headlineText() const { return headTotal_->text(); }
QString ExpenseReportsScreen::changeText() const { return changeText_->text(); }

QStringList ExpenseReportsScreen::categoryShares() const {
  QStringList out;
  // The shares are read back from the labels by object name, so the name here must match the one
  // refresh() gives them.
  for (auto* l : categoriesCard_->findChildren<QLabel*>("categoryShare")) out << l->text();
  return out;
}

}  // namespace zanvo::features
