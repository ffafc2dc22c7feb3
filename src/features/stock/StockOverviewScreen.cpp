/*
 * Shows the catalogue as a searchable, filterable grid of cards, with totals, a barcode look-up
 * and buttons to other stock screens. Provider notices set catalogue_; showRows then asks its
 * index for the visible product numbers, hands them to StockGridModel and picks the page of body_.
 * The model holds numbers, and cards, taps and refills turn them back into products through
 * catalogue_, so the two must change together. Typing and filters take the same path but update
 * the model by difference. The widgets must exist before the listeners are set up, as the first
 * fill happens at once.
 */
#include "features/stock/StockOverviewScreen.h"

#include "core/format/Format.h"
#include "core/navigation/Breakpoint.h"
#include "core/navigation/Routes.h"
#include "data/settings/ShopSettings.h"
#include "features/stock/ProductDetailSheet.h"
#include "features/stock/RefillSheet.h"
#include "features/stock/StockWidgets.h"
#include "i18n/Strings.h"
#include "ui/models/LiveListView.h"
#include "ui/models/ProductCardDelegate.h"
#include "ui/router/Router.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Roles.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/InkHeight.h"
#include "ui/widgets/ModalOverlay.h"
#include "ui/widgets/Overlay.h"
#include "ui/widgets/PageFrame.h"
#include "ui/widgets/ScanCapture.h"
#include "ui/widgets/ScrollColumn.h"
#include "ui/widgets/Skeleton.h"
#include "ui/widgets/Tappable.h"
#include "ui/widgets/TextAlign.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

