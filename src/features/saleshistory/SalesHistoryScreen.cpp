/*
 * Shows the rows that salesHistoryProvider yields and changes them only by way of providers and
 * the list model. Typing goes through a timer to applySearch(), which writes the query; nearing
 * the end of the list goes through loadMore() to the model, which shares the row limit with the
 * search and the filters sheet. Signals of the model and two subscriptions then call refreshBar()
 * and refreshEmpty(), so that the buttons and the empty text follow the state and are not set
 * where a change is made.
 */
#include "features/saleshistory/SalesHistoryScreen.h"

#include "core/navigation/Routes.h"
#include "data/saleshistory/SalesHistoryQueries.h"
#include "data/shared/Clock.h"
#include "features/saleshistory/SalesCsv.h"
#include "features/saleshistory/SalesFiltersSheet.h"
#include "features/saleshistory/SalesWidgets.h"
#include "i18n/Strings.h"
#include "ui/common/UiClock.h"
#include "ui/models/LiveListModel.h"
#include "ui/models/LiveListView.h"
#include "ui/models/RowViews.h"
#include "ui/router/Router.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/InfiniteScroll.h"
#include "ui/widgets/ScreenBar.h"
#include "ui/widgets/ShareReceiptDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QToolButton>
#include <QVBoxLayout>

