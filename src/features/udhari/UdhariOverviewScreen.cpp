/*
 * Builds the screen of outstanding customer balances and keeps it in step with one shared query.
 * The controls don't change the display directly: search, sort, chips and the clear button write
 * the query to its provider, whose listener runs refresh() to bring the controls and the empty
 * state back in line with it. The cards come from a live model that paints through a row view
 * built per customer, while the totals have a provider of their own. The filter bar floats outside
 * the scrolled column, so event filters, scroll changes and model signals drive placeBar() and
 * fitList() to keep the geometry right.
 */
#include "features/udhari/UdhariOverviewScreen.h"

#include "core/format/Format.h"
#include "core/navigation/Routes.h"
#include "core/sale/Money.h"
#include "data/shared/Clock.h"
#include "features/udhari/UdhariWidgets.h"
#include "i18n/Strings.h"
#include "ui/models/LiveListView.h"
#include "ui/router/Router.h"
#include "ui/sync/SyncWidgets.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/FitStack.h"
#include "ui/widgets/Skeleton.h"
#include "ui/widgets/TextAlign.h"

#include <QActionGroup>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zanvo::features {

using namespace zanvo::ui;
using namespace zanvo::features::udhari;

// Built once and handed out by reference. buildSortButton() pairs its labels with this order by
// index, so a change here needs the same change in the labels there.
const std::vector<UdhariSort>& udhariSortMenuOrder() {
  static const std::vector<UdhariSort> order = {UdhariSort::amountDesc, UdhariSort::oldestFirst,
                                                UdhariSort::recentFirst, UdhariSort::nameAsc};
  return order;
}

// A search outranks the filter: "ali" with the overdue chip gives the search state. A search of
// blanks is trimmed to nothing, so "  " with the same chip still gives the overdue state.
UdhariEmpty udhariEmptyFor(const UdhariQuery& q) {
  if (!q.search.trimmed().isEmpty()) return UdhariEmpty::search;
  switch (q.filter) {
    case UdhariFilter::overdue: return UdhariEmpty::overdue;
    case UdhariFilter::overLimit: return UdhariEmpty::overLimit;
    case UdhariFilter::all: break;
  }
  return UdhariEmpty::settled;
}

// Both sides are compared in paisa. A limit of zero or less counts as no limit, and reaching the
// limit is not yet over it: with a limit of 5000, a balance of 5000 is false and 5001 is true.
bool udhariOverLimit(const UdhariCustomer& c) {
  return toPaisa(c.creditLimit) > 0 && toPaisa(c.currentBalance) > toPaisa(c.creditLimit);
}

// Takes the time as a parameter, so the same customer and time give the same row. The delegate
// calls it on painting and again for its overlay, so it should stay cheap and free of side
// effects.
RowView udhariCardView(const UdhariCustomer& c, const QDateTime& now) {
  const auto& u = t().udhari;
  RowView v;
  v.icon = QStringLiteral("person");  // painted over by the avatar letter
  v.iconTone = Tone::warning;
  v.title = c.name;
  v.subtitle = c.phone;
  // The activity line: the days overdue stand out; otherwise when the account last moved.
  const qint64 days = c.daysSinceActivity(now).value_or(0);
  // Day 29 still shows the last activity and day 30 turns to the overdue text. An account without
  // a day count was set to 0 above, so it can't land here. The hint in refresh() carries its own
  // "30", which has to change along with this one.
  if (days >= 30) {
    v.footnote = u.daysOverdue({.days = QString::number(days)});
    v.footnoteTone = Tone::error;
  } else if (c.lastActivityAt) {
    // Both times are converted to local time, so the short format compares them in the same zone.
    v.footnote = u.lastActivity({.when = formatShortDateTime(c.lastActivityAt->toLocalTime(), now.toLocalTime())});
  } else {
    v.footnote = u.noActivityYet;
  }
  v.amount = formatPkr(c.currentBalance);
  const bool over = udhariOverLimit(c);
  v.amountTone = over ? Tone::error : Tone::warning;
  // The note has room for one message: over the limit the warning replaces the limit itself, under
  // it the limit is shown, and without a limit the note stays empty.
  if (over) {
    v.amountNote = u.overLimit;
    v.amountNoteTone = Tone::error;
  } else if (c.creditLimit > 0) {
    v.amountNote = t().ui.ofLimit({.amount = formatPkr(c.creditLimit)});
  }
  return v;
}

