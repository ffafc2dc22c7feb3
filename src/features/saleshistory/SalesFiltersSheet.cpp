/*
 * Shows the sales filters as a form whose state lives in providers, not in the widgets. A tap or a
 * choice writes a provider; the subscriptions made at the end of the constructor answer by running
 * refresh(), which reads the providers again and brings the controls in line. While it does so,
 * filling_ is set, so that its own changes to the combo boxes are not written back as if the user
 * had made them. The same providers feed the sales list, so a change takes effect while the sheet
 * is still open.
 */
#include "features/saleshistory/SalesFiltersSheet.h"

#include "core/format/Format.h"
#include "data/saleshistory/SalesHistoryQueries.h"
#include "data/shared/Clock.h"
#include "data/staff/StaffQueries.h"
#include "i18n/Strings.h"
#include "ui/common/UiClock.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/TextAlign.h"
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
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace zanvo::features {

using namespace zanvo::ui;

namespace {

// The wall clock (the write clock, which tests fix): what a shown or chosen date is measured from.
QDateTime uiNow() { return zanvo::clock().now(); }

// The chips are made in this order and refresh() compares sorts_[i] with kSorts[i], so the two
// must stay the same length and in the same order.
constexpr SalesSort kSorts[] = {SalesSort::newest, SalesSort::oldest, SalesSort::highest, SalesSort::lowest};
// Each code is both the text in the combo box and the value written to the payment filter, so
// changing one here changes what is searched for.
const QStringList kPayments = {QStringLiteral("cash"), QStringLiteral("card"), QStringLiteral("easypaisa"),
                               QStringLiteral("udhari")};

}  // namespace

QString filterDayText(const QDate& day, const QDate& today) {
  // Only the calendar year counts, not the distance: on 2 January 2025, 30 December 2024 is still
  // written with its year.
  const QString dm = QStringLiteral("%1 %2").arg(day.day()).arg(monthAbbrev(day.month()));
  return day.year() == today.year() ? dm : dm + QStringLiteral(" %1").arg(day.year());
}

SalesFiltersSheet::SalesFiltersSheet(state::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("salesFiltersSheet"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(space::xl, space::sm, space::xl, space::xl);
  v->setSpacing(space::md);
  auto* head = new QHBoxLayout();
  head->addWidget(makeLabel(t().sales.filters, TextRole::titleLarge, this), 1);
  clear_ = new QPushButton(t().sales.clearFilters, this);
  clear_->setObjectName(QStringLiteral("filtersClear"));
  setVariant(clear_, "text");
  // This button closes the sheet as well; the other controls leave it open for further changes.
  connect(clear_, &QPushButton::clicked, this, [this] {
    clearFilters();
    BottomSheet::closeWith(this);
  });
  head->addWidget(clear_);
  v->addLayout(head);

  auto* dates = new QHBoxLayout();
  dates->setSpacing(space::md);
  // One pass builds the "from" field and one the "to" field. The handlers capture isFrom by value,
  // so each keeps its own end of the range after the loop has ended.
  for (const bool isFrom : {true, false}) {
    auto* box = new QVBoxLayout();
    box->setSpacing(space::xs);
    box->addWidget(makeLabel(isFrom ? t().sales.dateFrom : t().sales.dateTo, TextRole::labelLarge, this));
    auto* field = new Tappable(this, 10);
    field->setObjectName(isFrom ? QStringLiteral("filterFrom") : QStringLiteral("filterTo"));
    setSurface(field, Surface::field);
    auto* fl = new QHBoxLayout(field);
    fl->setContentsMargins(space::md, space::xs, space::xs, space::xs);
    fl->addWidget(new IconLabel(QStringLiteral("event"), ColorRole::secondary, 18, field));
    auto* text = makeLabel(QString(), TextRole::bodyLarge, field);
    text->setObjectName(isFrom ? QStringLiteral("filterFromText") : QStringLiteral("filterToText"));
    alignReadingStart(text);  // a date or a dash beside its icon, on an Urdu sheet too
    fl->addWidget(text, 1);
    auto* clear = new QToolButton(field);
    clear->setObjectName(isFrom ? "filterFromClear" : "filterToClear");
    clear->setIcon(materialIcon(QStringLiteral("close"), ColorRole::secondary, 18));
    clear->setFixedSize(32, 32);
    clear->setToolTip(t().common.remove);
    // Clearing goes through setDate() with no day, so it resets the row limit just as picking a
    // day does.
    connect(clear, &QToolButton::clicked, this, [this, isFrom] { setDate(isFrom, std::nullopt); });
    fl->addWidget(clear);
    field->setMinimumHeight(44);
    field->setOnTap([this, isFrom] { pickDate(isFrom); });
    box->addWidget(field);
    dates->addLayout(box, 1);
    (isFrom ? fromText_ : toText_) = text;
    (isFrom ? fromClear_ : toClear_) = clear;
  }
  v->addLayout(dates);

  v->addWidget(makeLabel(t().sales.sortBy, TextRole::labelLarge, this));
  auto* chips = new QWidget(this);
  auto* flow = new FlowLayout(chips, 0, space::sm, space::sm);
  for (const SalesSort sort : kSorts) {
    auto* chip = new QPushButton(salesSortLabel(sort), chips);
    chip->setObjectName(QStringLiteral("sort_%1").arg(static_cast<int>(sort)));
    setVariant(chip, "chip");
    // The chip does not mark itself as selected: the provider change runs refresh(), which marks
    // the right chip and unmarks the others.
    connect(chip, &QPushButton::clicked, this, [this, sort] {
      resetLimit();
      container_.read(salesSortProvider).set(sort);
    });
    sorts_.push_back(chip);
    flow->addWidget(chip);
  }
  v->addWidget(chips);

  v->addWidget(makeLabel(t().sales.paymentMethod, TextRole::labelLarge, this));
  payment_ = new QComboBox(this);
  payment_->setObjectName(QStringLiteral("filterPayment"));
  // The "all" row carries an empty string as its data. The handler below turns that into no
  // filter, and refresh() looks for the same empty string when no filter is set.
  payment_->addItem(t().sales.allPayments, QString());
  for (const auto& code : kPayments) payment_->addItem(code, code);
  connect(payment_, &QComboBox::currentIndexChanged, this, [this](int i) {
    // The signal also fires when refresh() sets the index, and that must not reset the limit or
    // write the filter again.
    if (filling_) return;
    resetLimit();
    const QString code = payment_->itemData(i).toString();
    container_.read(salesPaymentFilterProvider).set(code.isEmpty() ? std::nullopt : std::optional<QString>(code));
  });
  v->addWidget(payment_);

  // The label and the combo box share one container, so that refresh() can hide both at once.
  staffBox_ = new QWidget(this);
  auto* sv = new QVBoxLayout(staffBox_);
  sv->setContentsMargins(0, 0, 0, 0);
  sv->setSpacing(space::md);
  sv->addWidget(makeLabel(t().sales.staffMember, TextRole::labelLarge, staffBox_));
  staff_ = new QComboBox(staffBox_);
  staff_->setObjectName(QStringLiteral("filterStaff"));
  connect(staff_, &QComboBox::currentIndexChanged, this, [this](int i) {
    // The guard matters most here: in refresh(), clear() moves the index to -1 and the first
    // addItem() moves it to 0, which would otherwise wipe the chosen person from the filter.
    if (filling_) return;
    resetLimit();
    const QString id = staff_->itemData(i).toString();
    container_.read(salesStaffFilterProvider).set(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
  });
  sv->addWidget(staff_);
  v->addWidget(staffBox_);
  v->addStretch(1);  // the rows stay together at the top of a tall sheet

  // The callbacks capture this, so the subscriptions are kept as members of the sheet. Each one
  // redraws the whole form, so it does not matter which provider changed.
  subs_.push_back(container_.listen(salesSortProvider, [this] { refresh(); }));
  subs_.push_back(container_.listen(salesPaymentFilterProvider, [this] { refresh(); }));
  subs_.push_back(container_.listen(salesStaffFilterProvider, [this] { refresh(); }));
  subs_.push_back(container_.listen(salesFromDateProvider, [this] { refresh(); }));
  subs_.push_back(container_.listen(salesToDateProvider, [this] { refresh(); }));
  subs_.push_back(container_.listen(salesFiltersActiveProvider, [this] { refresh(); }));
  subs_.push_back(container_.listen(salespersonsProvider, [this] { refresh(); }));
  // The controls have no values until this first call fills them from the providers.
  refresh();
}

// 50 is the same page size that SalesHistoryScreen gives its list model; the two have to change
// together.
void SalesFiltersSheet::resetLimit() { container_.read(salesLimitProvider).set(50); }

void SalesFiltersSheet::refresh() {
  // Stays set until both combo boxes have their final index; a return in between would leave the
  // boxes ignoring the user.
  filling_ = true;
  clear_->setVisible(container_.read(salesFiltersActiveProvider));
  const QDate today = uiNow().toLocalTime().date();
  const auto& from = container_.read(salesFromDateProvider).state();
  const auto& to = container_.read(salesToDateProvider).state();
  // Stored dates are turned to local time before the day is taken from them, matching the local
  // midnight that setDate() stores. A missing date shows as a dash and hides its clear button.
  for (const auto& [text, clear, value] : {std::tuple{fromText_, fromClear_, from}, std::tuple{toText_, toClear_, to}}) {
    text->setText(value ? filterDayText(value->toLocalTime().date(), today) : QStringLiteral("\u2014"));
    setTextColor(text, value ? ColorRole::primary : ColorRole::muted);
    clear->setVisible(value.has_value());
  }
  const SalesSort sort = container_.read(salesSortProvider).state();
  for (size_t i = 0; i < sorts_.size(); ++i) {
    sorts_[i]->setProperty("selected", kSorts[i] == sort);
    // A style sheet rule that depends on a property is not applied again by setProperty() alone,
    // so the chip is repolished.
    repolish(sorts_[i]);
  }
  const auto& payment = container_.read(salesPaymentFilterProvider).state();
  // findData() gives -1 for a code that is not in the box; the first row is selected then.
  const int pi = payment_->findData(payment.value_or(QString()));
  payment_->setCurrentIndex(pi < 0 ? 0 : pi);

  const auto& people = container_.read(salespersonsProvider);
  // Until the salespersons have loaded, and when they fail without a value, the list counts as
  // empty and the staff box is hidden. One person hides it too; two show it.
  const auto list = people.hasValue() ? people.value() : std::vector<Salesperson>{};
  staffBox_->setVisible(list.size() > 1);
  // The rows are built anew on each refresh, so the selection is found again by the id in the
  // provider and not by its old index.
  staff_->clear();
  staff_->addItem(t().sales.allStaff, QString());
  for (const auto& p : list) staff_->addItem(p.fullName.isEmpty() ? QStringLiteral("(no name)") : p.fullName, p.id);
  const auto& staff = container_.read(salesStaffFilterProvider).state();
  const int si = staff_->findData(staff.value_or(QString()));
  staff_->setCurrentIndex(si < 0 ? 0 : si);
  filling_ = false;
  // Showing or hiding the staff box changes the height the form needs. There may be no surrounding
  // sheet, as during the constructor, and then there is nothing to lay out.
  if (auto* bs = BottomSheet::of(this)) bs->relayout();
}

void SalesFiltersSheet::setDate(bool isFrom, std::optional<QDate> day) {
  // The limit goes back before the filter changes, so whatever reacts to the new date already
  // finds it at 50.
  resetLimit();
  auto& filter = isFrom ? container_.read(salesFromDateProvider) : container_.read(salesToDateProvider);
  // A day is stored as its local midnight, for both ends of the range: 5 March becomes 5 March
  // 00:00 in the machine's zone.
  if (day) filter.set(QDateTime(*day, QTime(0, 0)));
  else filter.set(std::nullopt);
}

// Each set() can run refresh() by itself, so the form passes through partly cleared states on the
// way. The sort order goes back to newest along with the filters; the search text is not touched.
void SalesFiltersSheet::clearFilters() {
  resetLimit();
  container_.read(salesStaffFilterProvider).set(std::nullopt);
  container_.read(salesFromDateProvider).set(std::nullopt);
  container_.read(salesToDateProvider).set(std::nullopt);
  container_.read(salesPaymentFilterProvider).set(std::nullopt);
  container_.read(salesSortProvider).set(SalesSort::newest);
}

// Returns the picker's box as soon as it is shown; the chosen day arrives later through setDate().
QWidget* SalesFiltersSheet::pickDate(bool isFrom) {
  const QDateTime now = uiNow().toLocalTime();
  const auto& current = (isFrom ? container_.read(salesFromDateProvider) : container_.read(salesToDateProvider)).state();
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("filterDatePicker"));
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(space::lg, space::lg, space::lg, space::lg);
  v->addWidget(makeLabel(isFrom ? t().sales.dateFrom : t().sales.dateTo, TextRole::titleMedium, box));
  auto* calendar = new QCalendarWidget(box);
  calendar->setObjectName(QStringLiteral("filterCalendar"));
  calendar->setMinimumDate(QDate(2020, 1, 1));
  // The last day on offer is tomorrow by the local clock: on 5 March the calendar ends on 6 March.
  calendar->setMaximumDate(now.addDays(1).date());
  calendar->setSelectedDate(current ? current->toLocalTime().date() : now.date());
  styleCalendar(calendar);
  v->addWidget(calendar);
  // The picker has its own overlay and is not a child of this sheet, so the sheet can be gone by
  // the time a day is chosen. The day is then dropped and only the picker closes.
  QPointer<SalesFiltersSheet> self(this);
  // QCalendarWidget sends activated for Enter or a double click and clicked for a single mouse
  // click; with both connected, a day can be chosen by keyboard or by mouse.
  connect(calendar, &QCalendarWidget::activated, box, [self, box, isFrom](QDate day) {
    if (self) self->setDate(isFrom, day);
    ModalOverlay::closeWith(box);
  });
  connect(calendar, &QCalendarWidget::clicked, box, [self, box, isFrom](QDate day) {
    if (self) self->setDate(isFrom, day);
    ModalOverlay::closeWith(box);
  });
  ModalOverlay::show(box, ModalOverlay::Options{.centered = true, .maxWidth = 380, .dismissOnScrim = true});
  return box;
}

SalesFiltersSheet* openSalesFiltersSheet(state::ProviderContainer& container) {
  auto* sheet = new SalesFiltersSheet(container);
  // The caller gets null when no sheet could be shown, so the result has to be checked before use.
  if (!showSheet(sheet, {.maxWidth = 560})) return nullptr;
  return sheet;
}

}  // namespace zanvo::features