namespace zanvo::features {

using namespace zanvo::ui;
using namespace zanvo::features::sales;

namespace {

// The wall clock (the write clock, which tests fix): what a shown or chosen date is measured from.
QDateTime uiNow() { return zanvo::clock().now(); }

}  // namespace

SalesHistoryScreen::SalesHistoryScreen(ScreenContext ctx, QWidget* parent) : QWidget(parent), ctx_(std::move(ctx)) {
  setObjectName(QStringLiteral("salesHistoryScreen"));
  // The container has to be present, as it is used unchecked here and below; the router and the
  // host are tested before use.
  state::ProviderContainer& c = *ctx_.container;
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  QHBoxLayout* bl = nullptr;
  auto* bar = topBar(this, &bl);
  bl->addSpacing(space::sm);
  bl->addWidget(makeLabel(t().sales.historyTitle, TextRole::titleLarge, bar), 1);
  filters_ = barButton(QStringLiteral("filter_list"), t().sales.filters, "salesFilters", bar);
  filters_->setCheckable(true);
  connect(filters_, &QToolButton::clicked, this, [this] { openFilters(); });
  export_ = barButton(QStringLiteral("download"), t().sales.exportCsv, "salesExport", bar);
  connect(export_, &QToolButton::clicked, this, [this] { exportCsv(); });
  bl->addWidget(filters_);
  bl->addWidget(export_);
  lay->addWidget(bar);

  auto* searchBox = new QWidget(this);
  auto* sl = new QHBoxLayout(searchBox);
  sl->setContentsMargins(space::lg, space::md, space::lg, space::sm);
  search_ = new QLineEdit(searchBox);
  search_->setObjectName(QStringLiteral("salesSearch"));
  search_->setPlaceholderText(t().sales.searchHint);
  search_->addAction(materialIcon(QStringLiteral("search"), ColorRole::muted, 20), QLineEdit::LeadingPosition);
  search_->setClearButtonEnabled(true);
  sl->addWidget(search_);
  lay->addWidget(searchBox);

  // One search a pause after the last key stroke, not one per key.
  connect(search_, &QLineEdit::textChanged, this,
          [this] { searchTimer_ = uiClock().after(kSearchDelayMs, [this] { applySearch(); }); });

  // Rows are known by their sale id, so a row can be recognised from one delivery to the next.
  model_ = new LiveListModel<SaleHistoryEntry>(c, [](const SaleHistoryEntry& e) { return e.id; }, this);
  // The model works on the same limit provider that applySearch() and the filters sheet set back
  // to 50, so the page size here must match theirs.
  model_->setPageLimit(salesLimitProvider, 50);
  model_->setSource(salesHistoryProvider);
  // The time is read whenever a row's view is built, not once for the screen, so a screen left
  // open past midnight works with the new day.
  auto* delegate = new RowDelegate([this](const QModelIndex& i) { return saleTileView(model_->at(i.row()), uiNow()); },
                                   RowStyle{.card = true}, this);
  list_ = new LiveListView(model_, delegate, this);
  list_->setObjectName(QStringLiteral("salesList"));
  auto* empty = new QWidget;
  auto* ev = new QVBoxLayout(empty);
  ev->setSpacing(space::sm);
  // One part of the free space goes above the message and two parts below, which puts it about a
  // third of the way down.
  ev->addStretch(1);
  ev->addWidget(new IconLabel(QStringLiteral("receipt_long"), ColorRole::muted, 48, empty), 0, Qt::AlignHCenter);
  emptyTitle_ = makeLabel(QString(), TextRole::titleMedium, empty);
  emptyTitle_->setObjectName(QStringLiteral("salesEmptyTitle"));
  emptyTitle_->setAlignment(Qt::AlignCenter);
  emptyTitle_->setWordWrap(true);
  ev->addWidget(emptyTitle_);
  emptyHint_ = makeLabel(t().sales.salesAppearAfterCheckout, TextRole::bodyMedium, empty);
  emptyHint_->setAlignment(Qt::AlignCenter);
  emptyHint_->setWordWrap(true);
  setTextColor(emptyHint_, ColorRole::secondary);
  ev->addWidget(emptyHint_);
  ev->addStretch(2);
  list_->setEmptyWidget(empty);
  auto* listBox = new QWidget(this);
  auto* lv = new QVBoxLayout(listBox);
  lv->setContentsMargins(space::lg, 0, space::lg, 0);
  lv->addWidget(list_);
  lay->addWidget(listBox, 1);
  // The route carries the sales list as its origin beside the sale's id, so the detail screen
  // knows where it was opened from.
  connect(list_, &LiveListView::rowTapped, this, [this](int row) {
    if (ctx_.router) ctx_.router->push(routes::saleDetail(model_->at(row).id, routes::sales()));
  });
  // More rows are asked for 400 px before the end, not only at the last row.
  scroll_ = new InfiniteScroll(list_->list(), false, [this] { loadMore(); });
  // Each delivery can change whether more rows exist and whether there are any to export, so both
  // the scroll watcher and the bar are updated.
  connect(model_, &LiveListModelBase::refreshed, this, [this] {
    scroll_->setHasMore(model_->canFetchMore());
    refreshBar();
  });
  connect(model_, &LiveListModelBase::statusChanged, this, [this] { refreshBar(); });

  subs_.push_back(c.listen(salesFiltersActiveProvider, [this] { refreshBar(); }));
  subs_.push_back(c.listen(salesQueryProvider, [this] { refreshEmpty(); }));
  // The bar and the empty text get their first state here, without waiting for a signal or a
  // provider change.
  refreshBar();
  refreshEmpty();
}

// Defined here and not in the header, where TimerHandle is only declared: unique_ptr needs the
// full type to delete it.
SalesHistoryScreen::~SalesHistoryScreen() = default;

void SalesHistoryScreen::applySearch() {
  // Letting go of the timer cancels a pending search, so a direct call is not followed by a second
  // run for the same text.
  searchTimer_.reset();
  state::ProviderContainer& c = *ctx_.container;
  // The limit is reset before the query is set, so a new search does not start with the many pages
  // the last list had grown to.
  c.read(salesLimitProvider).set(50);
  c.read(salesQueryProvider).set(search_->text());
  // The archive of older sales is asked while a search is set; what it finds arrives in the
  // local list by itself.
  if (search_->text().trimmed().isEmpty()) {
    // Dropping the subscription ends this screen's interest in the archive. Text of spaces alone
    // counts as no search here, although the query provider gets it untrimmed.
    archiveSub_ = {};
  } else {
    // The callback is empty because only holding the subscription matters; the found rows come
    // through the list's own provider.
    archiveSub_ = c.listen(salesArchiveSearchProvider, [] {});
  }
}

void SalesHistoryScreen::loadMore() {
  // The check is made here as well as by the scroll watcher, since this method can be called from
  // outside.
  if (model_->canFetchMore()) model_->fetchMore();
}

void SalesHistoryScreen::refreshBar() {
  const bool active = ctx_.container->read(salesFiltersActiveProvider);
  filters_->setChecked(active);
  // Filled while a filter is on, so a narrowed list is never mistaken for all sales.
  filters_->setIcon(materialIcon(active ? QStringLiteral("filter_alt") : QStringLiteral("filter_list"), ColorRole::primary, 22));
  filters_->setAttribute(Qt::WA_StyledBackground, true);
  // An invalid QVariant removes the dynamic property, which takes the chip background away when no
  // filter is on.
  filters_->setProperty("surface", active ? QVariant(surfaceValue(Surface::chip, ColorRole::primary)) : QVariant());
  setRadius(filters_, 20);
  // Needed for the changed surface property and radius to show.
  repolish(filters_);
  // Goes with the early return in exportCsv(): the button is there only while there are rows to
  // write.
  export_->setVisible(model_->rowCount() > 0);
}

void SalesHistoryScreen::refreshEmpty() {
  const QString query = ctx_.container->read(salesQueryProvider).state();
  // For the query "ali" the title names the search and the checkout hint is hidden; without a
  // query both the general title and the hint show.
  emptyTitle_->setText(query.isEmpty() ? t().sales.noSalesYet : t().sales.noResultsFor({.query = query}));
  emptyHint_->setVisible(query.isEmpty());
}

void SalesHistoryScreen::openFilters() {
  // A click on a checkable button has already toggled it, so the mark is set back to whether a
  // filter is really on.
  filters_->setChecked(ctx_.container->read(salesFiltersActiveProvider));
  openSalesFiltersSheet(*ctx_.container);
}

void SalesHistoryScreen::exportCsv() {
  if (model_->rowCount() == 0) return;
  // With one page of 50 rows loaded the text has 51 lines, the header included; rows not yet
  // scrolled to are left out.
  auto* dialog = ShareReceiptDialog::open(salesCsv(model_->rows()), QStringLiteral("sales-export.csv"),
                                          ctx_.host ? ctx_.host->window() : nullptr);
  dialog->setTitle(t().sales.exportCsv);
}

}  // namespace zanvo::features
