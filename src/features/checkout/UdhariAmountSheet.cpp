/*
 * Splits a credit sale into an amount paid now and a remainder owed, and shows that remainder
 * against the customer's limit. LiveBalance follows the customer's account and signals changes,
 * which the sheet and the summary bar answer by refreshing. In the sheet, the preset tiles, keypad
 * and keyboard change only preset_ and entry_, and refresh() works out the figures from those two
 * and the total. confirm() closes the sheet with the amount paid, which showUdhariAmountSheet
 * passes to its callback. Sheet and bar each build a CreditStanding and give it to a panel of
 * their own.
 */
#include "features/checkout/UdhariAmountSheet.h"

#include "core/format/Format.h"
#include "data/udhari/UdhariLedgerQueries.h"
#include "i18n/Strings.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ClearLayout.h"
#include "ui/widgets/Keypad.h"
#include "ui/widgets/Overlay.h"
#include "ui/widgets/ShowSheet.h"
#include "ui/widgets/Tappable.h"
#include "ui/widgets/TextAlign.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zanvo::features {

using namespace zanvo::ui;

// ----- live balance -----

LiveBalance::LiveBalance(state::ProviderContainer& container, const QString& customerId, QObject* parent)
    : QObject(parent), container_(container), customerId_(customerId) {
  // The new value is read before the signal goes out, so a handler of changed() that calls value()
  // gets the current balance.
  sub_ = container_.listen(creditAccountForCustomerProvider(customerId_), [this] {
    read();
    emit changed();
  });
  // The first value is read without a signal; the owners connect afterwards and call their own
  // refresh().
  read();
}

void LiveBalance::read() {
  const auto& v = container_.read(creditAccountForCustomerProvider(customerId_));
  // Two tests are needed before the balance can be reached: hasValue() for a loaded result, then
  // the value itself for an account inside it.
  value_ = v.hasValue() && v.value() ? v.value()->currentBalance : 0;
}

// ----- credit panel -----

CreditStandingPanel::CreditStandingPanel(QWidget* parent) : QFrame(parent) {
  setObjectName("creditPanel");
  lay_ = new QVBoxLayout(this);
  lay_->setContentsMargins(space::md, space::md, space::md, space::md);
  lay_->setSpacing(space::xs);
  // Stays hidden until set() finds something to say.
  hide();
}

// The title label is made anew by set(), so it is looked up by name instead of being kept in a
// member. Without one the text is empty.
QString CreditStandingPanel::titleText() const {
  auto* l = findChild<QLabel*>("creditPanelTitle");
  return l ? l->text() : QString();
}

