/*
 * Lists customers with search, paging and the balance each one owes. Search text and row limit
 * live in shared providers; changing them changes what the list model shows, and each model change
 * runs a resync that updates paging, the empty text and the watched accounts. Balances are not
 * part of the customer rows: they are watched separately for rows near the visible area, kept in
 * balances_, and read from there when a row is painted.
 */
#include "features/customers/CustomersScreen.h"

#include "core/format/Format.h"
#include "core/navigation/Routes.h"
#include "data/udhari/UdhariLedgerQueries.h"
#include "data/customers/CustomerQueries.h"
#include "features/customers/AddCustomerSheet.h"
#include "i18n/Strings.h"
#include "ui/common/UiClock.h"
#include "ui/models/LiveListView.h"
#include "ui/models/RowDelegate.h"
#include "ui/router/Router.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/InfiniteScroll.h"
#include "ui/widgets/PageFrame.h"
#include "ui/widgets/Skeleton.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zanvo::features {

using namespace zanvo::ui;

namespace {
// Both the step by which the row limit grows and the value it returns to for a new search.
constexpr int kPage = 50;
constexpr int kDebounceMs = 250;
}  // namespace

CustomersScreen::CustomersScreen(ScreenContext ctx, QWidget* parent)
    : QWidget(parent), ctx_(std::move(ctx)), container_(*ctx_.container) {
  setObjectName("customersScreen");
  setAttribute(Qt::WA_StyledBackground);
  setSurface(this, Surface::page);
  const auto& c = t().customers;
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  auto* bar = new QWidget(this);
  bar->setObjectName("appBar");
  auto* bl = new QVBoxLayout(bar);
  bl->setContentsMargins(space::page, space::md, space::page, space::sm);
  bl->setSpacing(space::sm);
  auto* title = makeLabel(c.title, TextRole::headlineMedium, bar);
  title->setObjectName("pageTitle");
  bl->addLayout(shellTitleRow(this, bar, title));
  // The field starts empty; the stored search still applies until it is changed or cleared.
  search_ = new QLineEdit(bar);
  search_->setObjectName("customersSearch");
  search_->setPlaceholderText(c.searchHint);
  search_->setClearButtonEnabled(true);
  search_->addAction(materialIcon("search", ColorRole::muted, 18), QLineEdit::LeadingPosition);
  search_->setMinimumHeight(40);
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { onQueryChanged(text); });
  bl->addWidget(search_);
  lay->addWidget(bar);

  model_ = new LiveListModel<Customer>(container_, [](const Customer& x) { return x.id; }, this);
  model_->setSource(customersPagedProvider);
  auto* delegate = new RowDelegate(
      [this](const QModelIndex& i) {
        const Customer& x = model_->at(i.row());
        RowView v;
        v.icon = QStringLiteral("person");
        v.iconTone = Tone::primary;
        v.title = x.displayName();
        v.subtitle = x.phone;
        // Reads 0 until the row's account has been read, so a row may first paint with a chevron
        // and then switch to an amount.
        const double balance = balances_.value(x.id, 0);
        // Only a positive balance shows an amount; zero and negative balances look like no debt.
        if (balance > 0) {
          v.amount = formatPkr(balance);
          v.amountTone = Tone::warning;
          v.amountNote = t().customers.owes;
          v.amountNoteAbove = true;
        } else {
          v.chevron = true;
        }
        return v;
      },
      RowStyle{}, this);
  list_ = new LiveListView(model_, delegate, this);
  list_->setObjectName("customersList");
  list_->setPlaceholder(new SkeletonList(7, true));
  // The last row clears the add button.
  list_->list()->setStyleSheet(QStringLiteral("QListView { padding-bottom: 88px; }"));
  connect(list_, &LiveListView::rowTapped, this, [this](int row) { openRow(row); });
  auto* empty = new QWidget;
  auto* el = new QVBoxLayout(empty);
  el->addStretch(1);
  el->addWidget(new IconLabel("people", ColorRole::muted, 48, empty), 0, Qt::AlignHCenter);
  auto* emptyText = makeLabel(QString(), TextRole::bodyMedium, empty);
  emptyText->setObjectName("customersEmptyText");
  emptyText->setAlignment(Qt::AlignCenter);
  emptyText->setWordWrap(true);
  setTextColor(emptyText, ColorRole::secondary);
  el->addWidget(emptyText);
  el->addStretch(2);
  list_->setEmptyWidget(empty);
  auto* body = new QVBoxLayout;
  body->setContentsMargins(space::page - space::sm, 0, space::page - space::sm, 0);
  body->addWidget(list_);
  lay->addLayout(body, 1);

  // More rows are wanted while every asked-for row came back.
  auto& limit = container_.read(customersLimitProvider);
  // Raises the limit by one page, for instance from 50 to 100. It counts from the provider's
  // current value, because a new search may have lowered it since.
  more_ = new InfiniteScroll(list_->list(), false, [this] {
    auto& l = container_.read(customersLimitProvider);
    l.set(l.state() + kPage);
  });
  (void)limit;
  auto resync = [this] {
    const int rows = model_->rowCount();
    // A full answer suggests there is more: 50 rows at a limit of 50 keeps loading on, 37 rows
    // means the end was reached.
    more_->setHasMore(rows > 0 && rows >= container_.read(customersLimitProvider).state());
    refreshEmpty();
    // Put off to the next event loop turn, so the view can take in the model change before it is
    // asked which rows are visible.
    QTimer::singleShot(0, this, [this] { watchVisibleRows(); });
  };
  connect(model_, &QAbstractItemModel::rowsInserted, this, resync);
  connect(model_, &QAbstractItemModel::rowsRemoved, this, resync);
  connect(model_, &QAbstractItemModel::modelReset, this, resync);
  connect(model_, &QAbstractItemModel::layoutChanged, this, resync);
  // A status change can come without any row change, as when a load ends with no rows, and the
  // paging and empty text must still follow.
  connect(model_, &LiveListModelBase::statusChanged, this, resync);
  connect(list_->list()->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { watchVisibleRows(); });

  // The button belongs to no layout; placeAddButton() positions it over the list at each resize.
  add_ = new QToolButton(this);
  add_->setObjectName("addCustomer");
  add_->setIcon(materialIcon("person_add", ColorRole::onPrimary, 26));
  add_->setIconSize(QSize(26, 26));
  add_->setFixedSize(56, 56);
  add_->setToolTip(c.addCustomer);
  add_->setCursor(Qt::PointingHandCursor);
  setVariant(add_, "fab");
  add_->setStyleSheet(QStringLiteral("QToolButton { border-radius: 16px; }"));
  setSurface(add_, Surface::accent);
  connect(add_, &QToolButton::clicked, this, [this] { openAddSheet(); });
  // The model may already hold rows from before the signals were connected, so the state is set
  // once by hand.
  resync();
}

