/*
 * Lists expenses for a chosen period, optionally narrowed to one category, with their total and
 * count in a banner. Choosing a period calls follow(), which subscribes to the expenses of that
 * range; choosing a category filters what is already loaded. Both end in refresh(), as do changes
 * in the expenses or the categories, and it alone decides whether the skeleton, the empty state or
 * the day groups are shown. The form sheet opens from the add button or from a row. The first time
 * the screen is shown it also posts recurring expenses that are due.
 */
#include "features/expenses/ExpensesScreen.h"

#include "core/crash/CrashReporting.h"
#include "core/expenses/ExpenseRules.h"
#include "core/format/Format.h"
#include "core/icons/ExpenseIcons.h"
#include "core/navigation/Routes.h"
#include "data/expenses/ExpenseWrites.h"
#include "data/shared/Clock.h"
#include "data/shared/Session.h"
#include "features/expenses/ExpenseFormSheet.h"
#include "features/expenses/ExpensePage.h"
#include "i18n/Strings.h"
#include "ui/models/LiveListView.h"
#include "ui/router/Router.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ClearLayout.h"
#include "ui/widgets/IconTextButton.h"
#include "ui/widgets/Overlay.h"
#include "ui/widgets/Skeleton.h"
#include "ui/widgets/Tappable.h"
#include "ui/widgets/TextAlign.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zanvo::features {

using namespace zanvo::ui;
using namespace zanvo::features::expenses;

QString expensePeriodLabel(ExpensePeriod period) {
  switch (period) {
    case ExpensePeriod::today: return t().expenses.periodToday;
    case ExpensePeriod::days7: return t().expenses.period7;
    case ExpensePeriod::thisMonth: return t().expenses.periodMonth;
    case ExpensePeriod::days90: return t().expenses.period90;
  }
  return QString();
}

// The range is the key of the expenses query, so follow() and refresh() must both take it from
// here to listen to and read the same one.
ExpenseRange expensePeriodRange(ExpensePeriod period, const QDateTime& now) {
  switch (period) {
    case ExpensePeriod::today: return ExpenseRange::today(now);
    case ExpensePeriod::days7: return ExpenseRange::lastNDays(7, now);
    case ExpensePeriod::thisMonth: return ExpenseRange::thisMonth(now);
    case ExpensePeriod::days90: return ExpenseRange::lastNDays(90, now);
  }
  return ExpenseRange::thisMonth(now);
}

namespace {

// The list with room around it: the last row clears the floating add button.
class PaddedListView : public QListView {
public:
  using QListView::QListView;
  using QAbstractScrollArea::setViewportMargins;
};

// A row of chips that scrolls sideways when the window is too narrow for it.
QScrollArea* chipRow(QWidget* parent, QHBoxLayout** layout, const char* objectName) {
  auto* scroll = new QScrollArea(parent);
  scroll->setObjectName(objectName);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Made without a parent because setWidget() below hands it to the scroll area. Its layout is set
  // before that, so the scroll area can size it, and is also returned through the out parameter
  // for the caller to fill.
  auto* inner = new QWidget;
  inner->setObjectName("chipRowInner");
  *layout = new QHBoxLayout(inner);
  (*layout)->setContentsMargins(space::page, space::xs, space::page, space::xs);
  (*layout)->setSpacing(space::sm);
  scroll->setWidget(inner);
  return scroll;
}

void fitChipRow(QScrollArea* scroll) {
  scroll->widget()->adjustSize();
  // Call this after the chips are in, since the height comes from them: a hint of 38 gives 44, a
  // hint of 50 gives 50.
  scroll->setFixedHeight(qMax(44, scroll->widget()->sizeHint().height()));
}

}  // namespace

