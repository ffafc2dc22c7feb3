/*
 * Lists the shop's recurring expenses and edits one at a time in a sheet. The screen listens to
 * the recurring expenses provider and copies its value into the list model, while the delegate
 * paints the rows and reports taps back. Opening a row or pressing the add button leads to the
 * same form, with or without an existing expense. Neither the switch nor the form touches the list
 * model: they write to storage, and the rows change when refresh() next reads the provider. Failed
 * writes are caught here and shown to the user.
 */
#include "features/expenses/RecurringExpensesScreen.h"

#include "core/crash/CrashReporting.h"
#include "core/errors/UserFacingError.h"
#include "core/expenses/ExpenseRules.h"
#include "core/format/Format.h"
#include "core/navigation/Routes.h"
#include "data/expenses/ExpenseQueries.h"
#include "data/expenses/ExpenseWrites.h"
#include "data/shared/Session.h"
#include "features/expenses/ExpensePage.h"
#include "features/expenses/RecurringRowDelegate.h"
#include "i18n/Strings.h"
#include "ui/models/LiveListView.h"
#include "ui/router/Router.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/IconTextButton.h"
#include "ui/widgets/Overlay.h"
#include "ui/widgets/TextAlign.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zanvo::features {

using namespace zanvo::ui;
using namespace zanvo::features::expenses;

// ----- screen -----

RecurringExpensesScreen::RecurringExpensesScreen(ScreenContext& ctx, QWidget* parent)
    : QWidget(parent), ctx_(ctx), container_(*ctx.container) {
  Router* router = ctx_.router;
  const PageParts page = buildPage(this, t().expenses.recurringTitle, "recurringScreen", [router] {
    if (!router) return;
    // Goes back to the page that led here when there is one, and otherwise to the expenses route,
    // so that the button still leads somewhere when this page is the first in the history.
    if (router->canPop()) router->pop();
    else router->go(routes::expenses());
  });
  auto* empty = new QWidget(this);
  empty->setObjectName("recurringEmpty");
  auto* el = new QVBoxLayout(empty);
  el->setContentsMargins(space::page * 2, space::xxl, space::page * 2, space::xxl);
  el->setSpacing(space::md);
  el->addStretch(1);
  el->addWidget(new IconLabel("repeat", ColorRole::muted, 56, empty), 0, Qt::AlignHCenter);
  auto* title = makeLabel(t().expenses.recurringEmptyTitle, TextRole::titleMedium, empty);
  title->setAlignment(Qt::AlignCenter);
  title->setWordWrap(true);
  el->addWidget(title);
  auto* body = makeLabel(t().expenses.recurringEmptyBody, TextRole::bodyMedium, empty);
  body->setAlignment(Qt::AlignCenter);
  body->setWordWrap(true);
  body->setMaximumWidth(520);
  setTextColor(body, ColorRole::secondary);
  // In a row, not aligned: an aligned label keeps its one-line height and cuts the wrap.
  auto* bodyRow = new QHBoxLayout;
  bodyRow->addStretch(1);
  // With stretches of 1, 100 and 1 the text gets nearly the whole row; once it reaches its 520 px
  // maximum, the two outer stretches share the rest and keep it centred.
  bodyRow->addWidget(body, 100);
  bodyRow->addStretch(1);
  el->addLayout(bodyRow);
  el->addStretch(2);

  // Painted rows: the delegate takes the taps (the switch flips a row, the card opens it).
  model_ = new LiveListModel<RecurringExpense>([](const RecurringExpense& r) { return r.id; }, this);
  // The same title the delegate paints, so the model's text for a row matches what is seen.
  model_->setText([](const RecurringExpense& r) { return recurringTitle(r.description, r.categoryName); });
  delegate_ = new RecurringRowDelegate(
      model_, [this](const RecurringExpense& r) { showRecurringFormSheet(container_, r, this); },
      [this](const RecurringExpense& r, bool on) { setActive(r.id, on); }, this);
  list_ = new LiveListView(model_, delegate_, this);
  list_->setObjectName("recurringList");
  list_->setEmptyWidget(empty);
  QListView* view = list_->list();
  view->setUniformItemSizes(false);  // titles wrap, and the last row leaves room for the add button
  view->setWordWrap(true);           // a new width lays the rows out again
  setSurface(view, Surface::page);   // cards on the page colour
  // Enter on the current row opens it (a mouse tap is the delegate's).
  connect(view, &QListView::activated, this, [this, view](const QModelIndex& i) {
    // In styles where a single click activates an item, one mouse tap would reach both the
    // delegate and this handler and open two sheets.
    if (view->style()->styleHint(QStyle::SH_ItemView_ActivateItemOnSingleClick, nullptr, view)) return;
    if (i.row() >= 0 && i.row() < int(model_->rows().size())) showRecurringFormSheet(container_, model_->at(i.row()), this);
  });
  // Heights follow the texts and which row is last.
  connect(model_, &LiveListModelBase::refreshed, view, [view] { view->doItemsLayout(); });
  page.body->addSpacing(space::sm);
  page.body->addWidget(list_, 1);

  add_ = new IconTextButton("add", ColorRole::onPrimary, this);
  add_->setObjectName("addRecurring");
  add_->setProperty(ui::kSnackClearanceProperty, true);  // snack bars land above it
  add_->setContent(t().expenses.addRecurring);
  setVariant(add_, "filled");
  add_->setMinimumHeight(52);
  add_->setCursor(Qt::PointingHandCursor);
  connect(add_, &QPushButton::clicked, this, [this] { showRecurringFormSheet(container_, std::nullopt, this); });

  // The subscription covers later changes; the direct refresh() fills the list from whatever the
  // provider holds now.
  sub_ = container_.listen(recurringExpensesProvider, [this] { refresh(); });
  refresh();
}