namespace {

// The card row with the avatar's first letter and, over the limit, an error border.
class UdhariCardDelegate : public RowDelegate {
public:
  // The clock is read when the row view is built, not when the model changes, so a repaint alone
  // can move a card from "last activity" to overdue. The model is borrowed and has to stay alive
  // as long as rows are painted.
  UdhariCardDelegate(LiveListModel<UdhariCustomer>* model, QObject* parent)
      : RowDelegate([model](const QModelIndex& i) { return udhariCardView(model->at(i.row()), zanvo::clock().now()); },
                    RowStyle{.card = true, .fitTexts = true}, parent),
        model_(model) {}

  // The base class paints the whole card first, then this draws on top. The layout is computed
  // again from an equally built row view with the same rectangle, font and direction; if these
  // differed from the base's, the avatar would miss the icon it has to cover.
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    RowDelegate::paint(p, option, index);
    const UdhariCustomer& c = model_->at(index.row());
    const RowView v = udhariCardView(c, zanvo::clock().now());
    const Layout l = layout(option.rect, v, option.font, option.direction);
    const auto& colors = appColors();
    // The painter is shared with the rows that follow, so pen, brush, font and render hints must
    // be put back by the restore() at the end.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    QPainterPath square;
    square.addRoundedRect(QRectF(l.icon), 8, 8);
    // Fills the icon's place with the surface colour first, since the circle is only 14 % opaque
    // and the icon below would show through.
    p->fillPath(square, colors.surface);
    const int side = std::min(l.icon.width(), l.icon.height());
    const QRectF circle(l.icon.center().x() - side / 2.0 + 0.5, l.icon.center().y() - side / 2.0 + 0.5, side, side);
    const QColor tone = toneColor(udhariOverLimit(c) ? Tone::error : Tone::warning);
    p->setPen(Qt::NoPen);
    p->setBrush(withOpacity(tone, 0.14));
    p->drawEllipse(circle);
    QFont f = rowfont::title(option.font);
    p->setFont(f);
    p->setPen(tone);
    // The name is trimmed before its first character is taken: " ali" gives "A", and an empty or
    // blank name gives "?".
    const QString letter = c.name.trimmed().isEmpty() ? QStringLiteral("?") : c.name.trimmed().left(1).toUpper();
    p->drawText(circle, Qt::AlignCenter, letter);
    if (udhariOverLimit(c)) {
      QPainterPath card;
      // The 2 px pen is centred on the path, so it reaches 1 px to either side; the 1 px inset
      // keeps the border inside the card.
      card.addRoundedRect(QRectF(l.card).adjusted(1, 1, -1, -1), 12, 12);
      p->setBrush(Qt::NoBrush);
      p->setPen(QPen(toneColor(Tone::error), 2));
      p->drawPath(card);
    }
    p->restore();
  }

private:
  LiveListModel<UdhariCustomer>* model_;
};

}  // namespace

