/*
 * Draws the sale cart and turns clicks into calls on CartController. Control runs in a loop: a
 * stepper, prompt or remove button calls the controller, the cart provider notifies, refresh()
 * reads the state again, and the row model updates a line's widget or has it made anew. A click
 * therefore does not change a shown number itself; a new number arrives with the next refresh. The
 * pane and the footer build their widgets first, then subscribe, call refresh() once to show the
 * cart as it stands, and cancel the subscription in their destructors.
 */
#include "features/counter/CartPane.h"

#include "core/format/Format.h"
#include "core/sale/SaleInput.h"
#include "i18n/Strings.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/EmptyNotice.h"
#include "ui/widgets/Flow.h"
#include "ui/widgets/InkHeight.h"
#include "ui/widgets/IconTextButton.h"
#include "ui/widgets/Overlay.h"
#include "ui/widgets/RowWidgetColumn.h"
#include "ui/widgets/Tappable.h"
#include "ui/widgets/TextAlign.h"
#include "ui/widgets/ClearLayout.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zanvo::features {

using namespace zanvo::ui;

// Text made up of zeros alone is answered before the parser is asked: "0" and "000" both give 0,
// while "007" contains a 7 and goes on to parsePieceQuantity(). QChar::digitValue() also knows the
// decimal digits of other scripts, and gives -1 for a character that is not a digit, so "-0" and
// "0.0" are left to the parser as well.
QuantityAnswer readQuantityAnswer(const QString& text) {
  const QString trimmed = text.trimmed();
  // Blank text must start as false: the loop would not run for it, and an empty field would then
  // be answered as 0, which removes the line.
  bool allZero = !trimmed.isEmpty();
  for (QChar c : trimmed)
    if (c.digitValue() != 0) allZero = false;
  if (allZero) return {qint64(0), {}};
  const ParsedQuantity parsed = parsePieceQuantity(trimmed);
  if (parsed.ok()) return {parsed.value, {}};
  return {std::nullopt, parsed.error};
}

// ----- stepper -----

namespace {

QToolButton* stepButton(const QString& icon, const QString& name, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setIcon(materialIcon(icon, ColorRole::primary, 18));
  b->setMinimumSize(32, 32);
  b->setCursor(Qt::PointingHandCursor);
  // Reached by Tab but not focused by a click, so stepping with the mouse leaves the keyboard
  // focus where it was.
  b->setFocusPolicy(Qt::TabFocus);
  return b;
}

}  // namespace

// The stepper knows no line id and does no arithmetic. Its buttons call the functions it was
// given, and the number changes when the owner calls setQuantity() afterwards. `set` may be empty,
// which makes the number display-only; `minus` and `plus` are called without a check and must be
// real functions.
QtyStepper::QtyStepper(std::function<void()> minus, std::function<void()> plus, std::function<void(qint64)> set,
                       QWidget* parent)
    : QFrame(parent), set_(std::move(set)) {
  setObjectName("qtyStepper");
  setSurface(this, Surface::field);
  auto* lay = new QHBoxLayout(this);
  lay->setContentsMargins(2, 2, 2, 2);
  lay->setSpacing(0);
  auto* m = stepButton("remove", "qtyMinus", this);
  connect(m, &QToolButton::clicked, this, [minus] { minus(); });
  lay->addWidget(m);
  value_ = new QPushButton(this);
  value_->setObjectName("qtyValue");
  setVariant(value_, "text");
  value_->setMinimumWidth(36);
  value_->setStyleSheet(QStringLiteral("font-weight: 700; padding: 0 4px;"));
  // As tall as the script's line needs (Nastaliq digits stand higher than Latin ones), also
  // once the row meets the window's Urdu font after it was made.
  value_->setMinimumHeight(32);
  keepInkHeight(value_, 4);
  // Without a set action the number is only shown (not greyed out as a disabled button).
  value_->setAttribute(Qt::WA_TransparentForMouseEvents, !set_);
  value_->setFocusPolicy(set_ ? Qt::TabFocus : Qt::NoFocus);
  if (set_) value_->setToolTip(t().sale.quantity + QStringLiteral(" (*)"));
  connect(value_, &QPushButton::clicked, this, [this] {
    if (!set_) return;
    // Copied out of the member so that the prompt's answer does not go through this stepper: its
    // row may be replaced or removed while the prompt is still open.
    auto set = set_;
    promptQuantity(quantity_, [set](qint64 q) { set(q); });
  });
  lay->addWidget(value_);
  auto* p = stepButton("add", "qtyPlus", this);
  connect(p, &QToolButton::clicked, this, [plus] { plus(); });
  lay->addWidget(p);
}

