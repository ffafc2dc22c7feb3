/*
 * Runs the form that creates a product or, when the route carries an id, edits a stored one.
 * buildBody() makes the widgets once; an edit then stays disabled until both the product and its
 * sizes have arrived and hydrate() fills the fields a single time. The flags weighed_, track_ and
 * more_ hold the form's mode, and refreshVisibility() turns them into shown and hidden parts.
 * save() checks the fields, takes a snapshot with value(), asks for a refusal and only then
 * writes. Callbacks of dialogs and sheets may come after the screen is gone, so they hold guarded
 * pointers.
 */
#include "features/stock/ProductFormScreen.h"

#include "core/crash/CrashReporting.h"
#include "core/errors/UserFacingError.h"
#include "core/navigation/Routes.h"
#include "core/stock/StockNumbers.h"
#include "data/stock/CatalogueQueries.h"
#include "data/shared/Session.h"
#include "data/settings/ShopSettings.h"
#include "data/stock/StockRefusal.h"
#include "features/stock/SizeCard.h"
#include "features/stock/StockWidgets.h"
#include "i18n/Strings.h"
#include "ui/input/InputValidators.h"
#include "ui/router/Router.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Roles.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/CategoryFormSheet.h"
#include "ui/widgets/CategoryPicker.h"
#include "ui/widgets/ClearLayout.h"
#include "ui/widgets/IconTextButton.h"
#include "ui/widgets/ModalOverlay.h"
#include "ui/widgets/Overlay.h"
#include "ui/widgets/PageFrame.h"
#include "ui/widgets/ProductTypeSelector.h"
#include "ui/widgets/SearchablePickerField.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zanvo::features::stock {

using namespace zanvo::ui;

namespace {
// The chosen text itself is the stored unit, and stockUnitWord() compares against "kg" and
// "litre", so these strings must not be translated or respelled.
const QStringList kUnits{"kg", "gram", "litre", "ml", "piece", "dozen"};

// The word in the weighed stock label: what the stored whole number counts.
QString stockUnitWord(const QString& unit) {
  // Only kg and litre are counted in a smaller unit: a stock of 1500 under "kg" means 1500 grams.
  // The other choices, "gram" and "ml" included, get the general word.
  if (unit == QLatin1String("litre")) return QStringLiteral("ml");
  if (unit == QLatin1String("kg") || unit.isEmpty()) return QStringLiteral("grams");
  return QStringLiteral("units");
}

// Returns the outer box, to be placed or hidden as a whole, and passes out through `body` the
// column that takes the content; `body` must not be null. A caller that wants a button beside the
// title asks for `titleRow`; the label takes the spare width, so the button lands at the far end.
QWidget* section(const QString& title, bool required, QVBoxLayout** body, QWidget* parent, QHBoxLayout** titleRow = nullptr) {
  auto* box = new QWidget(parent);
  auto* lay = new QVBoxLayout(box);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(space::sm);
  auto* row = new QHBoxLayout;
  QLabel* label = required ? requiredLabel(title, box) : plainLabel(title, box);
  setTextRole(label, TextRole::titleMedium);
  setTextWeight(label, 700);
  row->addWidget(label, 1);
  lay->addLayout(row);
  if (titleRow) *titleRow = row;
  *body = lay;
  return box;
}
}  // namespace

// The width is that of the sizes section, not of the window: 899 gives one column, 900 and 1359
// give two, 1360 gives three. relayoutCards() resets stretch for exactly three columns, so a
// fourth would need a change there too.
int sizeCardColumns(int width) {
  if (width >= 1360) return 3;
  if (width >= 900) return 2;
  return 1;
}