// Rebuilds the panel from scratch on each call, since the tone, the body text and the last row
// differ between the two warnings. The old rows are cleared first, also when the panel is about to
// hide.
void CreditStandingPanel::set(const CreditStanding& s, const QString& name) {
  kind_ = creditPanelFor(s);
  clearLayout(lay_);
  setVisible(kind_ != CreditPanel::none);
  if (kind_ == CreditPanel::none) return;
  const bool over = kind_ == CreditPanel::exceeding;
  const ColorRole tone = over ? ColorRole::error : ColorRole::warning;
  setSurface(this, Surface::banner, tone);
  auto* head = new QHBoxLayout;
  head->setSpacing(space::sm);
  head->addWidget(new IconLabel(over ? "error" : "info", tone, 20, this), 0, Qt::AlignTop);
  auto* title = makeLabel(over ? t().checkout.creditLimitTitle : t().checkout.creditLimitNearTitle, TextRole::titleSmall, this);
  title->setObjectName("creditPanelTitle");
  title->setWordWrap(true);
  setTextColor(title, tone);
  head->addWidget(title, 1);
  lay_->addLayout(head);
  if (over) {
    // A customer who was past the limit before this sale gets a body without a figure; the amount
    // over still appears in the last row.
    const QString body = s.wasAlreadyOver()
                             ? t().checkout.creditLimitAlreadyOverBody({.name = name})
                             : t().checkout.creditLimitBody({.name = name, .over = formatPkr(s.amountOver())});
    auto* b = makeLabel(body, TextRole::bodySmall, this);
    b->setObjectName("creditPanelBody");
    b->setWordWrap(true);
    lay_->addWidget(b);
  }
  // The label takes the spare width, which pushes the amount to the reading end. Strong rows are
  // the results below the divider.
  auto row = [this](const QString& label, double amount, bool strong, std::optional<ColorRole> color) {
    auto* r = new QHBoxLayout;
    auto* l = makeLabel(label, strong ? TextRole::labelLarge : TextRole::bodyMedium, this);
    l->setWordWrap(true);
    r->addWidget(l, 1);
    auto* a = makeLabel(formatPkr(amount), strong ? TextRole::labelLarge : TextRole::bodyMedium, this);
    alignReadingEnd(a);
    if (color) setTextColor(a, *color);
    r->addWidget(a);
    lay_->addLayout(r);
  };
  // The limit is dereferenced without a test, so creditPanelFor must keep answering none for a
  // customer who has no limit.
  row(t().checkout.creditLimitRowLimit, *s.limit, false, std::nullopt);
  row(t().checkout.creditLimitRowOwes, s.alreadyOwes, false, std::nullopt);
  row(t().checkout.creditLimitRowThisSale, s.thisSale, false, std::nullopt);
  auto* rule = new QFrame(this);
  setSurface(rule, Surface::divider);
  rule->setFixedHeight(1);
  lay_->addWidget(rule);
  row(t().checkout.creditLimitRowNewBalance, s.alreadyOwes + s.thisSale, true, std::nullopt);
  // The last row is the distance to the limit, seen from either side. With a limit of 5000, 3000
  // owed and 1500 on this sale, the new balance is 4500 and the row for what is available shows
  // 500.
  if (over) row(t().checkout.creditLimitRowOver, s.amountOver(), true, ColorRole::error);
  else row(t().checkout.creditLimitRowAvailable, *s.limit - (s.alreadyOwes + s.thisSale), true, std::nullopt);
}

// ----- the sheet -----