// The number is kept beside its text because a click on it opens the prompt with this value filled
// in.
void QtyStepper::setQuantity(qint64 quantity) {
  quantity_ = quantity;
  value_->setText(QString::number(quantity));
}

// ----- quantity prompt -----

namespace {

// The content of the quantity sheet. The button and the Enter key both end in submit(), which
// either shows a message and stays open or closes the sheet and passes the number on.
class QuantityPrompt : public QWidget {
public:
  QuantityPrompt(qint64 current, std::function<void(qint64)> answer) : answer_(std::move(answer)) {
    setObjectName("quantityPrompt");
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(space::xl, space::sm, space::xl, space::xl);
    lay->setSpacing(space::md);
    lay->addWidget(makeLabel(t().sale.quantity, TextRole::titleLarge, this));
    field_ = new QLineEdit(QString::number(current), this);
    field_->setObjectName("quantityField");
    field_->setInputMethodHints(Qt::ImhDigitsOnly);
    // Twelve characters can hold at most 999,999,999,999, well inside the range of qint64. Whether
    // a number that fits is still too large for a cart line is decided on submit.
    field_->setMaxLength(12);
    lay->addWidget(field_);
    error_ = makeLabel(QString(), TextRole::error, this);
    error_->setObjectName("quantityError");
    error_->setWordWrap(true);
    error_->hide();
    lay->addWidget(error_);
    auto* done = new QPushButton(t().common.done, this);
    done->setObjectName("quantityDone");
    setVariant(done, "filled");
    lay->addWidget(done);
    connect(done, &QPushButton::clicked, this, [this] { submit(); });
    connect(field_, &QLineEdit::returnPressed, this, [this] { submit(); });
    // textEdited is sent for the user's typing and not for setText(), so the old message goes away
    // as soon as the entry is being corrected.
    connect(field_, &QLineEdit::textEdited, this, [this] { error_->hide(); });
  }
  // The whole number is selected so that the first digit typed replaces it: with 3 in the field,
  // typing 5 gives 5 and not 35.
  void focusField() {
    field_->setFocus();
    field_->selectAll();
  }

private:
  void submit() {
    const QuantityAnswer a = readQuantityAnswer(field_->text());
    // This tests whether there is an answer, not whether it is zero: a typed 0 is a valid quantity
    // and goes on to the caller.
    if (!a.quantity) {
      error_->setText(a.error);
      error_->show();
      // Showing the message changes the height this content needs, so the sheet around it has to
      // be laid out again.
      if (auto* s = BottomSheet::of(this)) s->relayout();
      return;
    }
    // The function and the number are taken into locals first, so nothing after closeWith() reads
    // a member of a prompt whose sheet is going away.
    auto answer = answer_;
    const qint64 q = *a.quantity;
    BottomSheet::closeWith(this);
    if (answer) answer(q);
  }
  std::function<void(qint64)> answer_;
  QLineEdit* field_;
  QLabel* error_;
};

}  // namespace

// Returns the open prompt, or null when no sheet could be shown. In that case nothing has taken
// the widget over, so it is deleted here and `answer` is not called. The focus is set last, once
// the field is on a shown sheet.
QWidget* promptQuantity(qint64 current, std::function<void(qint64)> answer) {
  auto* prompt = new QuantityPrompt(current, std::move(answer));
  SheetOptions o;
  o.maxWidth = 420;
  if (!BottomSheet::show(prompt, o)) {
    delete prompt;
    return nullptr;
  }
  prompt->focusField();
  return prompt;
}