ProductFormScreen::ProductFormScreen(ScreenContext context, QWidget* parent)
    : QWidget(parent), ctx_(std::move(context)), container_(*ctx_.container) {
  // Settled before the page is built, because the title, the delete button and the loading path
  // below all depend on isEdit().
  const QString routeId = ctx_.match.param(QStringLiteral("id"));
  if (!routeId.isEmpty()) id_ = routeId;

  const PageParts frame = buildPage(this, isEdit() ? t().stock.editProduct : t().stock.newProduct, "productFormScreen",
                                    [this] { popOrGo(ctx_.router, routes::stock()); });
  QVBoxLayout* lay = frame.body;
  QHBoxLayout* actions = frame.actions;
  if (isEdit()) {
    deleteButton_ = new QPushButton(materialIcon("archive_outlined", ColorRole::error, 18), t().stock.deleteProduct, this);
    deleteButton_->setObjectName("productDelete");
    setVariant(deleteButton_, "text");
    setTextColor(deleteButton_, ColorRole::error);
    // Stays off until hydrate() has run; confirmDelete() checks loaded_ as well.
    deleteButton_->setEnabled(false);
    connect(deleteButton_, &QPushButton::clicked, this, [this] { confirmDelete(); });
    actions->addWidget(deleteButton_);
  }

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName("productFormScroll");
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  form_ = new QWidget(scroll);
  form_->setObjectName("productForm");
  scroll->setWidget(form_);
  lay->addWidget(scroll, 1);

  auto* footer = new QWidget(this);
  footer->setAttribute(Qt::WA_StyledBackground);
  setSurface(footer, Surface::raised);
  auto* fl = new QHBoxLayout(footer);
  fl->setContentsMargins(space::lg, space::md, space::lg, space::md);
  auto* saveButton = new IconTextButton("save", ColorRole::onPrimary, footer);
  saveButton->setContent(t().stock.saveProduct);
  saveButton_ = saveButton;
  saveButton_->setObjectName("productSave");
  saveButton_->setProperty(ui::kSnackClearanceProperty, true);  // snack bars land above it
  setVariant(saveButton_, "filled");
  saveButton_->setMinimumHeight(48);
  connect(saveButton_, &QPushButton::clicked, this, [this] { save(); });
  fl->addWidget(saveButton_);
  lay->addWidget(footer);

  // Has to run before the first onCategories(), which places the picker into a layout made in
  // there.
  buildBody();

  categoriesSub_ = container_.listen(categoriesProvider, [this] { onCategories(); });
  // Takes the list as it stands now; the subscription above covers later changes.
  onCategories();

  if (!isEdit()) {
    const auto& restaurant = container_.read(isRestaurantProvider);
    // A restaurant starts with stock tracking off, other shops with it on. This is only the
    // starting value, and the switch can still change it.
    track_ = !restaurant;
    trackSwitch_->setChecked(track_);
    SizeDraft first;
    // A barcode handed over by the previous route goes into the first size, so it is not lost on
    // the way to a new product.
    if (ctx_.router) first.barcode = ctx_.router->payload().value(QStringLiteral("barcode")).toString();
    // The grid host is the parent and owns the card; cards_ keeps plain pointers and must drop one
    // before the card is deleted.
    cards_.push_back(new SizeCard(first, sizesGridHost_));
    relayoutCards();
    refreshVisibility();
    return;
  }
  form_->setEnabled(false);
  saveButton_->setEnabled(false);
  // Runs for either source and once directly, since the product and its sizes may arrive in any
  // order or be there already. The call that finds both present fills the form; loaded_ turns
  // later calls into no-ops.
  auto tryHydrate = [this] {
    if (loaded_) return;
    const auto& p = container_.read(productByIdProvider(*id_));
    const auto& sizes = container_.read(allVariantsByProductIdProvider(*id_));
    // A loaded but empty result is different from one still on its way: this one ends with the
    // message, while the other waits at the check below.
    if (p.hasValue() && !p.value()) {
      // No such product: nothing to edit, and nothing may be saved under this id.
      notFound_ = true;
      notFoundLabel_->show();
      return;
    }
    // Both are needed at once, because hydrate() runs a single time and would otherwise fill the
    // form without its size cards.
    if (!p.hasValue() || !sizes.hasValue()) return;
    hydrate(*p.value(), sizes.value());
  };
  productSub_ = container_.listen(productByIdProvider(*id_), tryHydrate);
  sizesSub_ = container_.listen(allVariantsByProductIdProvider(*id_), tryHydrate);
  tryHydrate();
  refreshVisibility();
}