UdhariAmountSheet::UdhariAmountSheet(state::ProviderContainer& container, Args args, QWidget* parent)
    : QWidget(parent), args_(std::move(args)) {
  setObjectName("udhariSheet");
  // The sheet itself must hold the keyboard focus for keyPressEvent to get the typed amount. That
  // is why the scroll area and the clear button below refuse focus.
  setFocusPolicy(Qt::StrongFocus);
  balance_ = new LiveBalance(container, args_.customerId, this);
  connect(balance_, &LiveBalance::changed, this, [this] { refresh(); });
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, space::lg);
  outer->setSpacing(space::md);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setFocusPolicy(Qt::NoFocus);
  auto* body = new QWidget;
  body_ = body;
  scroll->setWidget(body);
  // Only the body scrolls; the row with the amount due and Confirm lies outside it and stays in
  // view in a low window.
  outer->addWidget(scroll, 1);
  auto* lay = new QVBoxLayout(body);
  lay->setContentsMargins(space::xl, space::sm, space::xl, 0);
  lay->setSpacing(space::md);

  auto* head = new QHBoxLayout;
  auto* titles = new QVBoxLayout;
  titles->setSpacing(space::xxs);
  titles->addWidget(makeLabel(t().checkout.udhariAmount, TextRole::titleLarge, body));
  if (!args_.customerName.isEmpty()) {
    auto* forName = makeLabel(t().checkout.forCustomer({.name = args_.customerName}), TextRole::bodyMedium, body);
    setTextColor(forName, ColorRole::secondary);
    titles->addWidget(forName);
  }
  head->addLayout(titles, 1);
  auto* pill = plainLabel(t().checkout.totalAmount({.amount = formatPkr(args_.total)}), body);
  pill->setObjectName("udhariTotal");
  // Not a text role: the role's transparent background would hide the pill.
  pill->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 600; padding: 4px 12px;"));
  setSurface(pill, Surface::chip, ColorRole::primary);
  head->addWidget(pill, 0, Qt::AlignTop);
  lay->addLayout(head);

  auto* presets = new QHBoxLayout;
  presets->setSpacing(space::sm);
  const char* icons[] = {"receipt_long", "call_split", "edit"};
  const QString titlesText[] = {t().checkout.fullUdhari, t().checkout.halfAndHalf, t().checkout.custom};
  const char* names[] = {"presetFull", "presetHalf", "presetCustom"};
  const char* keys[] = {"F", "H", "C"};
  // The index is also the value of UdhariPreset: the tap handler casts it, and refresh() compares
  // it with preset_. The arrays above, the tile members and the enum must therefore keep the same
  // order: full, half, custom.
  for (int i = 0; i < 3; ++i) {
    auto* tile = new Tappable(body, 12);
    tile->setObjectName(names[i]);
    tile->setToolTip(QString::fromLatin1(keys[i]));
    auto* tl = new QVBoxLayout(tile);
    tl->setContentsMargins(space::md, space::md, space::md, space::md);
    tl->setSpacing(space::xxs);
    auto* top = new QHBoxLayout;
    top->addWidget(new IconLabel(icons[i], ColorRole::primary, 22, tile));
    top->addStretch(1);
    checks_[i] = new IconLabel("check_circle", ColorRole::primary, 18, tile);
    top->addWidget(checks_[i]);
    tl->addLayout(top);
    auto* name = makeLabel(titlesText[i], TextRole::labelLarge, tile);
    name->setWordWrap(true);
    tl->addWidget(name);
    values_[i] = makeLabel(QString(), TextRole::bodySmall, tile);
    values_[i]->setWordWrap(true);
    tl->addWidget(values_[i]);
    tl->addStretch(1);
    const auto preset = UdhariPreset(i);
    tile->setOnTap([this, preset] { choose(preset); });
    tiles_[i] = tile;
    presets->addWidget(tile, 1);
  }
  lay->addLayout(presets);

  customBox_ = new QWidget(body);
  auto* cl = new QVBoxLayout(customBox_);
  cl->setContentsMargins(0, 0, 0, 0);
  cl->setSpacing(space::sm);
  auto* entryBox = new QFrame(customBox_);
  entryBox->setObjectName("udhariEntryBox");
  setSurface(entryBox, Surface::field);
  auto* el = new QHBoxLayout(entryBox);
  el->setContentsMargins(space::md, space::sm, space::sm, space::sm);
  entryText_ = makeLabel(QString(), TextRole::titleMedium, entryBox);
  entryText_->setObjectName("udhariEntry");
  el->addWidget(entryText_, 1);
  entryClear_ = new QPushButton(entryBox);
  entryClear_->setIcon(materialIcon("close", ColorRole::secondary, 18));
  setVariant(entryClear_, "text");
  entryClear_->setFocusPolicy(Qt::NoFocus);
  // Clears the amount but leaves the preset alone, so the keypad stays open for a new one.
  connect(entryClear_, &QPushButton::clicked, this, [this] {
    entry_ = UdhariEntry{};
    refresh();
  });
  el->addWidget(entryClear_);
  cl->addWidget(entryBox);
  auto* pad = new Keypad({"1", "2", "3", "4", "5", "6", "7", "8", "9", ".", "0", kBackspaceKey}, {kBackspaceKey},
                         ColorRole::error, customBox_);
  pad->setObjectName("udhariKeypad");
  // Keypad taps and typed keys both end in press(), so they follow the same rules.
  connect(pad, &Keypad::pressed, this, [this](const QString& k) { press(k); });
  cl->addWidget(pad);
  lay->addWidget(customBox_);

  panel_ = new CreditStandingPanel(body);
  lay->addWidget(panel_);
  lay->addStretch(1);

  auto* bottom = new QHBoxLayout;
  bottom->setContentsMargins(space::xl, 0, space::xl, 0);
  auto* dueBox = new QVBoxLayout;
  dueBox->setSpacing(0);
  dueBox->addWidget(makeLabel(t().checkout.udhariDue, TextRole::labelSmall, this));
  // The figures under their label, read from the same side: "Rs" text would otherwise run
  // to the left, into the middle of an Urdu row.
  due_ = makeLabel(QString(), TextRole::headlineMedium, this);
  due_->setObjectName("udhariDue");
  alignReadingStart(due_);
  dueBox->addWidget(due_);
  paid_ = makeLabel(QString(), TextRole::bodySmall, this);
  paid_->setObjectName("udhariPaidNow");
  alignReadingStart(paid_);
  setTextColor(paid_, ColorRole::success);
  dueBox->addWidget(paid_);
  bottom->addLayout(dueBox, 1);
  auto* confirmButton = new QPushButton(t().common.confirm, this);
  confirmButton->setObjectName("udhariConfirm");
  confirmButton->setToolTip(QStringLiteral("Enter"));
  setVariant(confirmButton, "filled");
  confirmButton->setMinimumWidth(140);
  connect(confirmButton, &QPushButton::clicked, this, [this] { confirm(); });
  bottom->addWidget(confirmButton, 0, Qt::AlignVCenter);
  outer->addLayout(bottom);
  // Kept for sizeHint(), which has to add this row's height.
  bottom_ = bottom;
  // Must come last, because refresh() writes to the tiles, labels and panel made above.
  refresh();
}

