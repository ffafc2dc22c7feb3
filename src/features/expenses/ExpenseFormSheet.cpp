/*
 * Builds two bottom sheets: a form that adds, edits or deletes an expense, and a smaller one that
 * creates a category. The expense form keeps the chosen category and date in its own fields, while
 * the amount and note are read from their widgets on saving. Saving checks the amount, then the
 * shop, then writes; a failure leaves the form open with its input, and success closes it. The
 * category sheet closes with the new id, which its opener passes to a callback, and the expense
 * form then selects that category.
 */
#include "features/expenses/ExpenseFormSheet.h"

#include "core/crash/CrashReporting.h"
#include "core/errors/UserFacingError.h"
#include "core/expenses/ExpenseRules.h"
#include "core/format/Format.h"
#include "core/icons/ExpenseIcons.h"
#include "data/expenses/ExpenseQueries.h"
#include "data/expenses/ExpenseWrites.h"
#include "data/shared/Clock.h"
#include "data/shared/Session.h"
#include "features/expenses/ExpensePage.h"
#include "i18n/Strings.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/CalendarLook.h"
#include "ui/widgets/Flow.h"
#include "ui/widgets/ModalOverlay.h"
#include "ui/widgets/Overlay.h"
#include "ui/widgets/ShowSheet.h"
#include "ui/widgets/Tappable.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zanvo::features {

using namespace zanvo::ui;
using namespace zanvo::features::expenses;

namespace {

// A shop still loading, one that failed to load and no shop at all give the same empty answer, so
// callers need a single check before they write.
std::optional<QString> presentShop(state::ProviderContainer& c) {
  const auto& v = c.read(currentShopIdProvider);
  return v.hasValue() ? v.value() : std::nullopt;
}

}  // namespace

// ----- expense form -----

