/*
 * Lets the user find a customer by name or phone, or add one on the spot, and hands back the one
 * chosen. Each change of the search text goes through setSearch, which listens to the query for
 * that text; refreshRows then rebuilds the list and the quick-add block from rows_. Quick add
 * moves between hidden, a bar and an open form, with its values in form_ so that they outlive the
 * widgets. A tapped row, a created customer and the owner of a number already taken all end in
 * pick(), which emits the customer and closes the sheet.
 */
#include "ui/widgets/CustomerPickerSheet.h"

#include "core/crash/CrashReporting.h"
#include "core/format/Format.h"
#include "core/input/PkIdentity.h"
#include "data/customers/CustomerQueries.h"
#include "data/settings/ShopSettings.h"
#include "data/shared/Session.h"
#include "i18n/Strings.h"
#include "ui/input/InputValidators.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ClearLayout.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/InkHeight.h"
#include "ui/widgets/Overlay.h"
#include "ui/widgets/ShowSheet.h"
#include "ui/widgets/Tappable.h"
#include "ui/widgets/TextAlign.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace zanvo::ui {

// ----- rules -----

bool quickAddVisible(const QString& search, const std::vector<CustomerWithCredit>& rows) {
  // Compares whole names without regard to case: "ali" hides quick add when "Ali" is listed, but
  // not when the list has just "Ali Khan". A search of spaces counts as empty.
  const QString q = search.trimmed();
  if (q.isEmpty()) return false;
  for (const auto& r : rows)
    if (r.customer.name.compare(q, Qt::CaseInsensitive) == 0) return false;
  return true;
}

// Works out the credit text at the end of a customer's row. A limit comes first, and a customer
// already over it gets the error tone. Without a limit, a positive balance shows what is owed, in
// the warning tone. With neither, the default value comes back.
CreditTrailing creditTrailing(const CustomerWithCredit& row) {
  const CreditStanding s = row.standing();
  CreditTrailing out;
  if (s.hasLimit()) {
    if (s.wasAlreadyOver()) return {t().customers.limit, t().checkout.creditOverLimit, CreditTrailing::Tone::error};
    const double left = s.availableBefore().value_or(0);
    out.label = t().checkout.creditLimitRowAvailable;
    out.value = t().checkout.creditAvailable({.amount = formatPkr(left)});
    // The last tenth of the limit warns: with a limit of 10,000, 1,000 left gives warning and
    // 1,001 gives normal.
    out.tone = left <= *s.limit * 0.1 ? CreditTrailing::Tone::warning : CreditTrailing::Tone::normal;
    return out;
  }
  if (row.balance > 0)
    return {t().checkout.creditNoLimit, t().checkout.creditOwes({.amount = formatPkr(row.balance)}),
            CreditTrailing::Tone::warning};
  return out;
}

// Checked for shops alone, so a name left over from the shop form cannot block saving a person.
// Spaces around it do not count: " A " is refused, "AB" passes.
std::optional<QString> QuickAddForm::shopNameError() const {
  if (!isShop) return std::nullopt;
  if (shopName.trimmed().size() < 2) return t().ui.enterShopName;
  return std::nullopt;
}

std::optional<QString> QuickAddForm::nameError() const {
  if (name.trimmed().isEmpty()) return t().customers.requiredField;
  return std::nullopt;
}

std::optional<QString> QuickAddForm::phoneError() const { return customerPhoneError(phone); }

