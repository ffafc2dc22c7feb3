/*
 * Lets the user pick which lines of a sale come back, how much of each and why, then writes the
 * refund. refresh waits for both the sale and its refundable lines, and seed builds the editing
 * page from them once. After that the rows and chips call setters on the sheet, which change
 * choice_ or reason_ and run refreshView to redraw everything from that state. submit checks the
 * choice and the user's rights, writes, closes the sheet and goes on to a new sale or to the
 * refund's receipt.
 */
#include "features/saleshistory/RefundSheet.h"

#include "core/crash/CrashReporting.h"
#include "core/errors/UserFacingError.h"
#include "core/format/Format.h"
#include "core/navigation/Routes.h"
#include "core/printing/QuantityText.h"
#include "core/sale/RefundSplit.h"
#include "data/auth/Roles.h"
#include "data/counter/CartController.h"
#include "data/saleshistory/RefundWrites.h"
#include "data/saleshistory/SaleDetailQueries.h"
#include "data/settings/ShopSettings.h"
#include "data/shared/Session.h"
#include "i18n/Strings.h"
#include "ui/router/Router.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/Flow.h"
#include "ui/widgets/IconTextButton.h"
#include "ui/widgets/Overlay.h"
#include "ui/widgets/ShowSheet.h"
#include "ui/widgets/Tappable.h"
#include "ui/widgets/TextAlign.h"

#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zanvo::features {

using namespace zanvo::ui;

namespace {

// A reason chip in the screen's language; the stored label (printed on the slip) is English.
QString shownReason(const QString& code, const QString& label) {
  if (code == QLatin1String("damaged")) return t().sales.reasonDamaged;
  if (code == QLatin1String("wrong_item")) return t().sales.reasonWrongItem;
  if (code == QLatin1String("changed_mind")) return t().sales.reasonChangedMind;
  if (code == QLatin1String("expired")) return t().sales.reasonExpired;
  if (code == QLatin1String("other")) return t().sales.reasonOther;
  // A code without a translation here falls back to its stored label.
  return label;
}

// A weighed line without a unit gives an empty string, which the amount editor treats as kg.
QString unitOf(const SaleLineDetail& line) { return line.weighedUnit.value_or(QString()); }

QToolButton* stepButton(const QString& icon, const char* name, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setIcon(materialIcon(icon, ColorRole::primary, 18));
  b->setFixedSize(32, 32);
  setVariant(b, "circle");
  return b;
}

}  // namespace