ExpenseFormSheet::ExpenseFormSheet(state::ProviderContainer& container, std::optional<Expense> existing, QWidget* parent)
    : QWidget(parent), container_(container), existing_(std::move(existing)) {
  setObjectName("expenseForm");
  if (existing_) {
    // An edited expense keeps its stored time of day, and a new one takes the present moment,
    // until setDate puts another value in place.
    categoryId_ = existing_->categoryId;
    date_ = existing_->expenseDate;
  } else {
    date_ = clock().now().toLocalTime();
  }
  auto* lay = sheetColumn(this);

  auto* head = new QHBoxLayout;
  auto* title = makeLabel(isEdit() ? t().expenses.editExpense : t().expenses.addExpense, TextRole::titleLarge, this);
  title->setObjectName("formTitle");
  head->addWidget(title, 1);
  if (isEdit()) {
    // The button exists only when editing; delete_ stays null for a new expense, which is why
    // setBusy checks it.
    delete_ = formDeleteButton(this);
    connect(delete_, &QToolButton::clicked, this, [this] { confirmDelete(); });
    head->addWidget(delete_);
  }
  lay->addLayout(head);

  amount_ = makeAmountField(this);
  if (existing_) amount_->setText(amountFieldText(existing_->amount));
  auto amountParts = labelledField("payments_outlined", t().expenses.amount, amount_, QString(), this);
  amountError_ = amountParts.error;
  // textEdited fires for typing but not for setText, so filling in a stored amount shows no error.
  connect(amount_, &QLineEdit::textEdited, this, [this] {
    amountTouched_ = true;
    showAmountError();
  });
  connect(amount_, &QLineEdit::returnPressed, this, [this] { save(); });
  lay->addWidget(amountParts.box);

  category_ = new QComboBox(this);
  category_->setObjectName("categoryChoice");
  category_->setIconSize(QSize(18, 18));
  connect(category_, &QComboBox::currentIndexChanged, this, [this] { categoryId_ = chosenCategory(category_); });
  lay->addWidget(labelledField("folder_outlined", t().expenses.category, category_, QString(), this).box);

  newCategory_ = new QPushButton(materialIcon("add", ColorRole::primary, 18), t().expenses.newCategory, this);
  newCategory_->setObjectName("newCategory");
  setVariant(newCategory_, "text");
  newCategory_->setCursor(Qt::PointingHandCursor);
  connect(newCategory_, &QPushButton::clicked, this, [this] { addCategory(); });
  lay->addWidget(newCategory_, 0, Qt::AlignLeading);

  dateField_ = new Tappable(this, 10);
  dateField_->setObjectName("dateField");
  setSurface(dateField_, Surface::field);
  auto* dl = new QHBoxLayout(dateField_);
  dl->setContentsMargins(space::md, space::sm, space::md, space::sm);
  dateText_ = makeLabel(QString(), TextRole::bodyLarge, dateField_);
  dateText_->setObjectName("dateText");
  dl->addWidget(dateText_, 1);
  dl->addWidget(new IconLabel("calendar_today", ColorRole::secondary, 18, dateField_));
  dateField_->setOnTap([this] { pickDate(); });
  lay->addWidget(labelledField("calendar_today", t().expenses.date, dateField_, QString(), this).box);
  refreshDate();

  note_ = new QPlainTextEdit(this);
  note_->setObjectName("noteField");
  // Tab moves on to the next field instead of putting a tab into the note.
  note_->setTabChangesFocus(true);
  note_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  if (existing_ && existing_->description) note_->setPlainText(*existing_->description);
  // A first estimate, made before the field has been laid out; the event filter installed next
  // corrects it once the field is shown or resized.
  sizeNoteForTwoLines();
  note_->installEventFilter(this);
  connect(note_, &QPlainTextEdit::textChanged, this, [this] {
    // A long paste is cut to what the store keeps, leaving the cursor at the end.
    if (note_->toPlainText().size() <= kNoteMax) return;
    // Without the blocker, setPlainText would emit textChanged and run this handler again from
    // inside itself. Of 620 pasted characters the first 500 stay.
    QSignalBlocker block(note_);
    note_->setPlainText(note_->toPlainText().left(kNoteMax));
    note_->moveCursor(QTextCursor::End);
  });
  lay->addWidget(labelledField("notes", t().expenses.note, note_, t().expenses.noteHint, this).box);

  errorBox_ = formErrorBox(this);
  lay->addWidget(errorBox_);
  main_ = formSaveButton(isEdit() ? t().expenses.saveChanges : t().expenses.addExpense, this);
  connect(main_, &QPushButton::clicked, this, [this] { save(); });
  lay->addWidget(main_);
  lay->addStretch(1);

  // The subscription refills the box when the categories change, and the direct call fills it with
  // whatever is there now.
  categoriesSub_ = container_.listen(expenseCategoriesProvider, [this] { refreshCategories(); });
  refreshCategories();
  // The form is not in its sheet yet while it is being constructed, so the focus waits for the
  // event loop. Editing does not move the focus, as the amount is already filled in.
  if (!isEdit()) QTimer::singleShot(0, amount_, [f = QPointer<QLineEdit>(amount_)] { if (f) f->setFocus(); });
}

void ExpenseFormSheet::refreshCategories() {
  const auto& v = container_.read(expenseCategoriesProvider);
  // Until the categories have loaded the box is filled from an empty list. categoryId_ is passed
  // along each time so that the choice can be restored after a refill.
  fillCategoryChoice(category_, v.hasValue() ? v.value() : std::vector<ExpenseCategory>{}, categoryId_);
}

void ExpenseFormSheet::sizeNoteForTwoLines() {
  // Two lines of the field's own font (Nastaliq gets its far taller lines) plus whatever frame
  // and themed padding sit around the text area, measured once the field is laid out.
  const QFontMetrics fm(note_->font());
  const int doc = int(note_->document()->documentMargin());
  const QMargins m = note_->contentsMargins();
  // Before layout the viewport tells nothing useful, so the contents margins stand in for the
  // frame. With a line spacing of 20, a document margin of 4 and 10 px of frame, the height is 40
  // + 8 + 10 = 58.
  const int chrome = note_->viewport()->height() > 0 && note_->height() > note_->viewport()->height()
                         ? note_->height() - note_->viewport()->height()
                         : m.top() + m.bottom();
  const int want = 2 * fm.lineSpacing() + 2 * doc + chrome;
  // Setting the height causes a resize, which the event filter answers with another measurement.
  // Leaving a correct height alone is what ends that circle.
  if (note_->height() != want || note_->minimumHeight() != want) note_->setFixedHeight(want);
}