namespace zanvo::features::stock {

using namespace zanvo::ui;
using zanvo::stock::StockFilter;

// For rows that may belong to a new catalogue. Equal numbers can then stand for changed products,
// so the views are told to repaint while their layout is kept. An empty list equal to the held one
// sends nothing, since it has no first or last index to name.
void StockGridModel::setRows(std::vector<int> rows) {
  if (rows == rows_) {
    if (!rows_.empty()) emit dataChanged(index(0), index(int(rows_.size()) - 1));
    return;
  }
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

// Turns the held rows into the new ones by removing and inserting runs, so a view keeps what did
// not change. Held {4,1,7,2} in that order, wanted {1,5,2}: 7 goes, then 4, then 5 comes in
// between 1 and 2. Both lists must be numbers of the catalogue that `positions` belongs to,
// because it is indexed by product number without a check.
void StockGridModel::updateRows(std::vector<int> rows, const std::vector<int>& positions) {
  // Within one catalogue equal numbers mean equal cards, so no repaint is asked for, unlike in
  // setRows.
  if (rows == rows_) return;
  // Which held rows stay: both lists ascend in `positions`, so one walk finds them.
  std::vector<char> stays(rows_.size(), 0);
  for (size_t i = 0, j = 0; i < rows_.size(); ++i) {
    const int at = positions[size_t(rows_[i])];
    while (j < rows.size() && positions[size_t(rows[j])] < at) ++j;
    // j stays put after a match; the next held row has a higher position and moves it on.
    stays[i] = j < rows.size() && rows[j] == rows_[i];
  }
  // Removed runs, from the last: the rows behind a run move to the tail as they are passed,
  // so each run is one signal and nothing is shifted.
  head_ = std::move(rows_);
  rows_.clear();
  // head_ is never shortened while removing: headSize_ says how many of its rows still count, and
  // whatever lies behind that has moved to tail_ or is gone.
  headSize_ = head_.size();
  tail_.clear();
  tail_.reserve(headSize_);
  phase_ = Phase::removing;
  size_t k = headSize_;
  while (k > 0) {
    if (stays[k - 1]) {
      // tail_ fills from the back, so during this phase it is in reverse order. Moving a row from
      // head to tail leaves the row count as it was and needs no signal.
      tail_.push_back(head_[k - 1]);
      headSize_ = --k;
      continue;
    }
    const size_t end = k;
    while (k > 0 && !stays[k - 1]) --k;
    // The last row is inclusive. Working from the back keeps k equal to the current row number,
    // since nothing in front of the run has changed yet. headSize_ may drop only between begin and
    // end, so that a view asking during either signal gets the matching count.
    beginRemoveRows({}, int(k), int(end) - 1);
    headSize_ = k;
    endRemoveRows();
  }
  // Inserted runs, from the first, among the rows that stayed.
  std::reverse(tail_.begin(), tail_.end());
  head_.clear();
  head_.reserve(rows.size());
  tailFrom_ = 0;
  phase_ = Phase::inserting;
  size_t j = 0;
  while (j < rows.size()) {
    // tailFrom_ marks the first kept row not yet passed. A kept row that is next in the wanted
    // list moves from tail to head, which again changes neither the count nor the order.
    if (tailFrom_ < tail_.size() && tail_[tailFrom_] == rows[j]) {
      head_.push_back(rows[j++]);
      ++tailFrom_;
      continue;
    }
    size_t e = j;
    while (e < rows.size() && !(tailFrom_ < tail_.size() && tail_[tailFrom_] == rows[e])) ++e;
    const int first = int(head_.size());
    // The run goes in right behind head_. With tail {1,2} and wanted {1,5,2}, 1 is passed, 5 is
    // inserted as row 1 to 1, and then 2 is passed.
    beginInsertRows({}, first, first + int(e - j) - 1);
    head_.insert(head_.end(), rows.begin() + qsizetype(j), rows.begin() + qsizetype(e));
    endInsertRows();
    j = e;
  }
  // True once every kept row was met again. A number held twice but wanted once fails this: both
  // copies are kept, one is passed, and tailFrom_ ends at 1 of 2.
  const bool whole = tailFrom_ == tail_.size();
  phase_ = Phase::settled;
  head_.clear();
  tail_.clear();
  if (whole) {
    rows_ = std::move(rows);
    return;
  }
  // Lists not in the given order: start over rather than show a wrong row.
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

// Has to agree with the half-finished lists too, because views may ask for the count in the middle
// of updateRows, while a begin or end signal is being delivered. A valid parent has no children,
// as the list is flat.
int StockGridModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  switch (phase_) {
    case Phase::settled: return int(rows_.size());
    case Phase::removing: return int(headSize_ + tail_.size());
    case Phase::inserting: return int(head_.size() + tail_.size() - tailFrom_);
  }
  return 0;
}

// Gives the product number at a row in whichever phase the model is. While removing, tail_ is read
// backwards: with one row left in front and tail {2,1}, row 1 gives tail_[1] = 1 and row 2 gives
// tail_[0] = 2. While inserting, tail_ has been reversed and is read forwards from tailFrom_. A
// row out of range throws, through at().
int StockGridModel::productAt(int row) const {
  const auto r = size_t(row);
  switch (phase_) {
    case Phase::settled: return rows_.at(r);
    case Phase::removing: return r < headSize_ ? head_.at(r) : tail_.at(tail_.size() - 1 - (r - headSize_));
    case Phase::inserting: return r < head_.size() ? head_.at(r) : tail_.at(tailFrom_ + r - head_.size());
  }
  return -1;
}

QVariant StockGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || role != Qt::UserRole) return {};
  return productAt(index.row());
}

namespace {
enum Page { kSkeleton, kGrid, kEmpty, kNoMatches };
}

// The build order matters: the floating buttons connect to the grid's scroll bar, and
// listenToCatalogue fills chips, summary and grid before it returns, so it comes last.
StockOverviewScreen::StockOverviewScreen(ScreenContext context, QWidget* parent)
    : QWidget(parent), ctx_(std::move(context)), container_(*ctx_.container) {
  restaurant_ = container_.read(isRestaurantProvider);
  const PageParts page = buildPage(this, restaurant_ ? t().stock.menuTitle : t().stock.title, "stockOverviewScreen");
  buildHeaderActions(page);

  auto* content = new QWidget;
  auto* lay = new QVBoxLayout(content);
  // The strip under the grid holds the floating buttons, so they never hide a card.
  lay->setContentsMargins(space::page, space::lg, space::page, kFloatingRoom);
  lay->setSpacing(space::md);
  auto* capture = new ScanCapture([this](const QString& code) { handleBarcode(code); }, content, true, this);
  page.body->addWidget(capture, 1);

  buildSearchBox(content, lay);
  buildFilterChips(content, lay);
  buildSummary(content, lay);
  buildBody(content, lay);
  buildFloatingButtons();
  listenToCatalogue();
}