ProductFormScreen::~ProductFormScreen() = default;

void ProductFormScreen::buildBody() {
  auto* lay = new QVBoxLayout(form_);
  lay->setContentsMargins(space::page, space::lg, space::page, space::xxl * 3);
  lay->setSpacing(space::xl);

  notFoundLabel_ = makeLabel(t().stock.productNotFound, TextRole::titleMedium, form_);
  notFoundLabel_->setObjectName("productNotFound");
  setTextColor(notFoundLabel_, ColorRole::secondary);
  notFoundLabel_->hide();
  lay->addWidget(notFoundLabel_);

  QVBoxLayout* basics = nullptr;
  lay->addWidget(section(t().stock.basics, false, &basics, form_));
  name_ = new LabeledField(t().stock.name, true, form_);
  name_->setObjectName("productName");
  attachProductNameInput(name_->edit());
  basics->addWidget(name_);
  brand_ = new LabeledField(t().stock.brand, false, form_);
  brand_->setObjectName("productBrand");
  attachProductNameInput(brand_->edit());
  basics->addWidget(brand_);
  // Left empty here; rebuildCategoryField() puts the picker in and replaces it whenever the list
  // or the choice changes.
  categorySlot_ = new QVBoxLayout;
  categorySlot_->setSpacing(space::xs);
  basics->addLayout(categorySlot_);
  categoryError_ = makeLabel(QString(), TextRole::bodySmall, form_);
  setTextColor(categoryError_, ColorRole::error);
  categoryError_->hide();
  basics->addWidget(categoryError_);
  newCategory_ = new QPushButton(materialIcon("add", ColorRole::primary, 18), t().stock.newCategory, form_);
  newCategory_->setObjectName("newCategory");
  setVariant(newCategory_, "text");
  connect(newCategory_, &QPushButton::clicked, this, [this] { openNewCategory(); });
  basics->addWidget(newCategory_, 0, Qt::AlignLeading);

  QVBoxLayout* type = nullptr;
  lay->addWidget(section(t().stock.type, true, &type, form_));
  type_ = new ProductTypeSelector(
      weighed_, [this](bool w) { setSoldByWeight(w); }, t().stock.soldInSizes, t().stock.soldByWeight, form_);
  type->addWidget(type_);

  QVBoxLayout* inv = nullptr;
  inventory_ = section(t().stock.inventory, false, &inv, form_);
  auto* tile = new QFrame(inventory_);
  tile->setObjectName("trackStockTile");
  tile->setAttribute(Qt::WA_StyledBackground);
  auto* tl = new QVBoxLayout(tile);
  tl->setContentsMargins(space::md, space::md, space::md, space::md);
  trackSwitch_ = new QCheckBox(t().stock.trackStock, tile);
  trackSwitch_->setObjectName("trackStock");
  trackSwitch_->setChecked(track_);
  // User clicks and setChecked() calls that change the state both arrive here, so the flag and the
  // switch stay in step.
  connect(trackSwitch_, &QCheckBox::toggled, this, [this](bool on) { setTrackStock(on); });
  tl->addWidget(trackSwitch_);
  trackHint_ = makeLabel(QString(), TextRole::bodySmall, tile);
  trackHint_->setWordWrap(true);
  tl->addWidget(trackHint_);
  inv->addWidget(tile);
  lay->addWidget(inventory_);

  QVBoxLayout* wl = nullptr;
  weighedSection_ = section(t().stock.weighedDetails, false, &wl, form_);
  weighedSection_->setObjectName("weighedSection");
  wl->addWidget(makeLabel(t().stock.unit, TextRole::labelLarge, weighedSection_));
  unit_ = new QComboBox(weighedSection_);
  unit_->setObjectName("weighedUnit");
  unit_->addItems(kUnits);
  // Connected after addItems() on purpose: adding the first item to an empty combo box selects it
  // and emits this signal, and the handler uses rate_ and weighedStock_, which are only created
  // further down.
  connect(unit_, &QComboBox::currentTextChanged, this, [this](const QString& u) {
    weighedUnit_ = u.isEmpty() ? QStringLiteral("kg") : u;
    rate_->setLabel(t().stock.ratePerUnit({.unit = weighedUnit_}), true);
    weighedStock_->setLabel(t().stock.currentStock + QStringLiteral(" (") + stockUnitWord(weighedUnit_) + QLatin1Char(')'),
                            false);
  });
  wl->addWidget(unit_);
  rate_ = new LabeledField(t().stock.ratePerUnit({.unit = weighedUnit_}), true, weighedSection_);
  rate_->setObjectName("weighedRate");
  attachMoneyInput(rate_->edit());
  wl->addWidget(rate_);
  // "grams" matches the first entry of the unit list, which is selected at this point without the
  // handler having run.
  weighedStock_ = new LabeledField(t().stock.currentStock + QStringLiteral(" (grams)"), false, weighedSection_);
  weighedStock_->setObjectName("weighedStock");
  attachWholeNumberInput(weighedStock_->edit());
  wl->addWidget(weighedStock_);
  weighedLow_ = new LabeledField(t().stock.lowStockThreshold, false, weighedSection_);
  weighedLow_->setObjectName("weighedLow");
  attachWholeNumberInput(weighedLow_->edit());
  wl->addWidget(weighedLow_);
  lay->addWidget(weighedSection_);

  QVBoxLayout* sl = nullptr;
  QHBoxLayout* sizesTitle = nullptr;
  sizesSection_ = section(t().stock.variants, false, &sl, form_, &sizesTitle);
  sizesSection_->setObjectName("sizesSection");
  auto* addTop = new QPushButton(materialIcon("add", ColorRole::primary, 18), t().stock.addVariant, sizesSection_);
  setVariant(addTop, "text");
  connect(addTop, &QPushButton::clicked, this, [this] { addSize(); });
  sizesTitle->addWidget(addTop);
  noSizes_ = makeLabel(t().stock.noVariantsYet, TextRole::bodyMedium, sizesSection_);
  noSizes_->setObjectName("noSizes");
  noSizes_->setWordWrap(true);
  setTextColor(noSizes_, ColorRole::secondary);
  sl->addWidget(noSizes_);
  sizesGridHost_ = new QWidget(sizesSection_);
  sizesGrid_ = new QGridLayout(sizesGridHost_);
  sizesGrid_->setContentsMargins(0, 0, 0, 0);
  sizesGrid_->setSpacing(space::md);
  sl->addWidget(sizesGridHost_);
  auto* addBottom = new QPushButton(materialIcon("add", ColorRole::primary, 18), t().stock.addVariant, sizesSection_);
  addBottom->setObjectName("addSize");
  setVariant(addBottom, "outlined");
  connect(addBottom, &QPushButton::clicked, this, [this] { addSize(); });
  sl->addWidget(addBottom, 0, Qt::AlignLeading);
  lay->addWidget(sizesSection_);
  // The section can change width without the screen being resized, for example when it is first
  // shown or a scroll bar takes some room. resizeEvent() alone would miss that.
  sizesSection_->installEventFilter(this);

  moreToggle_ = new QPushButton(form_);
  moreToggle_->setObjectName("moreDetails");
  setVariant(moreToggle_, "text");
  connect(moreToggle_, &QPushButton::clicked, this, [this] { setMoreDetails(!more_); });
  lay->addWidget(moreToggle_, 0, Qt::AlignLeading);

  errorBar_ = errorBar(form_, "productFormError");
  lay->addWidget(errorBar_);
  lay->addStretch(1);
}

