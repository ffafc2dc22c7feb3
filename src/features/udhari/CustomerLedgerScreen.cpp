/*
 * Shows one customer's credit ledger: balance, filters and entries, with ways to record a payment
 * or open a sale's bill. The widgets are built once; after that each change in the customer, the
 * account, its ledger or the filter query runs one refresh that reads the sources again and
 * rewrites the page. The filter query lives in the container, so the search box and chips only
 * send changes there and are redrawn from it. The ledger can be followed only once the account is
 * known, so its subscription moves with the account's id.
 */
#include "features/udhari/CustomerLedgerScreen.h"

#include "core/format/Format.h"
#include "core/navigation/Location.h"
#include "core/navigation/Routes.h"
#include "data/customers/CustomerQueries.h"
#include "data/shared/Clock.h"
#include "features/udhari/SaleBillSheet.h"
#include "features/udhari/UdhariWidgets.h"
#include "i18n/Strings.h"
#include "ui/models/LiveListView.h"
#include "ui/models/RowDelegate.h"
#include "ui/models/RowViews.h"
#include "ui/router/Router.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/FitStack.h"
#include "ui/widgets/IconTextButton.h"
#include "ui/widgets/TextAlign.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace zanvo::features {

using namespace zanvo::ui;
using namespace zanvo::features::udhari;

// Accepts two kinds of origin: the customers page exactly, or a path under the vendors that also
// passes the back origin check. A missing parameter reads as an empty string and, like any other
// value, leads to the udhari page.
QString ledgerBackRoute(const nav::Location& location) {
  const QString from = location.params.value(QStringLiteral("from"));
  if (from == routes::customers()) return routes::customers();
  // A vendor who is also a customer: the ledger was opened from that vendor's page.
  if (from.startsWith(QLatin1String("/vendors/")) && nav::safeBackOrigin(from)) return from;
  return routes::udhari();
}

// The udhari page is the default way back, so it is left out of the route. A ledger opened from an
// accepted vendor path keeps that path, and reopening it through this route leads back to the same
// vendor.
QString ledgerRoute(const QString& customerId, const nav::Location& location) {
  const QString back = ledgerBackRoute(location);
  return routes::customerLedger(customerId, back != routes::udhari() ? back : QString());
}

namespace {

// A centred block of an icon, a text and optionally a button.
QWidget* block(QWidget* parent, const QString& icon, const QString& text, const QString& name, QPushButton** button) {
  auto* w = new QWidget(parent);
  w->setObjectName(name);
  auto* lay = new QVBoxLayout(w);
  lay->setContentsMargins(space::lg, space::xxl, space::lg, space::xxl);
  lay->setSpacing(space::sm);
  lay->addWidget(new IconLabel(icon, ColorRole::muted, 40, w), 0, Qt::AlignHCenter);
  auto* label = makeLabel(text, TextRole::bodyMedium, w);
  label->setObjectName(name + "Text");
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignCenter);
  setTextColor(label, ColorRole::secondary);
  lay->addWidget(label);
  // A caller that passes null gets a block without a button; otherwise the pointer is filled so
  // the caller can connect it.
  if (button) {
    *button = new QPushButton(materialIcon("clear_all", ColorRole::primary, 18), t().udhari.clearFilters, w);
    (*button)->setObjectName(name + "Clear");
    setVariant(*button, "text");
    lay->addWidget(*button, 0, Qt::AlignHCenter);
  }
  lay->addStretch(1);
  return w;
}

}  // namespace

// The container and the customer id are read from the ctx_ member, because the parameter has been
// moved from by then. ctx_ must therefore stay declared before both.
CustomerLedgerScreen::CustomerLedgerScreen(ScreenContext ctx, QWidget* parent)
    : QWidget(parent), ctx_(std::move(ctx)), container_(*ctx_.container), customerId_(ctx_.match.param("customerId")) {
  setObjectName("customerLedgerScreen");
  setAttribute(Qt::WA_StyledBackground);
  setSurface(this, Surface::page);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  pages_ = new QStackedWidget(this);
  outer->addWidget(pages_);
  const QString back = ledgerBackRoute(ctx_.match.location);
  Router* router = ctx_.router;
  // The loading view's arrow leaves the filter alone.
  pages_->addWidget(loadingPage(pages_, [router, back] {
    if (router) router->go(back);
  }));
  // Has to be the second page: refresh picks loading as index 0 and the ledger as index 1.
  pages_->addWidget(buildLedgerPage(back));
  // Comes last, since the first refresh writes to labels, chips and rows that must exist by now.
  listenToSources();
}