std::optional<double> QuickAddForm::limitValue() const {
  const QString text = creditLimit.trimmed();
  if (text.isEmpty()) return std::nullopt;
  bool ok = false;
  const double v = text.toDouble(&ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

// ----- the sheet -----

void addCustomerIdentity(QHBoxLayout* row, const Customer& customer, QWidget* parent) {
  // The first letter stands in for a picture: " ali" gives "A", a blank name "?".
  const QString first =
      customer.name.trimmed().isEmpty() ? QStringLiteral("?") : customer.name.trimmed().left(1).toUpper();
  auto* avatar = plainLabel(first, parent);
  avatar->setObjectName("customerAvatar");
  // Not a text role: the role's transparent background would hide the circle.
  avatar->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 600;"));
  avatar->setAlignment(Qt::AlignCenter);
  avatar->setFixedSize(40, 40);
  setSurface(avatar, Surface::accent);
  // Half of the 40 pixel side, which makes the square a circle.
  setRadius(avatar, 20);
  setTextColor(avatar, ColorRole::onPrimary);
  row->addWidget(avatar);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(space::xxs);
  auto* name = new ElidedLabel(customer.displayName(), parent);
  name->setObjectName("customerName");
  setTextRole(name, TextRole::labelLarge);
  alignReadingStart(name);
  texts->addWidget(name);
  auto* phone = makeLabel(customer.phone, TextRole::bodySmall, parent);
  alignReadingStart(phone);
  texts->addWidget(phone);
  // The stretch gives the texts the spare width, so what the caller adds next, such as the credit
  // block, sits at the end of the row.
  row->addLayout(texts, 1);
}

namespace {

QLabel* fieldError(QWidget* parent) {
  auto* l = makeLabel(QString(), TextRole::error, parent);
  l->setWordWrap(true);
  l->hide();
  return l;
}

void setError(QLabel* label, const std::optional<QString>& error) {
  // The shop name has a label on the shop form alone, and no error label exists while the form is
  // closed.
  if (!label) return;
  label->setText(error.value_or(QString()));
  label->setVisible(error.has_value());
}

QWidget* customerRow(const CustomerWithCredit& row, QWidget* parent, std::function<void()> onTap) {
  auto* tile = new Tappable(parent, 10);
  tile->setObjectName("customerRow");
  tile->setOnTap(std::move(onTap));
  // Lets the row take the focus, which moveFocus needs to step through the list by keyboard.
  tile->setFocusPolicy(Qt::StrongFocus);
  auto* lay = new QHBoxLayout(tile);
  lay->setContentsMargins(space::sm, space::sm, space::sm, space::sm);
  lay->setSpacing(space::md);
  addCustomerIdentity(lay, row.customer, tile);
  const CreditTrailing credit = creditTrailing(row);
  if (credit.tone != CreditTrailing::Tone::none) {
    auto* block = new QVBoxLayout;
    block->setSpacing(0);
    auto* label = makeLabel(credit.label, TextRole::labelSmall, tile);
    alignReadingEnd(label);
    auto* value = makeLabel(credit.value, TextRole::labelLarge, tile);
    value->setObjectName("customerCredit");
    alignReadingEnd(value);
    setTextColor(value, credit.tone == CreditTrailing::Tone::error     ? ColorRole::error
                        : credit.tone == CreditTrailing::Tone::warning ? ColorRole::warning
                                                                       : ColorRole::money);
    block->addWidget(label);
    block->addWidget(value);
    lay->addLayout(block);
  }
  return tile;
}

}  // namespace

CustomerPickerSheet::CustomerPickerSheet(state::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName("customerPicker");
  // A wholesaler's form starts as a shop, others as a person; the chips change it later.
  form_.isShop = container_.read(isWholesalerProvider);
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(space::xl, space::sm, space::xl, space::lg);
  lay->setSpacing(space::md);
  const QString title =
      container_.read(isWholesalerProvider) ? t().ui.selectCustomerOrShop : t().customers.selectCustomer;
  lay->addWidget(makeLabel(title, TextRole::titleLarge, this));

  search_ = new QLineEdit(this);
  search_->setObjectName("customerSearch");
  search_->setPlaceholderText(t().customers.searchNameOrPhone);
  search_->addAction(materialIcon("search", ColorRole::muted, 20), QLineEdit::LeadingPosition);
  lay->addWidget(search_);
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { setSearch(text); });
  // The arrow keys and Enter in the search field are handled in eventFilter.
  search_->installEventFilter(this);

  quickBox_ = new QWidget(this);
  quickBox_->setObjectName("quickAdd");
  quickLayout_ = new QVBoxLayout(quickBox_);
  quickLayout_->setContentsMargins(0, 0, 0, 0);
  lay->addWidget(quickBox_);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName("customerList");
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  listBox_ = new QWidget;
  listLayout_ = new QVBoxLayout(listBox_);
  listLayout_->setContentsMargins(0, 0, 0, 0);
  listLayout_->setSpacing(0);
  scroll->setWidget(listBox_);
  lay->addWidget(scroll, 1);
  // The empty field has sent no textChanged yet, so the first query is started by hand.
  setSearch(QString());
}

// The listener calls refreshRows on this object, so it must end before the object does.
CustomerPickerSheet::~CustomerPickerSheet() { rowsSub_.cancel(); }

void CustomerPickerSheet::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Waits for the next event-loop turn, so the search field gets the focus after whatever is
  // focused while the sheet opens.
  QTimer::singleShot(0, this, [this] { search_->setFocus(); });
}