// Restaurants get no receipt history. Here and in the other handlers a screen without a router
// ignores the tap.
void StockOverviewScreen::buildHeaderActions(const PageParts& page) {
  if (!restaurant_)
    page.actions->addWidget(headerTextAction("history", t().stock.history, "stockHistory", page.bar, [this] {
      if (ctx_.router) ctx_.router->push(routes::stockReceipts());
    }));
  page.actions->addWidget(
      headerAction("inventory_2_outlined", t().stock.archiveTitle, "stockArchive", page.bar, [this] {
        if (ctx_.router) ctx_.router->push(routes::stockArchive());
      }));
  page.actions->addWidget(headerAction("tune", t().stock.adjustStock, "stockAdjust", page.bar, [this] {
    if (ctx_.router) ctx_.router->push(routes::stockAdjust());
  }));
}

void StockOverviewScreen::buildSearchBox(QWidget* content, QVBoxLayout* lay) {
  searchBox_ = new QLineEdit(content);
  searchBox_->setObjectName("stockSearch");
  searchBox_->setPlaceholderText(t().stock.searchHint);
  searchBox_->addAction(materialIcon("search", ColorRole::muted, 20), QLineEdit::LeadingPosition);
  // textEdited is sent for the user's own typing, not for setText or clear, so setSearch can write
  // to the box without calling itself again.
  connect(searchBox_, &QLineEdit::textEdited, this, [this](const QString& s) { setSearch(s); });
  // Enter takes the typed text as a barcode, whatever it was. It is read before the box is
  // cleared, and the search is reset by hand because clear() does not send textEdited. Blank text
  // just clears the search.
  connect(searchBox_, &QLineEdit::returnPressed, this, [this] {
    const QString code = searchBox_->text().trimmed();
    searchBox_->clear();
    setSearch(QString());
    if (!code.isEmpty()) handleBarcode(code);
  });
  lay->addWidget(searchBox_);
}

void StockOverviewScreen::buildFilterChips(QWidget* content, QVBoxLayout* lay) {
  auto* chipRow = new QHBoxLayout;
  chipRow->setSpacing(space::sm);
  const char* names[] = {"filterAll", "filterLow", "filterOut"};
  const char* icons[] = {"apps", "trending_down", "remove_shopping_cart"};
  for (int i = 0; i < 3; ++i) {
    chips_[i] = new QPushButton(content);
    chips_[i]->setObjectName(names[i]);
    setVariant(chips_[i], "chip");
    // A styled button draws its icon apart from its text right to left: there the chip shows
    // its text alone.
    if (QApplication::layoutDirection() != Qt::RightToLeft)
      chips_[i]->setIcon(materialIcon(icons[i], ColorRole::primary, 18));
    // The chip's place is cast to the filter, and refreshChips compares it the same way, so the
    // chips must stay in the order of StockFilter's values.
    connect(chips_[i], &QPushButton::clicked, this, [this, i] { setFilter(StockFilter(i)); });
    chipRow->addWidget(chips_[i], 1);
  }
  lay->addLayout(chipRow);
}

