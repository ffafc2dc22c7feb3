/*
 * Turns typed digits into a quantity, then derives the price, the stock message and whether the
 * line may be added. The free functions hold those rules without any widget. Keypad, keyboard and
 * quick amounts change one WeightEntry, and refresh() then redraws every derived text from it, the
 * product row and the cart. Price and unit come from the product given when the sheet was built,
 * while stock is judged on the row live() returns. add() repeats the check before asking the cart,
 * and closes the sheet only when the cart gives no refusal.
 */
#include "features/counter/WeightEntrySheet.h"

#include "core/format/Format.h"
#include "core/sale/CartMath.h"
#include "data/counter/StockCheck.h"
#include "data/stock/CatalogueQueries.h"
#include "i18n/Strings.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/Keypad.h"
#include "ui/widgets/Overlay.h"
#include "ui/widgets/ShowSheet.h"
#include "ui/widgets/TextAlign.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zanvo::features {

using namespace zanvo::ui;

// ----- rules -----

void WeightEntry::press(const QString& key) {
  // Keys are matched by their text, and a key that fits none of the branches changes nothing.
  if (key == QLatin1String("C")) {
    text_.clear();
  } else if (key == QString::fromUtf8(kBackspaceKey)) {
    // Backspace on an empty entry does nothing.
    if (!text_.isEmpty()) text_.chop(1);
  } else if (key.size() == 1 && key[0].isDigit() && key[0].unicode() < 128) {
    // isDigit() also accepts digits of other scripts, so the < 128 test limits the entry to ASCII
    // 0-9. A ninth digit is dropped silently; leading zeros count towards the eight but not in the
    // number, so "007" is 7.
    if (text_.size() < kMaxDigits) text_ += key;
  }
}

// An empty text fails to parse, which gives the 0 that canAdd() refuses. The largest typed entry,
// 99,999,999, is far inside qint64.
qint64 WeightEntry::quantity() const {
  bool ok = false;
  const qint64 v = text_.toLongLong(&ok);
  return ok ? v : 0;
}

// A missing unit and an empty one both fall back to kg, so the later comparisons with "kg" need no
// extra case.
QString weightUnit(const Product& product) {
  const QString u = product.weighedUnit.value_or(QString());
  return u.isEmpty() ? QStringLiteral("kg") : u;
}

// The 0 for a missing rate doubles as "cannot be sold": canAdd() wants a rate above 0.
double weightRate(const Product& product) { return product.currentRatePerUnit.value_or(0); }

double weightPrice(double rate, qint64 quantity, const QString& unit) { return weighedLineTotal(rate, quantity, unit); }

// For kg and litre the quantity counts thousandths of the unit: 999 gives "999 g" and 1500 gives
// "1.50 kg". Two decimals are for display only: 1234 reads "1.23 kg" while the price is still
// worked out from 1234.
QString weightQuantityText(qint64 quantity, const QString& unit) {
  const bool kg = unit == QLatin1String("kg");
  if (kg || unit == QLatin1String("litre")) {
    if (quantity > 999) return QString::number(double(quantity) / 1000.0, 'f', 2) + (kg ? " kg" : " L");
    return QString::number(quantity) + (kg ? " g" : " ml");
  }
  return QString::number(quantity) + QLatin1Char(' ') + shortUnit(unit);
}

std::vector<std::pair<QString, qint64>> weightQuickAmounts(const QString& unit) {
  // An empty list makes the constructor leave out the whole row of chips.
  if (unit != QLatin1String("kg")) return {};
  return {{"250 g", 250}, {"500 g", 500}, {"1 kg", 1000}, {"2 kg", 2000}, {"5 kg", 5000}};
}

// An untracked product returns early with shortage false and an empty line, so stock never blocks
// it. For a tracked one, a stock of 1000 with 700 in the cart leaves 300: typing 300 is accepted,
// 301 is short.
WeightStock weightStock(const Product& liveRow, qint64 inCart, qint64 quantity) {
  WeightStock s;
  s.tracked = liveRow.trackStock;
  if (!s.tracked) return s;
  // A missing stock figure counts as 0. The result is kept signed: 500 in stock with 700 in the
  // cart gives -200, which is short even before anything is typed.
  s.available = liveRow.currentStockGrams.value_or(0) - inCart;
  s.shortage = s.available < quantity;
  // Only the displayed figure is held at 0; the shortage test above uses the signed value.
  const QString available = formatWeighedAmount(std::max<qint64>(s.available, 0), weightUnit(liveRow));
  s.line = s.shortage ? t().sale.stockLimit({.available = available, .name = liveRow.name})
                      : t().sale.stockLeft({.available = available});
  return s;
}

// ----- the sheet -----