QSize CustomerPickerSheet::sizeHint() const {
  QSize s = QWidget::sizeHint();
  // The list asks for the height of its rows (the sheet keeps within 92 % of the window).
  s.setHeight(s.height() + listBox_->sizeHint().height());
  return s;
}

// Moves the subscription to the query for `text`. The old one is cancelled first, so late rows of
// an earlier search do not redraw the list. refreshRows then runs at once to show what the new
// query already holds.
void CustomerPickerSheet::setSearch(const QString& text) {
  searchText_ = text;
  rowsSub_.cancel();
  const auto provider = customersWithCreditProvider(text);
  rowsSub_ = container_.listen(provider, [this] { refreshRows(); });
  refreshRows();
}

void CustomerPickerSheet::refreshRows() {
  const auto& value = container_.read(customersWithCreditProvider(searchText_));
  // While a new search loads the list is empty; a failed query keeps what it showed.
  if (value.hasValue())
    rows_ = value.value();
  else if (value.isLoading())
    rows_.clear();
  rebuildList();
  // Needs the new rows_: whether quick add shows depends on the names in it.
  rebuildQuickAdd();
  if (auto* sheet = BottomSheet::of(this)) sheet->relayout();
}

void CustomerPickerSheet::rebuildList() {
  clearLayout(listLayout_);
  // The old tiles are about to be deleted, and moveFocus must not reach them.
  rowWidgets_.clear();
  if (rows_.empty()) {
    auto* empty = new QWidget(listBox_);
    empty->setObjectName("customerEmpty");
    auto* el = new QVBoxLayout(empty);
    el->setContentsMargins(space::lg, space::xxl, space::lg, space::xxl);
    el->setSpacing(space::sm);
    el->addWidget(new IconLabel("people", ColorRole::muted, 48, empty), 0, Qt::AlignHCenter);
    const QString line =
        searchText_.isEmpty() ? t().customers.noCustomers : t().customers.noMatchesFor({.query = searchText_});
    auto* l1 = makeLabel(line, TextRole::bodyLarge, empty);
    l1->setObjectName("customerEmptyText");
    l1->setAlignment(Qt::AlignCenter);
    l1->setWordWrap(true);
    fitInkLine(l1);
    el->addWidget(l1);
    auto* l2 = makeLabel(t().customers.addOneAbove, TextRole::bodySmall, empty);
    l2->setAlignment(Qt::AlignCenter);
    l2->setWordWrap(true);
    el->addWidget(l2);
    listLayout_->addWidget(empty);
    listLayout_->addStretch(1);
    return;
  }
  for (size_t i = 0; i < rows_.size(); ++i) {
    // A line goes between rows and not above the first: three rows have two. Lines stay out of
    // rowWidgets_, so the arrow keys step over them.
    if (i > 0) {
      auto* line = new QFrame(listBox_);
      setSurface(line, Surface::divider);
      line->setFixedHeight(1);
      listLayout_->addWidget(line);
    }
    // The tap handler keeps its own copy, because rows_ may be replaced while the tile still
    // stands.
    const Customer c = rows_[i].customer;
    auto* row = customerRow(rows_[i], listBox_, [this, c] { pick(c); });
    // The cast holds because customerRow builds a Tappable; a change of type there must be made
    // here too.
    rowWidgets_.push_back(static_cast<Tappable*>(row));
    row->installEventFilter(this);
    listLayout_->addWidget(row);
  }
  // Keeps a short list at the top instead of spreading it over the height.
  listLayout_->addStretch(1);
}

bool CustomerPickerSheet::quickAddShown() const { return quickAddVisible(searchText_, rows_); }

