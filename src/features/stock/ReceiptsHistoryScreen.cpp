/*
 * Shows stock receipts as a searchable list inside two nested stacks: the outer one picks
 * progress, empty or list page, the inner one picks rows or the no-match text. refresh() is the
 * single path to the screen: it reads the provider, filters by search_, fills model_ and then
 * switches the stacks. It runs at the end of the constructor, on a provider change and on each
 * change of the search. A tapped row travels back through openReceipt, which looks up the
 * receipt's id in the model.
 */
#include "features/stock/ReceiptsHistoryScreen.h"

#include "core/format/Format.h"
#include "core/navigation/Routes.h"
#include "features/stock/StockWidgets.h"
#include "i18n/Strings.h"
#include "ui/models/LiveListModel.h"
#include "ui/models/LiveListView.h"
#include "ui/models/RowDelegate.h"
#include "ui/router/Router.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Roles.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/PageFrame.h"

#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zanvo::features::stock {

using namespace zanvo::ui;

namespace {
// The values are page indexes of body_, so they must keep the order in which the constructor adds
// its pages.
enum Body { kLoading, kEmpty, kList };
// Page indexes of results_, in the order of its addWidget calls: the list first, then the no-match
// label.
enum Results { kRows, kNoResults };

// Only two statuses are matched by name; whatever else arrives, an empty string included, shows as
// unpaid.
Pill statusPill(const QString& status) {
  if (status == QLatin1String("paid")) return {t().stock.paid, Tone::success};
  if (status == QLatin1String("partial")) return {t().stock.partial, Tone::warning};
  return {t().stock.unpaid, Tone::error};
}

// A date and time isolated left to right, so an Urdu line does not reorder its digits.
QString isolated(const QString& text) { return QChar(0x2066) + text + QChar(0x2069); }

RowView receiptView(const ReceiptRow& r) {
  RowView v;
  v.icon = QStringLiteral("receipt_long");
  v.title = r.vendorName;
  v.pills = {statusPill(r.paymentStatus)};
  // A receipt without a number shows its date and time alone.
  v.subtitle = r.receiptNumber ? t().stock.receivingNumber({.number = QString::number(*r.receiptNumber),
                                                            .date = isolated(receiptDateTimeText(r.receivedAt))})
                               : isolated(receiptDateTimeText(r.receivedAt));
  if (r.invoiceNumber) v.footnote = *r.invoiceNumber;
  v.amount = formatPkr(r.totalCost);
  v.chevron = true;
  return v;
}
}  // namespace

