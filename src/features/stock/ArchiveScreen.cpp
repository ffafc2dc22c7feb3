#include "features/stock/ArchiveScreen.h"

#include "core/crash/CrashReporting.h"
#include "core/format/Format.h"
#include "core/icons/CategoryIcons.h"
#include "core/navigation/Routes.h"
#include "data/stock/ArchiveList.h"
#include "features/stock/StockWidgets.h"
#include "i18n/Strings.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Roles.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/ModalOverlay.h"
#include "ui/widgets/PageFrame.h"
#include "ui/widgets/Overlay.h"
#include "ui/widgets/Tappable.h"
#include "ui/widgets/TextAlign.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zanvo::features::stock {

using namespace zanvo::ui;

namespace {
enum Body { kEmptyArchive, kList };
enum Results { kGrid, kNoMatches };
constexpr int kCardHeight = 150;

QWidget* centredState(const QString& icon, const QString& title, const QString& body, QWidget* parent) {
  auto* w = new QWidget(parent);
  auto* l = new QVBoxLayout(w);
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
  auto* scroll = new QScrollArea(results_);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  gridHolder_ = new QWidget(scroll);
  auto* gl = new QVBoxLayout(gridHolder_);
  gl->setContentsMargins(0, 0, 0, space::xl);
  grid_ = new QGridLayout;
  grid_->setHorizontalSpacing(space::md);
  grid_->setVerticalSpacing(space::md);
  gl->addLayout(grid_);
  gl->addStretch(1);
  scroll->setWidget(gridHolder_);
  results_->addWidget(scroll);
  results_->addWidget(centredState("search_off", t().stock.archiveNoMatches, QString(), results_));
  ll->addWidget(results_, 1);
  body_->addWidget(listPage);
  lay->addWidget(body_, 1);

  auto again = [this] {
    const auto& v = container_.read(archivedProductsProvider);
    rows_ = v.hasValue() ? v.value() : std::vector<ArchivedRow>{};
    categories_ = container_.read(categoriesByIdProvider);
    refresh();
  };
  subs_.push_back(container_.listen(archivedProductsProvider, again));
  subs_.push_back(container_.listen(categoriesByIdProvider, again));
  again();
}

bool ArchiveScreen::showsEmptyArchive() const { return body_->currentIndex() == kEmptyArchive; }

void ArchiveScreen::setSearch(const QString& text) {
  search_ = text;
  if (searchBox_->text() != text) searchBox_->setText(text);
  refresh();
}

void ArchiveScreen::refresh() {
  // A card's restore that is still under way keeps its flag only while its row is listed.
  QSet<QString> listed;
  for (const auto& r : rows_) listed.insert(r.id);
  restoring_.intersect(listed);
  shown_ = archivedMatching(rows_, search_);
  body_->setCurrentIndex(rows_.empty() ? kEmptyArchive : kList);
  results_->setCurrentIndex(shown_.empty() ? kNoMatches : kGrid);
  layOutCards();
}

void ArchiveScreen::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (archiveColumns(gridWidth()) != columns_) layOutCards();
}

int ArchiveScreen::gridWidth() const { return std::max(0, width() - 2 * space::page); }

