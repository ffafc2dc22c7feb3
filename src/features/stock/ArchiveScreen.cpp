/*
 * Shows the archived products as a searchable grid of cards and brings one back after a
 * confirmation. The providers for products and categories feed `rows_` and `categories_`;
 * refresh() filters the rows into `shown_`, picks the page to show and works out the columns, and
 * showCards() turns the result into cards for the model. `restoring_` holds the ids being restored
 * and is merged into the cards there, so after changing it showCards() has to run again.
 */
#include "features/stock/ArchiveScreen.h"

#include "core/crash/CrashReporting.h"
#include "core/format/Format.h"
#include "core/icons/CategoryIcons.h"
#include "core/navigation/Routes.h"
#include "data/stock/ArchiveList.h"
#include "features/stock/StockWidgets.h"
#include "i18n/Strings.h"
#include "ui/models/LiveListView.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Roles.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ModalOverlay.h"
#include "ui/widgets/PageFrame.h"
#include "ui/widgets/Overlay.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zanvo::features::stock {

using namespace zanvo::ui;

namespace {
// The values are page numbers of the stacked widgets, so they must keep the order in which the
// constructor adds the pages. The same holds for Results.
enum Body { kEmptyArchive, kList };
enum Results { kGrid, kNoMatches };

QWidget* centredState(const QString& icon, const QString& title, const QString& body, QWidget* parent) {
  auto* w = new QWidget(parent);
  auto* l = new QVBoxLayout(w);
  // One part of the free space goes above and two below, so the message sits a third of the way
  // down, not in the middle.
  l->addStretch(1);
  l->addWidget(new IconLabel(icon, ColorRole::muted, 56, w), 0, Qt::AlignHCenter);
  auto* t1 = makeLabel(title, TextRole::titleLarge, w);
  t1->setAlignment(Qt::AlignCenter);
  t1->setWordWrap(true);
  l->addWidget(t1);
  if (!body.isEmpty()) {
    auto* t2 = makeLabel(body, TextRole::bodyMedium, w);
    t2->setAlignment(Qt::AlignCenter);
    t2->setWordWrap(true);
    setTextColor(t2, ColorRole::secondary);
    l->addWidget(t2);
  }
  l->addStretch(2);
  return w;
}
}  // namespace

ArchiveScreen::ArchiveScreen(ScreenContext context, QWidget* parent)
    : QWidget(parent), ctx_(std::move(context)), container_(*ctx_.container) {
  const PageParts page = buildPage(this, t().stock.archiveTitle, "archiveScreen", [this] { popOrGo(ctx_.router, routes::stock()); });
  auto* lay = page.body;

  body_ = new QStackedWidget(this);
  body_->addWidget(centredState("inventory_2_outlined", t().stock.archiveEmpty, t().stock.archiveEmptyBody, body_));
  auto* listPage = new QWidget(body_);
  auto* ll = new QVBoxLayout(listPage);
  ll->setContentsMargins(space::page, space::lg, space::page, 0);
  ll->setSpacing(space::md);
  searchBox_ = new QLineEdit(listPage);
  searchBox_->setObjectName("archiveSearch");
  searchBox_->setPlaceholderText(t().stock.searchHint);
  searchBox_->addAction(materialIcon("search", ColorRole::muted, 20), QLineEdit::LeadingPosition);
  setCompact(searchBox_);
  connect(searchBox_, &QLineEdit::textChanged, this, [this](const QString& s) { setSearch(s); });
  ll->addWidget(searchBox_);
  results_ = new QStackedWidget(listPage);
  // Painted cards in a wrapping grid: a tap (or Enter) on a card asks to bring it back.
  model_ = new LiveListModel<ArchiveCard>([](const ArchiveCard& c) { return c.row.id; }, this);
  model_->setText([](const ArchiveCard& c) { return c.row.name; });
  // The delegate reads `columns_` through this call whenever it measures or paints, and so sees a
  // new value without being told.
  delegate_ = new ArchiveCardDelegate(model_, [this] { return columns_; }, this);
  list_ = new LiveListView(model_, delegate_, results_, true);
  list_->setObjectName("archiveGrid");
  QListView* view = list_->list();
  view->setUniformItemSizes(false);  // a cell's width follows the view's
  view->setSpacing(0);
  setSurface(view, Surface::page);  // cards on the page colour
  view->viewport()->installEventFilter(this);
  connect(list_, &LiveListView::rowTapped, this, [this](int row) {
    // The row number is checked against the model before at() uses it, and a card already being
    // restored ignores taps.
    if (row < 0 || row >= int(model_->rows().size()) || model_->at(row).restoring) return;
    restore(model_->at(row).row.id);
  });
  results_->addWidget(list_);
  results_->addWidget(centredState("search_off", t().stock.archiveNoMatches, QString(), results_));
  ll->addWidget(results_, 1);
  body_->addWidget(listPage);
  lay->addWidget(body_, 1);

  // Either provider changing rereads both, so rows and categories are renewed together. While the
  // products have no value the list is empty, and the page for an empty archive shows.
  auto again = [this] {
    const auto& v = container_.read(archivedProductsProvider);
    rows_ = v.hasValue() ? v.value() : std::vector<ArchivedRow>{};
    categories_ = container_.read(categoriesByIdProvider);
    refresh();
  };
  subs_.push_back(container_.listen(archivedProductsProvider, again));
  subs_.push_back(container_.listen(categoriesByIdProvider, again));
  // The first fill is done by hand, after the widgets and the model that refresh() uses have been
  // created.
  again();
}