void StockOverviewScreen::buildSummary(QWidget* content, QVBoxLayout* lay) {
  summaryBox_ = new QFrame(content);
  summaryBox_->setObjectName("stockSummary");
  summaryBox_->setAttribute(Qt::WA_StyledBackground);
  setSurface(summaryBox_, Surface::card);
  auto* sl = new QVBoxLayout(summaryBox_);
  sl->setContentsMargins(space::md, space::sm, space::md, space::sm);
  auto* head = new QHBoxLayout;
  head->addWidget(new IconLabel("inventory_2_outlined", ColorRole::secondary, 20, summaryBox_));
  summaryLine_ = makeLabel(QString(), TextRole::bodyMedium, summaryBox_);
  summaryLine_->setObjectName("summaryLine");
  head->addWidget(summaryLine_, 1);
  summaryToggle_ = new QPushButton(summaryBox_);
  summaryToggle_->setObjectName("summaryToggle");
  setVariant(summaryToggle_, "text");
  connect(summaryToggle_, &QPushButton::clicked, this, [this] { setSummaryOpen(!summaryOpen_); });
  head->addWidget(summaryToggle_);
  sl->addLayout(head);
  summaryDetails_ = new QWidget(summaryBox_);
  auto* cells = new QHBoxLayout(summaryDetails_);
  cells->setContentsMargins(0, space::sm, 0, 0);
  // Builds one column of the details, an icon and caption over a value. The caption is fixed; the
  // value label starts empty and is returned for refreshSummary to fill.
  auto cell = [&](const QString& icon, const QString& caption, ColorRole role, const char* name) {
    auto* box = new QVBoxLayout;
    auto* capRow = new QHBoxLayout;
    capRow->addWidget(new IconLabel(icon, ColorRole::secondary, 16, summaryDetails_));
    auto* cap = makeLabel(caption, TextRole::bodySmall, summaryDetails_);
    setTextColor(cap, ColorRole::secondary);
    capRow->addWidget(cap, 1);
    box->addLayout(capRow);
    auto* value = makeLabel(QString(), TextRole::titleMedium, summaryDetails_);
    value->setObjectName(name);
    setTextWeight(value, 700);
    setTextColor(value, role);
    alignReadingStart(value);  // under its caption, on an Urdu screen too
    box->addWidget(value);
    cells->addLayout(box, 1);
    return value;
  };
  costValue_ = cell("account_balance_wallet_outlined", t().stock.summaryCostValue, ColorRole::primary, "summaryCost");
  worthValue_ = cell("sell_outlined", t().stock.summaryExpectedSales, ColorRole::primary, "summaryWorth");
  profitValue_ = cell("trending_up", t().stock.summaryExpectedProfit, ColorRole::success, "summaryProfit");
  sl->addWidget(summaryDetails_);
  lay->addWidget(summaryBox_);
}

// The pages of body_, in the order of Page: skeleton, grid, empty catalogue, no matches.
void StockOverviewScreen::buildBody(QWidget* content, QVBoxLayout* lay) {
  body_ = new QStackedWidget(content);
  body_->addWidget(new SkeletonGrid(4, 128, body_));
  buildGrid();
  buildEmptyPage();
  buildNoMatchesPage();
  lay->addWidget(body_, 1);
}

void StockOverviewScreen::buildGrid() {
  model_ = new StockGridModel(this);
  grid_ = new QListView(body_);
  grid_->setObjectName("stockGrid");
  grid_->setModel(model_);
  setUpListView(grid_, true);
  setSurface(grid_, Surface::page);  // cards on the page colour
  // The card is made from catalogue_ at the moment it is asked for. Whoever replaces catalogue_
  // must therefore give the model new rows before control returns to the event loop, or old
  // numbers would be looked up in the new catalogue. A product whose category is not in
  // categories_ gets a card without one.
  delegate_ = new ProductCardDelegate(
      [this](const QModelIndex& i) {
        const int at = model_->productAt(i.row());
        const Product p = catalogue_->rows.product(at);
        std::optional<Category> cat;
        if (categories_.contains(p.categoryId)) cat = categories_.value(p.categoryId);
        return productCardView(p, catalogue_->rows.sizes(at), cat, ProductCardOptions{.showAddStock = true});
      },
      this);
  delegate_->setOnTap([this](const QModelIndex& i) {
    const QString id = catalogue_->rows.id(model_->productAt(i.row())).toString();
    if (ctx_.router) ctx_.router->push(routes::productEdit(id));
  });
  delegate_->setOnAddStock([this](const QModelIndex& i) { addStockFor(i.row()); });
  grid_->setItemDelegate(delegate_);
  // The grid can change size while the screen does not, for instance when the summary is hidden,
  // so its own resize events are watched as well.
  grid_->installEventFilter(this);
  body_->addWidget(grid_);
}