// ----- rows -----

namespace {

// The row of an item line. Whether the product is weighed is fixed when the row is made and
// decides its control: a remove button, or a stepper. update() can change the texts and the number
// but not that choice, so shows() has to be asked first.
class CartRowWidget : public QFrame {
public:
  CartRowWidget(CartController& cart, const CartItem& item, QWidget* parent) : QFrame(parent), cart_(cart) {
    setObjectName("cartRow");
    setProperty("lineId", item.lineId);
    setSurface(this, Surface::card);
    weighed_ = item.product.isWeighed;
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(space::md, space::sm, space::sm, space::sm);
    lay->setSpacing(space::sm);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(space::xxs);
    label_ = new ElidedLabel(QString(), this);
    label_->setObjectName("cartRowLabel");
    setTextRole(label_, TextRole::labelLarge);
    alignReadingStart(label_);
    texts->addWidget(label_);
    detail_ = makeLabel(QString(), TextRole::bodySmall, this);
    detail_->setObjectName("cartRowDetail");
    alignReadingStart(detail_);
    texts->addWidget(detail_);
    lay->addLayout(texts, 1);
    // The buttons keep the line's id by value and a pointer to the controller. `item` is a
    // reference that may no longer be valid when a click comes, while the id still names the line
    // after its quantity has changed.
    const QString lineId = item.lineId;
    CartController* c = &cart_;
    if (weighed_) {
      auto* remove = new QToolButton(this);
      remove->setObjectName("cartRemove");
      remove->setIcon(materialIcon("close", ColorRole::secondary, 18));
      remove->setToolTip(t().common.remove);
      remove->setCursor(Qt::PointingHandCursor);
      connect(remove, &QToolButton::clicked, this, [c, lineId] { c->removeLine(lineId); });
      lay->addWidget(remove, 0, Qt::AlignVCenter);
    } else {
      stepper_ = new QtyStepper([c, lineId] { c->decrementQuantity(lineId); },
                                [c, lineId] { c->incrementQuantity(lineId); },
                                [c, lineId](qint64 q) { c->setQuantity(lineId, q); }, this);
      lay->addWidget(stepper_, 0, Qt::AlignVCenter);
    }
    update(item);
  }
  bool weighed() const { return weighed_; }
  // Whether this row's controls suit `item` (a weighed line has a remove button, not a stepper).
  bool shows(const CartItem& item) const { return item.product.isWeighed == weighed_; }
  // Called by the constructor and again for later changes of the same line, so whatever depends on
  // the quantity belongs here.
  void update(const CartItem& item) {
    label_->setFullText(item.displayLabel());
    detail_->setText(item.quantityLabel() + QStringLiteral(" · ") + formatPkr(item.lineTotal()));
    // Weighed rows have no stepper. A line without a piece quantity shows 0 rather than failing on
    // the empty optional.
    if (stepper_) stepper_->setQuantity(item.quantity.value_or(0));
  }
  QtyStepper* stepper() const { return stepper_; }

private:
  CartController& cart_;
  bool weighed_ = false;
  ElidedLabel* label_;
  QLabel* detail_;
  QtyStepper* stepper_ = nullptr;
};

// The row of a deal line. Its stepper gets an empty set function, so the number can be stepped but
// not typed.
class DealRowWidget : public QFrame {
public:
  DealRowWidget(CartController& cart, const CartDeal& deal, QWidget* parent) : QFrame(parent) {
    setObjectName("dealRow");
    setProperty("lineId", deal.lineId);
    setSurface(this, Surface::tint, ColorRole::primary);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(space::md, space::sm, space::sm, space::sm);
    lay->setSpacing(space::xs);
    auto* top = new QHBoxLayout;
    top->setSpacing(space::sm);
    top->addWidget(new IconLabel("local_offer", ColorRole::primary, 18, this));
    name_ = new ElidedLabel(QString(), this);
    setTextRole(name_, TextRole::labelLarge);
    alignReadingStart(name_);
    top->addWidget(name_, 1);
    amount_ = makeLabel(QString(), TextRole::labelLarge, this);
    setTextColor(amount_, ColorRole::money);
    top->addWidget(amount_);
    const QString lineId = deal.lineId;
    CartController* c = &cart;
    stepper_ = new QtyStepper([c, lineId] { c->decrementDeal(lineId); }, [c, lineId] { c->incrementDeal(lineId); }, {},
                              this);
    top->addWidget(stepper_);
    lay->addLayout(top);
    parts_ = new QWidget(this);
    new FlowLayout(parts_, 0, space::sm, space::xxs);
    lay->addWidget(parts_);
    update(deal);
  }
  void update(const CartDeal& deal) {
    name_->setFullText(deal.name);
    // The price is for one deal: a deal at 500 taken 3 times shows 1,500.
    amount_->setText(formatPkr(deal.price * double(deal.quantity)));
    stepper_->setQuantity(deal.quantity);
    // The component labels are rebuilt only when the list differs from the one last shown.
    // Stepping the deal's quantity changes the amount and the number above and returns here,
    // leaving the labels untouched.
    if (deal.components == components_) return;
    components_ = deal.components;
    ui::clearLayout(parts_->layout());
    for (const auto& c : deal.components) {
      QString text = c.productName;
      // A component with a variant label reads like "Name (Label) × 2", one without like "Name ×
      // 2". The count is the component's own and is not multiplied by the deal's quantity, so two
      // deals with 3 pieces each still show × 3.
      if (c.variantLabel && !c.variantLabel->isEmpty()) text += QStringLiteral(" (") + *c.variantLabel + QLatin1Char(')');
      text += QStringLiteral(" × ") + QString::number(c.qty);
      parts_->layout()->addWidget(makeLabel(text, TextRole::bodySmall, parts_));
    }
    parts_->setVisible(!deal.components.empty());
  }

private:
  ElidedLabel* name_;
  QLabel* amount_;
  QtyStepper* stepper_;
  QWidget* parts_;
  std::vector<CartDealComponent> components_;
};

}  // namespace

