/*
 * Shows the product side of a sale as a search field, a strip of deal chips, category chips and a
 * grid of product cards. A change of search text or category, or a new catalogue, ends in
 * refilter(), which asks the filter for matching catalogue rows, hands them to the model and then
 * picks the page to show. The browser changes no sale itself: taps, submitted text and deals leave
 * through the BrowserActions callbacks, each of which may be unset. The sideways rows holding the
 * chips watch their own scroll range and show arrows only while the content overflows.
 */
#include "features/counter/ProductBrowser.h"

#include "core/format/Format.h"
#include "core/icons/CategoryIcons.h"
#include "i18n/Strings.h"
#include "ui/models/LiveListView.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ClearLayout.h"
#include "ui/widgets/EmptyNotice.h"
#include "ui/widgets/Skeleton.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

namespace zanvo::features {

using namespace zanvo::ui;

// ----- sideways row -----

HScrollRow::HScrollRow(QWidget* parent) : QWidget(parent) {
  auto* lay = new QHBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(space::xs);
  back_ = new QPushButton(this);
  forward_ = new QPushButton(this);
  for (QPushButton* b : {back_, forward_}) {
    setVariant(b, "text");
    // Without focus on click, using an arrow leaves the keyboard where it was, for example in the
    // search field.
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedWidth(32);
    b->hide();  // until the chips overflow
  }
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  back_->setIcon(materialIcon(rtl ? "chevron_right" : "chevron_left", ColorRole::secondary, 20));
  forward_->setIcon(materialIcon(rtl ? "chevron_left" : "chevron_right", ColorRole::secondary, 20));
  connect(back_, &QPushButton::clicked, this, [this] { scrollBy(-kStep); });
  connect(forward_, &QPushButton::clicked, this, [this] { scrollBy(kStep); });
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setWidgetResizable(true);
  scroll_->setFocusPolicy(Qt::NoFocus);
  inner_ = new QWidget;
  row_ = new QHBoxLayout(inner_);
  row_->setContentsMargins(0, 0, 0, 0);
  row_->setSpacing(space::sm);
  row_->addStretch(1);
  scroll_->setWidget(inner_);
  inner_->installEventFilter(this);
  connect(scroll_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { updateArrows(); });
  connect(scroll_->horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] { updateArrows(); });
  lay->addWidget(back_);
  lay->addWidget(scroll_, 1);
  lay->addWidget(forward_);
  updateArrows();
}

// The stretch must stay the last item, because it packs the chips together at the start of the
// row. Callers therefore insert chips at 0, 1, 2 and so on instead of appending them.
void HScrollRow::clear() {
  clearLayout(row_);
  row_->addStretch(1);
}

// The scroll bar clamps the value, so a step near an end is simply shorter: in a left-to-right row
// at 300 of 400, a step of 160 lands on 400. The valueChanged signal then updates the arrows.
void HScrollRow::scrollBy(int dx) {
  auto* bar = scroll_->horizontalScrollBar();
  bar->setValue(bar->value() + (layoutDirection() == Qt::RightToLeft ? -dx : dx));
}

void HScrollRow::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  updateArrows();
}

bool HScrollRow::eventFilter(QObject* o, QEvent* e) {
  if (o == inner_ && (e->type() == QEvent::LayoutRequest || e->type() == QEvent::Resize)) {
    // The scroll area does not take its height from its content here, so it is fixed to what the
    // chips ask for, again after each layout request or resize of the inner widget.
    scroll_->setFixedHeight(inner_->sizeHint().height());
    updateArrows();
  }
  return QWidget::eventFilter(o, e);
}