void ArchiveScreen::layOutCards() {
  while (auto* item = grid_->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  columns_ = archiveColumns(gridWidth());
  for (int c = 0; c < 4; ++c) grid_->setColumnStretch(c, c < columns_ ? 1 : 0);
  for (int i = 0; i < int(shown_.size()); ++i) grid_->addWidget(card(shown_[size_t(i)]), i / columns_, i % columns_);
}

QWidget* ArchiveScreen::card(const ArchivedRow& row) {
  auto* c = new Tappable(gridHolder_, 12);
  c->setObjectName(QStringLiteral("archived_") + row.id);
  setSurface(c, Surface::card);
  auto* l = new QVBoxLayout(c);
  l->setContentsMargins(space::md, space::md, space::md, space::sm);
  l->setSpacing(space::xs);
  auto* top = new QHBoxLayout;
  top->setSpacing(space::sm);
  std::optional<CategoryIconFields> cat;
  if (row.categoryId && categories_.contains(*row.categoryId)) {
    const Category& k = categories_.value(*row.categoryId);
    cat = CategoryIconFields{k.iconKey.value_or(QString()), k.name};
  }
  auto* iconBox = new QFrame(c);
  iconBox->setAttribute(Qt::WA_StyledBackground);
  setSurface(iconBox, Surface::sunken);
  setRadius(iconBox, 8);
  iconBox->setFixedSize(36, 36);
  auto* il = new QVBoxLayout(iconBox);
  il->setContentsMargins(0, 0, 0, 0);
  il->addWidget(new IconLabel(categoryIcon(cat), ColorRole::secondary, 20, iconBox), 0, Qt::AlignCenter);
  top->addWidget(iconBox, 0, Qt::AlignTop);
  auto* name = makeLabel(row.name, TextRole::bodyLarge, c);
  name->setObjectName("archivedName");
  setTextWeight(name, 700);
  name->setWordWrap(true);
  alignReadingStart(name);
  // The brand sits under the name, beside the icon.
  auto* names = new QVBoxLayout;
  names->setSpacing(space::xxs);
  names->addWidget(name);
  if (row.detail && !row.detail->isEmpty()) {
    auto* brand = new ElidedLabel(*row.detail, c);
    brand->setObjectName("archivedBrand");
    setTextRole(brand, TextRole::bodySmall);
    setTextColor(brand, ColorRole::secondary);
    alignReadingStart(brand);
    names->addWidget(brand);
  }
  top->addLayout(names, 1);
  l->addLayout(top);
  l->addStretch(1);
  auto* line = new QFrame(c);
  line->setFixedHeight(1);
  setSurface(line, Surface::divider);
  l->addWidget(line);
  auto* bottom = new QHBoxLayout;
  auto* when = makeLabel(row.deletedAt ? t().stock.archivedOn({.date = formatDayMonth(*row.deletedAt)}) : QString(),
                         TextRole::bodySmall, c);
  when->setObjectName("archivedOn");
  setTextColor(when, ColorRole::muted);
  alignReadingStart(when);
  bottom->addWidget(when, 1);
  const bool busy = restoring_.contains(row.id);
  auto* action = plainLabel({}, c);
  action->setObjectName("archivedRestore");
  if (busy) {
    action->setText(t().stock.saving);
    setTextColor(action, ColorRole::muted);
  } else {
    action->setText(t().stock.restore);
    setTextColor(action, ColorRole::primary);
  }
  setTextRole(action, TextRole::labelLarge);
  setTextWeight(action, 700);
  bottom->addWidget(new IconLabel("undo", busy ? ColorRole::muted : ColorRole::primary, 16, c));
  bottom->addWidget(action);
  l->addLayout(bottom);
  // Every card is as tall as two lines of name, a brand line and the bottom row in the
  // screen's font (Nastaliq lines are far taller), so the grid's rows line up.
  name->ensurePolished();
  when->ensurePolished();
  const QFontMetrics big(name->font()), small(when->font());
  const int h = space::md + space::sm + 2 * big.lineSpacing() + 3 * space::xs + 1 + 2 * small.lineSpacing() + space::lg;
  c->setFixedHeight(std::max(kCardHeight, h));
  const QString id = row.id;
  if (!busy) c->setOnTap([this, id] { restore(id); });
  return c;
}

void ArchiveScreen::restore(const QString& productId) {
  if (restoring_.contains(productId)) return;
  QString name;
  for (const auto& r : rows_)
    if (r.id == productId) name = r.name;
  QPointer<ArchiveScreen> self(this);
  askConfirm({t().stock.restoreProductTitle({.name = name}), t().stock.restoreProductBody, t().stock.cancel,
              t().stock.restore},
             [self, productId](bool yes) {
               if (!yes || !self) return;
               self->restoring_.insert(productId);
               self->layOutCards();
               try {
                 restoreProduct(productId);
                 showSaved(t().stock.restored);
               } catch (const std::exception& error) {
                 reportOperationFailure(error, QString(), QStringLiteral("ui.archive_screen"));
                 showErrorFor(error);
               }
               if (!self) return;
               self->restoring_.remove(productId);
               self->layOutCards();
             });
}

}  // namespace zanvo::features::stock