// The order of the steps matters. container_ is bound from ctx_, as the parameter has been moved
// from by then. buildList() must run before wireStickyBar(), which connects to the model, and
// before refresh(), which fills the empty state's labels. The column must be in the scroll area
// before the bar is placed, because placeBar() maps the slot to the viewport.
UdhariOverviewScreen::UdhariOverviewScreen(ScreenContext ctx, QWidget* parent)
    : QWidget(parent), ctx_(std::move(ctx)), container_(*ctx_.container) {
  setObjectName("udhariOverviewScreen");
  setAttribute(Qt::WA_StyledBackground);
  setSurface(this, Surface::page);
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  lay->addWidget(shellBar(this, t().udhari.title, new SyncChip(SyncFeed::instance(), this)));

  // One scrolling column: the totals card scrolls away with the cards, the filter bar sticks
  // under the app bar once it reaches it (it floats over the column, over a slot of its height).
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName("udhariScroll");
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* column = new QWidget;
  auto* cl = new QVBoxLayout(column);
  cl->setContentsMargins(space::page, 0, space::page, space::page);
  cl->setSpacing(space::md);
  cl->addWidget(buildTotals(column));
  buildFilterBar();
  barSlot_ = new QWidget(column);
  barSlot_->setObjectName("udhariFilterSlot");
  cl->addWidget(barSlot_);
  cl->addWidget(buildList(column), 1);
  scroll_->setWidget(column);
  lay->addWidget(scroll_, 1);
  wireStickyBar(column);

  querySub_ = container_.listen(udhariQueryProvider, [this] { refresh(); });
  totalsSub_ = container_.listen(udhariTotalsProvider, [this] { refreshTotals(); });
  // The totals card depends on two sources: its provider for the numbers and the list model's
  // loading state for choosing between skeleton and card.
  connect(model_, &LiveListModelBase::statusChanged, this, [this] { refreshTotals(); });
  // The first fill is done by hand, so the screen doesn't rely on a listener being called at
  // subscription.
  refresh();
  refreshTotals();
  fitList();
}

// The totals card, or its placeholder while the list loads.
QWidget* UdhariOverviewScreen::buildTotals(QWidget* column) {
  totalsStack_ = new FitStack(column);
  auto* skeleton = new SkeletonBox(std::nullopt, 96, 12, totalsStack_);
  // The order of adding sets the page numbers refreshTotals() uses: 0 for the skeleton, 1 for the
  // card.
  totalsStack_->addWidget(skeleton);
  auto* totals = new QFrame(totalsStack_);
  totals->setObjectName("udhariTotals");
  setSurface(totals, Surface::banner, ColorRole::warning);
  auto* tl = new QHBoxLayout(totals);
  tl->setContentsMargins(space::lg, space::md, space::lg, space::md);
  tl->setSpacing(space::md);
  auto* wallet = new IconLabel("account_balance_wallet", ColorRole::warning, 26, totals);
  wallet->setFixedSize(48, 48);
  wallet->setAlignment(Qt::AlignCenter);
  setSurface(wallet, Surface::tint, ColorRole::warning);
  setRadius(wallet, 12);
  tl->addWidget(wallet);
  auto* tv = new QVBoxLayout;
  tv->setSpacing(space::xxs);
  auto* caption = makeLabel(t().udhari.totalOutstanding, TextRole::labelMedium, totals);
  setTextColor(caption, ColorRole::secondary);
  tv->addWidget(caption);
  total_ = makeLabel(QString(), TextRole::displayMedium, totals);
  total_->setObjectName("udhariTotal");
  setTextColor(total_, ColorRole::warning);
  setTextWeight(total_, QFont::Bold);
  alignReadingStart(total_);
  keepLatin(total_);  // an amount alone
  tv->addWidget(total_);
  count_ = makeLabel(QString(), TextRole::bodySmall, totals);
  count_->setObjectName("udhariCount");
  setTextColor(count_, ColorRole::secondary);
  tv->addWidget(count_);
  tl->addLayout(tv, 1);
  totalsStack_->addWidget(totals);
  return totalsStack_;
}