void HScrollRow::updateArrows() {
  auto* bar = scroll_->horizontalScrollBar();
  const bool overflow = bar->maximum() > 0;
  // isVisibleTo() tells whether the arrow would show if this row did. With isVisible(), an
  // overflowing row that is itself hidden, as the deals strip can be, would never match and would
  // queue this call again without end. The pending flag keeps it to one queued call at a time.
  if (back_->isVisibleTo(this) != overflow && !arrowsPending_) {
    // Shown or hidden once the layout pass that changed the range is over: shown in its
    // middle, the far arrow would be put where that pass had placed it while hidden, past the
    // row's end.
    arrowsPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          arrowsPending_ = false;
          // The range is read afresh, since it may have changed while the call was queued. Showing
          // or hiding the arrows changes the room for the chips, hence the further check
          // afterwards.
          const bool now = scroll_->horizontalScrollBar()->maximum() > 0;
          back_->setVisible(now);
          forward_->setVisible(now);
          updateArrows();
        },
        Qt::QueuedConnection);
  }
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const bool atStart = rtl ? bar->value() >= bar->maximum() : bar->value() <= 0;
  const bool atEnd = rtl ? bar->value() <= 0 : bar->value() >= bar->maximum();
  // With no overflow the value and the maximum are both 0, so the row is at its start and its end
  // at once and both arrows are disabled.
  back_->setEnabled(!atStart);
  forward_->setEnabled(!atEnd);
}

// ----- browser -----

namespace {

QPushButton* chip(const QString& text, const QString& icon, bool selected, QWidget* parent) {
  // A button reads "&" as the mark of a shortcut letter; names show it as it is.
  auto* b = new QPushButton(QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")), parent);
  setVariant(b, "chip");
  b->setProperty("selected", selected);
  b->setIcon(materialIcon(icon, selected ? ColorRole::onPrimary : ColorRole::secondary, 18));
  // Chips can be reached with Tab, but a click on one does not move the focus.
  b->setFocusPolicy(Qt::TabFocus);
  // A style sheet does not notice a changed dynamic property by itself, so the style is applied
  // again after "selected" is set.
  repolish(b);
  return b;
}

}  // namespace

ProductBrowser::ProductBrowser(BrowserActions actions, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)) {
  setObjectName("productBrowser");
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(space::xs);
  auto* lay = new QVBoxLayout;
  lay->setContentsMargins(space::lg, space::md, space::lg, 0);
  lay->setSpacing(space::sm);
  outer->addLayout(lay);

  search_ = new QLineEdit(this);
  search_->setObjectName("saleSearch");
  search_->setPlaceholderText(t().sale.searchProducts);
  search_->setToolTip(t().sale.searchProducts + QStringLiteral(" (F2, /)"));
  search_->addAction(materialIcon("search", ColorRole::muted, 20), QLineEdit::LeadingPosition);
  search_->setClearButtonEnabled(true);
  search_->installEventFilter(this);
  // Typing, the clear button, Esc and setQuery() all arrive here, so query_ always follows the
  // field and is filtered in one place.
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
    query_ = text;
    refilter(false);
  });
  connect(search_, &QLineEdit::returnPressed, this, [this] {
    // The text is copied before the field is emptied. Clearing it also drops the filter through
    // textChanged, so the grid returns to the whole chosen category. Text of only spaces submits
    // nothing and stays in the field.
    const QString code = search_->text().trimmed();
    if (code.isEmpty()) return;
    if (actions_.submit) actions_.submit(code);
    search_->clear();
  });
  lay->addWidget(search_);

  deals_ = new HScrollRow(this);
  deals_->setObjectName("dealsStrip");
  deals_->hide();
  lay->addWidget(deals_);
  chips_ = new HScrollRow(this);
  chips_->setObjectName("categoryChips");
  lay->addWidget(chips_);

  // The order in which pages are added fixes their numbers, on which updatePage() and shownPage()
  // rely: 0 skeleton, 1 empty notice, 2 grid.
  pages_ = new QStackedWidget(this);
  auto* skeleton = new SkeletonGrid(3, SaleCardDelegate::tileHeight(font()) - SaleCardDelegate::kGap, pages_);
  skeleton->setObjectName("gridSkeleton");
  pages_->addWidget(skeleton);
  pages_->addWidget(
      emptyNotice("gridEmpty", "inventory_2", t().sale.noProductsMatch, t().sale.noProductsHint, space::xxl, pages_));
  grid_ = new QListView(pages_);
  grid_->setObjectName("productGrid");
  setUpListView(grid_, true);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setSelectionRectVisible(false);
  grid_->setFocusPolicy(Qt::StrongFocus);
  // The cards sit on the page's colour, as the rest of the screen.
  setSurface(grid_, Surface::page);
  grid_->viewport()->setAutoFillBackground(false);
  model_ = new ProductGridModel(this);
  delegate_ = new SaleCardDelegate([this](const QModelIndex& i) { return model_->cardView(i.row()); }, this);
  delegate_->setOnTap([this](const QModelIndex& i) {
    // The view knows positions in the filtered list, while the callback expects an index into the
    // catalogue; productAt() translates between them.
    if (actions_.tap && i.isValid()) actions_.tap(model_->productAt(i.row()));
  });
  grid_->setModel(model_);
  grid_->setItemDelegate(delegate_);
  // Installed only once the delegate exists, because a resize of the grid runs updateCell(), which
  // uses it.
  grid_->installEventFilter(this);
  pages_->addWidget(grid_);
  // The cards' own half gap lines their edges up with the search field's.
  auto* gridBox = new QVBoxLayout;
  gridBox->setContentsMargins(space::lg - SaleCardDelegate::kGap / 2, 0, space::lg - SaleCardDelegate::kGap / 2,
                              space::lg - SaleCardDelegate::kGap / 2);
  gridBox->addWidget(pages_);
  outer->addLayout(gridBox, 1);
  rebuildChips();
  updatePage();
}

