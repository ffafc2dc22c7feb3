/*
 * Adds a typed whole number to the stock of one size. The sheet works on its own copies of the
 * product and sizes, so the figures show the stock as it was handed in. chosen_ indexes that copy,
 * and adding() parses the field for both the preview in refresh() and the write in save(). A
 * successful save closes the sheet; a failed one leaves it open with the typed number in place.
 */
#include "features/stock/RefillSheet.h"

#include "core/crash/CrashReporting.h"
#include "core/errors/UserFacingError.h"
#include "core/stock/StockNumbers.h"
#include "data/stock/CatalogueQueries.h"
#include "data/shared/Session.h"
#include "i18n/Strings.h"
#include "ui/input/InputValidators.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Roles.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/IconTextButton.h"
#include "ui/widgets/Overlay.h"
#include "ui/widgets/ShowSheet.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zanvo::features::stock {

using namespace zanvo::ui;

namespace {
// Returns only the number label, because the caption never changes while refresh() rewrites the
// number.
QLabel* figure(QWidget* parent, QVBoxLayout* col, const QString& caption, const char* name, ColorRole role, bool big) {
  auto* c = makeLabel(caption, TextRole::labelSmall, parent);
  setTextColor(c, ColorRole::secondary);
  c->setAlignment(Qt::AlignCenter);
  auto* v = makeLabel(QStringLiteral("0"), big ? TextRole::headlineMedium : TextRole::titleLarge, parent);
  v->setObjectName(name);
  v->setAlignment(Qt::AlignCenter);
  setTextWeight(v, 700);
  setTextColor(v, role);
  col->addWidget(c);
  col->addWidget(v);
  return v;
}
}  // namespace

RefillSheet::RefillSheet(state::ProviderContainer& container, Product product, std::vector<ProductVariant> sizes,
                         QWidget* parent)
    : QWidget(parent), container_(container), product_(std::move(product)), sizes_(std::move(sizes)) {
  setObjectName("refillSheet");
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(space::xl, space::lg, space::xl, space::xl);
  lay->setSpacing(space::md);
  auto* title = makeLabel(product_.name, TextRole::titleLarge, this);
  setTextWeight(title, 700);
  lay->addWidget(title);
  // With a single size there is nothing to pick: picker_ stays null, which sizePicker() passes on,
  // and chosen_ stays 0.
  if (sizes_.size() > 1) {
    lay->addWidget(makeLabel(t().stock.sizeLabel, TextRole::labelLarge, this));
    picker_ = new QComboBox(this);
    picker_->setObjectName("refillSize");
    // Items go in in the order of sizes_, so the combo box index can serve directly as the index
    // into it.
    for (const auto& s : sizes_) picker_->addItem(s.sizeLabel + QStringLiteral(" · ") + QString::number(s.stockQuantity));
    // Connected after the items are added: the first item makes itself current and emits this
    // signal, which would run refresh() before the quantity field and figures exist.
    connect(picker_, &QComboBox::currentIndexChanged, this, [this](int i) { chooseSize(i); });
    lay->addWidget(picker_);
  }
  lay->addWidget(makeLabel(t().stock.refillHowMany, TextRole::labelLarge, this));
  quantity_ = new QLineEdit(this);
  quantity_->setObjectName("refillQuantity");
  quantity_->setPlaceholderText(QStringLiteral("0"));
  quantity_->setAlignment(Qt::AlignCenter);
  setTextRole(quantity_, TextRole::headlineMedium);
  attachWholeNumberInput(quantity_);
  connect(quantity_, &QLineEdit::textChanged, this, [this] { refresh(); });
  // Enter reaches save() even while the button is disabled, so save() repeats the checks on the
  // number.
  connect(quantity_, &QLineEdit::returnPressed, this, [this] { save(); });
  lay->addWidget(quantity_);

  auto* box = new QFrame(this);
  box->setAttribute(Qt::WA_StyledBackground);
  setSurface(box, Surface::card);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(space::md, space::md, space::md, space::md);
  auto* c1 = new QVBoxLayout, *c2 = new QVBoxLayout, *c3 = new QVBoxLayout;
  now_ = figure(box, c1, t().stock.refillNow, "refillNow", ColorRole::primary, false);
  add_ = figure(box, c2, t().stock.refillAdding, "refillAdding", ColorRole::info, false);
  after_ = figure(box, c3, t().stock.refillAfter, "refillAfter", ColorRole::success, true);
  row->addLayout(c1, 1);
  row->addWidget(new IconLabel("add", ColorRole::muted, 18, box));
  row->addLayout(c2, 1);
  row->addWidget(new IconLabel("drag_handle", ColorRole::muted, 18, box));
  row->addLayout(c3, 1);
  lay->addWidget(box);

  error_ = makeLabel(QString(), TextRole::bodySmall, this);
  error_->setObjectName("refillError");
  error_->setWordWrap(true);
  setTextColor(error_, ColorRole::error);
  error_->hide();
  lay->addWidget(error_);
  // Icon and text held together: a full-width styled button draws them apart in Urdu.
  auto* saveButton = new IconTextButton(QStringLiteral("check"), ColorRole::onPrimary, this);
  saveButton->setContent(t().stock.refillConfirm);
  save_ = saveButton;
  save_->setObjectName("refillSave");
  setVariant(save_, "filled");
  connect(save_, &QPushButton::clicked, this, [this] { save(); });
  lay->addWidget(save_);
  // Needs every label and the button in place; with nothing typed it leaves the button disabled.
  refresh();
}