void StockOverviewScreen::buildEmptyPage() {
  auto* empty = new QWidget(body_);
  // Scrolls in a short window (Urdu lines are tall) rather than crowding its button down to
  // where the add button and a snack bar stand.
  auto* el = scrollColumn(empty, {}, space::sm);
  el->addStretch(1);
  el->addWidget(new IconLabel("inventory_2_outlined", ColorRole::muted, 56, empty), 0, Qt::AlignHCenter);
  auto* emptyTitle = makeLabel(t().stock.noProductsYet, TextRole::titleLarge, empty);
  emptyTitle->setAlignment(Qt::AlignCenter);
  el->addWidget(emptyTitle);
  auto* emptyBody = makeLabel(t().stock.catalogEmpty, TextRole::bodyMedium, empty);
  emptyBody->setAlignment(Qt::AlignCenter);
  emptyBody->setWordWrap(true);
  setTextColor(emptyBody, ColorRole::secondary);
  el->addWidget(emptyBody);
  auto* emptyAdd = new QPushButton(materialIcon("add", ColorRole::onPrimary, 18), t().stock.addProduct, empty);
  setVariant(emptyAdd, "filled");
  connect(emptyAdd, &QPushButton::clicked, this, [this] {
    if (ctx_.router) ctx_.router->push(routes::productNew());
  });
  el->addWidget(emptyAdd, 0, Qt::AlignHCenter);
  el->addStretch(2);
  body_->addWidget(empty);
}

void StockOverviewScreen::buildNoMatchesPage() {
  auto* none = new QWidget(body_);
  auto* nl = new QVBoxLayout(none);
  nl->addStretch(1);
  noMatchesIcon_ = new IconLabel("check_circle_outline", ColorRole::success, 56, none);
  nl->addWidget(noMatchesIcon_, 0, Qt::AlignHCenter);
  noMatches_ = makeLabel(QString(), TextRole::titleMedium, none);
  noMatches_->setObjectName("noMatches");
  noMatches_->setAlignment(Qt::AlignCenter);
  noMatches_->setWordWrap(true);
  nl->addWidget(noMatches_);
  showAll_ = new QPushButton(materialIcon("apps", ColorRole::onPrimary, 18), t().stock.filterAll, none);
  showAll_->setObjectName("noMatchesShowAll");
  setVariant(showAll_, "filled");
  // Resets the filter but keeps the search text, so the grid may still be narrowed by it.
  connect(showAll_, &QPushButton::clicked, this, [this] { setFilter(StockFilter::all); });
  nl->addWidget(showAll_, 0, Qt::AlignHCenter);
  nl->addStretch(2);
  body_->addWidget(none);
}

// Floating at the bottom end: the add button, and above it the jump back to the top once
// the grid has been scrolled a long way.
void StockOverviewScreen::buildFloatingButtons() {
  addButton_ = new QPushButton(materialIcon("add", ColorRole::onPrimary, 20),
                               restaurant_ ? t().stock.addDish : t().stock.addProduct, this);
  addButton_->setObjectName("stockAdd");
  addButton_->setProperty(ui::kSnackClearanceProperty, true);  // snack bars land above it
  setVariant(addButton_, "filled");
  addButton_->setMinimumHeight(48);
  keepInkHeight(addButton_, 16);
  connect(addButton_, &QPushButton::clicked, this, [this] {
    if (ctx_.router) ctx_.router->push(routes::productNew());
  });
  jumpButton_ = new QToolButton(this);
  jumpButton_->setObjectName("stockBackToTop");
  setVariant(jumpButton_, "circle");
  jumpButton_->setIcon(materialIcon("arrow_upward", ColorRole::primary, 20));
  jumpButton_->setIconSize(QSize(20, 20));
  jumpButton_->setFixedSize(40, 40);
  jumpButton_->setToolTip(t().stock.backToTop);
  jumpButton_->hide();
  connect(jumpButton_, &QToolButton::clicked, this, [this] { backToTop(); });
  connect(grid_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int offset) {
    // Acts when the offset crosses the limit, not at each step: 600 keeps the button hidden, 601
    // shows it. Both buttons are then placed again, as one has joined or left.
    const bool wanted = offset > 600;
    if (wanted != jumpButton_->isVisible()) {
      jumpButton_->setVisible(wanted);
      placeFloating({addButton_, jumpButton_}, this);
    }
  });
}