ReceiptsHistoryScreen::ReceiptsHistoryScreen(ScreenContext context, QWidget* parent)
    : QWidget(parent), ctx_(std::move(context)), container_(*ctx_.container) {
  const PageParts page = buildPage(this, t().stock.receiptsHistory, "receiptsHistoryScreen", [this] {
    if (ctx_.router) ctx_.router->go(routes::vendors());
  });
  auto* lay = page.body;

  body_ = new QStackedWidget(this);
  auto* loading = new QWidget(body_);
  auto* ld = new QVBoxLayout(loading);
  // Stretches of 1 above and 2 below put the spinner a third of the way down the spare height.
  ld->addStretch(1);
  ld->addWidget(new Spinner(32, loading), 0, Qt::AlignHCenter);
  ld->addStretch(2);
  body_->addWidget(loading);

  auto* empty = new QWidget(body_);
  auto* el = new QVBoxLayout(empty);
  el->addStretch(1);
  el->addWidget(new IconLabel("history", ColorRole::muted, 64, empty), 0, Qt::AlignHCenter);
  auto* emptyTitle = makeLabel(t().stock.noReceiptsYet, TextRole::titleLarge, empty);
  emptyTitle->setObjectName("receiptsEmpty");
  emptyTitle->setAlignment(Qt::AlignCenter);
  el->addWidget(emptyTitle);
  auto* emptyBody = makeLabel(t().stock.receiptsAppearHere, TextRole::bodyMedium, empty);
  emptyBody->setAlignment(Qt::AlignCenter);
  emptyBody->setWordWrap(true);
  setTextColor(emptyBody, ColorRole::secondary);
  el->addWidget(emptyBody);
  el->addStretch(2);
  body_->addWidget(empty);

  auto* listPage = new QWidget(body_);
  auto* ll = new QVBoxLayout(listPage);
  ll->setContentsMargins(space::page, space::lg, space::page, 0);
  ll->setSpacing(space::md);
  searchBox_ = new QLineEdit(listPage);
  searchBox_->setObjectName("receiptsSearch");
  searchBox_->setPlaceholderText(t().stock.searchReceipts);
  searchBox_->addAction(materialIcon("search", ColorRole::muted, 20), QLineEdit::LeadingPosition);
  connect(searchBox_, &QLineEdit::textChanged, this, [this](const QString& s) { setSearch(s); });
  ll->addWidget(searchBox_);
  results_ = new QStackedWidget(listPage);
  // The rows handed to the model are already filtered, so its indexes count shown receipts, not
  // stored ones.
  model_ = new LiveListModel<ReceiptRow>([](const ReceiptRow& r) { return r.id; }, this);
  // The row is composed from the model when the delegate asks for it, so no second copy of the
  // texts has to be kept in step.
  auto* delegate = new RowDelegate([this](const QModelIndex& i) { return receiptView(model_->at(i.row())); },
                                   RowStyle{.card = true, .fitTexts = true}, this);
  auto* list = new LiveListView(model_, delegate, results_);
  list->setObjectName("receiptsList");
  setSurface(list->list(), Surface::page);  // cards on the page colour
  connect(list, &LiveListView::rowTapped, this, [this](int row) { openReceipt(row); });
  results_->addWidget(list);
  noResults_ = makeLabel(QString(), TextRole::bodyLarge, results_);
  noResults_->setObjectName("receiptsNoResults");
  noResults_->setAlignment(Qt::AlignCenter);
  noResults_->setWordWrap(true);
  setTextColor(noResults_, ColorRole::muted);
  results_->addWidget(noResults_);
  ll->addWidget(results_, 1);
  body_->addWidget(listPage);
  lay->addWidget(body_, 1);

  // Subscribing comes after all widgets exist, because refresh() touches both stacks, the model
  // and the no-match label. The direct call then fills the page from what the provider holds now.
  sub_ = container_.listen(receiptsHistoryProvider, [this] { refresh(); });
  refresh();
}

void ReceiptsHistoryScreen::setSearch(const QString& text) {
  search_ = text;
  // setText emits textChanged, which calls this method again; by then the texts are equal, so the
  // nesting stops there. While the user types they are equal from the start, which also keeps
  // setText from moving the cursor to the end.
  if (searchBox_->text() != text) searchBox_->setText(text);
  refresh();
}

void ReceiptsHistoryScreen::refresh() {
  const auto& v = container_.read(receiptsHistoryProvider);
  // A first load that failed keeps the progress indicator: there is nothing to show yet.
  if (!v.hasValue()) {
    body_->setCurrentIndex(kLoading);
    return;
  }
  const auto& rows = v.value();
  if (rows.empty()) {
    // Clearing the model keeps shownRows() and openReceipt() from working on receipts that are no
    // longer there.
    model_->setRows({});
    body_->setCurrentIndex(kEmpty);
    return;
  }
  model_->setRows(receiptsMatching(rows, search_));
  body_->setCurrentIndex(kList);
  // Set even when rows were found; the label is then on the hidden page, and noResultsText() still
  // returns it.
  noResults_->setText(t().stock.noResultsFor({.query = search_}));
  results_->setCurrentIndex(model_->rows().empty() ? kNoResults : kRows);
}

void ReceiptsHistoryScreen::openReceipt(int row) {
  // Guards against a row number that no longer fits, since a refresh can shorten the list.
  if (row < 0 || row >= int(model_->rows().size()) || !ctx_.router) return;
  ctx_.router->go(routes::receivingSlip(model_->at(row).id));
}

const std::vector<ReceiptRow>& ReceiptsHistoryScreen::shownRows() const { return model_->rows(); }

ReceiptsHistoryScreen::Shown ReceiptsHistoryScreen::shown() const {
  switch (body_->currentIndex()) {
    case kLoading: return Shown::loading;
    case kEmpty: return Shown::empty;
    // The inner stack keeps its last index while progress or the empty page is up, so it is
    // consulted only for the list page.
    default: return results_->currentIndex() == kNoResults ? Shown::noResults : Shown::list;
  }
}

QString ReceiptsHistoryScreen::noResultsText() const { return noResults_->text(); }

}  // namespace zanvo::features::stock
