/*
 * Edits one size of a product as plain text: the constructor fills the fields from a SizeDraft,
 * and draft() reads them back into one. Nothing is parsed in between, so half-typed input survives
 * the round trip. Remove and restore clicks only call the owner's callbacks; the card changes its
 * look when setArchived() is called. validate() marks errors on the fields.
 */
#include "features/stock/SizeCard.h"

#include "core/stock/StockNumbers.h"
#include "features/stock/StockWidgets.h"
#include "i18n/Strings.h"
#include "ui/input/InputValidators.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Roles.h"
#include "ui/theme/Theme.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace zanvo::features::stock {

using namespace zanvo::ui;

// No field shows the id; it is kept only so that draft() can give it back with the edited texts.
SizeCard::SizeCard(const SizeDraft& draft, QWidget* parent) : QFrame(parent), id_(draft.id) {
  setObjectName("sizeCard");
  setAttribute(Qt::WA_StyledBackground);
  setSurface(this, Surface::card);
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(space::md, space::md, space::md, space::md);
  lay->setSpacing(space::sm);

  auto* top = new QHBoxLayout;
  label_ = new LabeledField(t().stock.sizeLabel, true, this);
  label_->setObjectName("sizeLabel");
  attachSizeLabelInput(label_->edit());
  setTextWeight(label_->edit(), 600);
  top->addWidget(label_, 1);
  remove_ = new QToolButton(this);
  remove_->setObjectName("sizeRemove");
  remove_->setIcon(materialIcon("archive_outlined", ColorRole::error, 18));
  remove_->setToolTip(t().stock.remove);
  remove_->setFixedSize(32, 32);
  setVariant(remove_, "circle");
  // Calling an empty std::function throws, so a card whose owner has set no callback ignores the
  // click.
  connect(remove_, &QToolButton::clicked, this, [this] { if (onRemove) onRemove(); });
  restore_ = new QPushButton(materialIcon("undo", ColorRole::primary, 16), t().stock.restore, this);
  restore_->setObjectName("sizeRestore");
  setVariant(restore_, "outlined");
  setCompact(restore_);
  connect(restore_, &QPushButton::clicked, this, [this] { if (onRestore) onRestore(); });
  top->addWidget(remove_, 0, Qt::AlignTop);
  top->addWidget(restore_, 0, Qt::AlignTop);
  lay->addLayout(top);

  auto* prices = new QHBoxLayout;
  prices->setSpacing(space::sm);
  selling_ = new LabeledField(t().stock.sellingPrice, true, this);
  selling_->setObjectName("sizePrice");
  cost_ = new LabeledField(t().stock.costPrice, false, this);
  cost_->setObjectName("sizeCost");
  for (auto* f : {selling_, cost_}) {
    attachMoneyInput(f->edit());
    f->edit()->setPlaceholderText(QStringLiteral("Rs "));
    setTextWeight(f->edit(), 600);
    prices->addWidget(f, 1, Qt::AlignTop);
  }
  lay->addLayout(prices);

  // The two stock fields share one host widget, so setShown() can hide the whole row in one call.
  stockRow_ = new QWidget(this);
  auto* stocks = new QHBoxLayout(stockRow_);
  stocks->setContentsMargins(0, 0, 0, 0);
  stocks->setSpacing(space::sm);
  stock_ = new LabeledField(t().stock.stockQty, false, stockRow_);
  stock_->setObjectName("sizeStock");
  low_ = new LabeledField(t().stock.lowStockAlert, false, stockRow_);
  low_->setObjectName("sizeLow");
  for (auto* f : {stock_, low_}) {
    attachWholeNumberInput(f->edit());
    stocks->addWidget(f, 1, Qt::AlignTop);
  }
  setTextWeight(stock_->edit(), 700);
  // Connected before the draft is filled in below, so a size that starts at 0 gets its error look
  // at once.
  connect(stock_->edit(), &QLineEdit::textChanged, this, [this] { refreshStockLook(); });
  lay->addWidget(stockRow_);

  barcode_ = new LabeledField(t().stock.barcodeThisSize, false, this);
  barcode_->setObjectName("sizeBarcode");
  lay->addWidget(barcode_);

  label_->edit()->setText(draft.label);
  selling_->edit()->setText(draft.sellingPrice);
  cost_->edit()->setText(draft.costPrice);
  stock_->edit()->setText(draft.stock);
  low_->edit()->setText(draft.lowStock);
  barcode_->edit()->setText(draft.barcode);
  // Also needed for a size in use: both badges exist by now, and this call hides the one that does
  // not apply.
  setArchived(draft.archived);
}

SizeDraft SizeCard::draft() const {
  SizeDraft d;
  d.id = id_;
  d.archived = archived_;
  d.label = label_->edit()->text();
  d.sellingPrice = selling_->edit()->text();
  d.costPrice = cost_->edit()->text();
  d.stock = stock_->edit()->text();
  d.lowStock = low_->edit()->text();
  d.barcode = barcode_->edit()->text();
  return d;
}

void SizeCard::setArchived(bool archived) {
  archived_ = archived;
  // Only the label is locked; prices, stock and barcode stay editable on an archived card.
  label_->edit()->setEnabled(!archived);
  remove_->setVisible(!archived);
  restore_->setVisible(archived);
  if (archived) {
    auto* fade = new QGraphicsOpacityEffect(this);
    fade->setOpacity(0.55);
    // The widget takes ownership and deletes the effect it had before, so repeated calls do not
    // stack fades. Passing null removes it.
    setGraphicsEffect(fade);
  } else {
    setGraphicsEffect(nullptr);
  }
}

// The two buttons are sibling types, so one side needs the cast to give the conditional a common
// type.
QWidget* SizeCard::badge() const { return archived_ ? static_cast<QWidget*>(restore_) : remove_; }

void SizeCard::setShown(bool stock, bool more) {
  stockRow_->setVisible(stock);
  cost_->setVisible(more);
  // This field sits inside stockRow_, so it shows only when both flags are true: with stock false
  // and more true it stays hidden.
  low_->setVisible(more);
  barcode_->setVisible(more);
}

bool SizeCard::stockLooksOut() const {
  const auto v = zanvo::stock::parseWhole(stock_->edit()->text());
  // Text that does not parse is not treated as out of stock: "0" is drawn as an error, "1" is not.
  return v && *v < 1;
}

void SizeCard::refreshStockLook() {
  const bool out = stockLooksOut();
  setTextColor(stock_->edit(), out ? ColorRole::error : ColorRole::primary);
  stock_->edit()->setProperty("invalid", out);
  // A style sheet does not react to a changed property by itself, so the field has to be polished
  // again.
  repolish(stock_->edit());
}

bool SizeCard::validate() {
  // Archived sizes pass unchecked, so a missing price on one of them cannot block saving.
  if (archived_) return true;
  bool ok = true;
  const bool blank = label_->edit()->text().trimmed().isEmpty();
  // An empty message clears an earlier error. There is no early return, so a blank label and a bad
  // price are both marked in one pass.
  label_->setError(blank ? t().stock.requiredField : QString());
  ok = ok && !blank;
  const bool price = zanvo::stock::isRequiredNumber(selling_->edit()->text());
  selling_->setError(price ? QString() : t().stock.enterANumber);
  return ok && price;
}

}  // namespace zanvo::features::stock