CustomersScreen::~CustomersScreen() = default;

void CustomersScreen::onQueryChanged(const QString& text) {
  // Drops the pending search, so only the last change within the 250 ms takes effect and clearing
  // the field cancels a search still waiting.
  debounce_.reset();
  if (text.isEmpty()) {
    // The clear button (or deleting everything) stores "" at once; the page size stays.
    container_.read(customersQueryProvider).set(QString());
    return;
  }
  debounce_ = uiClock().after(kDebounceMs, [this] {
    // The limit goes back first, so the new query does not run with a limit grown by scrolling
    // through the old results.
    container_.read(customersLimitProvider).set(kPage);
    container_.read(customersQueryProvider).set(search_->text());
  });
}

// Chooses the text by the stored search, not the field. The two differ when the screen opens with
// an earlier search still stored, and during the typing delay.
void CustomersScreen::refreshEmpty() {
  auto* label = findChild<QLabel*>("customersEmptyText");
  if (!label) return;
  const QString stored = container_.read(customersQueryProvider).state();
  label->setText(stored.isEmpty() ? t().customers.noCustomersTapAdd : t().customers.noMatches({.query = stored}));
}

void CustomersScreen::watchVisibleRows() {
  // Only the rows on screen watch their account, as tiles built when they scroll into view.
  QListView* view = list_->list();
  QSet<QString> wanted;
  const int rows = model_->rowCount();
  if (rows > 0 && view->isVisible()) {
    // indexAt() gives row -1 where no row lies. At the top that is taken as row 0; at the bottom
    // it means the rows end above the edge, so the last row is used.
    int first = view->indexAt(QPoint(1, 1)).row();
    int last = view->indexAt(QPoint(1, view->viewport()->height() - 2)).row();
    if (first < 0) first = 0;
    if (last < 0) last = rows - 1;
    // Two rows past the edge are included so their balances are ready for a small scroll: with
    // rows 4 to 10 visible out of 30, rows 4 to 12 are watched.
    for (int r = first; r <= std::min(last + 2, rows - 1); ++r) wanted.insert(model_->at(r).id);
  } else {
    // Without a visible view there are no positions to ask for, so up to the first 20 rows stand
    // in.
    for (int r = 0; r < std::min(rows, 20); ++r) wanted.insert(model_->at(r).id);
  }
  // Ends the watches of rows no longer wanted. Their last balances stay in balances_, so scrolling
  // back shows them at once.
  for (auto it = watches_.begin(); it != watches_.end();) {
    if (wanted.contains(it->first)) ++it;
    else it = watches_.erase(it);
  }
  for (const QString& id : wanted) {
    if (watches_.count(id)) continue;
    // Captures the id by value because the lambda is kept by the subscription after this loop
    // ends.
    auto read = [this, id] {
      const auto& v = container_.read(creditAccountForCustomerProvider(id));
      // An account still loading, failed or absent counts as 0.
      const double balance = v.hasValue() && v.value() ? v.value()->currentBalance : 0;
      // contains() tells a recorded 0 from the default 0, so the first reading is stored even when
      // nothing is owed.
      if (balances_.value(id, 0) == balance && balances_.contains(id)) return;
      balances_.insert(id, balance);
      // Repaints without touching the model, so a changed balance does not set off another resync.
      list_->list()->viewport()->update();
    };
    watches_.emplace(id, container_.listen(creditAccountForCustomerProvider(id), read));
    // The subscription is for later changes; this call takes the value that is there now.
    read();
  }
}

void CustomersScreen::openRow(int row) {
  if (row < 0 || row >= model_->rowCount() || !ctx_.router) return;
  ctx_.router->go(routes::customerLedger(model_->at(row).id, routes::customers()));
}

void CustomersScreen::openAddSheet() { showAddCustomerSheet(container_); }

void CustomersScreen::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  placeAddButton();
  // A new height changes which rows are visible, again read only after the view has been laid out.
  QTimer::singleShot(0, this, [this] { watchVisibleRows(); });
}

// Keeps the button in the bottom corner at the reading end: right for left-to-right, left for
// right-to-left. The 56 px button in a 400 px wide screen starts at 344 less the margin.
void CustomersScreen::placeAddButton() {
  const int m = space::page;
  const int x = layoutDirection() == Qt::RightToLeft ? m : width() - add_->width() - m;
  add_->move(x, height() - add_->height() - m);
  // Without this, the list could cover the button, as both are children of the screen.
  add_->raise();
}

}  // namespace zanvo::features