QWidget* CustomerLedgerScreen::buildLedgerPage(const QString& back) {
  Router* router = ctx_.router;
  auto* page = new QWidget(pages_);
  auto* lay = new QVBoxLayout(page);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  lay->addWidget(pageBar(
      page, QString(),
      [this, router, back] {
        // The query is not tied to a customer, so it is reset on the way out; left alone, it could
        // filter the next ledger opened.
        container_.read(ledgerQueryProvider).set(LedgerQuery{});
        if (router) router->go(back);
      },
      &title_, QStringLiteral("ledgerBack")));
  lay->addWidget(divider(page));

  // One scrolling column: header, filter bar and the rows (painted as they come into view).
  auto* scroll = new QScrollArea(page);
  scroll->setObjectName("ledgerScroll");
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* column = new QWidget(scroll);
  auto* columnLay = new QVBoxLayout(column);
  columnLay->setContentsMargins(0, 0, 0, space::lg);
  columnLay->setSpacing(0);
  auto* top = new QWidget(column);
  auto* tl = new QVBoxLayout(top);
  tl->setContentsMargins(space::lg, space::lg, space::lg, space::sm);
  tl->setSpacing(space::md);
  tl->addWidget(buildBalanceHeader(top));
  tl->addWidget(makeLabel(t().udhari.ledger, TextRole::titleMedium, top));
  tl->addWidget(buildFilterBar(top));
  columnLay->addWidget(top);
  columnLay->addWidget(buildRows(column));
  columnLay->addStretch(1);
  scroll->setWidget(column);
  lay->addWidget(scroll, 1);

  // Payment bar: always enabled, also at a zero balance.
  auto* pay = footButton(page, lay, QStringLiteral("payments"), QStringLiteral("recordPayment"));
  pay->setContent(t().udhari.recordPayment);
  // Hands the origin on by the same rule as the ledger's own route: only when it is not the
  // default.
  const QString payRoute = routes::recordPayment(customerId_, back != routes::udhari() ? back : QString());
  connect(pay, &QPushButton::clicked, this, [router, payRoute] {
    if (router) router->go(payRoute);
  });
  return page;
}

// The phone, balance and limit labels start empty; refreshHeader fills and colours them once the
// customer is known.
QFrame* CustomerLedgerScreen::buildBalanceHeader(QWidget* top) {
  header_ = new QFrame(top);
  header_->setObjectName("balanceHeader");
  auto* hl = new QVBoxLayout(header_);
  hl->setContentsMargins(space::lg, space::md, space::lg, space::md);
  hl->setSpacing(space::xs);
  auto* phoneRow = new QHBoxLayout;
  phoneRow->setSpacing(space::xs);
  phoneRow->addWidget(new IconLabel("phone", ColorRole::secondary, 16, header_));
  phone_ = makeLabel(QString(), TextRole::bodySmall, header_);
  phone_->setObjectName("ledgerPhone");
  alignReadingStart(phone_);
  keepLatin(phone_);  // figures alone
  setTextColor(phone_, ColorRole::secondary);
  phoneRow->addWidget(phone_, 1);
  hl->addLayout(phoneRow);
  auto* caption = makeLabel(t().udhari.currentBalance, TextRole::labelMedium, header_);
  setTextColor(caption, ColorRole::secondary);
  hl->addWidget(caption);
  balance_ = makeLabel(QString(), TextRole::displayMedium, header_);
  balance_->setObjectName("ledgerBalance");
  alignReadingStart(balance_);
  keepLatin(balance_);  // an amount alone
  setTextWeight(balance_, QFont::ExtraBold);
  hl->addWidget(balance_);
  limit_ = makeLabel(QString(), TextRole::bodySmall, header_);
  limit_->setObjectName("ledgerLimit");
  alignReadingStart(limit_);
  limit_->setWordWrap(true);
  hl->addWidget(limit_);
  return header_;
}

QWidget* CustomerLedgerScreen::buildFilterBar(QWidget* top) {
  filterBar_ = new QWidget(top);
  filterBar_->setObjectName("ledgerFilterBar");
  auto* fl = new QVBoxLayout(filterBar_);
  fl->setContentsMargins(0, 0, 0, 0);
  fl->setSpacing(space::sm);
  search_ = searchField(filterBar_, t().udhari.ledgerSearchHint, QStringLiteral("ledgerSearch"));
  // Set before the signal is connected, so showing the stored search does not send it back as a
  // change.
  search_->setText(query().search);  // a ledger opened under a filter shows its search
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
    // The flag is up while code writes to the box, so only the user's typing reaches the query
    // from here.
    if (!syncingField_) update(query().copyWith(text));
  });
  fl->addWidget(search_);
  fl->addWidget(buildFilterChips(filterBar_));
  fl->addWidget(buildCountLine(filterBar_));
  return filterBar_;
}