// Replaces all rows with the provider's current value. Both later changes and the first fill in
// the constructor come through here.
void RecurringExpensesScreen::refresh() {
  const auto& v = container_.read(recurringExpensesProvider);
  // Before the first list, and after a failure before it, the list is empty; after a later
  // failure the last list stays.
  if (!v.hasValue() && hasShown_) return;
  // Never goes from true back to false: a state without a value has already returned above once a
  // list was shown.
  hasShown_ = v.hasValue();
  model_->setRows(v.hasValue() ? v.value() : std::vector<RecurringExpense>{});
}

// Stores the new on/off state of one expense. The row itself is not changed here, because the
// switch is painted from the model's isActive, which only refresh() replaces.
void RecurringExpensesScreen::setActive(const QString& id, bool on) {
  try {
    setRecurringExpenseActive(id, on);
  } catch (const std::exception& error) {
    // The switch keeps showing what is stored.
    showErrorFor(error);
  }
}

// The add button floats over the list and belongs to no layout, so it has to be placed again at
// each new size.
void RecurringExpensesScreen::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  placeAddButton();
}

// Puts the button in the bottom corner at the reading end, one page margin from both edges. With a
// margin of 16, a screen 600 wide and a button 150 wide, x is 600 - 150 - 16 = 434 left to right,
// and 16 right to left.
void RecurringExpensesScreen::placeAddButton() {
  // Only the height has a floor: a hint of 150 x 40 becomes 150 x 52, while 150 x 60 stays as it
  // is.
  const QSize s = add_->sizeHint().expandedTo(QSize(0, 52));
  const int x = layoutDirection() == Qt::RightToLeft ? space::page : width() - s.width() - space::page;
  add_->setGeometry(x, height() - s.height() - space::page, s.width(), s.height());
  // The list fills the same corner, so the button must be on top to be seen and clicked.
  add_->raise();
}

// ----- form -----