// Brings the block in line with expanded_ and the search: hidden, a bar, or the open form. It runs
// after every refresh of the rows, so an open form must come through it untouched.
void CustomerPickerSheet::rebuildQuickAdd() {
  const bool show = quickAddShown();
  if (!show) {
    // The block goes with its typed values; it comes back collapsed.
    expanded_ = false;
    touched_ = false;
    form_ = QuickAddForm{};
    form_.isShop = container_.read(isWholesalerProvider);
  }
  // While collapsed the form's name follows the search.
  if (!expanded_) form_.name = searchText_;
  // "expandedUi" tells whether the widgets now standing are the form, while expanded_ tells what
  // is wanted. When both are true, a refresh of the rows leaves the fields, their cursor and the
  // focus alone.
  const bool wasExpandedUi = quickBox_->property("expandedUi").toBool();
  if (show && expanded_ && wasExpandedUi) return;  // the form stays as the user left it
  clearLayout(quickLayout_);
  // The labels and the button go with the old widgets. showFieldErrors and saveQuickAdd test these
  // pointers, so null is allowed and a stale pointer is not.
  shopNameError_ = nameError_ = phoneError_ = nullptr;
  saveButton_ = nullptr;
  quickBox_->setProperty("expandedUi", show && expanded_);
  quickBox_->setVisible(show);
  if (!show) return;
  if (!expanded_) {
    auto* bar = new Tappable(quickBox_, 10);
    bar->setObjectName("quickAddBar");
    bar->setFocusPolicy(Qt::StrongFocus);
    setSurface(bar, Surface::accent);
    auto* bl = new QHBoxLayout(bar);
    bl->setContentsMargins(space::lg, space::md, space::lg, space::md);
    bl->setSpacing(space::md);
    bl->addWidget(new IconLabel("person_add", ColorRole::onPrimary, 20, bar));
    auto* text = new ElidedLabel(t().customers.newCustomerNamed({.name = searchText_.trimmed()}), bar);
    setTextRole(text, TextRole::labelLarge);
    setTextColor(text, ColorRole::onPrimary);
    bl->addWidget(text, 1);
    // The arrow points in the reading direction, to the left on a right-to-left screen.
    bl->addWidget(new IconLabel(layoutDirection() == Qt::RightToLeft ? "arrow_back" : "arrow_forward",
                                ColorRole::onPrimary, 20, bar));
    bar->setOnTap([this] { expandQuickAdd(); });
    quickLayout_->addWidget(bar);
    return;
  }
  auto* box = new QFrame(quickBox_);
  box->setObjectName("quickAddForm");
  setSurface(box, Surface::card);
  auto* fl = new QVBoxLayout(box);
  fl->setContentsMargins(space::lg, space::md, space::lg, space::lg);
  fl->setSpacing(space::sm);
  auto* head = new QHBoxLayout;
  head->addWidget(new IconLabel("person_add", ColorRole::primary, 20, box));
  head->addWidget(makeLabel(t().customers.addNewCustomer, TextRole::titleMedium, box), 1);
  auto* close = new QPushButton(box);
  close->setObjectName("quickAddClose");
  close->setIcon(materialIcon("close", ColorRole::secondary, 18));
  setVariant(close, "text");
  close->setToolTip(t().common.close);
  // Folds the form back into the bar. The phone, shop name and limit stay in form_ and return when
  // it opens again, while the name goes back to the search text. The button survives its own
  // handler because clearLayout deletes widgets later.
  connect(close, &QPushButton::clicked, this, [this] {
    expanded_ = false;
    rebuildQuickAdd();
    if (auto* sheet = BottomSheet::of(this)) sheet->relayout();
  });
  head->addWidget(close);
  fl->addLayout(head);

  auto* chips = new QHBoxLayout;
  chips->setSpacing(space::sm);
  for (bool shop : {false, true}) {
    auto* chip = new QPushButton(shop ? t().ui.shopBusiness : t().ui.person, box);
    chip->setObjectName(shop ? "typeShop" : "typePerson");
    setVariant(chip, "chip");
    chip->setProperty("selected", form_.isShop == shop);
    repolish(chip);
    connect(chip, &QPushButton::clicked, this, [this, shop] {
      if (form_.isShop == shop) return;
      form_.isShop = shop;
      // Without this rebuildQuickAdd would take the form as already drawn and return early. The
      // shop form has one field more, so it must be built anew; the values typed so far come back
      // from form_.
      quickBox_->setProperty("expandedUi", false);
      rebuildQuickAdd();
      if (auto* sheet = BottomSheet::of(this)) sheet->relayout();
    });
    chips->addWidget(chip);
  }
  chips->addStretch(1);
  fl->addLayout(chips);

  // Adds a label, a field and, when `error` is given, a hidden error line whose pointer is stored
  // there. The value is set before the caller connects textChanged, so filling the form does not
  // count as the user's edit.
  auto addField = [&](const QString& label, const QString& name, const QString& value, QLabel** error) {
    fl->addWidget(makeLabel(label, TextRole::labelLarge, box));
    auto* edit = new QLineEdit(value, box);
    edit->setObjectName(name);
    fl->addWidget(edit);
    if (error) {
      *error = fieldError(box);
      fl->addWidget(*error);
    }
    edit->installEventFilter(this);
    return edit;
  };
  // On the shop form the shop's own name comes first and the name field below it becomes the
  // owner's.
  if (form_.isShop) {
    auto* shopName = addField(t().ui.shopName, "quickShopName", form_.shopName, &shopNameError_);
    shopName->setPlaceholderText(t().ui.shopNameHint);
    attachProductNameInput(shopName);
    connect(shopName, &QLineEdit::textChanged, this, [this](const QString& v) {
      form_.shopName = v;
      touched_ = true;
      showFieldErrors();
    });
  }
  auto* name = addField(form_.isShop ? t().ui.ownerName : t().customers.name, "quickName", form_.name, &nameError_);
  connect(name, &QLineEdit::textChanged, this, [this](const QString& v) {
    form_.name = v;
    touched_ = true;
    showFieldErrors();
  });
  auto* phone = addField(t().customers.phone, "quickPhone", form_.phone, &phoneError_);
  phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  attachPhoneInput(phone);
  connect(phone, &QLineEdit::textChanged, this, [this](const QString& v) {
    form_.phone = v;
    touched_ = true;
    showFieldErrors();
  });
  auto* limit = addField(t().customers.creditLimitPkr, "quickLimit", form_.creditLimit, nullptr);
  // Keeps out all but digits and dots; whether the result is a number is decided in limitValue.
  // The field owns the validator.
  limit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), limit));
  connect(limit, &QLineEdit::textChanged, this, [this](const QString& v) { form_.creditLimit = v; });
  auto* hint = makeLabel(t().customers.creditLimitDefaultHint, TextRole::bodySmall, box);
  hint->setWordWrap(true);
  fl->addWidget(hint);
  saveButton_ = new QPushButton(t().customers.addAndSelect, box);
  saveButton_->setObjectName("quickAddSave");
  setVariant(saveButton_, "filled");
  connect(saveButton_, &QPushButton::clicked, this, [this] { saveQuickAdd(); });
  fl->addWidget(saveButton_);
  quickLayout_->addWidget(box);
  // A form rebuilt by the type chips shows its errors again at once if the user had already edited
  // it; a fresh one shows none.
  showFieldErrors();
  // The name is already filled from the search, so typing goes on at the phone. With the field as
  // the timer's context, the call is dropped if the field is deleted first.
  QTimer::singleShot(0, phone, [phone] {
    phone->setFocus();
    phone->end(false);
  });
}