void ProductFormScreen::hydrate(const Product& p, const std::vector<ProductVariant>& sizes) {
  if (loaded_) return;
  loaded_ = true;
  // Both subscriptions are let go before a field is filled, so a later change of the stored rows
  // cannot overwrite what the user has typed.
  productSub_ = {};
  sizesSub_ = {};
  const auto value = ProductFormValue::fromProduct(p, sizes);
  name_->edit()->setText(value.name);
  brand_->edit()->setText(value.brand);
  // There is no field for this one. It is carried along so that value() hands it back unchanged at
  // saving.
  productBarcode_ = value.productBarcode;
  categoryId_ = value.categoryId;
  weighed_ = value.soldByWeight;
  type_->setSoldByWeight(weighed_);
  weighedUnit_ = value.weighedUnit;
  // A unit other than the selected one fires the combo box's signal, which also renames the rate
  // and stock labels.
  unit_->setCurrentText(weighedUnit_);
  rate_->edit()->setText(value.rate);
  weighedStock_->edit()->setText(value.weighedStock);
  weighedLow_->edit()->setText(value.weighedLowStock);
  track_ = value.trackStock;
  trackSwitch_->setChecked(track_);
  for (const auto& d : value.sizes) cards_.push_back(new SizeCard(d, sizesGridHost_));
  // track_ and more_ must both be set before relayoutCards() below, which passes them on to the
  // new cards.
  more_ = value.startsWithMoreDetails();
  form_->setEnabled(true);
  saveButton_->setEnabled(true);
  if (deleteButton_) deleteButton_->setEnabled(true);
  // The picker was already built in the constructor, before the product's category was known, and
  // has to be made again to show it.
  rebuildCategoryField();
  relayoutCards();
  refreshVisibility();
}

