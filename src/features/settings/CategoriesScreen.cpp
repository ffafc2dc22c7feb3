/*
 * Lists the categories as rows in one card, with a skeleton while they load and a text when there
 * are none. Two providers, the categories and their active product counts, both lead to refresh,
 * which reads them again and rebuilds all rows, so no row is updated in place. The row buttons and
 * the floating button open the category sheet or start archive; neither path edits the rows
 * itself, as the list follows the providers. The floating button lies outside the scrolled column
 * and is placed by hand on each resize.
 */
#include "features/settings/CategoriesScreen.h"

#include "core/crash/CrashReporting.h"
#include "core/icons/CategoryIcons.h"
#include "data/stock/CatalogueQueries.h"
#include "data/settings/CategoryCountQueries.h"
#include "features/settings/SettingsPage.h"
#include "i18n/Strings.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/CategoryFormSheet.h"
#include "ui/widgets/ClearLayout.h"
#include "ui/widgets/IconTextButton.h"
#include "ui/widgets/IconTile.h"
#include "ui/widgets/ModalOverlay.h"
#include "ui/widgets/Overlay.h"
#include "ui/widgets/Skeleton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace zanvo::features {

using namespace zanvo::ui;
using namespace zanvo::features::settings;

namespace {

// The button has no text, so the tooltip is what names it. The object name repeats from row to
// row; to find one category's button, start from the row widget, whose name carries the id.
QToolButton* rowButton(const QString& icon, ColorRole role, const QString& tip, const QString& name, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setIcon(materialIcon(icon, role, 22));
  b->setIconSize({22, 22});
  b->setFixedSize(40, 40);
  b->setToolTip(tip);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

}  // namespace

CategoriesScreen::CategoriesScreen(ScreenContext ctx, QWidget* parent) : QWidget(parent), ctx_(std::move(ctx)) {
  ScrollPageParts parts = buildScrollPage(this, t().stock.categories, "categoriesScreen");
  // The skeleton, the empty text and the list all stay in the column for the life of the screen;
  // refresh only switches their visibility.
  placeholder_ = new SkeletonList(7, false, parts.body);
  parts.column->addWidget(placeholder_);
  empty_ = makeLabel(t().stock.noCategoriesYet, TextRole::bodyLarge, parts.body);
  empty_->setObjectName("categoriesEmpty");
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setWordWrap(true);
  empty_->setContentsMargins(0, space::xxl * 2, 0, 0);
  setTextColor(empty_, ColorRole::muted);
  parts.column->addWidget(empty_);
  list_ = new QFrame(parts.body);
  list_->setObjectName("categoriesList");
  setSurface(list_, Surface::card);
  listLayout_ = new QVBoxLayout(list_);
  listLayout_->setContentsMargins(0, 0, 0, 0);
  listLayout_->setSpacing(0);
  parts.column->addWidget(list_);
  parts.column->addSpacing(88);  // the floating button never covers the last row
  parts.column->addStretch(1);

  // Its parent is the screen, not the scrolled body, so it stays in place while the rows scroll
  // beneath it.
  fab_ = new IconTextButton("add", ColorRole::onPrimary, this);
  fab_->setObjectName("newCategory");
  fab_->setProperty(ui::kSnackClearanceProperty, true);  // snack bars land above it
  fab_->setContent(t().stock.newCategory);
  setVariant(fab_, "filled");
  fab_->setMinimumHeight(52);
  connect(fab_, &QPushButton::clicked, this, [this] { openForm(std::nullopt); });
  fab_->raise();

  state::ProviderContainer& c = *ctx_.container;
  // The two providers may deliver in either order, and refresh copes with one of them still
  // missing.
  subs_.push_back(c.listen(categoriesProvider, [this] { refresh(); }));
  subs_.push_back(c.listen(activeProductCountsProvider, [this] { refresh(); }));
  refresh();
}

// isHidden looks at the skeleton's own flag, so the answer also holds while the screen itself is
// not shown yet, when isVisible would be false.
bool CategoriesScreen::isShowingPlaceholder() const { return !placeholder_->isHidden(); }

void CategoriesScreen::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  const QSize s = fab_->sizeHint();
  // The button sits at the trailing edge: left in a right-to-left layout, else right. With a width
  // of 800, a button 160 wide and a margin of 16, x is 800 - 160 - 16 = 624.
  const int x = layoutDirection() == Qt::RightToLeft ? space::page : width() - s.width() - space::page;
  fab_->setGeometry(x, height() - s.height() - space::page, s.width(), s.height());
  fab_->raise();
}