QScrollArea* CustomerLedgerScreen::buildFilterChips(QWidget* bar) {
  auto* chipScroll = new QScrollArea(bar);
  chipScroll->setFrameShape(QFrame::NoFrame);
  chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  chipScroll->setWidgetResizable(true);
  auto* chips = new QWidget(chipScroll);
  auto* cl = new QHBoxLayout(chips);
  cl->setContentsMargins(0, 0, 0, 0);
  cl->setSpacing(space::sm);
  const auto& u = t().udhari;
  const std::pair<QString, QString> types[] = {
      {u.filterAll, {}}, {u.filterPurchases, "shopping_cart"}, {u.filterPayments, "payments"}};
  const char* typeNames[] = {"chipAll", "chipPurchases", "chipPayments"};
  // The position in these arrays is cast to LedgerType, here and when the selection is drawn.
  // Reordering the chips or the enum alone would make a chip filter by the wrong type.
  for (int i = 0; i < 3; ++i) {
    auto* c = chip(chips, types[i].first, typeNames[i], types[i].second);
    // A narrow row scrolls rather than cut a chip's words.
    c->setSizePolicy(QSizePolicy::Minimum, c->sizePolicy().verticalPolicy());
    connect(c, &QPushButton::clicked, this, [this, i] { update(query().copyWith(std::nullopt, LedgerType(i))); });
    typeChips_.push_back(c);
    cl->addWidget(c);
  }
  auto* rule = new QFrame(chips);
  setSurface(rule, Surface::divider);
  rule->setFixedSize(1, 20);
  cl->addWidget(rule);
  const QString ranges[] = {u.rangeThisMonth, u.rangeThreeMonths};
  const char* rangeNames[] = {"chipThisMonth", "chipThreeMonths"};
  for (int i = 0; i < 2; ++i) {
    auto* c = chip(chips, ranges[i], rangeNames[i]);
    // The range chips have no chip for "all", so they are shifted by one: the first stands for
    // LedgerRange(1), the second for LedgerRange(2). refreshFilterBar uses the same shift.
    const auto range = LedgerRange(i + 1);
    connect(c, &QPushButton::clicked, this, [this, range] {
      // Read at the click, not when the chip is built, so the comparison uses the range in force.
      // Tapping the selected chip turns it off: with LedgerRange(1) set, the first chip gives all
      // and the second gives LedgerRange(2).
      const LedgerQuery q = query();
      update(q.copyWith(std::nullopt, std::nullopt, q.range == range ? LedgerRange::all : range));
    });
    rangeChips_.push_back(c);
    cl->addWidget(c);
  }
  cl->addStretch(1);
  chipScroll->setWidget(chips);
  // Measured after the last chip is added, since the hint depends on what the row holds.
  chipScroll->setFixedHeight(chips->sizeHint().height() + 4);
  return chipScroll;
}

QWidget* CustomerLedgerScreen::buildCountLine(QWidget* bar) {
  countLine_ = new QWidget(bar);
  auto* cnt = new QHBoxLayout(countLine_);
  cnt->setContentsMargins(0, 0, 0, 0);
  cnt->addWidget(new IconLabel("filter_list", ColorRole::secondary, 16, countLine_));
  count_ = makeLabel(QString(), TextRole::bodySmall, countLine_);
  count_->setObjectName("ledgerCount");
  setTextColor(count_, ColorRole::secondary);
  cnt->addWidget(count_, 1);
  auto* clear = new QPushButton(t().udhari.clearFilters, countLine_);
  clear->setObjectName("ledgerClearFilters");
  setVariant(clear, "text");
  connect(clear, &QPushButton::clicked, this, [this] { clearFilters(); });
  cnt->addWidget(clear);
  return countLine_;
}

