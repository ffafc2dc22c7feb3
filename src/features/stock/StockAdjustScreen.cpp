/*
 * Records one stock adjustment from a picked product, an optional size, a direction, a quantity, a
 * reason and notes. The choices live in members; their setters store the new value and call
 * refresh(), which redraws the page from them and also runs when products or sizes change. save()
 * gathers everything into an AdjustmentRequest, has it checked, and only then works out the change
 * and writes it. On success the page is left; on failure it stays with the input intact.
 */
#include "features/stock/StockAdjustScreen.h"

#include "core/crash/CrashReporting.h"
#include "core/errors/UserFacingError.h"
#include "core/format/Format.h"
#include "core/format/WeighedStock.h"
#include "core/navigation/Routes.h"
#include "data/stock/CatalogueQueries.h"
#include "data/shared/Session.h"
#include "data/stock/StockAdjust.h"
#include "features/stock/StockWidgets.h"
#include "i18n/Strings.h"
#include "ui/input/InputValidators.h"
#include "ui/models/LiveListModel.h"
#include "ui/models/LiveListView.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Roles.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/Flow.h"
#include "ui/widgets/IconTextButton.h"
#include "ui/widgets/InkHeight.h"
#include "ui/widgets/Overlay.h"
#include "ui/widgets/PageFrame.h"
#include "ui/widgets/Tappable.h"
#include "ui/widgets/TextAlign.h"
#include "ui/widgets/ClearLayout.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTextEdit>
#include <QVBoxLayout>