void ProductFormScreen::onCategories() {
  const auto& v = container_.read(categoriesProvider);
  std::vector<Category> next = v.hasValue() ? v.value() : std::vector<Category>{};
  // An unchanged list leaves the picker alone, so an update without news does not disturb someone
  // using it. The check on category_ lets the first call through even when the list is empty,
  // since the picker must exist either way.
  if (next == categories_ && category_) return;
  categories_ = std::move(next);
  rebuildCategoryField();
}

// Makes the picker for the present categories_ and categoryId_. The old picker is passed in and
// category_ takes the result, so do not keep a pointer to it across this call.
void ProductFormScreen::rebuildCategoryField() {
  SearchablePickerField::Args a;
  a.label = t().stock.category;
  a.emptyMessage = t().stock.noCategoryFound;
  a.searchHint = t().stock.searchCategory;
  a.onChanged = [this](const QString& name) {
    // The picker reports a name, which is looked up in categories_ as it is at the time of the
    // choice.
    categoryId_ = categoryIdNamed(categories_, name);
    categoryError_->hide();
  };
  category_ =
      placeCategoryPicker(categorySlot_, category_, categories_, categoryId_, std::move(a), "productCategory", form_);
}

// Sets the category from code: the picker is rebuilt because it takes its selection when it is
// made.
void ProductFormScreen::chooseCategory(const std::optional<QString>& id) {
  categoryId_ = id;
  categoryError_->hide();
  rebuildCategoryField();
}

void ProductFormScreen::relayoutCards() {
  // The items are taken out first because each card is added again below, possibly at another row
  // and column.
  releaseLayoutItems(sizesGrid_);  // the cards stay
  // While columns_ is still 0 the count comes from the section's present width. It is the divisor
  // below, so it must not drop under 1.
  const int cols = std::max(1, columns_ ? columns_ : sizeCardColumns(sizesSection_->width()));
  for (int i = 0; i < int(cards_.size()); ++i) {
    auto* card = cards_[i];
    // The card is looked up by pointer at the time of the click. A captured index would be wrong
    // as soon as an earlier card is removed.
    card->onRemove = [this, card] {
      auto it = std::find(cards_.begin(), cards_.end(), card);
      if (it != cards_.end()) removeSize(int(it - cards_.begin()));
    };
    card->onRestore = [this, card] {
      auto it = std::find(cards_.begin(), cards_.end(), card);
      if (it != cards_.end()) restoreSize(int(it - cards_.begin()));
    };
    card->setShown(track_, more_);
    // Fills row by row: with three columns, card 4 (counted from 0) goes to row 1, column 1.
    sizesGrid_->addWidget(card, i / cols, i % cols, Qt::AlignTop);
    card->show();
  }
  // Runs over all three possible columns, not just those in use: after going from three to two,
  // the third would otherwise keep its stretch and hold a gap open.
  for (int c = 0; c < 3; ++c) sizesGrid_->setColumnStretch(c, c < cols ? 1 : 0);
  noSizes_->setVisible(cards_.empty());
}