ExpensesScreen::ExpensesScreen(ScreenContext& ctx, QWidget* parent)
    : QWidget(parent), ctx_(ctx), container_(*ctx.container) {
  const PageParts page = buildPage(this, t().expenses.title, "expensesScreen");
  Router* router = ctx_.router;
  page.actions->addWidget(headerAction("insights", t().expenses.reportsAction, "expensesReports", this, [router] {
    if (router) router->push(routes::expenseReports());
  }));
  page.actions->addWidget(headerAction("repeat", t().expenses.recurringAction, "expensesRecurring", this, [router] {
    if (router) router->push(routes::recurringExpenses());
  }));

  // The banner: total of what is shown, with the period and the number of entries.
  auto* bannerWrap = new QWidget(this);
  auto* bw = new QHBoxLayout(bannerWrap);
  bw->setContentsMargins(space::page, space::md, space::page, space::sm);
  auto* banner = new QFrame(bannerWrap);
  banner->setObjectName("totalBanner");
  setSurface(banner, Surface::banner, ColorRole::warning);
  setRadius(banner, 16);
  auto* bl = new QHBoxLayout(banner);
  bl->setContentsMargins(space::lg, space::md, space::lg, space::md);
  bl->setSpacing(space::md);
  bl->addWidget(new IconLabel("payments_outlined", ColorRole::warning, 28, banner), 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(space::xxs);
  auto* spent = makeLabel(t().expenses.totalSpent, TextRole::titleMedium, banner);
  setTextWeight(spent, 700);
  texts->addWidget(spent);
  bannerLine_ = makeLabel(QString(), TextRole::bodySmall, banner);
  bannerLine_->setObjectName("bannerLine");
  setTextColor(bannerLine_, ColorRole::secondary);
  bannerLine_->setWordWrap(true);
  texts->addWidget(bannerLine_);
  bl->addLayout(texts, 1);
  bannerTotal_ = makeLabel(formatPkr(0), TextRole::headlineMedium, banner);
  bannerTotal_->setObjectName("bannerTotal");
  setTextWeight(bannerTotal_, 700);
  alignReadingEnd(bannerTotal_);
  bl->addWidget(bannerTotal_, 0, Qt::AlignVCenter);
  bw->addWidget(banner);
  page.body->addWidget(bannerWrap);

  // Period chips, then the category chips when the shop has categories.
  QHBoxLayout* periods = nullptr;
  auto* periodRow = chipRow(this, &periods, "periodChips");
  for (ExpensePeriod p : {ExpensePeriod::today, ExpensePeriod::days7, ExpensePeriod::thisMonth, ExpensePeriod::days90}) {
    // As with the reports, the position in periodChips_ has to equal the enum value, because
    // choosePeriod() compares the two.
    auto* chip = new AppChip(expensePeriodLabel(p), p == period_, [this, p](bool) { choosePeriod(p); }, periodRow->widget());
    chip->setObjectName(QStringLiteral("period%1").arg(int(p)));
    periods->addWidget(chip);
    periodChips_.push_back(chip);
  }
  periods->addStretch(1);
  fitChipRow(periodRow);
  page.body->addWidget(periodRow);
  auto* catScroll = chipRow(this, &categoryChips_, "categoryChips");
  categoryRow_ = catScroll;
  // Hidden until refresh() finds at least one category, so a shop without them has no row holding
  // just "All".
  categoryRow_->hide();
  page.body->addWidget(categoryRow_);
  page.body->addSpacing(space::sm);

  // The body: skeleton while a new range loads, the empty state, or the day groups.
  stack_ = new QStackedWidget(this);
  auto* skeletonWrap = new QWidget(stack_);
  auto* sw = new QVBoxLayout(skeletonWrap);
  sw->setContentsMargins(space::page, 0, space::page, 0);
  sw->addWidget(new SkeletonList(7, true, skeletonWrap));
  sw->addStretch(1);
  // Must be the first page added: refresh() brings up the skeleton by index 0, while the other two
  // are chosen by pointer.
  stack_->addWidget(skeletonWrap);

  emptyBox_ = new QWidget(stack_);
  emptyBox_->setObjectName("expensesEmpty");
  auto* el = new QVBoxLayout(emptyBox_);
  el->setContentsMargins(space::page * 2, space::xxl, space::page * 2, space::xxl);
  el->setSpacing(space::md);
  el->addStretch(1);
  el->addWidget(new IconLabel("payments_outlined", ColorRole::muted, 56, emptyBox_), 0, Qt::AlignHCenter);
  emptyTitle_ = makeLabel(QString(), TextRole::titleMedium, emptyBox_);
  emptyTitle_->setObjectName("emptyTitle");
  emptyTitle_->setAlignment(Qt::AlignCenter);
  emptyTitle_->setWordWrap(true);
  el->addWidget(emptyTitle_);
  emptyBody_ = makeLabel(QString(), TextRole::bodyMedium, emptyBox_);
  emptyBody_->setObjectName("emptyBody");
  emptyBody_->setAlignment(Qt::AlignCenter);
  emptyBody_->setWordWrap(true);
  // The width limit keeps the sentence readable on a wide window; the large stretch factor in the
  // row below lets it grow up to that limit.
  emptyBody_->setMaximumWidth(520);
  setTextColor(emptyBody_, ColorRole::secondary);
  // Centred in a row rather than by alignment: an aligned label is given its one-line hint
  // height, which cuts a wrapped sentence in half.
  auto* bodyRow = new QHBoxLayout;
  bodyRow->addStretch(1);
  bodyRow->addWidget(emptyBody_, 100);
  bodyRow->addStretch(1);
  el->addLayout(bodyRow);
  el->addStretch(2);
  stack_->addWidget(emptyBox_);

  model_ = new ExpenseListModel([](const ExpenseListRow& r) { return r.key; }, this);
  auto* padded = new PaddedListView(stack_);
  list_ = padded;
  list_->setObjectName("expensesList");
  setUpListView(list_);
  // Headings and expenses share the list and notes can wrap, so one row's height cannot stand for
  // the others.
  list_->setUniformItemSizes(false);
  list_->setResizeMode(QListView::Adjust);  // a note wraps anew when the width changes
  list_->setModel(model_);
  list_->setItemDelegate(new ExpenseDayDelegate(model_, list_));
  padded->setViewportMargins(space::page, 0, space::page, 100);  // the last row clears the add button
  connect(list_, &QListView::clicked, this, [this](const QModelIndex& i) { openExpense(i.row()); });
  // Activation adds the keyboard to the mouse: Enter on the current row opens the same form as a
  // click.
  connect(list_, &QListView::activated, this, [this](const QModelIndex& i) { openExpense(i.row()); });
  stack_->addWidget(list_);
  page.body->addWidget(stack_, 1);

  // The button belongs to the screen but to no layout. placeAddButton() positions it by hand so
  // that it floats over the list.
  add_ = new IconTextButton("add", ColorRole::onPrimary, this);
  add_->setObjectName("addExpense");
  add_->setProperty(ui::kSnackClearanceProperty, true);  // snack bars land above it
  add_->setContent(t().expenses.addExpense);
  setVariant(add_, "filled");
  add_->setMinimumHeight(52);
  add_->setCursor(Qt::PointingHandCursor);
  // No expense is passed, so the sheet opens for a new one; openExpense() passes the row's expense
  // instead.
  connect(add_, &QPushButton::clicked, this, [this] { showExpenseFormSheet(container_, std::nullopt, this); });

  // The categories do not depend on the period, so this subscription is made once and kept apart
  // from the one follow() replaces.
  categoriesSub_ = container_.listen(expenseCategoriesProvider, [this] { refresh(); });
  // Comes after the widgets and the model because it runs refresh(), which uses them at once.
  follow();
}

void ExpensesScreen::follow() {
  // Assigning over the member replaces the subscription to the former period, so one range is
  // followed at a time.
  expensesSub_ = container_.listen(expensesProvider(expensePeriodRange(period_, clock().now())), [this] { refresh(); });
  refresh();
}

void ExpensesScreen::choosePeriod(ExpensePeriod period) {
  // Set before follow(), which reads period_ to work out the range.
  period_ = period;
  for (size_t i = 0; i < periodChips_.size(); ++i) periodChips_[i]->setSelectedState(int(i) == int(period));
  follow();
}

void ExpensesScreen::chooseCategory(std::optional<QString> id) {
  categoryId_ = std::move(id);
  // The "All" chip carries an empty id, which equals an empty categoryId_, so the same comparison
  // selects it. No new subscription is needed, as the filter is applied to the loaded range in
  // refresh().
  for (auto& [cid, chip] : categoryChipList_) chip->setSelectedState(cid == categoryId_);
  refresh();
}

void ExpensesScreen::rebuildCategoryChips(const std::vector<ExpenseCategory>& categories) {
  // The pointers go first, then the chips they point to, so the list does not keep chips that were
  // removed from the layout.
  categoryChipList_.clear();
  clearLayout(categoryChips_);
  // The member is a plain widget pointer; the cast relies on chipRow() having made the scroll
  // area. The chips belong to the inner widget, since that is what scrolls.
  auto* host = static_cast<QScrollArea*>(categoryRow_)->widget();
  auto* all = new AppChip(t().expenses.all, !categoryId_, [this](bool) { chooseCategory(std::nullopt); }, host);
  all->setObjectName("categoryAll");
  categoryChips_->addWidget(all);
  categoryChipList_.push_back({std::nullopt, all});
  for (const auto& c : categories) {
    // Button text takes a single "&" as the mark of a shortcut key, so "Tea & Milk" is passed as
    // "Tea && Milk" and reads correctly. The callback copies the id, because c is gone by the time
    // the chip is tapped.
    auto* chip = new AppChip(QString(c.name).replace(QLatin1Char('&'), QStringLiteral("&&")), categoryId_ == c.id, [this, id = c.id](bool) { chooseCategory(id); }, host);
    chip->setObjectName(QStringLiteral("category:") + c.id);
    chip->setIcon(materialIcon(expenseIcon(c.iconKey), ColorRole::secondary, 16));
    chip->setIconSize(QSize(16, 16));
    categoryChips_->addWidget(chip);
    categoryChipList_.push_back({c.id, chip});
  }
  // clearLayout() emptied the row, its closing stretch included, so the stretch is added again and
  // the height is measured anew.
  categoryChips_->addStretch(1);
  fitChipRow(static_cast<QScrollArea*>(categoryRow_));
}

void ExpensesScreen::refresh() {
  const auto& cats = container_.read(expenseCategoriesProvider);
  std::vector<ExpenseCategory> categories = cats.hasValue() ? cats.value() : std::vector<ExpenseCategory>{};
  // The chips are rebuilt when the categories differ, not at every change of an expense, which
  // would replace a chip while it is in use. The flag forces the first build, when an empty list
  // would equal the empty categories_.
  if (categories != categories_ || !categoriesShown_) {
    categories_ = std::move(categories);
    categoriesShown_ = true;
    rebuildCategoryChips(categories_);
  }
  categoryRow_->setVisible(!categories_.empty());

  const auto& v = container_.read(expensesProvider(expensePeriodRange(period_, clock().now())));
  const bool loading = v.isLoading();
  std::vector<Expense> kept;
  if (v.hasValue()) {
    for (const auto& e : v.value())
      if (!categoryId_ || e.categoryId == categoryId_) kept.push_back(e);
  }
  // The total covers the kept expenses, not the whole period: with 500 and 1,200 in the chosen
  // category the banner shows 1,700 and a count of 2, whatever else the period holds.
  total_ = 0;
  for (const auto& e : kept) total_ += e.amount;
  count_ = int(kept.size());
  bannerTotal_->setText(formatPkr(total_));
  bannerLine_->setText(expensePeriodLabel(period_) + QStringLiteral(" · ") + entryCountText(count_));

  // The banner has been updated by now, but the model keeps its rows behind the skeleton until the
  // new range arrives.
  if (loading) {
    stack_->setCurrentIndex(0);
    return;
  }
  if (kept.empty()) {
    const bool filtered = categoryId_.has_value();
    emptyTitle_->setText(filtered ? t().expenses.emptyFilteredTitle : t().expenses.emptyTitle);
    emptyBody_->setText(filtered ? t().expenses.emptyFilteredBody : t().expenses.emptyBody);
    // The old rows are dropped even though the list is hidden, so the model agrees with the empty
    // state.
    model_->setRows({});
    stack_->setCurrentWidget(emptyBox_);
    return;
  }
  // Today's local date goes in with the expenses for the grouping by day. The result mixes heading
  // rows with expense rows, which is why openExpense() checks the kind.
  model_->setRows(groupByDay(kept, localDate(clock().now())));
  stack_->setCurrentWidget(list_);
}

void ExpensesScreen::openExpense(int row) {
  // An invalid index gives row -1, and a row number may be past the end once the rows have
  // changed; both are ignored.
  if (row < 0 || row >= model_->rowCount()) return;
  const ExpenseListRow& r = model_->at(row);
  // A day heading has no expense of its own to open.
  if (r.header) return;
  showExpenseFormSheet(container_, r.expense, this);
}

void ExpensesScreen::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Stands before the early return because the button must be placed at every showing, while the
  // posting below happens once in the screen's life.
  placeAddButton();
  if (posted_) return;
  posted_ = true;
  // After the first paint, once per opening.
  QTimer::singleShot(0, this, [this] { postDueRecurring(); });
}