namespace zanvo::features::stock {

using namespace zanvo::ui;

namespace {
// The key identifies a reason inside the code, while the label is the translated text that is
// shown and stored with the adjustment.
struct Reason {
  const char* key;
  QString label;
};
// Built anew on each call, so the labels come from the strings current at that moment. The order
// here is the order of the chips.
std::vector<Reason> reasons() {
  return {{"damage", t().stock.reasonDamaged},
          {"expired", t().stock.reasonExpired},
          {"lost", t().stock.reasonLost},
          {"correction", t().stock.reasonCount},
          {"other", t().stock.reasonOther}};
}

// The picker's stock line of a weighed product, in its own unit.
QString weighedLine(const Product& p) {
  // A missing gram count is shown as 0.
  return t().stock.stockLabel(
      {.available = formatWeighedStock(p.currentStockGrams.value_or(0), p.weighedUnit.value_or(QString()), false)});
}

}  // namespace

// Declared outside the unnamed namespaces, so it has external linkage. Only weighed products get a
// stock line; other rows show the name alone.
RowView adjustPickRow(const Product& p) {
  RowView v;
  v.title = p.name;
  if (p.isWeighed) v.subtitle = weighedLine(p);
  return v;
}

namespace {
// The quantity label for what the typed number counts.
QString quantityLabelFor(const std::optional<Product>& p) {
  // Also covers the time before a product is picked.
  if (!p || !p->isWeighed) return t().stock.quantityUnits;
  const QString unit = p->weighedUnit.value_or(QStringLiteral("kg"));
  // A product kept in kg is adjusted in grams, and the field takes whole numbers only, so 1.5 kg
  // is typed as 1500. A missing or empty unit is treated as kg.
  if (unit == QLatin1String("kg") || unit.isEmpty()) return t().stock.quantityGrams;
  if (unit == QLatin1String("litre")) return t().stock.quantityUnits + QStringLiteral(" · ml");
  // Other units are shown as stored, after the general quantity label.
  return t().stock.quantityUnits + QStringLiteral(" · ") + unit;
}
}  // namespace

StockAdjustScreen::StockAdjustScreen(ScreenContext context, QWidget* parent)
    : QWidget(parent), ctx_(std::move(context)), container_(*ctx_.container) {
  QVBoxLayout* lay =
      buildPage(this, t().stock.adjustStock, "stockAdjustScreen", [this] { popOrGo(ctx_.router, routes::stock()); }).body;

  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* page = new QWidget(scroll);
  scroll->setWidget(page);
  lay->addWidget(scroll, 1);
  auto* col = new QVBoxLayout(page);
  col->setContentsMargins(space::page, space::lg, space::page, space::xl);
  col->setSpacing(space::md);
  auto heading = [&](const QString& text) {
    auto* h = makeLabel(text, TextRole::titleMedium, page);
    setTextWeight(h, 700);
    col->addWidget(h);
  };

  heading(t().stock.product);
  auto* card = new Tappable(page, 12);
  card->setObjectName("adjustProduct");
  setSurface(card, Surface::card);
  auto* cl = new QHBoxLayout(card);
  cl->setContentsMargins(space::md, space::md, space::md, space::md);
  cl->addWidget(new IconLabel("inventory_2_outlined", ColorRole::secondary, 22, card));
  productText_ = makeLabel(QString(), TextRole::bodyLarge, card);
  alignReadingStart(productText_);
  cl->addWidget(productText_, 1);
  cl->addWidget(new IconLabel("arrow_drop_down", ColorRole::muted, 22, card));
  card->setOnTap([this] { openPicker(); });
  col->addWidget(card);

  // Caption and chips share one box, so both disappear together for a product without sizes.
  sizesBox_ = new QWidget(page);
  auto* sb = new QVBoxLayout(sizesBox_);
  sb->setContentsMargins(0, 0, 0, 0);
  sb->addWidget(makeLabel(t().stock.variant, TextRole::labelLarge, sizesBox_));
  sizeChips_ = new QWidget(sizesBox_);
  // The layout belongs to sizeChips_ from here on; refresh() fetches it back through layout().
  new FlowLayout(sizeChips_, 0, space::sm, space::sm);
  sb->addWidget(sizeChips_);
  col->addWidget(sizesBox_);

  heading(t().stock.adjustment);
  auto* seg = new QHBoxLayout;
  writeOffButton_ = new QPushButton(materialIcon("remove_circle_outline", ColorRole::error, 18), t().stock.writeOff, page);
  writeOffButton_->setObjectName("adjustWriteOff");
  addButton_ = new QPushButton(materialIcon("add_circle_outline", ColorRole::success, 18), t().stock.addPlus, page);
  addButton_->setObjectName("adjustAdd");
  for (auto* b : {writeOffButton_, addButton_}) {
    setVariant(b, "chip");
    // A styled button draws its icon apart from its text right to left: there the text,
    // which carries its sign, stands alone.
    if (QApplication::layoutDirection() == Qt::RightToLeft) b->setIcon(QIcon());
    seg->addWidget(b, 1);
  }
  connect(writeOffButton_, &QPushButton::clicked, this, [this] { setWriteOff(true); });
  connect(addButton_, &QPushButton::clicked, this, [this] { setWriteOff(false); });
  col->addLayout(seg);

  // This label is only a start: refresh() replaces it according to the product's unit.
  quantity_ = new LabeledField(t().stock.quantityUnits, false, page);
  quantity_->setObjectName("adjustQuantity");
  quantity_->edit()->addAction(materialIcon("scale_outlined", ColorRole::muted, 20), QLineEdit::LeadingPosition);
  attachWholeNumberInput(quantity_->edit());
  col->addWidget(quantity_);

  col->addWidget(makeLabel(t().stock.reason, TextRole::labelLarge, page));
  reasonChips_ = new QWidget(page);
  auto* rf = new FlowLayout(reasonChips_, 0, space::sm, space::sm);
  for (const auto& r : reasons()) {
    auto* chip = new QPushButton(r.label, reasonChips_);
    chip->setObjectName(QStringLiteral("reason_") + r.key);
    // refresh() compares this property with reason_ to decide which chip is drawn as selected.
    chip->setProperty("reasonKey", QString::fromLatin1(r.key));
    setVariant(chip, "chip");
    // Captured by value, because the reason belongs to a temporary list that is gone after the
    // loop, while the click comes later.
    const QString key = QString::fromLatin1(r.key);
    connect(chip, &QPushButton::clicked, this, [this, key] { setReason(key); });
    keepInkHeight(chip);
    rf->addWidget(chip);
  }
  col->addWidget(reasonChips_);

  col->addWidget(makeLabel(t().stock.notesOptional, TextRole::labelLarge, page));
  notes_ = new QTextEdit(page);
  notes_->setObjectName("adjustNotes");
  // Notes are stored as plain text, so pasted formatting is not accepted in the first place.
  notes_->setAcceptRichText(false);
  // Room for three lines of the current font plus some margin.
  notes_->setFixedHeight(notes_->fontMetrics().lineSpacing() * 3 + space::lg);
  col->addWidget(notes_);
  error_ = errorBar(page, "adjustError");
  col->addWidget(error_);
  col->addStretch(1);

  // Added to the outer layout, not to the scrolled page, so Save stays in view however far the
  // page is scrolled.
  auto* footer = new QWidget(this);
  footer->setAttribute(Qt::WA_StyledBackground);
  setSurface(footer, Surface::raised);
  auto* fl = new QHBoxLayout(footer);
  fl->setContentsMargins(space::lg, space::md, space::lg, space::md);
  auto* saveButton = new IconTextButton("check_circle_outline", ColorRole::onPrimary, footer);
  saveButton->setContent(t().stock.saveAdjustment);
  save_ = saveButton;
  save_->setObjectName("adjustSave");
  save_->setProperty(ui::kSnackClearanceProperty, true);  // snack bars land above it
  save_->setMinimumHeight(52);
  setVariant(save_, "filled");
  connect(save_, &QPushButton::clicked, this, [this] { save(); });
  fl->addWidget(save_);
  lay->addWidget(footer);

  auto again = [this] { refresh(); };
  // Both lists matter: products give the name and the unit, variants give the size chips with
  // their stock counts.
  subs_.push_back(container_.listen(productsProvider, again));
  subs_.push_back(container_.listen(variantsProvider, again));
  // Comes last because refresh() touches nearly every widget built above.
  refresh();
}

QLineEdit* StockAdjustScreen::quantity() const { return quantity_->edit(); }
// Asks for real visibility, so a message set while the screen itself is hidden reads as empty.
QString StockAdjustScreen::errorText() const { return error_->isVisible() ? error_->text() : QString(); }
QString StockAdjustScreen::quantityLabel() const { return quantityLabelFor(chosenProduct()); }

// Looks the product up by id on every call instead of keeping a copy, so its name and unit follow
// the live list. The result is empty when nothing is picked, the list has no value, or the product
// is no longer in it, even though productId_ may still be set.
std::optional<Product> StockAdjustScreen::chosenProduct() const {
  if (!productId_) return std::nullopt;
  const auto& v = container_.read(productsProvider);
  if (!v.hasValue()) return std::nullopt;
  for (const auto& p : v.value())
    if (p.id == *productId_) return p;
  return std::nullopt;
}

// Returns copies in the order of the provider's list. The result is empty when no product is
// picked, the list has no value, or no size belongs to the product.
std::vector<ProductVariant> StockAdjustScreen::sizesOfChosen() const {
  std::vector<ProductVariant> out;
  if (!productId_) return out;
  const auto& v = container_.read(variantsProvider);
  if (!v.hasValue()) return out;
  for (const auto& s : v.value())
    if (s.productId == *productId_) out.push_back(s);
  return out;
}

void StockAdjustScreen::refresh() {
  const auto product = chosenProduct();
  productText_->setText(product ? product->name : t().stock.tapToPickProduct);
  setTextColor(productText_, product ? ColorRole::primary : ColorRole::muted);
  auto* flow = sizeChips_->layout();
  // The chips carry stock counts and depend on the product, so they are rebuilt each time; without
  // clearing first, every refresh would add another set.
  clearLayout(flow);
  const auto sizes = sizesOfChosen();
  for (const auto& s : sizes) {
    // The size's own label is isolated, so "5 kg" keeps its order on an Urdu screen.
    auto* chip = new QPushButton(QChar(0x2068) + s.sizeLabel + QChar(0x2069) + QStringLiteral(" (") +
                                     t().ui.inStock({.count = s.stockQuantity}) + QStringLiteral(")"),
                                 sizeChips_);
    chip->setObjectName(QStringLiteral("size_") + s.id);
    setVariant(chip, "chip");
    // Set before the chip is first drawn, so it needs no polishing again, unlike the lasting
    // buttons below.
    chip->setProperty("selected", sizeId_ && *sizeId_ == s.id);
    // The handler outlives the local list of sizes, so it gets its own copy of the id.
    const QString id = s.id;
    connect(chip, &QPushButton::clicked, this, [this, id] { chooseSize(id); });
    flow->addWidget(chip);
  }
  sizesBox_->setVisible(!sizes.empty());
  // The two buttons mirror one flag, so exactly one of them is selected.
  writeOffButton_->setProperty("selected", writeOff_);
  addButton_->setProperty("selected", !writeOff_);
  // Changing a property does not restyle a widget that is already polished; without this the old
  // selection would stay drawn.
  repolish(writeOffButton_);
  repolish(addButton_);
  quantity_->setLabel(quantityLabelFor(product), false);
  for (auto* chip : reasonChips_->findChildren<QPushButton*>()) {
    chip->setProperty("selected", chip->property("reasonKey").toString() == reason_);
    repolish(chip);
  }
  save_->setEnabled(!saving_);
  // The cast is unchecked and holds only because the constructor stores an IconTextButton in
  // save_; a different button type there would break this line.
  static_cast<IconTextButton*>(save_)->setContent(saving_ ? t().stock.saving : t().stock.saveAdjustment);
}

void StockAdjustScreen::chooseProduct(const QString& productId) {
  productId_ = productId;
  // A size belongs to one product: if a size of the first product stayed set after switching to a
  // second, save() would still write to it.
  sizeId_.reset();
  // An earlier refusal was about the former choice, so it goes away with it.
  setError(QString());
  refresh();
}

void StockAdjustScreen::chooseSize(const QString& sizeId) {
  sizeId_ = sizeId;
  refresh();
}

void StockAdjustScreen::setWriteOff(bool writeOff) {
  writeOff_ = writeOff;
  refresh();
}

void StockAdjustScreen::setReason(const QString& key) {
  reason_ = key;
  refresh();
}

// An empty message is how callers clear the bar.
void StockAdjustScreen::setError(const QString& message) { setErrorBar(error_, message); }

void StockAdjustScreen::openPicker() {
  // Created without a parent, yet model, delegate and list are its children, so deleting the sheet
  // takes them along.
  auto* sheet = new QWidget;
  sheet->setObjectName("adjustPicker");
  auto* sl = new QVBoxLayout(sheet);
  sl->setContentsMargins(space::xl, space::md, space::xl, space::xl);
  auto* title = makeLabel(t().stock.pickAProduct, TextRole::titleLarge, sheet);
  setTextWeight(title, 700);
  sl->addWidget(title);
  // Painted rows over the live product list: a shop of thousands opens it as fast as a few.
  auto* model = new LiveListModel<Product>(container_, [](const Product& p) { return p.id; }, sheet);
  model->setText([](const Product& p) { return p.name; });
  auto* delegate = new RowDelegate([model](const QModelIndex& i) { return adjustPickRow(model->at(i.row())); },
                                   RowStyle{}, sheet);
  model->setSource(productsProvider);
  auto* list = new LiveListView(model, delegate, sheet);
  list->setObjectName("adjustPickerList");
  sl->addWidget(list, 1);
  // With the sheet as context the connection ends with it, so the captured sheet and model are
  // never used after they are gone.
  connect(list, &LiveListView::rowTapped, sheet, [sheet, model](int row) {
    // The list is live and may have become shorter, so the row is checked before it is read.
    if (row < 0 || row >= int(model->rows().size())) return;
    // Only the id leaves the sheet; it arrives as the result in the onClosed handler below.
    BottomSheet::closeWith(sheet, model->at(row).id);
  });
  SheetOptions o;
  o.fixedHeightFraction = 0.7;
  auto* bottom = BottomSheet::show(sheet, o);
  if (!bottom) {
    // The sheet was not taken over, so it is freed here.
    delete sheet;
    return;
  }
  // The sheet may close after this screen has been destroyed; the guarded pointer is then null and
  // the result is dropped.
  QPointer<StockAdjustScreen> self(this);
  bottom->onClosed([self](const QVariant& result) {
    // A close without an id leaves the earlier product and size as they were.
    if (self && result.isValid() && !result.toString().isEmpty()) self->chooseProduct(result.toString());
  });
}

bool StockAdjustScreen::save() {
  // Stops a second call while a write is under way, so one request cannot be recorded twice.
  if (saving_) return false;
  const auto& shopValue = container_.read(currentShopIdProvider);
  AdjustmentRequest r;
  r.productId = productId_;
  r.sizeId = sizeId_;
  // Tells the check that the product is kept in sizes, so it can see a request where none was
  // chosen.
  r.productHasSizes = !sizesOfChosen().empty();
  r.quantityText = quantity_->edit()->text();
  r.writeOff = writeOff_;
  // A provider without a value gives an empty shop id, leaving it to the check below to judge the
  // request.
  r.shopId = shopValue.hasValue() ? shopValue.value() : std::nullopt;
  r.userId = currentUserId();
  // Must come before the write: the shop and user ids are dereferenced there without another test,
  // relying on a request that lacks them having been turned away here. A refusal leaves all input
  // as it is.
  if (auto refusal = adjustmentRefusal(r)) {
    setError(*refusal);
    return false;
  }
  saving_ = true;
  setError(QString());
  // Redraws with saving_ set, which disables the button and switches its text to the saving label.
  refresh();
  // Worked out once, so the number written and the number in the message are the same.
  const int delta = adjustmentDelta(r);
  QString label;
  // The chosen key is turned into its translated label; when no key matches, the label stays empty
  // and the notes are passed on with it.
  for (const auto& reason : reasons())
    if (reason_ == QLatin1String(reason.key)) label = reason.label;
  try {
    // Either a size or a product is named, never both: once a size is chosen the product id is
    // left out and the size id carries the adjustment.
    recordStockAdjustment(delta, sizeId_ ? std::nullopt : productId_, sizeId_,
                          adjustmentReason(label, notes_->toPlainText()), *r.shopId, *r.userId);
  } catch (const std::exception& error) {
    reportOperationFailure(error, QString(), QStringLiteral("ui.stock_adjust_screen"));
    setError(describeForUser(error).message);
    // Reset before refresh(), so the button is enabled again and the same input can be retried.
    saving_ = false;
    refresh();
    return false;
  }
  saving_ = false;
  // The host may be absent; then the adjustment is still saved and only the message is skipped.
  if (auto* host = SnackBarHost::instance())
    host->showMessage(t().stock.stockAdjustedBy({.delta = QString::number(delta)}), SnackKind::success);
  // Kept as the last step because leaving the page may end this screen's life, so no member is
  // used after it.
  popOrGo(ctx_.router, routes::stock());
  return true;
}

}  // namespace zanvo::features::stock