void StockOverviewScreen::listenToCatalogue() {
  // The catalogue comes whole from the read worker, its index, counts and summary with it: the
  // search never changes the counts or the summary, and a keystroke only walks the index. Until
  // it has come, its first screenful (read in a few look-ups on a worker of its own) fills the
  // grid, so a large shop's grid paints long before its whole list has been read.
  static const StockCatalogueRef none = std::make_shared<const StockCatalogue>();
  // Runs at each notice and picks the source: the whole catalogue if there is one, else the first
  // screenful while the whole is loading, else the empty one. The chips, summary and rows are then
  // filled from that choice.
  auto again = [this] {
    const auto& whole = container_.read(stockCatalogueProvider);
    if (whole.hasValue() && whole.value()) {
      catalogue_ = whole.value();
      loading_ = false;
      if (headWanted_) {
        // Cleared at the first whole catalogue, so the cancel is queued once and a later reload
        // cannot fall back to the first screenful.
        headWanted_ = false;
        // Not from inside the head's own notice.
        QMetaObject::invokeMethod(
            this, [this] { headSub_.cancel(); }, Qt::QueuedConnection);
      }
    } else if (whole.isLoading() && headWanted_ && container_.read(stockCatalogueHeadProvider).hasValue() &&
               container_.read(stockCatalogueHeadProvider).value()) {
      catalogue_ = container_.read(stockCatalogueHeadProvider).value();
      loading_ = false;
    } else {
      // A catalogue that failed before it delivered anything shows as an empty one.
      catalogue_ = none;
      loading_ = whole.isLoading();
    }
    refreshChips();
    refreshSummary();
    // The numbers may come from another catalogue now, so they cannot be compared by position with
    // those the model holds.
    showRows(false);
    if (pendingCode_ && !loading_ && !partial()) {
      // Emptied before the call, so a code scanned during loading is handled once and not again at
      // the next notice.
      const QString code = *std::exchange(pendingCode_, std::nullopt);
      handleBarcode(code);
    }
  };
  // The head first: both wait for the week's top sellers, and the head is asked for first.
  headSub_ = container_.listen(stockCatalogueHeadProvider, again);
  subs_.push_back(container_.listen(stockCatalogueProvider, again));
  subs_.push_back(container_.listen(categoriesByIdProvider, [this] {
    categories_ = container_.read(categoriesByIdProvider);
    // Categories change how cards look but not which rows are shown, so a repaint is enough.
    grid_->viewport()->update();
  }));
  categories_ = container_.read(categoriesByIdProvider);
  // Called by hand so that the screen has a page and texts at once, without waiting for a notice.
  again();
}

void StockOverviewScreen::recompute() {
  refreshChips();
  refreshSummary();
  showRows(true);
}

// `sameCatalogue` says that the held rows and the new ones are numbers of the same catalogue. Only
// then may the model compare them by that catalogue's positions.
void StockOverviewScreen::showRows(bool sameCatalogue) {
  visible_ = catalogue_->index.visible(search_, filter_);
  if (sameCatalogue)
    model_->updateRows(visible_, catalogue_->index.positions());
  else
    model_->setRows(visible_);
  // Spaces alone do not count as a search. With 120 products, the low filter on and nothing low,
  // the visible list is empty and the no-matches page shows; with no products at all it is the
  // empty page, whatever the filter.
  const bool searching = !search_.trimmed().isEmpty();
  // A search or a filter over the first screenful would miss what is not read yet.
  if (loading_ || (partial() && (searching || filter_ != StockFilter::all)))
    body_->setCurrentIndex(kSkeleton);
  else if (!visible_.empty())
    body_->setCurrentIndex(kGrid);
  else if (catalogue_->rows.count() == 0 || (filter_ == StockFilter::all && !searching))
    body_->setCurrentIndex(kEmpty);
  else
    body_->setCurrentIndex(kNoMatches);
  // A search that finds nothing in a catalogue that has products says so; the filters' own
  // texts are for a filter with nothing under it.
  if (searching)
    noMatches_->setText(t().ui.noProductMatches({.query = search_.trimmed()}));
  else
    noMatches_->setText(filter_ == StockFilter::out ? t().stock.nothingOut : t().stock.nothingLow);
  // The icon is set anew only when the page changes between its search and its filter form, not at
  // every keystroke.
  if (searching != noMatchesForSearch_) {
    noMatchesForSearch_ = searching;
    if (searching)
      noMatchesIcon_->setIcon(QStringLiteral("search_off"), ColorRole::muted);
    else
      noMatchesIcon_->setIcon(QStringLiteral("check_circle_outline"), ColorRole::success);
  }
  // With a search alone the button would change nothing, so it is offered just when a filter is
  // on.
  showAll_->setVisible(filter_ != StockFilter::all);
}