void ProductFormScreen::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  const int cols = sizeCardColumns(sizesSection_->width());
  // The cards move only when the count changes; going from 1000 to 1200 stays at two columns and
  // costs nothing.
  if (cols != columns_) {
    columns_ = cols;
    relayoutCards();
  }
}

// Same check as in resizeEvent(), driven by the section's own resize. The event is only watched
// and goes on to the base class, so the section still handles it.
bool ProductFormScreen::eventFilter(QObject* o, QEvent* e) {
  if (o == sizesSection_ && e->type() == QEvent::Resize) {
    const int cols = sizeCardColumns(sizesSection_->width());
    if (cols != columns_) {
      columns_ = cols;
      relayoutCards();
    }
  }
  return QWidget::eventFilter(o, e);
}

void ProductFormScreen::refreshVisibility() {
  // Hiding a field does not clear it: value() still reads the brand, stock and threshold while
  // they are out of sight, so folding the details away loses no input.
  brand_->setVisible(more_);
  inventory_->setVisible(more_);
  weighedSection_->setVisible(weighed_);
  sizesSection_->setVisible(!weighed_);
  weighedStock_->setVisible(track_);
  weighedLow_->setVisible(track_);
  for (auto* card : cards_) card->setShown(track_, more_);
  setSurface(trackSwitch_->parentWidget(), track_ ? Surface::banner : Surface::sunken,
             track_ ? std::optional(ColorRole::success) : std::nullopt);
  trackHint_->setText(track_ ? t().stock.trackStockHint : t().stock.noTrackingHint);
  setTextColor(trackHint_, track_ ? ColorRole::success : ColorRole::muted);
  holdInk(trackHint_, trackHint_->text());
  moreToggle_->setText(more_ ? t().stock.lessDetails
                             : t().stock.moreDetails + QStringLiteral(" (") + t().stock.notRequired + QLatin1Char(')'));
  moreToggle_->setIcon(materialIcon(more_ ? "expand_less" : "expand_more", ColorRole::primary, 18));
  holdInk(moreToggle_, moreToggle_->text(), space::lg);
}

void ProductFormScreen::setMoreDetails(bool on) {
  more_ = on;
  refreshVisibility();
}

void ProductFormScreen::setTrackStock(bool on) {
  track_ = on;
  // Needed when the call does not come from the switch. setChecked() then re-enters through the
  // toggled signal, finds the states equal and stops there.
  if (trackSwitch_->isChecked() != on) trackSwitch_->setChecked(on);
  refreshVisibility();
}

// Nothing entered for the other type is discarded, so switching to weight and back brings the size
// cards back as they were.
void ProductFormScreen::setSoldByWeight(bool on) {
  weighed_ = on;
  type_->setSoldByWeight(on);
  refreshVisibility();
}

// The new card carries no id, which is how removeSize() later knows it can go without a question.
void ProductFormScreen::addSize() {
  cards_.push_back(new SizeCard(SizeDraft{}, sizesGridHost_));
  relayoutCards();
  cards_.back()->labelField()->edit()->setFocus();
}

void ProductFormScreen::removeSize(int index) {
  if (index < 0 || index >= int(cards_.size())) return;
  SizeCard* card = cards_[index];
  if (card->archived()) return;
  // Searches again at the time of removal, since a confirmation may come after the list has
  // changed. The card is deleted later and not at once because the call can come from its own
  // onRemove, which is still running.
  auto drop = [this](SizeCard* c) {
    auto it = std::find(cards_.begin(), cards_.end(), c);
    if (it == cards_.end()) return;
    cards_.erase(it);
    c->deleteLater();
    relayoutCards();
  };
  // A size without an id was never stored, so there is nothing to confirm. For a stored one the
  // user is asked first, and even then no write happens here: the size is just missing from the
  // snapshot that save() takes.
  if (!card->draft().id) {
    drop(card);
    return;
  }
  const QString label = card->draft().label.trimmed();
  QPointer<SizeCard> guard(card);
  QPointer<ProductFormScreen> self(this);
  askConfirm({t().stock.removeVariantTitle({.name = label}), t().stock.removeVariantBody, t().stock.cancel,
              t().stock.removeAction},
             [self, guard, drop](bool yes) {
               // `self` is tested before the call because `drop` holds a plain `this`.
               if (yes && self && guard) drop(guard);
             });
}