// The filter bar: search and sort, then the chips.
void UdhariOverviewScreen::buildFilterBar() {
  const auto& u = t().udhari;
  // The parent is the scroll area, not the column, so scrolling doesn't carry the bar along. Its
  // page surface hides the cards passing beneath it.
  bar_ = new QWidget(scroll_);
  bar_->setObjectName("udhariFilterBar");
  setSurface(bar_, Surface::page);
  auto* bl = new QVBoxLayout(bar_);
  bl->setContentsMargins(space::page, space::sm, space::page, space::sm);
  bl->setSpacing(space::sm);
  auto* row = new QHBoxLayout;
  row->setSpacing(space::sm);
  search_ = searchField(bar_, u.searchHint, QStringLiteral("udhariSearch"));
  // Set before the signal is connected, so showing the stored search doesn't write it back to the
  // provider.
  search_->setText(query().search);
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
    // The flag tells typing apart from text set by refresh() or clearFilters(); without it those
    // would write the query again from inside their own update.
    if (!syncingField_) update(query().copyWith(text));
  });
  row->addWidget(search_, 1);
  row->addWidget(buildSortButton());
  bl->addLayout(row);
  auto* chipRow = new QHBoxLayout;
  chipRow->setSpacing(space::sm);
  const QString chipTexts[] = {u.filterAll, u.filterOverdue, u.filterOverLimit};
  const char* chipNames[] = {"filterAll", "filterOverdue", "filterOverLimit"};
  for (int i = 0; i < 3; ++i) {
    auto* c = chip(bar_, chipTexts[i], chipNames[i]);
    connect(c, &QPushButton::clicked, this,
            [this, i] { update(query().copyWith(std::nullopt, std::nullopt, UdhariFilter(i))); });
    chips_.push_back(c);
    chipRow->addWidget(c);
  }
  chipRow->addStretch(1);
  bl->addLayout(chipRow);
}

QToolButton* UdhariOverviewScreen::buildSortButton() {
  const auto& u = t().udhari;
  sort_ = new QToolButton(bar_);
  sort_->setObjectName("udhariSort");
  sort_->setToolTip(u.sortLabel);
  sort_->setIconSize(QSize(22, 22));
  sort_->setFixedSize(40, 40);
  sort_->setCursor(Qt::PointingHandCursor);
  sort_->setPopupMode(QToolButton::InstantPopup);
  // The icon says it opens a menu; Qt's own arrow would sit under it, cut by the 40 px square.
  sort_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
  auto* menu = new QMenu(sort_);
  menu->setObjectName("udhariSortMenu");
  // Matched by index with udhariSortMenuOrder(); the loop runs over that list, so there must be a
  // label for each of its entries.
  const QString labels[] = {u.sortAmountDesc, u.sortOldestFirst, u.sortRecentFirst, u.sortNameAsc};
  auto* group = new QActionGroup(menu);
  for (size_t i = 0; i < udhariSortMenuOrder().size(); ++i) {
    const UdhariSort sort = udhariSortMenuOrder()[i];
    QAction* a = menu->addAction(labels[i]);
    a->setCheckable(true);
    a->setData(int(sort));
    group->addAction(a);
    // triggered fires when the user picks an entry, not on setChecked(), so refresh() can set the
    // check marks without starting another query change.
    connect(a, &QAction::triggered, this, [this, sort] { chooseSort(sort); });
  }
  sort_->setMenu(menu);
  return sort_;
}

// The cards, the placeholder or the empty state.
QWidget* UdhariOverviewScreen::buildList(QWidget* column) {
  model_ = new LiveListModel<UdhariCustomer>(
      container_, [](const UdhariCustomer& c) { return c.customerId; }, this);
  model_->setSource(udhariCustomersProvider);
  auto* delegate = new UdhariCardDelegate(model_, this);
  list_ = new LiveListView(model_, delegate, column);
  list_->setObjectName("udhariList");
  list_->setPlaceholder(new SkeletonList(5, true));
  connect(list_, &LiveListView::rowTapped, this, [this](int r) { openRow(r); });
  list_->setEmptyWidget(buildEmptyState());
  // The cards take their full height; the column scrolls them.
  list_->list()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->list()->setStyleSheet(
      QStringLiteral("QListView { background: transparent; }"));  // the page shows between cards
  return list_;
}