void CategoriesScreen::refresh() {
  state::ProviderContainer& c = *ctx_.container;
  const auto& cats = c.read(categoriesProvider);
  const auto& counts = c.read(activeProductCountsProvider);
  const bool loading = cats.isLoading();
  rows_ = cats.hasValue() ? cats.value() : std::vector<Category>{};  // a failed load shows the empty text
  // Missing counts do not hold back the rows. Until they arrive, and for a category without an
  // entry, the row shows 0 through the default in the lookup below.
  counts_ = counts.hasValue() ? counts.value() : QHash<QString, int>{};
  placeholder_->setVisible(loading);
  empty_->setVisible(!loading && rows_.empty());
  list_->setVisible(!rows_.empty());

  clearLayout(listLayout_);
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const Category cat = rows_[i];
    // The line goes before each row but the first, so three rows get two dividers and none at the
    // edges of the card.
    if (i > 0) {
      auto* line = new QFrame(list_);
      setSurface(line, Surface::divider);
      line->setFixedHeight(1);
      listLayout_->addWidget(line);
    }
    auto* row = new QWidget(list_);
    row->setObjectName(QStringLiteral("category_%1").arg(cat.id));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(space::lg, space::md, space::md, space::md);
    h->setSpacing(space::md);
    h->addWidget(new IconTile(categoryIcon(cat.iconKey.value_or(QString()), cat.name), ColorRole::primary, {}, row));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(space::xxs);
    auto* name = makeLabel(cat.name, TextRole::titleMedium, row);
    name->setObjectName("categoryName");
    name->setWordWrap(true);
    auto* count = makeLabel(t().stock.productCount({.n = QString::number(counts_.value(cat.id, 0))}),
                            TextRole::bodySmall, row);
    count->setObjectName("categoryCount");
    setTextColor(count, ColorRole::secondary);
    texts->addWidget(name);
    texts->addWidget(count);
    h->addLayout(texts, 1);
    auto* rename = rowButton("edit", ColorRole::secondary, t().stock.renameCategory, "renameCategory", row);
    // The handlers hold their own copy of the category, so they do not depend on rows_, which the
    // next refresh replaces.
    connect(rename, &QToolButton::clicked, this, [this, cat] { openForm(cat); });
    h->addWidget(rename);
    // A system category can be renamed but gets no archive button.
    if (!cat.isSystem) {
      auto* arch = rowButton("archive", ColorRole::error, t().stock.archiveCategory, "archiveCategory", row);
      connect(arch, &QToolButton::clicked, this, [this, cat] { archive(cat); });
      h->addWidget(arch);
    }
    listLayout_->addWidget(row);
  }
}

void CategoriesScreen::openForm(const std::optional<Category>& category) {
  // The sheet saves by itself; the new or renamed row arrives through the live list.
  openCategoryFormSheet(*ctx_.container, category, [](std::optional<QString>) {});
}

// Counts the products, refuses when there are some, and only then asks. The row's number cannot
// decide this, as it covers active products only: a category with 0 active and 3 inactive products
// shows 0 in its row, yet is refused with the number 3.
void CategoriesScreen::archive(const Category& category) {
  // In use by the store's own rule (every product not deleted, active or not), so a category
  // holding only inactive products is refused here with the reason instead of failing later.
  int inUse = 0;
  try {
    inUse = categoryProductCount(category.id);
  } catch (...) {
    // A failed count ends the action, because going on with the initial 0 would treat the category
    // as unused. The catch takes any exception type and so has no object to show; the report gets
    // the real one, the message a general one.
    reportOperationFailure(std::current_exception(), QString(), QStringLiteral("ui.categories.archive"));
    showErrorFor(std::runtime_error("category count failed"));
    return;
  }
  if (inUse > 0) {
    // Without a snack bar host there is no message, but the category is still refused.
    if (auto* h = SnackBarHost::instance())
      h->showMessage(t().stock.categoryInUse({.n = QString::number(inUse), .name = category.name}), SnackKind::error);
    return;
  }
  ConfirmText text;
  text.title = t().stock.archiveConfirmTitle({.name = category.name});
  text.body = t().stock.archiveConfirmBody;
  text.cancel = t().stock.cancel;
  text.confirm = t().stock.archiveCategory;
  // The answer comes later, when the screen may be closed and the caller's category gone. The
  // guarded pointer turns null with the screen, and the id is copied.
  QPointer<CategoriesScreen> self(this);
  const QString id = category.id;
  askConfirm(text, [self, id](bool yes) {
    if (!yes) return;
    try {
      // Runs even when the screen has closed meanwhile, since it needs only the id. A failure is
      // reported in both cases; just the messages depend on the screen.
      archiveCategory(id);
    } catch (const std::exception& e) {
      reportOperationFailure(std::current_exception(), QString(), QStringLiteral("ui.categories.archive"));
      if (self) showErrorFor(e);
      return;
    }
    if (self) showSaved(t().ui.categoryArchived);
  });
}

}  // namespace zanvo::features