// A scroll area's own hint is capped and would not reflect a tall body, so the height is added up
// by hand. The sum mirrors the outer layout: body, spacing, bottom row and bottom margin; a change
// there must be repeated here.
QSize UdhariAmountSheet::sizeHint() const {
  // All of the body when the window has room; the sheet keeps within 90 % of it.
  return {body_->sizeHint().width(), body_->sizeHint().height() + space::md + bottom_->sizeHint().height() + space::lg};
}

// Neither amount is stored. The due part is the total less the paid part, so the two add up to the
// bill: 400 paid of 1000 leaves 600.
double UdhariAmountSheet::paidNow() const { return udhariPaidNow(preset_, entry_.value, args_.total); }
double UdhariAmountSheet::udhariDue() const { return args_.total - paidNow(); }

// The typed entry is kept when another preset is chosen, so going back to custom brings the amount
// back.
void UdhariAmountSheet::choose(UdhariPreset preset) {
  preset_ = preset;
  refresh();
}

// A key switches to custom from whichever preset is chosen, so the cashier can type without
// picking the tile first. It continues the entry already there, even one typed before another
// preset was chosen.
void UdhariAmountSheet::press(const QString& key) {
  preset_ = UdhariPreset::custom;
  entry_ = pressUdhariKey(entry_, key, args_.total);
  refresh();
}

void UdhariAmountSheet::confirm() {
  // Read once, so the signal and the sheet's result carry the same amount. The signal goes out
  // before the sheet is asked to close.
  const double paid = paidNow();
  emit confirmed(paid);
  BottomSheet::closeWith(this, paid);
}