// The rank is stored before filtering so that both take effect together. setRank() alone only
// stores it, and the order shown follows at the next filtering.
void ProductBrowser::setCatalogue(std::shared_ptr<const SaleCatalogue> catalogue, const QHash<QString, int>& rank) {
  catalogue_ = std::move(catalogue);
  rank_ = rank;
  refilter(true);
}

void ProductBrowser::setCategories(const std::vector<Category>& categories) {
  // An unchanged list leaves the chips alone, which keeps their scroll position and focus.
  if (categories == categories_) return;
  categories_ = categories;
  QHash<QString, Category> byId;
  for (const auto& c : categories_) byId.insert(c.id, c);
  model_->setCategories(byId);
  rebuildChips();
}

void ProductBrowser::setDeals(const std::vector<Deal>& deals) {
  deals_->clear();
  deals_->setVisible(!deals.empty());
  int k = 0;
  for (const Deal& d : deals) {
    auto* b = chip(d.name + QStringLiteral(" · ") + formatPkr(d.price), "local_offer", false, deals_);
    b->setObjectName("dealChip");
    // Each chip keeps its own copy, since the caller's vector may be gone by the time it is
    // clicked.
    const Deal deal = d;
    connect(b, &QPushButton::clicked, this, [this, deal] {
      if (actions_.addDeal) actions_.addDeal(deal);
    });
    deals_->row()->insertWidget(k++, b);
  }
}

void ProductBrowser::setReady(bool ready) {
  if (ready == ready_) return;
  ready_ = ready;
  updatePage();
}

void ProductBrowser::setColumns(int columns) {
  if (columns == columns_) return;
  columns_ = columns;
  updateCell();
}

void ProductBrowser::setQuery(const QString& text) { search_->setText(text); }

void ProductBrowser::setCategory(const std::optional<QString>& categoryId) {
  // Tapping the chosen chip again keeps it; only "All" goes back to every category.
  if (categoryId == category_) return;
  category_ = categoryId;
  // The rebuild usually runs inside the clicked signal of a chip it removes, so clearing the row
  // must not destroy that button on the spot.
  rebuildChips();
  refilter(false);
}