RecurringFormSheet::RecurringFormSheet(state::ProviderContainer& container, std::optional<RecurringExpense> existing,
                                       QWidget* parent)
    : QWidget(parent), container_(container), existing_(std::move(existing)) {
  setObjectName("recurringForm");
  // Has to be set before refreshCategories() runs below, which passes it on as the category to
  // select.
  if (existing_) categoryId_ = existing_->categoryId;
  auto* lay = sheetColumn(this);
  QWidget* body = lay->parentWidget();

  auto* head = new QHBoxLayout;
  auto* title = makeLabel(existing_ ? t().expenses.editRecurring : t().expenses.newRecurring, TextRole::titleLarge, body);
  title->setObjectName("formTitle");
  title->setWordWrap(true);
  head->addWidget(title, 1);
  if (existing_) {
    delete_ = formDeleteButton(body);
    connect(delete_, &QToolButton::clicked, this, [this] { remove(); });
    head->addWidget(delete_);
  }
  lay->addLayout(head);
  auto* hint = makeLabel(t().expenses.recurringHint, TextRole::bodyMedium, body);
  hint->setWordWrap(true);
  setTextColor(hint, ColorRole::secondary);
  lay->addWidget(hint);

  amount_ = makeAmountField(body);
  if (existing_) amount_->setText(amountFieldText(existing_->amount));
  auto amountParts = labelledField("payments_outlined", t().expenses.amount, amount_, QString(), body);
  amountError_ = amountParts.error;
  // textEdited fires for typing but not for setText(), so the check starts with the user's first
  // change and a prefilled amount shows no message on opening.
  connect(amount_, &QLineEdit::textEdited, this, [this] { showAmountError(); });
  connect(amount_, &QLineEdit::returnPressed, this, [this] { save(); });
  lay->addWidget(amountParts.box);

  category_ = new QComboBox(body);
  category_->setObjectName("categoryChoice");
  category_->setIconSize(QSize(18, 18));
  // The pick is kept outside the box, because refreshCategories() refills the box when the
  // categories change and needs to know what was chosen.
  connect(category_, &QComboBox::currentIndexChanged, this, [this] { categoryId_ = chosenCategory(category_); });
  lay->addWidget(labelledField("folder_outlined", t().expenses.category, category_, QString(), body).box);

  day_ = new QComboBox(body);
  day_->setObjectName("dayChoice");
  // The day number is stored as the item's data; the ordinal is only its label.
  for (int d = 1; d <= 31; ++d) day_->addItem(ordinal(d), d);
  const int stored = existing_ ? existing_->dayOfMonth : 1;
  if (stored < 1 || stored > 31) day_->addItem(ordinal(stored), stored);  // from another device; kept unless changed
  // Looks up by data rather than position, which also finds an added odd value: a stored 15
  // selects index 14, a stored 35 the extra item at index 31.
  day_->setCurrentIndex(day_->findData(stored));
  lay->addWidget(labelledField("event_repeat", t().expenses.dayOfMonth, day_, t().expenses.dayOfMonthHelper, body).box);

  description_ = new QLineEdit(body);
  description_->setObjectName("descriptionField");
  description_->setMaxLength(200);
  if (existing_ && existing_->description) description_->setText(*existing_->description);
  lay->addWidget(labelledField("notes", t().expenses.description, description_, t().expenses.descriptionHint, body).box);

  errorBox_ = formErrorBox(body);
  lay->addWidget(errorBox_);
  main_ = formSaveButton(existing_ ? t().expenses.saveChanges : t().expenses.addRecurring, body);
  connect(main_, &QPushButton::clicked, this, [this] { save(); });
  lay->addWidget(main_);
  lay->addStretch(1);

  categoriesSub_ = container_.listen(expenseCategoriesProvider, [this] { refreshCategories(); });
  refreshCategories();
  // Focus waits for the event loop, since the form is put into its sheet only after this
  // constructor returns. The guarded pointer covers a form closed before then. An existing expense
  // opens without the focus being moved.
  if (!existing_) QTimer::singleShot(0, amount_, [f = QPointer<QLineEdit>(amount_)] { if (f) f->setFocus(); });
}

