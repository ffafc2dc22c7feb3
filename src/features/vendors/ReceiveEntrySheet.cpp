/*
 * Asks how much of one product came in and at what cost, and adds the answer to the shared
 * receiving cart. Chips and fields only change state; refresh gathers that state with input() and
 * has the entry rules turn it into labels, totals and margin, while add() puts the same input to
 * the rules for a refusal before it writes. The constructor builds the fields first and connects
 * their signals afterwards, because refresh touches all of them. The sheet closes once the line is
 * in the cart.
 */
#include "features/vendors/ReceiveEntrySheet.h"

#include "core/format/Format.h"
#include "data/vendors/ReceivingCart.h"
#include "features/vendors/VendorPage.h"
#include "i18n/Strings.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/Flow.h"
#include "ui/widgets/IconTextButton.h"
#include "ui/widgets/Overlay.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zanvo::features {

using namespace zanvo::ui;
using namespace zanvo::features::vendors;

namespace {

QPushButton* chip(const QString& text, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  setVariant(b, "chip");
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

void setSelected(QPushButton* b, bool on) {
  b->setProperty("selected", on);
  repolish(b);
}

// A caption over a field.
QWidget* labelled(QLabel*& label, QLineEdit* field, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* l = new QVBoxLayout(box);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(space::xs);
  // Handed back through the reference and empty for now: refresh sets the caption, whose wording
  // depends on the input.
  label = makeLabel(QString(), TextRole::labelMedium, box);
  label->setWordWrap(true);
  setTextColor(label, ColorRole::secondary);
  l->addWidget(label);
  field->setMinimumHeight(44);
  l->addWidget(field);
  return box;
}

}  // namespace

ReceiveEntrySheet::ReceiveEntrySheet(state::ProviderContainer& container, Product product,
                                     std::vector<ProductVariant> sizes, QWidget* parent)
    : QWidget(parent), container_(container), product_(std::move(product)), sizes_(std::move(sizes)) {
  setObjectName("receiveEntrySheet");
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(space::xxl, space::sm, space::xxl, space::xxl);
  lay->setSpacing(space::md);
  auto* title = makeLabel(product_.name, TextRole::titleLarge, this);
  title->setObjectName("receiveEntryTitle");
  title->setWordWrap(true);
  setTextWeight(title, 700);
  lay->addWidget(title);

  const bool weighed = product_.isWeighed;
  // The probe carries just two facts of the product, as input() reads the text fields and those
  // are built further down.
  EntryInput probe;
  probe.weighed = weighed;
  probe.weighedUnit = product_.weighedUnit.value_or(QString());
  const bool packs = entryUsesPacks(probe);

  // A single size gets no chip; it is selected at the end of the constructor.
  if (!weighed && sizes_.size() > 1) {
    auto* rowBox = new QWidget(this);
    auto* row = new FlowLayout(rowBox);
    for (size_t i = 0; i < sizes_.size(); ++i) {
      auto* c = chip(sizes_[i].sizeLabel, rowBox);
      c->setObjectName(QStringLiteral("receiveSizeChip%1").arg(i));
      connect(c, &QPushButton::clicked, this, [this, i] { selectSize(int(i)); });
      sizeChips_.push_back(c);
      row->addWidget(c);
    }
    lay->addWidget(rowBox);
  }
  if (packs) {
    auto* cap = makeLabel(t().vendors.packSize, TextRole::labelMedium, this);
    setTextColor(cap, ColorRole::secondary);
    lay->addWidget(cap);
    auto* rowBox = new QWidget(this);
    auto* row = new FlowLayout(rowBox);
    const QString unit = shortUnit(product_.weighedUnit.value_or(QStringLiteral("kg")));
    // The chips are made in the order of kReceivePackSizes, and refresh matches chip and pack size
    // by that index.
    for (int kg : kReceivePackSizes) {
      auto* c = chip(QString::number(kg) + unit, rowBox);
      c->setObjectName(QStringLiteral("receivePackChip%1").arg(kg));
      connect(c, &QPushButton::clicked, this, [this, kg] { selectPack(kg); });
      packChips_.push_back(c);
      row->addWidget(c);
    }
    customChip_ = chip(t().vendors.custom, rowBox);
    customChip_->setObjectName("receivePackCustom");
    // 0 stands for custom here, so it cannot also be a pack size.
    connect(customChip_, &QPushButton::clicked, this, [this] { selectPack(0); });
    row->addWidget(customChip_);
    lay->addWidget(rowBox);
  }

  amount_ = makeNumberField(true, this);
  amount_->setObjectName("receiveEntryAmount");
  amount_->addAction(materialIcon("scale", ColorRole::muted, 20), QLineEdit::LeadingPosition);
  amountBox_ = labelled(amountLabel_, amount_, this);
  lay->addWidget(amountBox_);
  qty_ = makeNumberField(false, this);
  qty_->setObjectName("receiveEntryQty");
  qty_->setText(QStringLiteral("1"));
  qty_->addAction(materialIcon("inventory_2", ColorRole::muted, 20), QLineEdit::LeadingPosition);
  qtyBox_ = labelled(qtyLabel_, qty_, this);
  lay->addWidget(qtyBox_);
  totalLine_ = makeLabel(QString(), TextRole::bodySmall, this);
  totalLine_->setObjectName("receiveEntryTotal");
  setTextColor(totalLine_, ColorRole::secondary);
  lay->addWidget(totalLine_);

  auto* prices = new QGridLayout;
  prices->setHorizontalSpacing(space::md);
  cost_ = makeNumberField(true, this);
  cost_->setObjectName("receiveEntryCost");
  cost_->addAction(materialIcon("payments", ColorRole::muted, 20), QLineEdit::LeadingPosition);
  sell_ = makeNumberField(true, this);
  sell_->setObjectName("receiveEntrySell");
  sell_->addAction(materialIcon("sell", ColorRole::muted, 20), QLineEdit::LeadingPosition);
  prices->addWidget(labelled(costLabel_, cost_, this), 0, 0);
  prices->addWidget(labelled(sellLabel_, sell_, this), 0, 1);
  prices->setColumnStretch(0, 1);
  prices->setColumnStretch(1, 1);
  lay->addLayout(prices);
  packCostLine_ = makeLabel(QString(), TextRole::bodySmall, this);
  packCostLine_->setObjectName("receiveEntryPackCost");
  setTextColor(packCostLine_, ColorRole::secondary);
  lay->addWidget(packCostLine_);
  marginLine_ = makeLabel(QString(), TextRole::labelMedium, this);
  marginLine_->setObjectName("receiveEntryMargin");
  lay->addWidget(marginLine_);

  auto* addButton = new IconTextButton("add_shopping_cart", ColorRole::onPrimary, this);
  addButton->setObjectName("receiveEntryAdd");
  addButton->setContent(t().vendors.addToCart);
  setVariant(addButton, "filled");
  addButton->setMinimumHeight(48);
  connect(addButton, &QPushButton::clicked, this, [this] { add(); });
  lay->addWidget(addButton);

  // Connected only now: the 1 put in the quantity above would otherwise call refresh while the
  // later labels are not built.
  for (auto* f : {qty_, amount_, cost_, sell_}) {
    connect(f, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(f, &QLineEdit::returnPressed, this, [this] { add(); });
  }
  // The first size brings its cost and selling price. A weighed product gets just its current rate
  // as the selling price, and its cost starts empty.
  if (!weighed && !sizes_.empty())
    selectSize(0);
  else if (weighed)
    sell_->setText(priceFieldText(product_.currentRatePerUnit));
  refresh();
}

// size_ changes before the texts, because each setText that changes a field runs refresh through
// textChanged. The last refresh is still needed: two sizes with equal prices change no text, and
// the chips would keep showing the old choice. Prices typed for the former size are replaced.
void ReceiveEntrySheet::selectSize(int index) {
  if (index < 0 || index >= int(sizes_.size())) return;
  size_ = index;
  cost_->setText(priceFieldText(sizes_[size_t(index)].costPrice));
  sell_->setText(priceFieldText(sizes_[size_t(index)].sellingPrice));
  refresh();
}

// Custom is a flag beside pack_, which keeps its last value; choosing a pack clears the flag.
void ReceiveEntrySheet::selectPack(int kg) {
  if (kg == 0) {
    custom_ = true;
  } else {
    pack_ = kg;
    custom_ = false;
  }
  refresh();
}

// Gathers the sheet's state with the fields as typed, unparsed text, so that labels, totals and
// refusal are all worked out by the rules from the same values.
EntryInput ReceiveEntrySheet::input() const {
  EntryInput in;
  in.weighed = product_.isWeighed;
  in.weighedUnit = product_.weighedUnit.value_or(QString());
  in.hasSize = size_ >= 0;
  in.qty = qty_->text();
  in.customAmount = amount_->text();
  in.cost = cost_->text();
  in.sell = sell_->text();
  in.pack = pack_;
  in.custom = custom_;
  return in;
}

void ReceiveEntrySheet::refresh() {
  const EntryInput in = input();
  for (size_t i = 0; i < sizeChips_.size(); ++i) setSelected(sizeChips_[i], int(i) == size_);
  for (size_t i = 0; i < packChips_.size(); ++i) setSelected(packChips_[i], !custom_ && pack_ == kReceivePackSizes[i]);
  if (customChip_) setSelected(customChip_, custom_);
  const bool packs = entryUsesPacks(in);
  // One of the two fields shows at a time: the amount for a custom pack, the quantity otherwise.
  amountBox_->setVisible(packs && custom_);
  qtyBox_->setVisible(!(packs && custom_));
  amountLabel_->setText(entryAmountLabel(in));
  qtyLabel_->setText(entryQuantityLabel(in));
  costLabel_->setText(entryCostLabel(in));
  sellLabel_->setText(entrySellLabel(in));
  const auto total = in.weighed ? entryTotalLine(in) : std::nullopt;
  totalLine_->setVisible(total.has_value());
  totalLine_->setText(total.value_or(QString()));
  const auto packCost = entryPackCostLine(in);
  packCostLine_->setVisible(packCost.has_value());
  packCostLine_->setText(packCost.value_or(QString()));
  const auto margin = entryMargin(in);
  marginLine_->setVisible(margin.has_value());
  if (margin) {
    marginLine_->setText(t().vendors.marginPct({.pct = QString::number(marginPercent(*margin))}));
    // A margin of 0 still takes the success colour; only a loss takes the error colour.
    setTextColor(marginLine_, *margin >= 0 ? ColorRole::success : ColorRole::error);
  }
  // Lines that appear or vanish change the height. During the constructor the widget is not in a
  // BottomSheet yet, hence the check.
  if (auto* s = BottomSheet::of(this)) s->relayout();
}

// Returns true once the line is in the cart and the sheet has been told to close. A refusal shows
// its message, returns false and leaves the sheet open with the typed text.
bool ReceiveEntrySheet::add() {
  const EntryInput in = input();
  if (auto refusal = entryRefusal(in)) {
    if (auto* host = SnackBarHost::instance()) host->showMessage(*refusal, SnackKind::error);
    return false;
  }
  auto& cart = container_.read(receivingCartProvider);
  // The optionals are opened and size_ is used as an index without a further check, so this relies
  // on entryRefusal turning down input where one of them is missing.
  if (in.weighed)
    cart.addWeighed(product_, *entryTotalBase(in), *entryUnitCost(in), entrySellValue(in));
  else
    cart.addVariant(product_, sizes_[size_t(size_)], *parseTypedWhole(in.qty), *parseTypedDecimal(in.cost),
                    entrySellValue(in));
  BottomSheet::closeWith(this);
  return true;
}

// Serves Enter while the sheet itself has the focus; other keys go to the base class.
void ReceiveEntrySheet::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    add();
    return;
  }
  QWidget::keyPressEvent(e);
}

}  // namespace zanvo::features