// Shared by the pane and the footer. `parent` must not be null: its layout direction picks the
// arrow, once, when the button is made. The button has no text yet; the owner's refresh() sets it
// with the current total. The tooltip only names the shortcuts, which the sale screen binds.
IconTextButton* makeCheckoutButton(QWidget* parent, std::function<void()> checkout) {
  auto* b = new IconTextButton(parent->layoutDirection() == Qt::RightToLeft ? "arrow_back" : "arrow_forward",
                               ColorRole::onPrimary, parent);
  b->setObjectName("checkoutButton");
  setVariant(b, "filled");
  b->setToolTip(QStringLiteral("F12 / Ctrl+Enter"));
  QObject::connect(b, &QPushButton::clicked, parent, [checkout] { checkout(); });
  return b;
}

// ----- the pane -----

CartPane::CartPane(state::ProviderContainer& container, std::function<void()> checkout, QWidget* parent)
    : QWidget(parent), container_(container), checkout_(std::move(checkout)) {
  setObjectName("cartPane");
  setAttribute(Qt::WA_StyledBackground);
  setSurface(this, Surface::page);
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(space::lg, space::md, space::lg, space::lg);
  lay->setSpacing(space::md);
  auto* header = new QHBoxLayout;
  header->setSpacing(space::sm);
  header->addWidget(new IconLabel("shopping_cart", ColorRole::primary, 22, this));
  header->addWidget(makeLabel(t().sale.cart, TextRole::titleLarge, this));
  header->addStretch(1);
  count_ = makeLabel(QString(), TextRole::bodyMedium, this);
  count_->setObjectName("cartCount");
  setTextColor(count_, ColorRole::secondary);
  header->addWidget(count_);
  lay->addLayout(header);

  body_ = new QStackedWidget(this);
  // The order of adding matters: the empty notice becomes page 0 and the scrolling list page 1,
  // and refresh() selects them by these numbers.
  body_->addWidget(
      emptyNotice("cartEmpty", "shopping_basket", t().sale.cartEmpty, t().sale.cartEmptyHint, space::lg, body_));
  scroll_ = new QScrollArea(body_);
  scroll_->setObjectName("cartList");
  scroll_->setFrameShape(QFrame::NoFrame);
  // The column of rows follows the width of the viewport. As there is no horizontal scroll bar, a
  // long name has to be shortened by its elided label.
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  rows_ = new RowWidgetColumn;
  rows_->setObjectName("cartRows");
  rows_->setSpacing(space::sm);
  rows_->scrollNewRowsInto(scroll_);
  scroll_->setWidget(rows_);
  body_->addWidget(scroll_);
  lay->addWidget(body_, 1);

  totals_ = new QWidget(this);
  auto* tl = new QVBoxLayout(totals_);
  tl->setContentsMargins(0, 0, 0, 0);
  tl->setSpacing(space::md);
  auto* line = new QFrame(totals_);
  setSurface(line, Surface::divider);
  line->setFixedHeight(1);
  tl->addWidget(line);
  auto* row = new QHBoxLayout;
  auto* totalLabel = makeLabel(t().common.total, TextRole::titleMedium, totals_);
  // Room for the ink of scripts that reach past their advance (Nastaliq).
  totalLabel->setContentsMargins(space::xs, 0, space::xs, 0);
  row->addWidget(totalLabel);
  row->addStretch(1);
  total_ = makeLabel(QString(), TextRole::headlineMedium, totals_);
  keepLatin(total_);
  total_->setObjectName("cartTotal");
  alignReadingEnd(total_);
  setTextColor(total_, ColorRole::money);
  row->addWidget(total_);
  tl->addLayout(row);
  checkoutButton_ = makeCheckoutButton(totals_, [this] { checkout_(); });
  tl->addWidget(checkoutButton_);
  lay->addWidget(totals_);

  // The model tells lines apart by their id. The first function given to follow() makes the widget
  // for a line; the second tries to bring an existing widget up to date and returns false when it
  // cannot serve the line.
  lines_ = new LiveListModel<CartLine>(cartLineId, this);
  rows_->follow<CartLine>(
      lines_,
      [this](const CartLine& line, QWidget* parent) -> QWidget* {
        // The row's buttons keep pointing at this controller, so it has to outlive the row.
        CartController& cart = container_.read(cartProvider);
        if (const auto* deal = std::get_if<CartDeal>(&line)) return new DealRowWidget(cart, *deal, parent);
        return new CartRowWidget(cart, std::get<CartItem>(line), parent);
      },
      // A widget of the other kind (or a weighed row for a size line) is made again.
      [](QWidget* w, const CartLine& line) {
        auto* dealRow = dynamic_cast<DealRowWidget*>(w);
        auto* itemRow = dynamic_cast<CartRowWidget*>(w);
        // The order inside these conditions matters: the cast must have matched, and for an item
        // shows() must agree, before update() runs. The comma then drops the result of update()
        // and yields true, meaning the widget was kept.
        if (const auto* deal = std::get_if<CartDeal>(&line)) return dealRow && (dealRow->update(*deal), true);
        const auto& item = std::get<CartItem>(line);
        return itemRow && itemRow->shows(item) && (itemRow->update(item), true);
      });

  sub_ = container_.listen(cartProvider, [this] { refresh(); });
  refresh();
}