void StockOverviewScreen::refreshChips() {
  const QString labels[] = {t().stock.filterAll, t().stock.filterLow, t().stock.filterOut};
  // The first count is a fixed 0, so the chip for all products never carries a number. A low count
  // of 5 gives the label, two spaces and 5; a count of 0 gives the bare label. Counts over the
  // first screenful would be too small, so they are held back as 0.
  const int counts[] = {0, partial() ? 0 : catalogue_->lowCount, partial() ? 0 : catalogue_->outCount};
  for (int i = 0; i < 3; ++i) {
    chips_[i]->setText(counts[i] > 0 ? labels[i] + QStringLiteral("  ") + QString::number(counts[i]) : labels[i]);
    const bool selected = int(filter_) == i;
    chips_[i]->setProperty("selected", selected);
    // On the chosen chip's primary fill the icon takes the fill's text colour.
    static const char* const icons[] = {"apps", "trending_down", "remove_shopping_cart"};
    // A chip left without an icon for right-to-left layouts stays without one.
    if (!chips_[i]->icon().isNull())
      chips_[i]->setIcon(materialIcon(icons[i], selected ? ColorRole::onPrimary : ColorRole::primary, 18));
    // A style sheet rule that depends on a property is not applied again by itself when the
    // property changes.
    repolish(chips_[i]);
    keepInkHeight(chips_[i]);
  }
}

void StockOverviewScreen::refreshSummary() {
  // The totals are for the whole catalogue and would not fit a filtered list.
  summaryBox_->setVisible(filter_ == StockFilter::all);
  const StockSummary& summary = catalogue_->summary;
  if (partial())
    summaryLine_->setText(t().common.loading);
  else
    summaryLine_->setText(QString::number(summary.products) + QLatin1Char(' ') + t().stock.summaryProducts +
                          QStringLiteral(" · ") + QString::number(summary.units) + QLatin1Char(' ') +
                          t().stock.summaryUnits);
  summaryToggle_->setText(summaryOpen_ ? t().stock.summaryHide : t().stock.summaryShow);
  summaryToggle_->setIcon(materialIcon(summaryOpen_ ? "expand_less" : "expand_more", ColorRole::primary, 18));
  keepInkHeight(summaryToggle_);
  summaryDetails_->setVisible(summaryOpen_);
  // Stands in for each amount until the whole catalogue is read, as sums over part of it would
  // look final.
  const QString unknown = QStringLiteral("…");
  costValue_->setText(partial() ? unknown : formatPkr(summary.cost));
  worthValue_->setText(partial() ? unknown : formatPkr(summary.worth));
  profitValue_->setText(partial() ? unknown : formatPkr(summary.profit()));
}

void StockOverviewScreen::setSearch(const QString& text) {
  search_ = text;
  // Text that came from the box itself is not written back, because setText would throw the cursor
  // to the end in the middle of an edit.
  if (searchBox_->text() != text) searchBox_->setText(text);
  // A keystroke changes the rows only: the chips and the summary stay as they are.
  showRows(true);
}

void StockOverviewScreen::setFilter(StockFilter filter) {
  filter_ = filter;
  // Unlike a search, a filter also changes the selected chip and whether the summary shows.
  recompute();
}