void CustomerPickerSheet::showFieldErrors() {
  // Errors wait for the first edit or the first try to save, so an untouched form does not open in
  // red.
  if (!touched_) return;
  setError(shopNameError_, form_.shopNameError());
  setError(nameError_, form_.nameError());
  setError(phoneError_, form_.phoneError());
}

// Opens the form from the bar or by Enter in the search field. The second check matters because
// the rows may have changed since the bar was drawn.
void CustomerPickerSheet::expandQuickAdd() {
  if (!quickAddShown()) return;
  expanded_ = true;
  rebuildQuickAdd();
  if (auto* sheet = BottomSheet::of(this)) sheet->relayout();
}

// Creates the customer from form_ and picks it. A wrong field shows its error and stops here. The
// shop and the signed-in user must both be known, as the new record carries both ids.
bool CustomerPickerSheet::saveQuickAdd() {
  if (saving_) return false;
  touched_ = true;
  showFieldErrors();
  if (!form_.valid()) return false;
  const auto& shop = container_.read(currentShopIdProvider);
  const std::optional<QString> shopId = shop.hasValue() ? shop.value() : std::nullopt;
  const std::optional<QString> userId = currentUserId();
  if (!shopId || !userId) return false;
  saving_ = true;
  if (saveButton_) saveButton_->setEnabled(false);
  CreateCustomerArgs args;
  args.name = form_.name.trimmed();
  args.phone = form_.phone.trimmed();
  args.creditLimit = form_.limitValue();
  args.customerType = form_.isShop ? QStringLiteral("shop") : QStringLiteral("individual");
  // A shop name typed before switching to person is not sent along.
  args.businessName = form_.isShop ? form_.shopName.trimmed() : QString();
  args.shopId = *shopId;
  args.createdByUserId = *userId;
  // pick() emits a signal and closes the sheet, and either may delete this object. The members are
  // touched after the try block only if it still stands.
  QPointer<CustomerPickerSheet> self(this);
  try {
    const Customer created = createCustomer(args);
    pick(created);
  } catch (const DuplicateCustomerPhone& taken) {
    // The number belongs to a customer already: the sale gets that customer.
    if (auto* h = SnackBarHost::instance()) h->showMessage(taken.message(), SnackKind::error);
    pick(taken.existing());
  } catch (const std::exception& e) {
    reportOperationFailure(e, QString(), QStringLiteral("ui.customer_picker.create"));
    showErrorFor(e);
  }
  if (self) {
    saving_ = false;
    if (saveButton_) saveButton_->setEnabled(true);
  }
  return true;
}