// The rows, the no-match block or the empty block.
QWidget* CustomerLedgerScreen::buildRows(QWidget* column) {
  // The order in which the three pages are added is fixed: rows 0, no matches 1, empty 2. refresh
  // chooses between them by number.
  const auto& u = t().udhari;
  body_ = new FitStack(column);
  model_ = new LiveListModel<CreditLedgerEntry>([](const CreditLedgerEntry& e) { return e.id; }, this);
  // Each row's view is made from the model when asked for, with the clock read at that moment
  // rather than when the screen was built.
  delegate_ =
      new RowDelegate([this](const QModelIndex& i) { return ledgerRowView(model_->at(i.row()), zanvo::clock().now()); },
                      RowStyle{}, this);
  list_ = new LiveListView(model_, delegate_, body_);
  list_->setObjectName("ledgerRows");
  connect(list_, &LiveListView::rowTapped, this, [this](int row) { openRow(row); });
  auto* listBox = new QWidget(body_);
  auto* lb = new QVBoxLayout(listBox);
  lb->setContentsMargins(space::lg, 0, space::lg, space::sm);
  auto* card = new QFrame(listBox);
  setSurface(card, Surface::card);
  auto* cardLay = new QVBoxLayout(card);
  cardLay->setContentsMargins(1, 1, 1, 1);
  cardLay->addWidget(list_);
  lb->addWidget(card);
  body_->addWidget(listBox);
  QPushButton* noMatchClear = nullptr;
  body_->addWidget(block(body_, "search_off", u.noLedgerMatches, QStringLiteral("ledgerNoMatches"), &noMatchClear));
  connect(noMatchClear, &QPushButton::clicked, this, [this] { clearFilters(); });
  body_->addWidget(block(body_, "receipt_long", u.noLedgerActivity, QStringLiteral("ledgerEmpty"), nullptr));
  return body_;
}

// The account listener moves the ledger subscription before it refreshes, so the refresh already
// reads the new account's ledger. The two calls at the end do the first fill without waiting for a
// change.
void CustomerLedgerScreen::listenToSources() {
  customerSub_ = container_.listen(customerByIdProvider(customerId_), [this] { refresh(); });
  accountSub_ = container_.listen(creditAccountForCustomerProvider(customerId_), [this] {
    watchAccount();
    refresh();
  });
  querySub_ = container_.listen(ledgerQueryProvider, [this] { refresh(); });
  watchAccount();
  refresh();
}

LedgerQuery CustomerLedgerScreen::query() const { return container_.read(ledgerQueryProvider).state(); }

// Draws nothing itself; the query's listener runs refresh, so a chip, the search box and a reset
// all take the same path.
void CustomerLedgerScreen::update(const LedgerQuery& next) { container_.read(ledgerQueryProvider).set(next); }

void CustomerLedgerScreen::clearFilters() {
  // Without the flag, clearing the box would first send a query with only the search emptied, and
  // then the full reset would follow as a second change.
  syncingField_ = true;
  search_->clear();
  syncingField_ = false;
  update(LedgerQuery{});
}

void CustomerLedgerScreen::watchAccount() {
  const auto& v = container_.read(creditAccountForCustomerProvider(customerId_));
  // While the account is loading or failed it counts as none, which gives a zero balance and no
  // ledger.
  account_ = v.hasValue() ? v.value() : std::nullopt;
  const QString id = account_ ? account_->id : QString();
  // An account that changes but keeps its id, for example with a new balance, has just been stored
  // above; its ledger subscription can stay.
  if (id == watchedAccount_) return;
  watchedAccount_ = id;
  // Let go before the new id is checked, so a customer left without an account no longer follows
  // the former ledger.
  ledgerSub_ = {};
  if (!id.isEmpty()) ledgerSub_ = container_.listen(creditLedgerProvider(id), [this] { refresh(); });
}