void ProductBrowser::rebuildChips() {
  chips_->clear();
  int k = 0;
  auto* all = chip(t().sale.all, "apps", !category_, chips_);
  all->setObjectName("categoryAll");
  connect(all, &QPushButton::clicked, this, [this] { setCategory(std::nullopt); });
  chips_->row()->insertWidget(k++, all);
  for (const Category& c : categories_) {
    // With no category chosen the comparison is false for each id, and only the "All" chip is
    // marked.
    const bool chosen = category_ == c.id;
    auto* b = chip(c.name, categoryIcon(c.iconKey.value_or(QString()), c.name), chosen, chips_);
    b->setObjectName("categoryChip");
    b->setProperty("categoryId", c.id);
    const QString id = c.id;
    connect(b, &QPushButton::clicked, this, [this, id] { setCategory(id); });
    chips_->row()->insertWidget(k++, b);
  }
}

// sameFilter is true when only the data changed, and the scroll position is then left alone. A new
// query or category passes false and starts again from the top.
void ProductBrowser::refilter(bool sameFilter) {
  std::vector<int> rows = filter_.apply(catalogue_, rank_, query_, category_);
  model_->setRows(catalogue_, std::move(rows), sameFilter);
  if (!sameFilter && model_->rowCount() > 0) grid_->scrollToTop();
  updatePage();
}

int ProductBrowser::shownPage() const { return pages_->currentIndex(); }

void ProductBrowser::updatePage() {
  int page = 2;
  // Rows on hand show the grid even before ready_ is set; readiness only decides between skeleton
  // and notice when there are none.
  if (model_->rowCount() == 0) page = ready_ ? 1 : 0;
  pages_->setCurrentIndex(page);
}

void ProductBrowser::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  updateCell();
}

void ProductBrowser::updateCell() {
  // The width the rows may use whether the scroll bar shows or not, less a little: the view
  // wraps a row that would touch its right edge.
  // (QListView lays out in its widest viewport less the style's scroll bar extent.)
  const int scrollbar = grid_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid_->verticalScrollBar());
  const int width = grid_->width() - 2 * grid_->frameWidth() - scrollbar - 2;
  // For example, a frameless grid 1000 wide with a 14 pixel scroll bar leaves 984, so 5 columns
  // get 196 each. At 500 the share would be 96, so the minimum of 120 applies and only four cards
  // fit in a row.
  const int cellW = std::max(120, width / std::max(1, columns_));
  const QSize cell(cellW, SaleCardDelegate::tileHeight(grid_->font()));
  delegate_->setCellSize(cell);
  if (grid_->gridSize() != cell) grid_->setGridSize(cell);
}

void ProductBrowser::focusSearch() {
  search_->setFocus(Qt::ShortcutFocusReason);
  // Selecting the old text lets the next typed character replace it.
  search_->selectAll();
}

void ProductBrowser::focusGrid() {
  if (model_->rowCount() == 0) return;
  grid_->setFocus(Qt::OtherFocusReason);
  // A card that is already current stays so; the first one is chosen only when there is none.
  if (!grid_->currentIndex().isValid()) grid_->setCurrentIndex(model_->index(0));
}

bool ProductBrowser::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::Resize && o == grid_) updateCell();
  if (e->type() != QEvent::KeyPress) return QWidget::eventFilter(o, e);
  auto* k = static_cast<QKeyEvent*>(e);
  if (o == search_) {
    if (k->key() == Qt::Key_Down) {
      focusGrid();
      return true;
    }
    // Esc is consumed only while there is text to clear. On an empty field it passes on, so that
    // it can still act for the screen around it.
    if (k->key() == Qt::Key_Escape && !search_->text().isEmpty()) {
      search_->clear();
      return true;
    }
    return false;
  }
  if (o == grid_) {
    const QModelIndex current = grid_->currentIndex();
    if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Space) && current.isValid()) {
      if (actions_.tap) actions_.tap(model_->productAt(current.row()));
      return true;
    }
    // Up from the first row goes back to the search field.
    if (k->key() == Qt::Key_Up && current.isValid() && current.row() < columns_) {
      focusSearch();
      return true;
    }
  }
  return QWidget::eventFilter(o, e);
}

}  // namespace zanvo::features