WeightEntrySheet::WeightEntrySheet(state::ProviderContainer& container, Product product,
                                   std::function<std::optional<Product>()> liveRow, QWidget* parent)
    : QWidget(parent), container_(container), product_(std::move(product)), liveRow_(std::move(liveRow)) {
  setObjectName("weightSheet");
  // The sheet itself handles the keys, so it must be able to hold focus; the scroll area and the
  // chips are set to NoFocus so that using them does not take it away.
  setFocusPolicy(Qt::StrongFocus);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, space::xl);
  outer->setSpacing(space::md);
  // The body scrolls when the window is short; the add button stays in view under it.
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setFocusPolicy(Qt::NoFocus);
  body_ = new QWidget;
  scroll_->setWidget(body_);
  outer->addWidget(scroll_, 1);
  auto* lay = new QVBoxLayout(body_);
  lay->setContentsMargins(space::xl, space::sm, space::xl, 0);
  lay->setSpacing(space::md);
  QWidget* const self = body_;
  auto* title = makeLabel(product_.name, TextRole::titleLarge, self);
  title->setObjectName("weightTitle");
  title->setWordWrap(true);
  lay->addWidget(title);
  const QString unit = weightUnit(product_);
  auto* rate = makeLabel(t().sale.weightRate({.amount = formatPkr(weightRate(product_)), .unit = shortUnit(unit)}),
                         TextRole::bodyMedium, self);
  setTextColor(rate, ColorRole::secondary);
  lay->addWidget(rate);
  // The stock, quantity and total labels start empty and are filled by the refresh() at the end of
  // the constructor.
  stock_ = makeLabel(QString(), TextRole::bodyMedium, self);
  stock_->setObjectName("weightStock");
  stock_->setWordWrap(true);
  lay->addWidget(stock_);

  auto* panel = new QFrame(self);
  setSurface(panel, Surface::sunken);
  auto* pl = new QHBoxLayout(panel);
  pl->setContentsMargins(space::lg, space::md, space::lg, space::md);
  auto* left = new QVBoxLayout;
  left->setSpacing(space::xxs);
  left->addWidget(makeLabel(t().sale.quantity, TextRole::labelSmall, panel));
  quantity_ = makeLabel(QString(), TextRole::headlineMedium, panel);
  quantity_->setObjectName("weightQuantity");
  alignReadingStart(quantity_);
  keepLatin(quantity_);  // "750 g": the figures in the face of their unit
  left->addWidget(quantity_);
  pl->addLayout(left, 1);
  auto* right = new QVBoxLayout;
  right->setSpacing(space::xxs);
  auto* totalLabel = makeLabel(t().sale.weightTotal, TextRole::labelSmall, panel);
  alignReadingEnd(totalLabel);
  right->addWidget(totalLabel);
  total_ = makeLabel(QString(), TextRole::headlineMedium, panel);
  total_->setObjectName("weightTotal");
  alignReadingEnd(total_);
  keepLatin(total_);
  setTextColor(total_, ColorRole::money);
  right->addWidget(total_);
  pl->addLayout(right, 1);
  lay->addWidget(panel);

  const auto amounts = weightQuickAmounts(unit);
  if (!amounts.empty()) {
    auto* scroll = new QScrollArea(self);
    scroll->setObjectName("weightQuick");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidgetResizable(true);
    auto* row = new QWidget;
    auto* rl = new QHBoxLayout(row);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(space::sm);
    for (const auto& [label, amount] : amounts) {
      auto* chip = new QPushButton(label, row);
      chip->setObjectName("quick_" + QString::number(amount));
      chip->setFocusPolicy(Qt::NoFocus);
      setVariant(chip, "chip");
      // Captured by value, because `amounts` is a local that is gone by the time a chip is
      // clicked.
      const qint64 q = amount;
      connect(chip, &QPushButton::clicked, this, [this, q] { this->quick(q); });
      rl->addWidget(chip);
    }
    rl->addStretch(1);
    scroll->setWidget(row);
    // The height is taken from the row's hint, so the chips must already be in it.
    scroll->setFixedHeight(row->sizeHint().height() + 4);
    lay->addWidget(scroll);
  }

  auto* pad = new Keypad({"1", "2", "3", "4", "5", "6", "7", "8", "9", "C", "0", kBackspaceKey},
                         {"C", kBackspaceKey}, ColorRole::warning, self);
  pad->setObjectName("weightKeypad");
  // The pad sends its key text to the same press() the keyboard uses, so both follow the same
  // entry rules.
  connect(pad, &Keypad::pressed, this, [this](const QString& k) { press(k); });
  lay->addWidget(pad);

  add_ = new QPushButton(this);
  add_->setObjectName("weightAdd");
  setVariant(add_, "filled");
  add_->setToolTip(QStringLiteral("Enter"));
  connect(add_, &QPushButton::clicked, this, [this] { add(); });
  auto* addRow = new QHBoxLayout;
  addRow->setContentsMargins(space::xl, 0, space::xl, 0);
  addRow->addWidget(add_);
  outer->addLayout(addRow);

  // Cart changes alter what is left of the stock, so they redraw the sheet. The product row is not
  // listened to; live() fetches it anew at each refresh and add. The direct call below gives the
  // first display, and needs every label and the button to exist.
  cartSub_ = container_.listen(cartProvider, [this] { refresh(); });
  refresh();
}