bool ExpenseFormSheet::eventFilter(QObject* watched, QEvent* e) {
  // The measuring waits until the current event is done, because the viewport may not have its new
  // size yet. The event itself is still passed on.
  if (note_ && watched == note_ && (e->type() == QEvent::Resize || e->type() == QEvent::Show))
    QTimer::singleShot(0, this, [this] { if (note_) sizeNoteForTwoLines(); });
  return QWidget::eventFilter(watched, e);
}

void ExpenseFormSheet::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  // A new font or style can change the line height without resizing the field, so the event filter
  // alone would miss it.
  if ((e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) && note_) sizeNoteForTwoLines();
}

void ExpenseFormSheet::refreshDate() {
  // Keeps the part before the first comma, so a text like "6 Dec, 14:30" shows as "6 Dec".
  dateText_->setText(formatShortDateTime(date_, clock().now()).section(QLatin1Char(','), 0, 0));
}

void ExpenseFormSheet::setDate(const QDate& day) {
  // Picking a day sets the time to local midnight, even when it is the day already shown.
  date_ = QDateTime(day, QTime(0, 0), Qt::LocalTime);
  refreshDate();
}

void ExpenseFormSheet::showAmountError() {
  const QString text = amountProblemText(checkAmount(amount_->text()).problem);
  amountError_->setText(text);
  amountError_->setVisible(!text.isEmpty());
}

void ExpenseFormSheet::showError(const QString& message) {
  errorBox_->setText(message);
  errorBox_->setVisible(!message.isEmpty());
}

void ExpenseFormSheet::setBusy(bool busy) {
  // Disabling the buttons is not enough, since Enter in the amount field calls save directly; the
  // flag stops that route, and the date field's as well.
  busy_ = busy;
  main_->setEnabled(!busy);
  newCategory_->setEnabled(!busy);
  if (delete_) delete_->setEnabled(!busy);
}

void ExpenseFormSheet::save() {
  if (busy_) return;
  // The error is shown even if the amount was never typed in, so saving an untouched form explains
  // why nothing happens.
  amountTouched_ = true;
  showAmountError();
  const AmountCheck amount = checkAmount(amount_->text());
  if (amount.problem != AmountProblem::none) {
    amount_->setFocus();
    return;
  }
  // The shop is read at the moment of saving, so a form opened before the shop had loaded can
  // still be saved later.
  const auto shop = presentShop(container_);
  if (!shop) {
    showError(t().expenses.shopNotLoaded);
    return;
  }
  setBusy(true);
  showError(QString());
  const QString note = note_->toPlainText().trimmed();
  ExpenseInput in;
  in.shopId = *shop;
  // Only an edit carries an id; for a new expense it stays unset.
  if (existing_) in.id = existing_->id;
  in.amount = amount.value;
  in.categoryId = categoryId_;
  // A note of nothing but spaces is left unset rather than passed on as empty text.
  if (!note.isEmpty()) in.description = note;
  in.date = date_;
  in.createdBy = currentUserId();
  try {
    saveExpense(in);
  } catch (const std::exception& error) {
    // The failure is reported, the user gets a readable message, and the form is released with its
    // input intact for another try.
    reportOperationFailure(error, QString(), QStringLiteral("ui.expense_form_sheet"));
    showError(describeForUser(error).message);
    setBusy(false);
    return;
  }
  setBusy(false);
  // The form is on its way out from here on, so nothing after this line may use its members.
  BottomSheet::closeWith(this);
  showSaved();
}