// Title and hint start blank and the icon is provisional; refresh() sets them for the current
// query.
QWidget* UdhariOverviewScreen::buildEmptyState() {
  empty_ = new QWidget;
  empty_->setObjectName("udhariEmpty");
  auto* el = new QVBoxLayout(empty_);
  el->setContentsMargins(space::lg, space::xxl, space::lg, space::xxl);
  el->setSpacing(space::sm);
  // With 1 part of stretch above and 2 below, the block sits above the middle: of 300 px to spare,
  // 100 go above and 200 below.
  el->addStretch(1);
  emptyIcon_ = new IconLabel("celebration", ColorRole::success, 56, empty_);
  el->addWidget(emptyIcon_, 0, Qt::AlignHCenter);
  emptyTitle_ = makeLabel(QString(), TextRole::titleMedium, empty_);
  emptyTitle_->setObjectName("udhariEmptyTitle");
  emptyTitle_->setAlignment(Qt::AlignCenter);
  emptyTitle_->setWordWrap(true);
  el->addWidget(emptyTitle_);
  emptyHint_ = makeLabel(QString(), TextRole::bodyMedium, empty_);
  emptyHint_->setObjectName("udhariEmptyHint");
  emptyHint_->setAlignment(Qt::AlignCenter);
  emptyHint_->setWordWrap(true);
  setTextColor(emptyHint_, ColorRole::secondary);
  el->addWidget(emptyHint_);
  emptyClear_ = new QPushButton(materialIcon("clear_all", ColorRole::primary, 18), t().udhari.clearFilters, empty_);
  emptyClear_->setObjectName("udhariClearFilters");
  setVariant(emptyClear_, "outlined");
  connect(emptyClear_, &QPushButton::clicked, this, [this] { clearFilters(); });
  el->addWidget(emptyClear_, 0, Qt::AlignHCenter);
  el->addStretch(2);
  return empty_;
}

// Keeps the floating filter bar over its slot (or stuck at the top) and the list as tall as
// its cards.
void UdhariOverviewScreen::wireStickyBar(QWidget* column) {
  for (QObject* o : {static_cast<QObject*>(column), static_cast<QObject*>(barSlot_), static_cast<QObject*>(bar_),
                     static_cast<QObject*>(scroll_->viewport())})
    o->installEventFilter(this);
  connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeBar(); });
  for (auto sig : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
    connect(model_, sig, this, [this] { fitList(); });
  connect(model_, &QAbstractItemModel::modelReset, this, [this] { fitList(); });
  connect(model_, &QAbstractItemModel::layoutChanged, this, [this] { fitList(); });
  // Keeps the bar stacked above the viewport, its sibling inside the scroll area.
  bar_->raise();
}

// A layout request from the bar means its wanted height may have changed, so the slot takes it
// over and its resize then places the bar. Setting an unchanged geometry sends no new event, which
// lets the bar's own move and resize events settle. The events are passed on, not consumed.
bool UdhariOverviewScreen::eventFilter(QObject* watched, QEvent* event) {
  const auto type = event->type();
  if (watched == bar_ && type == QEvent::LayoutRequest) {
    barSlot_->setFixedHeight(bar_->sizeHint().height());
  } else if (type == QEvent::Move || type == QEvent::Resize) {
    placeBar();
    if (watched == scroll_->viewport() && type == QEvent::Resize) fitList();
  }
  return QWidget::eventFilter(watched, event);
}

// The slot's position in the viewport drives the bar, clamped at the top edge. With the slot 120
// px down the column, a scroll of 80 puts the bar at 40; a scroll of 200 would give -80, so it
// stays at 0. The viewport's offset is added because the bar is positioned in the scroll area's
// coordinates.
void UdhariOverviewScreen::placeBar() {
  if (barSlot_->height() != bar_->sizeHint().height()) barSlot_->setFixedHeight(bar_->sizeHint().height());
  const QWidget* viewport = scroll_->viewport();
  const QPoint slot = barSlot_->mapTo(viewport, QPoint(0, 0));
  bar_->setGeometry(viewport->x(), viewport->y() + std::max(0, slot.y()), viewport->width(), barSlot_->height());
}

// Takes the first row's height for all rows: 5 rows of 100 px with a 1 px frame give 502. This
// holds as long as the cards are equally tall. Without rows the height is 0 and no row is
// measured. The size is set only when it differs, which spares a needless layout pass.
void UdhariOverviewScreen::fitList() {
  QListView* view = list_->list();
  const int rows = model_->rowCount();
  const int height = rows == 0 ? 0 : rows * view->sizeHintForRow(0) + 2 * view->frameWidth();
  if (view->minimumHeight() != height || view->maximumHeight() != height) view->setFixedHeight(height);
}