// Unlike removal, this writes as soon as the user agrees and does not wait for save(). Only stored
// sizes, those with an id, can be restored.
void ProductFormScreen::restoreSize(int index) {
  if (index < 0 || index >= int(cards_.size())) return;
  SizeCard* card = cards_[index];
  const auto d = card->draft();
  if (!d.id) return;
  QPointer<SizeCard> guard(card);
  QPointer<ProductFormScreen> self(this);
  const QString id = *d.id;
  askConfirm({t().stock.restoreVariantTitle({.name = d.label.trimmed()}), t().stock.restoreVariantBody, t().stock.cancel,
              t().stock.restore},
             [self, guard, id](bool yes) {
               if (!yes || !self) return;
               try {
                 restoreVariant(id);
               } catch (const InvalidStateError& refusal) {
                 // This error brings a text meant for the user, so it is shown as it is; other
                 // errors go through showErrorFor(). In both cases the card stays archived.
                 reportOperationFailure(refusal, QString(), QStringLiteral("ui.product_form_screen"));
                 if (self) showError(refusal.message());
                 return;
               } catch (const std::exception& error) {
                 reportOperationFailure(error, QString(), QStringLiteral("ui.product_form_screen"));
                 if (self) showErrorFor(error);
                 return;
               }
               // The restore has been written by now even if the screen or the card is gone; only
               // the update on screen is skipped.
               if (!self || !guard) return;
               guard->setArchived(false);
               showSaved(t().stock.restored);
             });
}

void ProductFormScreen::openNewCategory() {
  if (saving_) return;
  QPointer<ProductFormScreen> self(this);
  openCategoryFormSheet(container_, std::nullopt, [self](std::optional<QString> id) {
    // No id means that no category was created, and the present choice stays.
    if (!self || !id) return;
    // The new row reaches the list on the next turn; take it from the store's answer now.
    self->onCategories();
    // Comes after onCategories(), so that the new id can be found in the list the picker is built
    // from.
    self->chooseCategory(id);
  });
}

// isVisible() is also false while a parent is hidden, so this returns an empty text when the
// screen itself is not showing.
QString ProductFormScreen::errorText() const { return errorBar_->isVisible() ? errorBar_->text() : QString(); }

void ProductFormScreen::setError(const QString& message) { setErrorBar(errorBar_, message); }

void ProductFormScreen::setSaving(bool on) {
  saving_ = on;
  // Ending a save must not enable the button of an edit that has not loaded, so loaded_ is checked
  // again here.
  saveButton_->setEnabled(!on && (!isEdit() || loaded_));
  // The cast relies on the constructor, which makes this button an IconTextButton; another type
  // there would break it.
  static_cast<IconTextButton*>(saveButton_)->setContent(on ? t().stock.saving : t().stock.saveProduct);
  newCategory_->setEnabled(!on);
  if (deleteButton_) deleteButton_->setEnabled(!on && loaded_);
}

// A snapshot of the raw texts, untrimmed and unparsed. Fields of both product types are included
// whatever the mode, and soldByWeight tells the reader which ones count. The sizes follow the
// order of the cards.
ProductFormValue ProductFormScreen::value() const {
  ProductFormValue v;
  v.id = id_;
  v.name = name_->edit()->text();
  v.brand = brand_->edit()->text();
  v.productBarcode = productBarcode_;
  v.categoryId = categoryId_;
  v.soldByWeight = weighed_;
  v.weighedUnit = weighedUnit_;
  v.rate = rate_->edit()->text();
  v.weighedStock = weighedStock_->edit()->text();
  v.weighedLowStock = weighedLow_->edit()->text();
  v.trackStock = track_;
  for (auto* c : cards_) v.sizes.push_back(c->draft());
  return v;
}