// Cancelled while the members still exist, so a cart change cannot reach refresh() on a pane that
// is being destroyed.
CartPane::~CartPane() { sub_.cancel(); }

// One generic lambda serves both kinds because each has a lineId; a further kind added to CartLine
// would need one too. Deals and items share one list, so an id must not occur in both.
QString cartLineId(const CartLine& line) {
  return std::visit([](const auto& l) { return l.lineId; }, line);
}

// With 2 deals and 3 items, rows 0 and 1 are the deals and rows 2 to 4 the items. The lines are
// copied, so the list does not depend on the cart state staying unchanged.
std::vector<CartLine> cartLines(const CartState& state) {
  std::vector<CartLine> lines;
  lines.reserve(state.deals.size() + state.items.size());
  for (const auto& d : state.deals) lines.emplace_back(d);
  for (const auto& i : state.items) lines.emplace_back(i);
  return lines;
}

void CartPane::refresh() {
  const CartState& s = container_.read(cartProvider).state();
  const bool empty = s.isEmpty();
  count_->setVisible(!empty);
  count_->setText(t().sale.itemCount({.n = s.itemCount()}));
  body_->setCurrentIndex(empty ? 0 : 1);
  totals_->setVisible(!empty);
  // Read once and used twice, so the total above the button and the amount on it are the same
  // figure.
  const double total = s.total();
  total_->setText(formatPkr(total));
  checkoutButton_->setContent(t().sale.checkout({.amount = formatPkr(total)}));

  lines_->setRows(cartLines(s));
}