// Brings the whole sheet in line with preset_, entry_ and the live balance. Each change to one of
// them must end here, or the tiles, amounts and panel disagree.
void UdhariAmountSheet::refresh() {
  for (int i = 0; i < 3; ++i) {
    const bool on = int(preset_) == i;
    tiles_[i]->setProperty("selected", on);
    checks_[i]->setVisible(on);
    setSurface(tiles_[i], on ? Surface::banner : Surface::card, ColorRole::primary);
  }
  values_[0]->setText(formatPkr(args_.total));
  values_[1]->setText(t().checkout.eachAmount({.amount = formatPkr(args_.total / 2)}));
  // An entry can outlive a switch to another preset, so the tile names the amount only while
  // custom is the choice.
  values_[2]->setText(preset_ == UdhariPreset::custom && entry_.value > 0
                          ? t().checkout.amountPaidLabel({.amount = formatPkr(entry_.value)})
                          : t().checkout.enterAmount);
  customBox_->setVisible(preset_ == UdhariPreset::custom);
  // Goes by the value and not the text: an entry still worth 0 shows the hint and no clear button.
  const bool typed = entry_.value > 0;
  entryText_->setText(typed ? t().checkout.pkrAmount({.amount = entry_.text}) : t().checkout.upfrontHint);
  setTextColor(entryText_, typed ? ColorRole::primary : ColorRole::muted);
  entryClear_->setVisible(typed);
  const double due = udhariDue();
  due_->setText(formatPkr(due));
  // The subtraction of doubles can leave a tiny remainder, so anything up to 0.004 counts as fully
  // paid, while a due of 0.01 still warns.
  setTextColor(due_, due > 0.004 ? ColorRole::warning : ColorRole::success);
  const double paid = paidNow();
  paid_->setVisible(paid > 0);
  paid_->setText(t().checkout.paidNow({.amount = formatPkr(paid)}));
  // Only the due part weighs on the credit limit, not the whole bill. With a balance of 3000 and
  // 500 paid of a 2000 bill, the panel counts 1500 for this sale and a new balance of 4500.
  panel_->set(CreditStanding{args_.creditLimit, balance_->value(), due}, args_.customerName);
  // The keypad box and the panel come and go, which changes the height the sheet needs. During
  // construction there is no sheet around this widget yet, hence the test.
  if (auto* s = BottomSheet::of(this)) s->relayout();
}

void UdhariAmountSheet::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    confirm();
    return;
  }
  // Shift is let through for capital letters and the keypad modifier for the number pad. Ctrl and
  // Alt combinations fall past this block, so shortcuts do not change the amount.
  if (e->modifiers() == Qt::NoModifier || e->modifiers() == Qt::KeypadModifier || e->modifiers() == Qt::ShiftModifier) {
    if (e->key() == Qt::Key_F) return choose(UdhariPreset::full);
    if (e->key() == Qt::Key_H) return choose(UdhariPreset::half);
    if (e->key() == Qt::Key_C) return choose(UdhariPreset::custom);
    if (const auto key = keyForEvent(e)) return press(*key);
  }
  // Keys not used here go to the base class, which leaves them for the parent widget.
  QWidget::keyPressEvent(e);
}

UdhariAmountSheet* showUdhariAmountSheet(state::ProviderContainer& container, UdhariAmountSheet::Args args,
                                         std::function<void(std::optional<double>)> done) {
  auto* sheet = new UdhariAmountSheet(container, std::move(args));
  const bool shown = showSheet(sheet, {.maxWidth = 540, .maxHeightFraction = 0.9}, [done](const QVariant& result) {
    if (!done) return;
    // A confirmed 0 is a valid result and differs from a dismissed sheet: the first means nothing
    // is paid now, the second that no choice was made.
    if (result.isValid()) done(result.toDouble());
    else done(std::nullopt);
  });
  // The callback is answered here too, so the caller hears back even when no sheet opened.
  if (!shown) {
    if (done) done(std::nullopt);
    return nullptr;
  }
  // Puts the focus on the sheet so that amounts and letter keys work without a click first.
  sheet->setFocus();
  return sheet;
}

// ----- summary bar -----

