/*
 * Asks for a discount in one of two readings and writes it to the cart. Each keystroke or change
 * of mode runs refresh(), which works the entry out through discount() and updates the preview and
 * the button; apply() works it out again by the same path, so what is previewed is what is given.
 * The subtotal is fixed when the sheet opens.
 */
#include "features/checkout/DiscountSheet.h"

#include "core/format/Format.h"
#include "data/counter/CartController.h"
#include "features/checkout/CheckoutRules.h"
#include "i18n/Strings.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/Overlay.h"
#include "ui/widgets/ShowSheet.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zanvo::features {

using namespace zanvo::ui;

DiscountSheet::DiscountSheet(state::ProviderContainer& container, double subtotal, QWidget* parent)
    : QWidget(parent), container_(container), subtotal_(subtotal) {
  setObjectName("discountSheet");
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(space::xl, space::lg, space::xl, space::xl);
  lay->setSpacing(space::md);
  lay->addWidget(makeLabel(t().checkout.riayatTitle, TextRole::titleLarge, this));
  auto* modes = new QHBoxLayout;
  modes->setSpacing(space::sm);
  byAmount_ = new QPushButton(t().checkout.riayatByAmount, this);
  byAmount_->setObjectName("discountByAmount");
  byFinal_ = new QPushButton(t().checkout.riayatByFinal, this);
  byFinal_->setObjectName("discountByFinal");
  for (QPushButton* b : {byAmount_, byFinal_}) {
    setVariant(b, "chip");
    // A click on a mode chip does not take the focus from the entry; the chips can still be
    // reached with Tab.
    b->setFocusPolicy(Qt::TabFocus);
    modes->addWidget(b, 1);
  }
  connect(byAmount_, &QPushButton::clicked, this, [this] { setCustomerPays(false); });
  connect(byFinal_, &QPushButton::clicked, this, [this] { setCustomerPays(true); });
  lay->addLayout(modes);
  label_ = makeLabel(QString(), TextRole::labelLarge, this);
  lay->addWidget(label_);
  entry_ = new QLineEdit(this);
  entry_->setObjectName("discountEntry");
  entry_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  entry_->setMaxLength(16);
  auto* prefix = makeLabel(QStringLiteral("Rs "), TextRole::bodyLarge, this);
  auto* row = new QHBoxLayout;
  row->addWidget(prefix);
  row->addWidget(entry_, 1);
  lay->addLayout(row);
  preview_ = makeLabel(QString(), TextRole::bodyMedium, this);
  preview_->setObjectName("discountPreview");
  setTextColor(preview_, ColorRole::secondary);
  lay->addWidget(preview_);
  apply_ = new QPushButton(t().checkout.riayatApply, this);
  apply_->setObjectName("discountApply");
  apply_->setToolTip(QStringLiteral("Enter"));
  setVariant(apply_, "filled");
  lay->addWidget(apply_);
  connect(entry_, &QLineEdit::textChanged, this, [this] { refresh(); });
  connect(entry_, &QLineEdit::returnPressed, this, [this] { apply(); });
  connect(apply_, &QPushButton::clicked, this, [this] { apply(); });
  refresh();
}

void DiscountSheet::setCustomerPays(bool on) {
  // The same number means something else in the other mode, so the entry is emptied on a real
  // change. With a subtotal of 1,250, an entry of 200 is 200 off in one mode and 1,050 off in the
  // other.
  if (on != customerPays_) {
    customerPays_ = on;
    entry_->clear();
  }
  // Needed even after clear(), which sends no textChanged when the entry was already empty.
  refresh();
  entry_->setFocus();
}

std::optional<double> DiscountSheet::discount() const {
  return discountFromEntry(entry_->text(), subtotal_, customerPays_);
}

void DiscountSheet::refresh() {
  byAmount_->setProperty("selected", !customerPays_);
  byFinal_->setProperty("selected", customerPays_);
  repolish(byAmount_);
  repolish(byFinal_);
  label_->setText(customerPays_ ? t().checkout.riayatFinalHint : t().checkout.riayatAmountHint);
  // Room for the question's ink: Nastaliq reaches above and below the font's line and would run
  // into the mode chips and the entry.
  label_->ensurePolished();
  const QFontMetrics fm(label_->font());
  label_->setMinimumHeight(std::max(fm.height(), fm.boundingRect(label_->text()).height()));
  const auto off = discount();
  // Text that is not a number hides the preview. An entry worth 0 off still shows it, with both
  // amounts equal, but leaves the button disabled.
  preview_->setVisible(off.has_value());
  if (off)
    preview_->setText(t().checkout.riayatPreview({.from = formatPkr(subtotal_), .to = formatPkr(subtotal_ - *off)}));
  apply_->setEnabled(off && *off > 0);
}

bool DiscountSheet::apply() {
  const auto off = discount();
  // Enter reaches this without going through the button, so its condition is repeated. False means
  // that the cart is untouched and the sheet stays open.
  if (!off || *off <= 0) return false;
  container_.read(cartProvider).setDiscount(*off);
  BottomSheet::closeWith(this);
  return true;
}

void DiscountSheet::focusEntry() { entry_->setFocus(); }

DiscountSheet* showDiscountSheet(state::ProviderContainer& container, double subtotal) {
  auto* sheet = new DiscountSheet(container, subtotal);
  if (!showSheet(sheet, {.maxWidth = 520})) return nullptr;
  // The focus is set once the sheet is up, so the cashier can type at once.
  sheet->focusEntry();
  return sheet;
}

}  // namespace zanvo::features