// The one way out with a customer. closed_ lets the first call through and drops the rest, such as
// a second tap while the sheet closes. The signal must come before the close:
// showCustomerPickerSheet stores the customer on the signal and hands it on when the sheet has
// closed.
void CustomerPickerSheet::pick(const Customer& customer) {
  if (closed_) return;
  closed_ = true;
  emit picked(customer);
  BottomSheet::closeWith(this, QVariant::fromValue(customer.id));
}

void CustomerPickerSheet::moveFocus(int step) {
  if (rowWidgets_.empty()) return;
  QWidget* f = focusWidget();
  // -1 stands for a focus outside the rows. From the search field a step of 1 gives 0, the first
  // row; from the first row a step of -1 gives -1, which leads back to the search field. A step
  // past the last row does nothing.
  int at = -1;
  for (size_t i = 0; i < rowWidgets_.size(); ++i)
    if (rowWidgets_[i] == f || rowWidgets_[i]->isAncestorOf(f)) at = int(i);
  const int next = at + step;
  if (next < 0) {
    search_->setFocus();
    return;
  }
  if (next >= int(rowWidgets_.size())) return;
  rowWidgets_[size_t(next)]->setFocus();
  if (auto* scroll = findChild<QScrollArea*>("customerList")) scroll->ensureWidgetVisible(rowWidgets_[size_t(next)]);
}

// Watches the search field, the rows and the quick-add fields, which all install this object as
// their filter. Returning true keeps the key from the widget itself.
bool CustomerPickerSheet::eventFilter(QObject* o, QEvent* e) {
  if (e->type() != QEvent::KeyPress) return QWidget::eventFilter(o, e);
  auto* k = static_cast<QKeyEvent*>(e);
  const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
  if (o == search_) {
    if (k->key() == Qt::Key_Down) {
      moveFocus(1);
      return true;
    }
    if (enter) {
      // Enter goes to the list, or opens quick add for a name nobody has.
      if (!rowWidgets_.empty())
        moveFocus(1);
      else if (quickAddShown())
        expandQuickAdd();
      return true;
    }
    // Other keys go on to the field, so typing works as usual.
    return false;
  }
  // The search field was dealt with above, so this is a quick-add field: Enter there does what the
  // save button does.
  if (auto* edit = qobject_cast<QLineEdit*>(o); edit && enter) {
    saveQuickAdd();
    return true;
  }
  // In a quick-add field no row has the focus, so Down goes to the first row and Up to the search
  // field. Enter on a row is not taken here and goes on to the tile.
  if (k->key() == Qt::Key_Down || k->key() == Qt::Key_Up) {
    moveFocus(k->key() == Qt::Key_Down ? 1 : -1);
    return true;
  }
  return QWidget::eventFilter(o, e);
}

// Gets the arrow keys that a child without the filter, such as a button, leaves unhandled.
void CustomerPickerSheet::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Down) return moveFocus(1);
  if (e->key() == Qt::Key_Up) return moveFocus(-1);
  QWidget::keyPressEvent(e);
}

// Opens the picker and calls `done` with the customer, or with none when the sheet is dismissed.
// The close result carries just an id, so the whole customer travels in a shared value that both
// handlers hold and that starts out empty.
CustomerPickerSheet* showCustomerPickerSheet(state::ProviderContainer& container, CustomerPickerSheet::Done done) {
  auto* picker = new CustomerPickerSheet(container);
  auto result = std::make_shared<std::optional<Customer>>();
  QObject::connect(picker, &CustomerPickerSheet::picked, picker, [result](const Customer& c) { *result = c; });
  const bool shown =
      showSheet(picker, {.minHeightFraction = 0.5, .maxHeightFraction = 0.92}, [done, result](const QVariant&) {
        if (done) done(*result);
      });
  // The caller still gets its answer when no sheet could be shown, so it need not handle that case
  // apart.
  if (!shown) {
    if (done) done(std::nullopt);
    return nullptr;
  }
  picker->setFocus();
  return picker;
}

}  // namespace zanvo::ui