// The callback holds a raw `this`, so it must not outlive the sheet.
WeightEntrySheet::~WeightEntrySheet() { cartSub_.cancel(); }

QSize WeightEntrySheet::sizeHint() const {
  // All of the body, so the sheet is as tall as it needs within its limit.
  return {body_->sizeHint().width(), body_->sizeHint().height() + space::md + add_->sizeHint().height() + space::xl};
}

// Falls back to the product given at opening when there is no lookup or the lookup finds no row.
Product WeightEntrySheet::live() const {
  if (liveRow_)
    if (auto row = liveRow_()) return *row;
  return product_;
}

QString WeightEntrySheet::quantityText() const { return weightQuantityText(entry_.quantity(), weightUnit(product_)); }

QString WeightEntrySheet::totalText() const {
  return formatPkr(weightPrice(weightRate(product_), entry_.quantity(), weightUnit(product_)));
}

QString WeightEntrySheet::addText() const { return t().sale.addToCart({.amount = totalText()}); }

// isVisible() is true only when the parents are shown too, so this is empty for an untracked
// product and also before the sheet is on screen.
QString WeightEntrySheet::stockLine() const { return stock_->isVisible() ? stock_->text() : QString(); }

bool WeightEntrySheet::canAdd() const {
  const Product row = live();
  // Looks up what the cart already holds of this product under its weighed stock key; a product
  // not in the cart gives 0.
  const qint64 inCart = cartStockUsage(container_.read(cartProvider).state()).value(weighedStockKey(row.id));
  const WeightStock stock = weightStock(row, inCart, entry_.quantity());
  // Three conditions together: something typed, a rate to charge, and enough stock. Rate comes
  // from product_, stock from the live row.
  return entry_.quantity() >= 1 && weightRate(product_) > 0 && !stock.shortage;
}

void WeightEntrySheet::refresh() {
  const Product row = live();
  const qint64 inCart = cartStockUsage(container_.read(cartProvider).state()).value(weighedStockKey(row.id));
  const WeightStock stock = weightStock(row, inCart, entry_.quantity());
  stock_->setVisible(stock.tracked);
  stock_->setText(stock.line);
  setTextColor(stock_, stock.shortage ? ColorRole::error : ColorRole::secondary);
  stock_->setProperty("shortage", stock.shortage);
  quantity_->setText(quantityText());
  total_->setText(totalText());
  add_->setText(addText());
  add_->setEnabled(canAdd());
}

void WeightEntrySheet::press(const QString& key) {
  entry_.press(key);
  refresh();
}

// Replaces what was typed instead of adding to it, but later digits append: 250 followed by the
// key 5 becomes 2505.
void WeightEntrySheet::quick(qint64 quantity) {
  entry_.set(quantity);
  refresh();
}

bool WeightEntrySheet::add() {
  // Enter reaches add() without passing through the button, so its disabled state alone would not
  // stop a refused quantity.
  if (!canAdd()) return false;
  // The row is fetched again here so the cart gets the current one, not the one from opening.
  const auto result = container_.read(cartProvider).addWeighed(live(), entry_.quantity());
  if (result) return false;  // the cart said why (snack bar); the sheet stays
  BottomSheet::closeWith(this);
  return true;
}

void WeightEntrySheet::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    add();
    return;
  }
  if (e->key() == Qt::Key_C || e->key() == Qt::Key_Delete) {
    press(QStringLiteral("C"));
    return;
  }
  // The quantity is a whole number of base units, so a decimal point is not taken as input and
  // falls through to the base class with the other unused keys.
  if (const auto key = keyForEvent(e); key && *key != QLatin1String(".")) {
    press(*key);
    return;
  }
  QWidget::keyPressEvent(e);
}

WeightEntrySheet* showWeightEntrySheet(state::ProviderContainer& container, const Product& product,
                                       std::function<std::optional<Product>()> liveRow, std::function<void()> closed) {
  auto* sheet = new WeightEntrySheet(container, product, std::move(liveRow));
  std::function<void(const QVariant&)> onClosed;
  // Drops the sheet's result value, which callers do not receive. An empty `closed` is left
  // unwrapped, since calling an empty std::function throws.
  if (closed) onClosed = [closed](const QVariant&) { closed(); };
  if (!showSheet(sheet, {.maxWidth = 520, .maxHeightFraction = 0.85}, std::move(onClosed))) return nullptr;
  // Gives the sheet the keyboard at once, so digits and Enter work without a click first.
  sheet->setFocus();
  return sheet;
}

}  // namespace zanvo::features