// Goes through all checks instead of stopping at the first failure, so the user sees every marked
// field at once. Only the rate is checked for a weighed product, and a product in sizes passes
// here with no cards at all.
bool ProductFormScreen::validateFields() {
  bool ok = true;
  const bool blank = name_->edit()->text().trimmed().isEmpty();
  name_->setError(blank ? t().stock.requiredField : QString());
  ok = ok && !blank;
  const bool noCategory = !categoryId_ || categoryId_->isEmpty();
  categoryError_->setText(t().stock.requiredField);
  categoryError_->setVisible(noCategory);
  ok = ok && !noCategory;
  if (weighed_) {
    const bool rate = zanvo::stock::isRequiredNumber(rate_->edit()->text());
    rate_->setError(rate ? QString() : t().stock.enterANumber);
    ok = ok && rate;
  } else {
    // validate() stands on the left so that it runs for each card; the other way round, the first
    // failure would leave the cards after it unmarked.
    for (auto* c : cards_) ok = c->validate() && ok;
  }
  return ok;
}

bool ProductFormScreen::save() {
  // Covers a second click during a save, an id without a product, and an edit whose fields are
  // still empty because hydrate() has not run.
  if (saving_ || notFound_ || (isEdit() && !loaded_)) return false;
  if (!validateFields()) return false;
  const ProductFormValue form = value();
  const auto& shopValue = container_.read(currentShopIdProvider);
  const std::optional<QString> shop = shopValue.hasValue() ? shopValue.value() : std::nullopt;
  try {
    // Asked before setSaving(true), so a refusal or a failed look-up can return without having to
    // enable the buttons again.
    if (auto refusal = productFormRefusal(form, shop)) {
      setError(*refusal);
      return false;
    }
  } catch (const std::exception& error) {
    // A failed barcode look-up: nothing was written and the form keeps its values.
    reportOperationFailure(error, QString(), QStringLiteral("ui.product_form_screen"));
    showErrorFor(error);
    return false;
  }
  setSaving(true);
  setError(QString());
  try {
    // Thrown inside the try so that a missing shop takes the path of other failures below:
    // reported, shown in the error bar, and the form freed again.
    if (!shop) throw InvalidStateError(t().stock.noActiveShop);
    saveProduct(form, *shop, currentUserId());
  } catch (const StockRefusal& refusal) {
    // A refusal is an expected answer and is only shown; the handler below also reports the error.
    // Each of them has to end the saving state, or the form would stay locked.
    setError(refusal.message());
    setSaving(false);
    return false;
  } catch (const std::exception& error) {
    reportOperationFailure(error, QString(), QStringLiteral("ui.product_form_screen"));
    setError(describeForUser(error).message);
    setSaving(false);
    return false;
  }
  // Done before leaving, because the screen may be torn down by the navigation; what follows it
  // touches no member.
  setSaving(false);
  popOrGo(ctx_.router, routes::stock());
  showSaved();
  return true;
}

void ProductFormScreen::confirmDelete() {
  if (!id_ || saving_ || !loaded_) return;
  QPointer<ProductFormScreen> self(this);
  // Copied so that the answer to the question does not depend on the screen still being there. The
  // title below shows the name as typed now, which may differ from the stored one.
  const QString id = *id_;
  askConfirm({t().stock.deleteProductTitle({.name = name_->edit()->text().trimmed()}), t().stock.deleteProductBody,
              t().stock.cancel, t().stock.deleteProduct},
             [self, id](bool yes) {
               if (!yes || !self) return;
               try {
                 softDeleteProduct(id);
               } catch (const std::exception& error) {
                 reportOperationFailure(error, QString(), QStringLiteral("ui.product_form_screen"));
                 // On a failure the screen stays open with its values, so the user can try again.
                 if (self) showErrorFor(error);
                 return;
               }
               // The delete has been written at this point; without the screen there is just no
               // message and no navigation.
               if (!self) return;
               if (auto* host = SnackBarHost::instance()) host->showMessage(t().stock.productDeleted, SnackKind::success);
               popOrGo(self->ctx_.router, routes::stock());
             });
}

}  // namespace zanvo::features::stock