void ExpenseFormSheet::confirmDelete() {
  if (!existing_ || busy_) return;
  // The question is answered later, and the form may be gone by then; the callback checks the
  // pointer before it touches anything.
  QPointer<ExpenseFormSheet> self(this);
  askConfirm({t().expenses.deleteTitle, t().expenses.deleteBody, t().common.cancel, t().common.delete_},
             [self](bool yes) {
               if (!yes || !self) return;
               try {
                 deleteExpense(self->existing_->id);
               } catch (const std::exception& error) {
                 reportOperationFailure(error, QString(), QStringLiteral("ui.expense_form_sheet"));
                 self->showError(describeForUser(error).message);
                 return;
               }
               BottomSheet::closeWith(self);
               showDeleted();
             },
             window());
}

void ExpenseFormSheet::addCategory() {
  // A new category needs a shop just as an expense does, so without one the sheet is not opened at
  // all.
  if (busy_ || !presentShop(container_)) return;
  QPointer<ExpenseFormSheet> self(this);
  showCategoryFormSheet(container_, [self](std::optional<QString> id) {
    if (!self || !id) return;
    // The id is set first because refreshCategories passes it to the box as the choice to select.
    // Dismissing the sheet gives no id and leaves the earlier choice as it was.
    self->categoryId_ = id;
    self->refreshCategories();
  }, window());
}

void ExpenseFormSheet::pickDate() {
  if (busy_) return;
  const QDate today = localDate(clock().now());
  // A popup window closes on a click outside it and is then deleted, so each call builds a fresh
  // one.
  auto* popup = new QFrame(this, Qt::Popup);
  popup->setObjectName("datePopup");
  popup->setAttribute(Qt::WA_DeleteOnClose);
  setSurface(popup, Surface::card);
  auto* l = new QVBoxLayout(popup);
  l->setContentsMargins(space::sm, space::sm, space::sm, space::sm);
  auto* cal = new QCalendarWidget(popup);
  cal->setObjectName("datePicker");
  // On any day in 2025 the first date offered is 1 January 2022. The limits come before the
  // selected day, so an older expense opens the calendar at that first date.
  cal->setMinimumDate(QDate(today.year() - 3, 1, 1));
  cal->setMaximumDate(today);
  cal->setSelectedDate(date_.toLocalTime().date());
  styleCalendar(cal);
  l->addWidget(cal);
  connect(cal, &QCalendarWidget::clicked, this, [this, popup](const QDate& d) {
    setDate(d);
    popup->close();
  });
  connect(cal, &QCalendarWidget::activated, this, [this, popup](const QDate& d) {
    setDate(d);
    popup->close();
  });
  popup->adjustSize();
  // The field's lower left corner in screen coordinates, as a popup is a window of its own and is
  // not placed relative to its parent.
  QPoint at = dateField_->mapToGlobal(QPoint(0, dateField_->height() + space::xs));
  popup->move(at);
  popup->show();
  cal->setFocus();
}

ExpenseFormSheet* showExpenseFormSheet(state::ProviderContainer& container, std::optional<Expense> existing, QWidget* from) {
  // The form has no parent until it is handed to BottomSheet::show. A null `from` passes on a null
  // window.
  auto* form = new ExpenseFormSheet(container, std::move(existing));
  BottomSheet::show(form, SheetOptions{.maxWidth = 560}, from ? from->window() : nullptr);
  return form;
}

// ----- new category -----