UdhariSummaryBar::UdhariSummaryBar(state::ProviderContainer& container, std::function<void()> edit, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName("udhariSummary");
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(space::sm);
  panel_ = new CreditStandingPanel(this);
  lay->addWidget(panel_);
  auto* bar = new QFrame(this);
  setSurface(bar, Surface::banner, ColorRole::warning);
  auto* bl = new QHBoxLayout(bar);
  bl->setContentsMargins(space::md, space::sm, space::sm, space::sm);
  bl->setSpacing(space::sm);
  bl->addWidget(new IconLabel("receipt_long", ColorRole::warning, 20, bar));
  auto* texts = new QHBoxLayout;
  texts->setSpacing(0);
  // Each call appends to the same row, so the order of the four calls is the reading order. The
  // row has no spacing; gaps between the parts must come from the texts.
  auto label = [&](const char* name, ColorRole role, bool bold) {
    auto* l = makeLabel(QString(), bold ? TextRole::labelLarge : TextRole::bodyMedium, bar);
    l->setObjectName(name);
    setTextColor(l, role);
    texts->addWidget(l);
    return l;
  };
  udhariPrefix_ = label("udhariPrefix", ColorRole::primary, false);
  udhariAmount_ = label("udhariAmount", ColorRole::warning, true);
  paidPrefix_ = label("paidPrefix", ColorRole::primary, false);
  paidAmount_ = label("paidAmount", ColorRole::success, true);
  texts->addStretch(1);
  bl->addLayout(texts, 1);
  auto* editButton = new QPushButton(t().common.edit, bar);
  editButton->setObjectName("udhariEdit");
  setVariant(editButton, "text");
  // Called without a test, so the bar must be built with a callable function.
  connect(editButton, &QPushButton::clicked, this, [edit] { edit(); });
  bl->addWidget(editButton);
  lay->addWidget(bar);
}

QString UdhariSummaryBar::text() const {
  QString out;
  // refresh() fills all four labels even when three of them are hidden, so the hidden ones are
  // skipped to match what the bar shows.
  for (QLabel* l : {udhariPrefix_, udhariAmount_, paidPrefix_, paidAmount_})
    if (!l->isHidden()) out += l->text();
  return out;
}

void UdhariSummaryBar::set(double total, double paidNow, const Customer& customer) {
  total_ = total;
  paid_ = paidNow;
  // Compares with the previous customer, so it must run before customer_ is replaced below. For
  // the same customer the running subscription is kept, and a new total or paid amount does not
  // start another.
  if (!customer_ || customer_->id != customer.id) {
    // Replacing the pointer destroys the former customer's balance and its connection, so a late
    // change there cannot refresh this bar.
    balance_ = std::make_unique<LiveBalance>(container_, customer.id);
    connect(balance_.get(), &LiveBalance::changed, this, [this] { refresh(); });
  }
  // Stored even when the id is the same, so an edited name or credit limit takes effect.
  customer_ = customer;
  refresh();
}

void UdhariSummaryBar::refresh() {
  // There is nothing to show until set() has supplied a customer.
  if (!customer_) return;
  const double balance = balance_ ? balance_->value() : 0;
  const CreditStanding s{customer_->creditLimit, balance, total_ - paid_};
  // Only a passed limit shows here; being near it shows in the sheet.
  if (s.exceedsLimit()) panel_->set(s, customer_->displayName());
  else panel_->hide();
  // With 400 paid of 1000 the bar shows both prefixes with 600 and 400. With nothing paid only the
  // udhari label remains, and it carries the full-udhari wording in place of a figure.
  const bool split = paid_ > 0;
  udhariPrefix_->setVisible(split);
  paidPrefix_->setVisible(split);
  paidAmount_->setVisible(split);
  udhariPrefix_->setText(t().checkout.udhariPrefix);
  udhariAmount_->setText(split ? formatPkr(total_ - paid_) : t().checkout.fullOnUdhari);
  paidPrefix_->setText(t().checkout.paidPrefix);
  paidAmount_->setText(formatPkr(paid_));
}

}  // namespace zanvo::features