QWidget* CartPane::rowFor(const QString& lineId) const { return rows_->widgetFor(lineId); }

// Items come after deals in the list, so the last item is the bottom row even when a deal was
// added later. A deal is chosen only when there are no items, and an empty cart gives no id.
// stepLast() picks its line by the same order, and the two must stay in agreement.
std::optional<QString> CartPane::lastLineId() const {
  const CartState& s = container_.read(cartProvider).state();
  if (!s.items.empty()) return s.items.back().lineId;
  if (!s.deals.empty()) return s.deals.back().lineId;
  return std::nullopt;
}

// Only the sign of `delta` counts: 1 and 5 both add a single step, while 0 or less takes one away.
// An empty cart is left alone.
void CartPane::stepLast(int delta) {
  CartController& cart = container_.read(cartProvider);
  const CartState& s = cart.state();
  if (!s.items.empty()) {
    const CartItem& item = s.items.back();
    // A weighed line at the end stops the key here; it does not pass to an earlier item or to a
    // deal.
    if (item.product.isWeighed) return;
    if (delta > 0) cart.incrementQuantity(item.lineId);
    else cart.decrementQuantity(item.lineId);
  } else if (!s.deals.empty()) {
    if (delta > 0) cart.incrementDeal(s.deals.back().lineId);
    else cart.decrementDeal(s.deals.back().lineId);
  }
}

// Works on item lines only. With nothing but deals in the cart it does nothing, in line with the
// deal rows, whose number cannot be typed either.
void CartPane::promptLast() {
  const CartState& s = container_.read(cartProvider).state();
  if (s.items.empty() || s.items.back().product.isWeighed) return;
  // The answer comes later, when the items may have moved or this pane may be gone. The callback
  // therefore keeps the line's id and a pointer to the container, which must outlive the prompt,
  // and reads the controller again at that time.
  const QString lineId = s.items.back().lineId;
  state::ProviderContainer* container = &container_;
  promptQuantity(s.items.back().quantity.value_or(0),
                 [container, lineId](qint64 q) { container->read(cartProvider).setQuantity(lineId, q); });
}

// ----- footer -----