// Rebuilds all that is shown from the current sources, whichever of them changed. The account
// comes from watchAccount, which has to run first when it changes.
void CustomerLedgerScreen::refresh() {
  const auto& c = container_.read(customerByIdProvider(customerId_));
  customer_ = c.hasValue() ? c.value() : std::nullopt;
  // A customer still loading, failed or not found shows the loading page, and the rest of the
  // screen is left as it was.
  if (!customer_) {
    pages_->setCurrentIndex(0);
    return;
  }
  pages_->setCurrentIndex(1);
  // Emptied first, so a ledger without a value never leaves the entries of an earlier one on show.
  loaded_.clear();
  if (!watchedAccount_.isEmpty()) {
    const auto& l = container_.read(creditLedgerProvider(watchedAccount_));
    if (l.hasValue()) loaded_ = l.value();
  }
  // Kept as a member because openRow finds the tapped entry by its row number here; the model is
  // given the same list below.
  shown_ = filterLedger(loaded_, query(), zanvo::clock().now());
  title_->setText(customer_->displayName());
  title_->setToolTip(plainToolTip(customer_->displayName()));
  refreshHeader();
  refreshFilterBar();
  model_->setRows(shown_);
  // Tells a filter that hides everything from a ledger with nothing in it: 12 entries with 0 shown
  // gives page 1, and 0 entries gives page 2.
  body_->setCurrentIndex(!shown_.empty() ? 0 : !loaded_.empty() ? 1 : 2);
  // The rows take their whole height; the column scrolls them with the header.
  QListView* view = list_->list();
  view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Relies on all rows having the same height: 10 rows of 56 px in a view without a frame give
  // 562.
  const int rowsHeight = int(shown_.size()) * delegate_->rowHeight(view->font()) + 2 * view->frameWidth() + 2;
  list_->setFixedHeight(std::max(rowsHeight, 1));
  view->scrollToTop();
  QPointer<QListView> guard(view);
  // Scrolls once more from the event loop, as layout work still pending for the new rows and
  // height may move the view after the first call.
  QTimer::singleShot(0, view, [guard] {
    if (guard) guard->scrollToTop();
  });
}

void CustomerLedgerScreen::refreshHeader() {
  // No account means a balance of 0, and a missing credit limit is treated like a limit of 0,
  // which means no limit.
  const double balance = account_ ? account_->currentBalance : 0;
  const double limit = customer_->creditLimit.value_or(0);
  // Reaching the limit is not exceeding it: with a limit of 5000, a balance of 5000 is within it
  // and 5001 is over.
  const bool over = limit > 0 && balance > limit;
  const ColorRole tint = balance > 0 ? ColorRole::warning : ColorRole::success;
  setSurface(header_, Surface::banner, over ? ColorRole::error : tint);
  header_->setProperty("overLimit", over);
  // The over-limit border is a stronger line than the tint's.
  header_->setStyleSheet(over ? QStringLiteral("QFrame#balanceHeader { border-width: 2px; }") : QString());
  phone_->setText(customer_->phone);
  balance_->setText(formatPkr(balance));
  // Being over the limit is tested first, as such a balance is also above zero. A balance of zero
  // or below takes the success colour, in the figure as in the tint.
  setTextColor(balance_, over ? ColorRole::error : balance > 0 ? ColorRole::primary : ColorRole::success);
  limit_->setVisible(limit > 0);
  if (limit > 0) {
    const auto& u = t().udhari;
    limit_->setText(over ? u.exceedsCreditLimit({.amount = formatPkr(limit)})
                         : u.creditLimit({.amount = formatPkr(limit)}));
    setTextColor(limit_, over ? ColorRole::error : ColorRole::muted);
    // Both weights are set, because the label is reused and would otherwise stay bold once the
    // balance is back within the limit.
    setTextWeight(limit_, over ? QFont::Bold : QFont::Normal);
  }
}

// Needs the loaded and shown entries of this refresh, as it prints both counts.
void CustomerLedgerScreen::refreshFilterBar() {
  const LedgerQuery q = query();
  // Depends on the whole ledger and not on the filtered rows, so a filter without matches leaves
  // the bar there to be changed.
  filterBar_->setVisible(!loaded_.empty());
  // While the user types, the box already equals the query and is left alone; writing the same
  // text again would move the cursor to its end. The flag keeps a real change from setting the
  // query again in the middle of a refresh.
  if (search_->text() != q.search) {
    syncingField_ = true;
    search_->setText(q.search);
    syncingField_ = false;
  }
  for (int i = 0; i < 3; ++i) setChipSelected(typeChips_[i], q.type == LedgerType(i));
  for (int i = 0; i < 2; ++i) setChipSelected(rangeChips_[i], q.range == LedgerRange(i + 1));
  countLine_->setVisible(q.isActive());
  count_->setText(
      t().udhari.showingCount({.shown = QString::number(shown_.size()), .total = QString::number(loaded_.size())}));
}

void CustomerLedgerScreen::openRow(int row) {
  // Entries without a sale have no bill to open, so tapping them does nothing.
  if (row < 0 || row >= int(shown_.size()) || !shown_[row].saleId) return;
  // The sheet also gets this ledger's route with its origin, so a return through it keeps the way
  // back to the customers or vendor page.
  showSaleBillSheet(ctx_, *shown_[row].saleId, ledgerRoute(customerId_, ctx_.match.location));
}

}  // namespace zanvo::features