void ExpensesScreen::postDueRecurring() {
  const auto& shop = container_.read(currentShopIdProvider);
  // Without a current shop there is nothing to post for. The second test also guards the
  // dereference below.
  if (!shop.hasValue() || !shop.value()) return;
  // This runs from a timer, and an exception must not escape into Qt's event loop. A failure is
  // reported and the screen stays usable.
  try {
    const int n = generateDueRecurringExpenses(*shop.value());
    // The message appears only when something was posted, so an ordinary opening stays quiet.
    if (n > 0) showSaved(postedCountText(n));
  } catch (const std::exception& error) {
    reportOperationFailure(error, QString(), QStringLiteral("ui.expenses_screen"));
  }
}

void ExpensesScreen::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  placeAddButton();
}

void ExpensesScreen::placeAddButton() {
  // The height is at least 52 even if the hint is smaller; the width follows the text, which
  // varies with the language.
  const QSize s = add_->sizeHint().expandedTo(QSize(0, 52));
  // The button sits in the bottom corner at the reading end. In a window 1000 wide, a button of
  // 160 starts at 840 less the page margin; on a right-to-left screen it starts at the margin
  // itself.
  const int x = layoutDirection() == Qt::RightToLeft ? space::page : width() - s.width() - space::page;
  add_->setGeometry(x, height() - s.height() - space::page, s.width(), s.height());
  // The list's stack is a sibling filling the same area, so the button is lifted above it to stay
  // visible and take clicks.
  add_->raise();
}

}  // namespace zanvo::features