PhoneCartFooter::PhoneCartFooter(state::ProviderContainer& container, std::function<void()> checkout,
                                 std::function<void()> openCart, QWidget* parent)
    : QFrame(parent), container_(container) {
  setObjectName("cartFooter");
  setSurface(this, Surface::raised);
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(space::lg, space::md, space::lg, space::md);
  lay->setSpacing(space::md);
  auto* summary = new Tappable(this, 10);
  summary->setObjectName("cartSummary");
  summary->setOnTap(std::move(openCart));
  auto* sl = new QHBoxLayout(summary);
  sl->setContentsMargins(space::xs, space::xs, space::xs, space::xs);
  sl->setSpacing(space::md);
  auto* iconBox = new QWidget(summary);
  iconBox->setFixedSize(44, 40);
  auto* icon = new IconLabel("shopping_cart", ColorRole::primary, 26, iconBox);
  // The box has no layout, so its children are placed by hand. The icon is 32 wide in a box of 44:
  // it starts at 0, or at 44 - 32 = 12 in a right-to-left layout, which leaves the opposite corner
  // for the badge.
  icon->setGeometry(iconBox->layoutDirection() == Qt::RightToLeft ? iconBox->width() - 32 : 0, 8, 32, 32);
  // Not a text role: the role's transparent background would hide the pill.
  badge_ = plainLabel({}, iconBox);
  badge_->setObjectName("cartBadge");
  badge_->setAlignment(Qt::AlignCenter);
  // The count in the Latin face in every language: it stays small on the icon.
  badge_->setStyleSheet(QStringLiteral("font-family: \"%1\"; font-size: 11px; font-weight: 700; padding: 0 4px;")
                            .arg(QLatin1String(kInterFamily)));
  setSurface(badge_, Surface::accent);
  setRadius(badge_, 9);
  setTextColor(badge_, ColorRole::onPrimary);
  sl->addWidget(iconBox);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(0);
  count_ = makeLabel(QString(), TextRole::bodySmall, summary);
  count_->setObjectName("footerCount");
  alignReadingStart(count_);
  total_ = makeLabel(QString(), TextRole::titleMedium, summary);
  keepLatin(total_);
  total_->setObjectName("footerTotal");
  alignReadingStart(total_);
  setTextColor(total_, ColorRole::money);
  texts->addWidget(count_);
  texts->addWidget(total_);
  sl->addLayout(texts, 1);
  sl->addWidget(new IconLabel("keyboard_arrow_up", ColorRole::secondary, 24, summary));
  lay->addWidget(summary);
  checkoutButton_ = makeCheckoutButton(this, std::move(checkout));
  lay->addWidget(checkoutButton_);
  sub_ = container_.listen(cartProvider, [this] { refresh(); });
  refresh();
}

PhoneCartFooter::~PhoneCartFooter() { sub_.cancel(); }

// Visibility depends on both the width and the cart, so the flag is stored and refresh() decides.
// Showing or hiding the bar directly here would ignore an empty cart.
void PhoneCartFooter::setNarrow(bool narrow) {
  narrow_ = narrow;
  refresh();
}

void PhoneCartFooter::refresh() {
  const CartState& s = container_.read(cartProvider).state();
  setVisible(narrow_ && !s.isEmpty());
  const double total = s.total();
  badge_->setText(QString::number(s.itemCount()));
  // The pill grows with its count and sits on the icon's top end corner.
  const QSize hint = badge_->sizeHint();
  // At least 18 high and never narrower than high, so a short count makes a circle with the radius
  // of 9 set above. A hint of 14 by 16 becomes 18 by 18; a hint of 30 by 16 becomes a pill of 30
  // by 18, starting at 44 - 30 = 14, or at 0 in a right-to-left layout. The hint has to be read
  // after the new text is set.
  const int h = std::max(18, hint.height());
  const int w = std::max(h, hint.width());
  auto* box = badge_->parentWidget();
  badge_->setGeometry(layoutDirection() == Qt::RightToLeft ? 0 : box->width() - w, 0, w, h);
  count_->setText(t().sale.itemCount({.n = s.itemCount()}));
  total_->setText(formatPkr(total));
  checkoutButton_->setContent(t().sale.checkout({.amount = formatPkr(total)}));
}

// Places a new pane in a bottom sheet. Its checkout function closes the sheet before going on, so
// the sheet is not left lying over what checkout opens.
void openCartSheet(state::ProviderContainer& container, std::function<void()> checkout) {
  auto* holder = new QWidget;
  holder->setObjectName("cartSheet");
  auto* lay = new QVBoxLayout(holder);
  lay->setContentsMargins(0, 0, 0, 0);
  // Becomes null when the holder is deleted. The pane's callback then skips the closing and still
  // runs `checkout`.
  QPointer<QWidget> guard(holder);
  lay->addWidget(new CartPane(
      container,
      [guard, checkout] {
        if (guard) BottomSheet::closeWith(guard);
        checkout();
      },
      holder));
  SheetOptions o;
  o.fixedHeightFraction = 0.75;
  // A holder that was not shown has no owner. Deleting it also deletes the pane inside, which
  // cancels its subscription.
  if (!BottomSheet::show(holder, o)) delete holder;
}

}  // namespace zanvo::features