// One refundable line: a tile led by its check box, tapped to tick or untick it.
class RefundLineRow : public Tappable {
public:
  // The line decides the controls: a weighed one gets a button that opens the amount editor,
  // several pieces outside a deal get a stepper, and the rest have just the tick. The row keeps no
  // choice of its own; it calls the sheet and waits for showChoice. The raw sheet pointer holds
  // because the row sits inside the sheet and is destroyed with it.
  RefundLineRow(RefundSheet* sheet, const SaleLineDetail& line, QWidget* parent) : Tappable(parent, 10), line_(line) {
    setObjectName(QStringLiteral("refundLine"));
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(space::md, space::sm, space::md, space::sm);
    h->setSpacing(space::md);
    check_ = new IconLabel(QStringLiteral("check_box"), ColorRole::primary, 22, this);
    h->addWidget(check_, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(space::xxs);
    QString name = line.productName;
    if (line.variantLabel) name += QStringLiteral(" (") + *line.variantLabel + QLatin1Char(')');
    auto* title = makeLabel(name, TextRole::bodyLarge, this);
    title->setWordWrap(true);
    alignReadingStart(title);  // a Latin name on an Urdu screen stays by its tick, not by the stepper
    texts->addWidget(title);
    // A weighed line shows its weight times the rate, a piece line its count times the unit price.
    // Both are what the line holds, not what is chosen to come back.
    const QString qty = line.quantityGrams ? weighedQuantityText(*line.quantityGrams, unitOf(line)) +
                                                 QStringLiteral(" \u00d7 ") + formatPkr(line.rateAtSale)
                                           : QString::number(line.quantity.value_or(0)) + QStringLiteral(" \u00d7 ") +
                                                 formatPkr(line.unitPrice);
    auto* sub = makeLabel(qty, TextRole::bodySmall, this);
    setTextColor(sub, ColorRole::secondary);
    alignReadingStart(sub);
    texts->addWidget(sub);
    if (line.saleDealId && line.dealName) {
      auto* deal = makeLabel(t().sales.partOfDeal({.name = *line.dealName}), TextRole::bodySmall, this);
      deal->setObjectName(QStringLiteral("refundLineDeal"));
      deal->setWordWrap(true);
      alignReadingStart(deal);
      setTextColor(deal, ColorRole::info);
      texts->addWidget(deal);
    }
    h->addLayout(texts, 1);

    if (line.quantityGrams) {
      grams_ = new QPushButton(this);
      grams_->setObjectName(QStringLiteral("refundLineGrams"));
      grams_->setIcon(materialIcon(QStringLiteral("edit"), ColorRole::primary, 16));
      setVariant(grams_, "text");
      QObject::connect(grams_, &QPushButton::clicked, this, [sheet, id = line.id] { sheet->editAmount(id); });
      // A weighed line of a deal gets this button too; showChoice keeps it disabled.
      h->addWidget(grams_, 0, Qt::AlignVCenter);
    } else if (!line.saleDealId && line.quantity.value_or(0) > 1) {
      minus_ = stepButton(QStringLiteral("remove"), "refundLineMinus", this);
      plus_ = stepButton(QStringLiteral("add"), "refundLinePlus", this);
      qty_ = makeLabel(QString(), TextRole::titleMedium, this);
      qty_->setObjectName(QStringLiteral("refundLineQty"));
      qty_->setAlignment(Qt::AlignCenter);
      qty_->setMinimumWidth(28);
      // The count is read from the sheet at each click, so the step starts from the current
      // choice. seedRefundChoice has stored a count for the line, and setQuantity drops a step
      // that leaves the range.
      QObject::connect(minus_, &QToolButton::clicked, this,
                       [sheet, this] { sheet->setQuantity(line_.id, sheet->choice().quantity.value(line_.id) - 1); });
      QObject::connect(plus_, &QToolButton::clicked, this,
                       [sheet, this] { sheet->setQuantity(line_.id, sheet->choice().quantity.value(line_.id) + 1); });
      h->addWidget(minus_, 0, Qt::AlignVCenter);
      h->addWidget(qty_, 0, Qt::AlignVCenter);
      h->addWidget(plus_, 0, Qt::AlignVCenter);
    }
    amount_ = makeLabel(QString(), TextRole::bodyLarge, this);
    amount_->setObjectName(QStringLiteral("refundLineAmount"));
    setTextWeight(amount_, 700);
    // Room for a five-digit amount, so shorter amounts do not shift the controls beside them from
    // row to row.
    amount_->setMinimumWidth(QFontMetrics(amount_->font()).horizontalAdvance(QStringLiteral("Rs 00,000")));
    amount_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    h->addWidget(amount_, 0, Qt::AlignVCenter);
    setOnTap([sheet, id = line.id] { sheet->toggle(id); });
  }

  const SaleLineDetail& line() const { return line_; }

  // Redraws the row from the sheet's choice. The amount follows the chosen quantity before any
  // discount, and it stays visible on an unticked row, so the rows can add up to more than the
  // total below.
  void showChoice(const RefundChoice& choice, bool submitting) {
    const bool selected = choice.selected.contains(line_.id);
    check_->setIcon(selected ? QStringLiteral("check_box") : QStringLiteral("check_box_outline_blank"),
                    selected ? ColorRole::primary : ColorRole::muted);
    setSurface(this, selected ? Surface::banner : Surface::card, ColorRole::primary);
    setEnabled(!submitting);
    // Stands for lines without a stepper or a weight button, which come back whole.
    double amount = line_.lineTotal;
    if (line_.quantityGrams) {
      const int g = choice.grams.value(line_.id, *line_.quantityGrams);
      amount = line_.withGrams(g).lineTotal;
      grams_->setText(weighedQuantityText(g, unitOf(line_)));
      // Locked while the line is unticked or part of a deal, the same cases editAmount refuses.
      grams_->setEnabled(selected && !submitting && !line_.saleDealId);
    } else if (qty_) {
      const int q = choice.quantity.value(line_.id, line_.quantity.value_or(0));
      amount = line_.withQuantity(q).lineTotal;
      qty_->setText(QString::number(q));
      // The stepper stops at 1, since bringing back none is done by unticking. With 3 pieces on
      // the line, plus is off at 3 and minus at 1.
      minus_->setEnabled(selected && !submitting && q > 1);
      plus_->setEnabled(selected && !submitting && q < line_.quantity.value_or(0));
    }
    amount_->setText(formatPkr(amount));
  }

private:
  SaleLineDetail line_;
  IconLabel* check_ = nullptr;
  QPushButton* grams_ = nullptr;
  QToolButton* minus_ = nullptr;
  QToolButton* plus_ = nullptr;
  QLabel* qty_ = nullptr;
  QLabel* amount_ = nullptr;
};

// Builds the waiting page and the nothing-left page, in that order, because seed picks the second
// by its index 1. The editing page is added later, when the lines are known.
RefundSheet::RefundSheet(ScreenContext ctx, QString saleId, bool exchange, QWidget* parent)
    : QWidget(parent), ctx_(std::move(ctx)), saleId_(std::move(saleId)), exchange_(exchange) {
  setObjectName(QStringLiteral("refundSheet"));
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  stack_ = new QStackedWidget(this);
  lay->addWidget(stack_);

  auto* loading = new QWidget(stack_);
  loading->setFixedHeight(220);
  auto* ll = new QVBoxLayout(loading);
  ll->addWidget(new Spinner(28, loading), 0, Qt::AlignCenter);
  stack_->addWidget(loading);

  auto* none = new QWidget(stack_);
  auto* nl = new QVBoxLayout(none);
  nl->setContentsMargins(space::xxl, space::xxl, space::xxl, space::xxl);
  nl->setSpacing(space::md);
  nl->addWidget(new IconLabel(QStringLiteral("check_circle"), ColorRole::success, 40, none), 0, Qt::AlignHCenter);
  auto* noneText = makeLabel(t().sales.alreadyReturned, TextRole::bodyLarge, none);
  noneText->setObjectName(QStringLiteral("refundNothingLeft"));
  noneText->setAlignment(Qt::AlignCenter);
  noneText->setWordWrap(true);
  nl->addWidget(noneText);
  stack_->addWidget(none);

  state::ProviderContainer& c = *ctx_.container;
  // Either value may arrive first, so both lead to the same refresh, which goes on when the two
  // are present.
  subs_.push_back(c.listen(saleDetailProvider(saleId_), [this] { refresh(); }));
  subs_.push_back(c.listen(refundableItemsProvider(saleId_), [this] { refresh(); }));
  // Picks up values that are loaded already, without waiting for a change.
  refresh();
}

RefundSheet::~RefundSheet() = default;

void RefundSheet::refresh() {
  state::ProviderContainer& c = *ctx_.container;
  const auto& sale = c.read(saleDetailProvider(saleId_));
  const auto& lines = c.read(refundableItemsProvider(saleId_));
  // The sale keeps following its provider after seeding. A delivery without a sale leaves the last
  // known one in place.
  if (sale.hasValue() && sale.value()) sale_ = sale.value();
  // The lines are taken once: the cashier's choice is made over what the sheet opened with.
  if (seeded_ || !sale_ || !lines.hasValue()) return;
  lines_ = lines.value();
  seed();
}

void RefundSheet::seed() {
  // Set before anything else, so later deliveries stop in refresh and cannot rebuild the page or
  // reset the user's choice.
  seeded_ = true;
  choice_ = seedRefundChoice(lines_);
  // With nothing left to return, editing_ and its widgets stay null. refreshView and canSubmit
  // allow for that.
  if (lines_.empty()) {
    stack_->setCurrentIndex(1);
    // The new page has another height than the spinner page. Outside a bottom sheet there is
    // nothing to lay out.
    if (auto* bs = BottomSheet::of(this)) bs->relayout();
    return;
  }
  editing_ = new QWidget(stack_);
  auto* v = new QVBoxLayout(editing_);
  v->setContentsMargins(space::xl, space::sm, space::xl, space::xl);
  v->setSpacing(space::md);
  auto* title = makeLabel(t().sales.returnItemsFor({.number = sale_->receiptNumber}), TextRole::titleLarge, editing_);
  title->setWordWrap(true);
  v->addWidget(title);
  auto* hint =
      makeLabel(exchange_ ? t().sales.exchangeHint : t().sales.tickItemsReturned, TextRole::bodyMedium, editing_);
  hint->setWordWrap(true);
  setTextColor(hint, ColorRole::secondary);
  v->addWidget(hint);
  rowsLayout_ = new QVBoxLayout();
  rowsLayout_->setSpacing(space::sm);
  for (const auto& line : lines_) {
    auto* row = new RefundLineRow(this, line, editing_);
    rows_.push_back(row);
    rowsLayout_->addWidget(row);
  }
  v->addLayout(rowsLayout_);
  auto* line = new QFrame(editing_);
  setSurface(line, Surface::divider);
  line->setFixedHeight(1);
  v->addWidget(line);
  v->addWidget(makeLabel(t().ui.refundReason, TextRole::labelLarge, editing_));
  auto* chipBox = new QWidget(editing_);
  auto* flow = new FlowLayout(chipBox, 0, space::sm, space::sm);
  for (const auto& [code, label] : refundReasons()) {
    auto* chip = new QPushButton(shownReason(code, label), chipBox);
    // The object name carries the code, as in "reason_damaged"; refreshView compares it with
    // reason_ to mark the picked chip.
    chip->setObjectName(QStringLiteral("reason_") + code);
    setVariant(chip, "chip");
    connect(chip, &QPushButton::clicked, this, [this, c = code] { setReason(c); });
    chips_.push_back(chip);
    flow->addWidget(chip);
  }
  v->addWidget(chipBox);
  note_ = new QLineEdit(editing_);
  note_->setObjectName(QStringLiteral("refundNote"));
  note_->setPlaceholderText(t().ui.whatHappened);
  // Shown by setReason when "other" is picked.
  note_->hide();
  // Under "other" the button depends on the note, so each keystroke checks it again.
  connect(note_, &QLineEdit::textChanged, this, [this] { refreshView(); });
  v->addWidget(note_);
  auto* countRow = new QHBoxLayout();
  count_ = makeLabel(QString(), TextRole::bodyMedium, editing_);
  count_->setObjectName(QStringLiteral("refundCount"));
  setTextColor(count_, ColorRole::secondary);
  alignReadingStart(count_);
  amount_ = makeLabel(QString(), TextRole::titleLarge, editing_);
  amount_->setObjectName(QStringLiteral("refundTotal"));
  setTextColor(amount_, ColorRole::error);
  setTextWeight(amount_, 700);
  countRow->addWidget(count_, 1);
  countRow->addWidget(amount_);
  v->addLayout(countRow);
  button_ = new IconTextButton(QStringLiteral("undo"), ColorRole::onPrimary, editing_);
  button_->setObjectName(QStringLiteral("refundSubmit"));
  setVariant(button_, "filled");
  connect(button_, &QPushButton::clicked, this, [this] { submit(); });
  v->addWidget(button_);
  stack_->addWidget(editing_);
  stack_->setCurrentWidget(editing_);
  // The rows, count, total and button were made without text or state; this fills them before the
  // sheet is measured again.
  refreshView();
  if (auto* bs = BottomSheet::of(this)) bs->relayout();
}

// Worked out afresh from the choice on each call, with 0 until a sale is known.
double RefundSheet::total() const { return sale_ ? refundTotal(chosenRefundLines(choice_, lines_), *sale_) : 0.0; }

// The conditions for writing a refund, used both to enable the button and to guard submit. An
// empty selection fails here, so a sale with nothing left cannot be submitted.
bool RefundSheet::canSubmit() const {
  return seeded_ && !submitting_ && !choice_.selected.isEmpty() &&
         refundReasonReady(reason_, note_ ? note_->text() : QString());
}

// The one place that turns the sheet's state into what is shown. The setters change the state and
// then call this, so a new control needs its update here.
void RefundSheet::refreshView() {
  if (!editing_) return;
  for (auto* row : rows_) row->showChoice(choice_, submitting_);
  for (auto* chip : chips_) {
    chip->setProperty("selected", reason_ && chip->objectName() == QStringLiteral("reason_") + *reason_);
    chip->setEnabled(!submitting_);
    // Qt does not apply style sheet rules again when a property changes, so without this the chip
    // would keep its old look.
    repolish(chip);
  }
  note_->setEnabled(!submitting_);
  count_->setText(t().sales.refundLinesPicked({.n = qint64(choice_.selected.size()), .total = qint64(lines_.size())}));
  amount_->setText(t().sales.refundAmount({.amount = formatPkr(total())}));
  button_->setIconName(submitting_ ? QString() : QStringLiteral("undo"));
  button_->setContent(submitting_ ? t().sales.processing
                                  : (exchange_ ? t().sales.exchangeContinue : t().sales.processRefund));
  button_->setEnabled(canSubmit());
}

void RefundSheet::toggle(const QString& lineId) {
  // The choice must not change while it is being written.
  if (submitting_) return;
  toggleRefundLine(choice_, lines_, lineId);
  refreshView();
}

void RefundSheet::setQuantity(const QString& lineId, int quantity) {
  if (submitting_ || !choice_.selected.contains(lineId)) return;
  for (const auto& line : lines_) {
    // A count outside the line is dropped, not clamped: minus at 1 asks for 0 and the choice stays
    // at 1. Lines without a piece count are skipped.
    if (line.id == lineId && line.quantity && quantity >= 1 && quantity <= *line.quantity) {
      choice_.quantity[lineId] = quantity;
    }
  }
  refreshView();
}

void RefundSheet::setGrams(const QString& lineId, int grams) {
  for (const auto& line : lines_) {
    // The editor already clamps its amount to this range; the check holds the same rule for any
    // other caller.
    if (line.id == lineId && line.quantityGrams && grams >= 1 && grams <= *line.quantityGrams) {
      choice_.grams[lineId] = grams;
    }
  }
  refreshView();
}

void RefundSheet::setReason(const QString& code) {
  if (submitting_) return;
  reason_ = code;
  const bool other = code == QLatin1String("other");
  if (note_) {
    // A note typed under "other" stays in the field when another reason is picked.
    note_->setVisible(other);
    if (other) note_->setFocus();
  }
  refreshView();
  // Showing or hiding the note changes the height of the page.
  if (auto* bs = BottomSheet::of(this)) bs->relayout();
}

// Opens a second sheet to type the weight of one ticked line and returns its widget. It returns
// null while submitting, for an unknown or unticked line, for a piece line and for a line of a
// deal, which has to come back whole.
QWidget* RefundSheet::editAmount(const QString& lineId) {
  const auto it = std::find_if(lines_.begin(), lines_.end(), [&](const SaleLineDetail& l) { return l.id == lineId; });
  if (submitting_ || it == lines_.end() || !it->quantityGrams || it->saleDealId || !choice_.selected.contains(lineId)) {
    return nullptr;
  }
  // Copied, so the editor works on its own values and does not lean on the sheet's list.
  const SaleLineDetail line = *it;
  const QString unit = unitOf(line);
  const int max = *line.quantityGrams;
  auto* editor = new QWidget;
  editor->setObjectName(QStringLiteral("refundAmountEditor"));
  auto* v = new QVBoxLayout(editor);
  v->setContentsMargins(space::xl, space::sm, space::xl, space::xl);
  v->setSpacing(space::md);
  v->addWidget(makeLabel(line.productName, TextRole::titleMedium, editor));
  const bool kg = unit.isEmpty() || unit == QLatin1String("kg");
  // Kilograms are shown with two decimals, so 1500 g reads 1.50. Other units use the common
  // quantity text.
  auto* label = makeLabel(kg ? t().sales.returnKgLabel({.max = QString::number(max / 1000.0, 'f', 2)})
                             : t().sales.returnAmountLabel({.max = weighedQuantityText(max, unit)}),
                          TextRole::labelLarge, editor);
  label->setWordWrap(true);
  v->addWidget(label);
  auto* row = new QHBoxLayout();
  auto* field = new QLineEdit(editor);
  field->setObjectName(QStringLiteral("refundAmountField"));
  // Starts from the amount chosen so far, or the whole line if none is stored. The text is
  // selected, so typing replaces it.
  field->setText(returnAmountText(choice_.grams.value(lineId, max), unit));
  field->selectAll();
  row->addWidget(field, 1);
  // Takes the unit word from a formatted zero quantity by keeping what follows the first space: "0
  // kg" would give "kg".
  auto* suffix = makeLabel(weighedQuantityText(0, unit).section(QLatin1Char(' '), 1), TextRole::bodyLarge, editor);
  setTextColor(suffix, ColorRole::secondary);
  row->addWidget(suffix);
  v->addLayout(row);
  auto* error = makeLabel(QString(), TextRole::bodySmall, editor);
  error->setObjectName(QStringLiteral("refundAmountError"));
  setTextColor(error, ColorRole::error);
  error->hide();
  v->addWidget(error);
  auto* save = new QPushButton(t().common.save, editor);
  save->setObjectName(QStringLiteral("refundAmountSave"));
  setVariant(save, "filled");
  v->addWidget(save);
  // The sheet may be gone while the editor is still open; Save then just closes the editor.
  QPointer<RefundSheet> self(this);
  auto apply = [self, editor, field, error, max, unit, lineId] {
    const auto amount = parseReturnAmount(field->text(), max, unit);
    if (!amount) {
      // Letters, 0 or less: the editor stays open and says what it needs.
      error->setText(t().sales.returnAmountLabel({.max = weighedQuantityText(max, unit)}));
      error->show();
      return;
    }
    if (self) self->setGrams(lineId, *amount);
    BottomSheet::closeWith(editor);
  };
  // With the editor as context, both connections end when it is destroyed.
  connect(save, &QPushButton::clicked, editor, apply);
  connect(field, &QLineEdit::returnPressed, editor, apply);
  SheetOptions o;
  o.maxWidth = 440;
  BottomSheet::show(editor, o);
  field->setFocus();
  return editor;
}

// Writes the refund and leaves the sheet. Everything that can refuse comes before submitting_ is
// set, so an early return leaves the sheet usable as it was.
void RefundSheet::submit() {
  if (!canSubmit() || !sale_) return;
  const auto chosen = chosenRefundLines(choice_, lines_);
  if (chosen.empty()) return;
  state::ProviderContainer& c = *ctx_.container;
  const auto& shop = c.read(currentShopIdProvider);
  const auto shopId = shop.hasValue() ? shop.value() : std::nullopt;
  const auto& session = c.read(currentSessionProvider);
  // The write needs both the shop and the user; without either one nothing is started.
  if (!shopId || !session) return;
  const QString userId = session->user.id;
  const auto& settings = c.read(shopSettingsProvider);
  // Settings that are not loaded, or that have no window, pass none on to the check.
  const auto window = settings.hasValue() && settings.value() ? settings.value()->refundWindowDays : std::nullopt;
  // Judged at the moment of submitting, with the current role, sale and settings rather than those
  // from when the sheet opened.
  if (const auto block = refundBlockReason(c.read(currentUserRoleProvider), *sale_, userId, window)) {
    if (auto* h = SnackBarHost::instance())
      h->showMessage(refundBlockText(*block).value_or(QString()), SnackKind::error);
    return;
  }
  Router* router = ctx_.router;
  // From here canSubmit, toggle, setQuantity and setReason refuse, so one press cannot lead to a
  // second write. Success leaves it set, as the sheet is closing; a failure clears it.
  submitting_ = true;
  refreshView();
  RefundResult result;
  try {
    // Full is judged over lines_, the lines that could still be refunded when the sheet opened.
    // The reason can be read without a check because canSubmit has required one.
    result = processRefund(isFullRefund(choice_, lines_), chosen, *sale_, *reason_, note_->text(), *shopId, userId);
  } catch (const std::exception& error) {
    reportOperationFailure(error, QString(), QStringLiteral("ui.refund_screen"));
    // The ticks, amounts, reason and note are untouched, so the user can try again from the same
    // choice.
    submitting_ = false;
    refreshView();
    const auto described = describeForUser(error);
    QString text = described.message;
    // When the error says what became of the operation, that goes on a second line.
    if (const auto fate = fateSentence(described.fate)) text += QLatin1Char('\n') + *fate;
    if (auto* h = SnackBarHost::instance()) h->showMessage(text, SnackKind::error);
    return;
  }
  emit refunded();
  // The true becomes the result that showRefundSheet passes to its done callback.
  BottomSheet::closeWith(this, true);
  if (exchange_) {
    // The amount written becomes a credit in the cart, tied to the refund's receipt number, and
    // the user goes on to the counter. This path shows neither a message nor the receipt.
    c.read(cartProvider).startExchange(ExchangeCredit{result.receiptNumber, result.amount});
    if (router) router->go(routes::newSale());
    return;
  }
  // The amount written, which may differ from the sheet's figure by a paisa or by the cap of
  // what was left of the sale.
  if (auto* h = SnackBarHost::instance()) {
    // A refund of an udhari sale goes back partly on the account and partly in cash: say both.
    if (const auto split = udhariRefundSplit(true, sale_->paymentMethod, result.amount, result.udhariCredit)) {
      // Reached when the split applies; its two parts are the credit on the account and the cash
      // handed back.
      h->showMessage(t().sales.refundedSplit({.amount = formatPkrWithPaisa(result.amount),
                                              .credit = formatPkrWithPaisa(split->onAccount),
                                              .cash = formatPkrWithPaisa(split->cashBack)}),
                     SnackKind::success);
    } else {
      h->showMessage(t().sales.refundedAmount({.amount = formatPkr(result.amount)}), SnackKind::success);
    }
  }
  // Opens the receipt of the refund just written, not that of the sale it came from.
  if (router) router->go(routes::receipt(result.refundSaleId));
}

// Creates the sheet and shows it, returning null when showSheet does not take it. The callback is
// optional.
RefundSheet* showRefundSheet(ScreenContext ctx, const QString& saleId, bool exchange, std::function<void(bool)> done) {
  auto* sheet = new RefundSheet(std::move(ctx), saleId, exchange);
  std::function<void(const QVariant&)> onClosed;
  // A result that is not set converts to false, so done hears true when the refund was written.
  if (done) onClosed = [done](const QVariant& result) { done(result.toBool()); };
  return showSheet(sheet, {.maxWidth = 560, .maxHeightFraction = 0.9}, std::move(onClosed)) ? sheet : nullptr;
}

}  // namespace zanvo::features