// The empty check comes first because chosen_ is 0 even when there is no size to index.
qint64 RefillSheet::current() const { return sizes_.empty() ? 0 : sizes_[chosen_].stockQuantity; }

// Text that does not parse counts as 0, which the preview can show and save() turns down.
qint64 RefillSheet::adding() const { return zanvo::stock::parseWhole(quantity_->text()).value_or(0); }

// A widget is visible only when its parents are too, so this stays empty until the sheet itself is
// on screen.
QString RefillSheet::errorText() const { return error_->isVisible() ? error_->text() : QString(); }

void RefillSheet::chooseSize(int index) {
  // A combo box reports -1 when nothing is current; that and any other index outside sizes_ leaves
  // the choice as it was.
  if (index < 0 || index >= int(sizes_.size())) return;
  chosen_ = index;
  refresh();
}

void RefillSheet::refresh() {
  const qint64 a = adding();
  now_->setText(QString::number(current()));
  add_->setText(QString::number(a));
  // With 12 in stock and 5 typed, the three figures read 12, 5 and 17.
  after_->setText(QString::number(current() + a));
  save_->setEnabled(!saving_ && a >= 1);
}

bool RefillSheet::save() {
  const qint64 a = adding();
  // The write takes an int, so a larger number is turned down here before the cast could change
  // it. These cases return without a message.
  if (a <= 0 || saving_ || a > std::numeric_limits<int>::max()) return false;
  const auto& shop = container_.read(currentShopIdProvider);
  const auto user = currentUserId();
  // hasValue() must be tested before value(), and the optional inside must hold a shop too, since
  // both are dereferenced for the write.
  if (!shop.hasValue() || !shop.value() || !user || sizes_.empty()) {
    error_->setText(t().stock.noActiveShop);
    error_->show();
    return false;
  }
  // Set before the write and followed by refresh(), which disables the button, so a second save
  // cannot start meanwhile.
  saving_ = true;
  error_->hide();
  refresh();
  try {
    // The product id is left empty because the adjustment belongs to a size.
    recordStockAdjustment(int(a), std::nullopt, sizes_[chosen_].id, t().stock.refillReason, *shop.value(), *user);
  } catch (const std::exception& e) {
    reportOperationFailure(e, QString(), QStringLiteral("ui.refill_stock_sheet"));
    error_->setText(describeForUser(e).message);
    error_->show();
    // Cleared before refresh(), which would otherwise keep the button disabled and block another
    // try.
    saving_ = false;
    refresh();
    return false;
  }
  saving_ = false;
  BottomSheet::closeWith(this);
  showSaved(t().stock.refillDone);
  return true;
}

RefillSheet* showRefillStockSheet(state::ProviderContainer& container, const Product& product,
                                  const std::vector<ProductVariant>& sizes) {
  auto* sheet = new RefillSheet(container, product, sizes);
  if (!showSheet(sheet, {.maxWidth = 520})) return nullptr;
  // Focus is set once the sheet is up, so the number can be typed straight away.
  sheet->quantity()->setFocus();
  return sheet;
}

}  // namespace zanvo::features::stock