// Refills the category box and passes the current choice along. Without a loaded list it is filled
// from an empty one, and categoryId_ is still handed over.
void RecurringFormSheet::refreshCategories() {
  const auto& v = container_.read(expenseCategoriesProvider);
  fillCategoryChoice(category_, v.hasValue() ? v.value() : std::vector<ExpenseCategory>{}, categoryId_);
}

// The chosen day from the item's data, or 1 when nothing is selected.
int RecurringFormSheet::day() const {
  const QVariant v = day_->currentData();
  return v.isValid() ? v.toInt() : 1;
}

// Shows or hides the message under the amount from a fresh check of the text; an empty message
// means the amount is fine and hides the label.
void RecurringFormSheet::showAmountError() {
  const QString text = amountProblemText(checkAmount(amount_->text()).problem);
  amountError_->setText(text);
  amountError_->setVisible(!text.isEmpty());
}

// Checks the amount, then the shop, then writes. The sheet closes only after the write succeeded;
// each earlier exit leaves it open with its fields untouched.
void RecurringFormSheet::save() {
  if (busy_) return;
  showAmountError();
  const AmountCheck amount = checkAmount(amount_->text());
  if (amount.problem != AmountProblem::none) return;
  const auto& shop = container_.read(currentShopIdProvider);
  // The provider may have no value yet, or a value that holds no shop; without a shop id there is
  // nothing to save under.
  if (!shop.hasValue() || !shop.value()) {
    errorBox_->setText(t().expenses.shopNotLoaded);
    errorBox_->show();
    return;
  }
  // From here on, each way out must clear busy_ and enable the button again, or the form could
  // neither save nor delete any more.
  busy_ = true;
  main_->setEnabled(false);
  errorBox_->hide();
  RecurringInput in;
  in.shopId = *shop.value();
  // An id is set only when editing; a new expense goes to the write without one.
  if (existing_) in.id = existing_->id;
  in.amount = amount.value;
  in.categoryId = categoryId_;
  // Text of only spaces leaves the description unset instead of storing an empty one, and "  Rent
  // " is stored as "Rent".
  const QString d = description_->text().trimmed();
  if (!d.isEmpty()) in.description = d;
  in.dayOfMonth = day();
  // The form has no switch, so editing a paused expense keeps it paused; a new one starts active.
  in.active = existing_ ? existing_->isActive : true;
  try {
    saveRecurringExpense(in);
  } catch (const std::exception& error) {
    // Everything typed stays; the message says what happened.
    reportOperationFailure(error, QString(), QStringLiteral("ui.recurring.save"));
    errorBox_->setText(describeForUser(error).message);
    errorBox_->show();
    busy_ = false;
    main_->setEnabled(true);
    return;
  }
  busy_ = false;
  main_->setEnabled(true);
  BottomSheet::closeWith(this);
  showSaved();
}

// Deletes the expense being edited; does nothing for a new one or during a save. On failure the
// sheet stays open, so the user can try again.
void RecurringFormSheet::remove() {
  if (!existing_ || busy_) return;
  try {
    deleteRecurringExpense(existing_->id);
  } catch (const std::exception& error) {
    reportOperationFailure(error, QString(), QStringLiteral("ui.recurring.delete"));
    showErrorFor(error);
    return;
  }
  BottomSheet::closeWith(this);
  showDeleted();
}

// Opens the form in a bottom sheet, empty when there is no existing expense. The `from` widget
// only serves to find the window the sheet is shown over and may be null.
RecurringFormSheet* showRecurringFormSheet(state::ProviderContainer& container, std::optional<RecurringExpense> existing,
                                           QWidget* from) {
  auto* form = new RecurringFormSheet(container, std::move(existing));
  BottomSheet::show(form, SheetOptions{.maxWidth = 560}, from ? from->window() : nullptr);
  return form;
}

}  // namespace zanvo::features