bool ArchiveScreen::showsEmptyArchive() const { return body_->currentIndex() == kEmptyArchive; }

// Serves typing and calls from code. When the box differs, setText fires textChanged and this runs
// once more; by then the texts are equal, so it goes no deeper.
void ArchiveScreen::setSearch(const QString& text) {
  search_ = text;
  if (searchBox_->text() != text) searchBox_->setText(text);
  refresh();
}

void ArchiveScreen::refresh() {
  // A card's restore that is still under way keeps its flag only while its row is listed.
  QSet<QString> listed;
  for (const auto& r : rows_) listed.insert(r.id);
  // Must come before showCards(). An id whose row has left the list is dropped, so if the product
  // is archived again later its card does not start out as "Saving...".
  restoring_.intersect(listed);
  shown_ = archivedMatching(rows_, search_);
  // The outer page looks at all rows, the inner one at the matches. With 5 archived products and a
  // search that finds none, the search box stays and only the grid gives way to the no-matches
  // message.
  body_->setCurrentIndex(rows_.empty() ? kEmptyArchive : kList);
  results_->setCurrentIndex(shown_.empty() ? kNoMatches : kGrid);
  // Set before the cards go to the model, because the delegate sizes them by this number.
  columns_ = archiveColumns(gridWidth());
  showCards();
}

void ArchiveScreen::showCards() {
  std::vector<ArchiveCard> cards;
  cards.reserve(shown_.size());
  for (const auto& row : shown_) {
    std::optional<CategoryIconFields> cat;
    // A product without a category, or with one that is not in the map, leaves `cat` empty, and
    // categoryIcon chooses the icon for that case.
    if (row.categoryId && categories_.contains(*row.categoryId)) {
      const Category& k = categories_.value(*row.categoryId);
      cat = CategoryIconFields{k.iconKey.value_or(QString()), k.name};
    }
    cards.push_back(ArchiveCard{row, categoryIcon(cat), restoring_.contains(row.id)});
  }
  model_->setRows(cards);
}

bool ArchiveScreen::eventFilter(QObject* watched, QEvent* e) {
  // A new width gives every cell a new size: lay the grid out again.
  if (e->type() == QEvent::Resize && watched == list_->list()->viewport()) list_->list()->doItemsLayout();
  return QWidget::eventFilter(watched, e);
}

// The column count follows the width of the screen, the cell size that of the viewport; this
// handles the first and eventFilter() the second. A width that keeps the same count needs nothing
// here.
void ArchiveScreen::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  const int columns = archiveColumns(gridWidth());
  if (columns != columns_) {
    columns_ = columns;
    list_->list()->doItemsLayout();
  }
}

// Takes off the left and right margins of the list page, so it has to change with them. The floor
// of 0 covers a screen narrower than its margins.
int ArchiveScreen::gridWidth() const { return std::max(0, width() - 2 * space::page); }

// Asks first and does the work in the callback, which captures the id by value because the
// reference may not last until the answer. The name is looked up only for the question.
void ArchiveScreen::restore(const QString& productId) {
  if (restoring_.contains(productId)) return;
  QString name;
  for (const auto& r : rows_)
    if (r.id == productId) name = r.name;
  QPointer<ArchiveScreen> self(this);
  askConfirm({t().stock.restoreProductTitle({.name = name}), t().stock.restoreProductBody, t().stock.cancel,
              t().stock.restore},
             [self, productId](bool yes) {
               // The dialog can outlive the screen, so the pointer is tested before any member is
               // touched.
               if (!yes || !self) return;
               self->restoring_.insert(productId);
               self->showCards();
               try {
                 restoreProduct(productId);
                 showSaved(t().stock.restored);
               } catch (const std::exception& error) {
                 reportOperationFailure(error, QString(), QStringLiteral("ui.archive_screen"));
                 showErrorFor(error);
               }
               // Tested again because the restore and its messages ran in between. The flag is
               // then cleared after success and failure alike, so a card whose restore failed can
               // be tapped again.
               if (!self) return;
               self->restoring_.remove(productId);
               self->showCards();
             });
}

}  // namespace zanvo::features::stock