CategoryFormSheet::CategoryFormSheet(state::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName("categoryForm");
  auto* lay = sheetColumn(this);
  lay->addWidget(makeLabel(t().expenses.newCategory, TextRole::titleLarge, this));
  name_ = new QLineEdit(this);
  name_->setObjectName("categoryName");
  name_->setMaxLength(60);
  auto nameParts = labelledField("label_outlined", t().expenses.categoryName, name_, QString(), this);
  nameError_ = nameParts.error;
  // Clearing the name while typing shows the error at once, but an untouched empty field stays
  // quiet until save is called.
  connect(name_, &QLineEdit::textEdited, this, [this] {
    const bool blank = name_->text().trimmed().isEmpty();
    nameError_->setText(blank ? t().common.required : QString());
    nameError_->setVisible(blank);
  });
  connect(name_, &QLineEdit::returnPressed, this, [this] { save(); });
  lay->addWidget(nameParts.box);

  auto* caption = makeLabel(t().expenses.icon, TextRole::labelLarge, this);
  lay->addWidget(caption);
  auto* grid = new QWidget(this);
  grid->setObjectName("iconGrid");
  auto* flow = new FlowLayout(grid, 0, space::sm, space::sm);
  for (const QString& key : expenseIconKeys()) {
    auto* tile = new Tappable(grid, 10);
    tile->setObjectName(QStringLiteral("icon:") + key);
    tile->setFixedSize(52, 52);
    tile->setToolTip(key);
    auto* tl = new QHBoxLayout(tile);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->addWidget(new IconLabel(expenseIcon(key), ColorRole::secondary, 24, tile), 0, Qt::AlignCenter);
    tile->setOnTap([this, key] { chooseIcon(key); });
    flow->addWidget(tile);
    // The key is kept beside its tile so that chooseIcon can restyle the whole grid without
    // building it again.
    tiles_.push_back({key, tile});
  }
  lay->addWidget(grid);
  errorBox_ = formErrorBox(this);
  lay->addWidget(errorBox_);
  create_ = formSaveButton(t().expenses.createCategory, this);
  connect(create_, &QPushButton::clicked, this, [this] { save(); });
  lay->addWidget(create_);
  lay->addStretch(1);
  // Must come after the loop: it gives the tiles their first surfaces and marks the default icon
  // as chosen.
  chooseIcon(iconKey_);
  QTimer::singleShot(0, name_, [f = QPointer<QLineEdit>(name_)] { if (f) f->setFocus(); });
}

void CategoryFormSheet::chooseIcon(const QString& key) {
  iconKey_ = key;
  // Every tile is set again, not just the new one, so the previous choice loses its mark without
  // having to be remembered. A key with no tile would still be stored but leave the grid unmarked.
  for (auto& [k, tile] : tiles_) {
    const bool on = k == key;
    if (on) setSurface(tile, Surface::tint, ColorRole::primary);
    else setSurface(tile, Surface::sunken);
    if (auto* icon = tile->findChild<IconLabel*>()) icon->setIcon(expenseIcon(k), on ? ColorRole::primary : ColorRole::secondary);
    repolish(tile);
  }
}

void CategoryFormSheet::save() {
  const QString name = name_->text().trimmed();
  if (name.isEmpty()) {
    nameError_->setText(t().common.required);
    nameError_->show();
    name_->setFocus();
    return;
  }
  const auto shop = presentShop(container_);
  if (!shop) {
    errorBox_->setText(t().expenses.shopNotLoaded);
    errorBox_->show();
    return;
  }
  // Blocks a second click while the category is written. Only a failure enables the button again,
  // since success closes the sheet.
  create_->setEnabled(false);
  QString id;
  try {
    id = saveExpenseCategory(*shop, name, iconKey_);
  } catch (const std::exception& error) {
    reportOperationFailure(error, QString(), QStringLiteral("ui.expense_form_sheet"));
    errorBox_->setText(describeForUser(error).message);
    errorBox_->show();
    create_->setEnabled(true);
    return;
  }
  // The id travels as the sheet's result and reaches the callback set up in showCategoryFormSheet.
  BottomSheet::closeWith(this, id);
}

CategoryFormSheet* showCategoryFormSheet(state::ProviderContainer& container,
                                         std::function<void(std::optional<QString>)> done, QWidget* from) {
  auto* form = new CategoryFormSheet(container);
  const bool shown = showSheet(
      form, {.maxWidth = 520},
      [done](const QVariant& result) {
        // A sheet closed without a result, or with an empty one, counts as dismissed, so the
        // caller sees either a real id or none.
        if (result.isValid() && !result.toString().isEmpty()) done(result.toString());
        else done(std::nullopt);
      },
      from ? from->window() : nullptr);
  return shown ? form : nullptr;
}

}  // namespace zanvo::features