UdhariQuery UdhariOverviewScreen::query() const { return container_.read(udhariQueryProvider).state(); }

// The query changes made on this screen pass through here. It touches no widget; the provider's
// listener does that through refresh().
void UdhariOverviewScreen::update(const UdhariQuery& next) { container_.read(udhariQueryProvider).set(next); }

// An empty optional in copyWith() leaves that field as it is, so search and filter survive a new
// sort.
void UdhariOverviewScreen::chooseSort(UdhariSort sort) { update(query().copyWith(std::nullopt, sort)); }

// The field is cleared under the flag so that the query changes once, as a whole, instead of first
// losing its search and then the rest.
void UdhariOverviewScreen::clearFilters() {
  syncingField_ = true;
  search_->clear();
  syncingField_ = false;
  update(UdhariQuery{});
}

void UdhariOverviewScreen::refresh() {
  const UdhariQuery q = query();
  // While the user types, the field already matches the query and is left alone; setText() would
  // send the cursor to the end on each keystroke.
  if (search_->text() != q.search) {
    syncingField_ = true;
    search_->setText(q.search);
    syncingField_ = false;
  }
  for (int i = 0; i < 3; ++i) setChipSelected(chips_[i], q.filter == UdhariFilter(i));
  // The icon is coloured for an order other than largest amount first, so a changed sort shows
  // with the menu closed.
  sort_->setIcon(materialIcon("sort", q.sort == UdhariSort::amountDesc ? ColorRole::muted : ColorRole::primary, 22));
  for (QAction* a : sort_->menu()->actions()) a->setChecked(UdhariSort(a->data().toInt()) == q.sort);
  const auto& u = t().udhari;
  // Prepared on each refresh, whether or not the list has rows, so the right text is in place when
  // the list turns empty.
  switch (udhariEmptyFor(q)) {
    case UdhariEmpty::search:
      emptyIcon_->setIcon("search_off", ColorRole::muted);
      emptyTitle_->setText(u.noSearchResults({.query = q.search.trimmed()}));
      emptyHint_->setText(u.noSearchResultsHint);
      break;
    case UdhariEmpty::overdue:
      emptyIcon_->setIcon("event_available", ColorRole::success);
      emptyTitle_->setText(u.noOverdue);
      emptyHint_->setText(u.noOverdueHint({.days = QStringLiteral("30")}));
      break;
    case UdhariEmpty::overLimit:
      emptyIcon_->setIcon("verified", ColorRole::success);
      emptyTitle_->setText(u.noOverLimit);
      emptyHint_->setText(u.noOverLimitHint);
      break;
    case UdhariEmpty::settled:
      emptyIcon_->setIcon("celebration", ColorRole::success);
      emptyTitle_->setText(u.noUdhariPending);
      emptyHint_->setText(u.everyoneSettled);
      break;
  }
  // A sort alone doesn't bring up the button, since it can't be the reason for an empty list;
  // neither does a search of blanks.
  emptyClear_->setVisible(!q.search.trimmed().isEmpty() || q.filter != UdhariFilter::all);
}

// Without a value yet, a default-constructed total fills the labels. The skeleton covers them
// while the model loads.
void UdhariOverviewScreen::refreshTotals() {
  const auto& v = container_.read(udhariTotalsProvider);
  const UdhariTotals totals = v.hasValue() ? v.value() : UdhariTotals{};
  total_->setText(formatPkr(totals.total));
  count_->setText(t().ui.fromCustomers({.n = QString::number(totals.count)}));
  totalsStack_->setCurrentIndex(model_->isLoading() ? 0 : 1);
}

// Does nothing for a row outside the model or without a router, so a caller may pass an index that
// is no longer valid.
void UdhariOverviewScreen::openRow(int row) {
  if (row < 0 || row >= model_->rowCount() || !ctx_.router) return;
  ctx_.router->go(routes::customerLedger(model_->at(row).customerId));
}

}  // namespace zanvo::features