void StockOverviewScreen::setSummaryOpen(bool open) {
  summaryOpen_ = open;
  refreshSummary();
}

// Takes codes from the scanner, from Enter in the search box and from the one kept during loading.
// A known code opens the product's sheet; an unknown one asks whether to add a product and passes
// the code on to its form.
void StockOverviewScreen::handleBarcode(const QString& code) {
  // Not "no such product" for a code of a product not read yet.
  if (loading_ || partial()) {
    // One code is kept: a second scan during loading replaces the first.
    pendingCode_ = code;
    return;
  }
  const auto productId = catalogue_->rows.productForBarcode(code);
  // The sheet and the question can answer after this screen is gone, so their callbacks check a
  // guarded pointer rather than hold `this`.
  QPointer<StockOverviewScreen> self(this);
  if (productId) {
    showProductDetailSheet(container_, *productId, [self](const QString& to) {
      if (self && self->ctx_.router) self->ctx_.router->push(to);
    });
    return;
  }
  askConfirm(
      {t().stock.productNotFound, t().stock.barcodeNoMatch({.code = code}), t().stock.cancel, t().stock.addProduct},
      [self, code](bool yes) {
        if (yes && self && self->ctx_.router) self->ctx_.router->push(routes::productNew(), {{"barcode", code}});
      });
}

void StockOverviewScreen::addStockFor(int row) {
  // visible_ is the list last given to the model, so a view row indexes it directly. A row such as
  // -1 or one past the end does nothing.
  if (row < 0 || row >= int(visible_.size())) return;
  const int at = visible_[size_t(row)];
  const Product p = catalogue_->rows.product(at);
  const auto sizes = catalogue_->rows.sizes(at);
  // There is no refill sheet for a product without sizes, one sold by weight or one whose stock is
  // not tracked.
  if (sizes.empty() || p.isWeighed || !p.trackStock) return;
  showRefillStockSheet(container_, p, sizes);
}

void StockOverviewScreen::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  updateCell();
  // The floating buttons belong to no layout and would stay where they were when the window
  // changes size.
  placeFloating({addButton_, jumpButton_}, this);
}

bool StockOverviewScreen::backToTopShown() const { return jumpButton_->isVisible(); }

void StockOverviewScreen::backToTop() {
  auto* bar = grid_->verticalScrollBar();
  auto* anim = new QVariantAnimation(this);
  anim->setStartValue(bar->value());
  anim->setEndValue(0);
  anim->setDuration(350);
  anim->setEasingCurve(QEasingCurve::OutCubic);
  // The scroll bar is the receiver, so the connection ends with it if it is destroyed during the
  // animation. The animation deletes itself when it stops.
  connect(anim, &QVariantAnimation::valueChanged, bar, [bar](const QVariant& v) { bar->setValue(v.toInt()); });
  anim->start(QAbstractAnimation::DeleteWhenStopped);
}

bool StockOverviewScreen::eventFilter(QObject* o, QEvent* e) {
  // The event is passed on after this, so the grid still handles its own resize.
  if (o == grid_ && e->type() == QEvent::Resize) updateCell();
  return QWidget::eventFilter(o, e);
}

// Fits the cell size to the grid's width and font. Room for the scroll bar is taken off whether it
// shows or not, so the columns do not jump when it appears. A grid 800 wide with a frame of 1 and
// a bar of 16 leaves 780, which at 3 columns makes cells of 260.
void StockOverviewScreen::updateCell() {
  const int scrollbar = grid_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid_->verticalScrollBar());
  const int width = std::max(0, grid_->width() - 2 * grid_->frameWidth() - scrollbar - 2);
  columns_ = nav::productGridColumns(width);
  // A column count of 0 is treated as 1 to avoid dividing by zero, and a cell is never narrower
  // than 140.
  const int cellW = std::max(140, width / std::max(1, columns_));
  const QSize cell(cellW, ProductCardDelegate::cardHeight(grid_->font(), false) + space::md);
  // Setting the size makes the view lay out its items again, so an unchanged cell is left alone.
  if (grid_->gridSize() != cell) grid_->setGridSize(cell);
}

}  // namespace zanvo::features::stock
