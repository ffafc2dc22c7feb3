/*
 * Builds two modal forms for choosing a report's days: a calendar dialog that answers one day, and
 * a sheet that answers a range and opens that dialog for either end. Each static open builds its
 * widget, hands it to an overlay and turns the value the overlay closes with into an optional
 * answer for the callback. In the sheet span_ is the one state behind the display: presets and
 * pickers replace it, then refresh redraws chips, day fields and count from it. The range is
 * answered when apply closes the sheet with it.
 */
#include "features/reports/ReportRangeSheet.h"

#include "core/reports/ReportCardRules.h"
#include "i18n/Strings.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/CalendarLook.h"
#include "ui/widgets/ShowSheet.h"
#include "ui/widgets/TextAlign.h"
#include "ui/widgets/Flow.h"
#include "ui/widgets/InkHeight.h"
#include "ui/widgets/ModalOverlay.h"
#include "ui/widgets/Overlay.h"
#include "ui/widgets/Tappable.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace zanvo::features::reports {

using namespace zanvo::ui;

// ----- date picker -----

DatePickerDialog::DatePickerDialog(const QString& heading, const QDate& current, const QDate& first,
                                   const QDate& last, QWidget* parent)
    : QWidget(parent) {
  setObjectName("datePicker");
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(space::xl, space::xl, space::xl, space::md);
  lay->setSpacing(space::md);
  auto* title = makeLabel(heading, TextRole::titleLarge, this);
  title->setObjectName("datePickerHeading");
  setTextWeight(title, 700);
  lay->addWidget(title);
  calendar_ = new QCalendarWidget(this);
  calendar_->setObjectName("datePickerCalendar");
  calendar_->setMinimumDate(first);
  calendar_->setMaximumDate(last);
  // The starting day is held to the allowed days: with a last day of 3 May, a current day of 5 May
  // opens on 3 May. std::clamp needs first to be no later than last.
  calendar_->setSelectedDate(std::clamp(current, first, last));
  calendar_->setMinimumHeight(260);
  styleCalendar(calendar_);
  lay->addWidget(calendar_, 1);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  auto* cancelButton = new QPushButton(t().common.cancel, this);
  cancelButton->setObjectName("datePickerCancel");
  setVariant(cancelButton, "text");
  auto* ok = new QPushButton(t().common.done, this);
  ok->setObjectName("datePickerOk");
  setVariant(ok, "filled");
  ok->setMinimumWidth(96);
  keepInkHeight(cancelButton);
  keepInkHeight(ok);
  row->addWidget(cancelButton);
  row->addWidget(ok);
  lay->addLayout(row);
  connect(cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
  connect(ok, &QPushButton::clicked, this, [this] { choose(calendar_->selectedDate()); });
  // A double click or Enter on a day takes it at once.
  connect(calendar_, &QCalendarWidget::activated, this, [this](QDate d) { choose(d); });
}

DatePickerDialog* DatePickerDialog::open(const QString& heading, const QDate& current, const QDate& first,
                                         const QDate& last, std::function<void(std::optional<QDate>)> done) {
  auto* dialog = new DatePickerDialog(heading, current, first, last);
  auto* overlay = ModalOverlay::show(dialog, ModalOverlay::Options{.centered = true, .maxWidth = 460}, nullptr);
  // Without an overlay nothing else owns the parentless dialog, so it is deleted here. The
  // callback still hears "no day", so a caller waiting for its answer is not left hanging.
  if (!overlay) {
    delete dialog;
    if (done) done(std::nullopt);
    return nullptr;
  }
  overlay->onClosed([done](const QVariant& result) {
    if (!done) return;
    // cancel() closes without a value, and an empty QVariant does not convert to a date, so it
    // ends in the else branch like a close with an invalid day.
    if (result.canConvert<QDate>() && result.toDate().isValid()) done(result.toDate());
    else done(std::nullopt);
  });
  // With the focus in the calendar, the arrow keys and Enter work at once, without a click first.
  dialog->calendar()->setFocus();
  return dialog;
}

void DatePickerDialog::choose(const QDate& day) {
  // The limits are read back from the calendar, so a day passed in by code is held to the same
  // bounds as a clicked one.
  const QDate held = std::clamp(day, calendar_->minimumDate(), calendar_->maximumDate());
  ModalOverlay::closeWith(this, held);
}

void DatePickerDialog::cancel() { ModalOverlay::closeWith(this); }

// ----- range sheet -----

namespace {
// A field showing one end of the range: its label small and muted, a calendar icon, the day.
QPushButton* dateField(const char* name, QWidget* parent) {
  // The button is made without text; refresh() writes the day into it.
  auto* b = new QPushButton(parent);
  b->setObjectName(name);
  setVariant(b, "outlined");
  b->setIcon(materialIcon("calendar_today", ColorRole::secondary, 18));
  b->setCursor(Qt::PointingHandCursor);
  b->setMinimumHeight(44);
  // The day reads left to right in every language; laid out right to left, the styled button
  // would draw its icon apart from the day.
  b->setLayoutDirection(Qt::LeftToRight);
  return b;
}
}  // namespace

ReportRangeSheet::ReportRangeSheet(const std::optional<DateRange>& initial, const QDate& today, QWidget* parent)
    : QWidget(parent), today_(today), span_(initialRangeSheetSpan(initial, today)), presets_(reportRangePresets(today)) {
  setObjectName("reportRangeSheet");
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(space::xxl, space::md, space::xxl, space::xl);
  lay->setSpacing(space::md);
  auto* title = makeLabel(t().reports.pickRange, TextRole::titleLarge, this);
  title->setObjectName("rangeSheetTitle");
  setTextWeight(title, 700);
  lay->addWidget(title);

  auto* chipBox = new QWidget(this);
  auto* flow = new FlowLayout(chipBox, 0, space::sm, space::sm);
  for (size_t i = 0; i < presets_.size(); ++i) {
    // The chip's own on/off argument is ignored: choosePreset sets the span, and refresh decides
    // from it which chip is on. The index is captured by value and must stay the same in presets_
    // and chips_.
    auto* chip = new AppChip(presets_[i].label, false, [this, i](bool) { choosePreset(int(i)); }, chipBox);
    chip->setObjectName(QStringLiteral("rangePreset%1").arg(i));
    keepInkHeight(chip);
    flow->addWidget(chip);
    chips_.push_back(chip);
  }
  lay->addWidget(chipBox);

  auto* fields = new QHBoxLayout;
  fields->setSpacing(space::md);
  // Builds one labelled half of the row. The button comes in as a reference to the member pointer,
  // so the call also fills fromField_ or toField_; `from` is copied into the click handler to tell
  // the ends apart.
  auto field = [this, fields](const QString& label, QPushButton*& button, const char* name, bool from) {
    auto* box = new QVBoxLayout;
    box->setSpacing(space::xs);
    auto* l = makeLabel(label, TextRole::bodySmall, this);
    setTextColor(l, ColorRole::muted);
    box->addWidget(l);
    button = dateField(name, this);
    connect(button, &QPushButton::clicked, this, [this, from] { openPicker(from); });
    box->addWidget(button);
    fields->addLayout(box, 1);
  };
  field(t().reports.rangeFrom, fromField_, "rangeFrom", true);
  field(t().reports.rangeTo, toField_, "rangeTo", false);
  lay->addLayout(fields);

  dayCount_ = makeLabel(QString(), TextRole::bodySmall, this);
  dayCount_->setObjectName("rangeDayCount");
  setTextColor(dayCount_, ColorRole::muted);
  alignReadingStart(dayCount_);  // "30 دن" starts with digits, which Qt would put on the left
  lay->addWidget(dayCount_);

  lay->addSpacing(space::sm);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(space::md);
  auto* cancelButton = new QPushButton(t().common.cancel, this);
  cancelButton->setObjectName("rangeCancel");
  setVariant(cancelButton, "outlined");
  auto* applyButton = new QPushButton(t().reports.rangeApply, this);
  applyButton->setObjectName("rangeApply");
  setVariant(applyButton, "filled");
  keepInkHeight(cancelButton);
  keepInkHeight(applyButton);
  buttons->addWidget(cancelButton, 1);
  // The stretches 1 and 2 share the width, so of 300 free pixels Cancel gets about 100 and the
  // apply button about 200.
  buttons->addWidget(applyButton, 2);
  lay->addLayout(buttons);
  connect(cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
  connect(applyButton, &QPushButton::clicked, this, [this] { apply(); });
  // Has to come last: it writes to the chips, both day fields and the count label, whose pointers
  // are set only by the code above.
  refresh();
}

ReportRangeSheet* ReportRangeSheet::open(const std::optional<DateRange>& initial, const QDate& today,
                                         std::function<void(std::optional<DateRange>)> done) {
  auto* sheet = new ReportRangeSheet(initial, today);
  auto* bottom = showSheet(sheet, {.maxWidth = 560});
  if (!bottom) {
    if (done) done(std::nullopt);
    return nullptr;
  }
  bottom->onClosed([done](const QVariant& result) {
    if (!done) return;
    // apply() sends a list of exactly two days, From first. Anything else, such as the empty value
    // of a cancel, counts as no range.
    if (result.isValid() && result.toList().size() == 2) {
      const QVariantList days = result.toList();
      done(toDateRange({days[0].toDate(), days[1].toDate()}));
    } else {
      done(std::nullopt);
    }
  });
  return sheet;
}

std::optional<int> ReportRangeSheet::selectedPreset() const { return matchingPreset(presets_, span_); }

QString ReportRangeSheet::dayCountText() const { return dayCount_->text(); }

void ReportRangeSheet::choosePreset(int index) {
  // An index outside the presets leaves the span and the display as they were.
  if (index < 0 || index >= int(presets_.size())) return;
  span_ = presets_[size_t(index)].span;
  refresh();
}

void ReportRangeSheet::pickFrom(const QDate& day) {
  // The whole span is replaced by what withFrom returns, not just its first day, so the rules for
  // a valid pair stay in one place; pickTo does the same with withTo.
  span_ = withFrom(span_, day);
  refresh();
}

void ReportRangeSheet::pickTo(const QDate& day) {
  span_ = withTo(span_, day);
  refresh();
}

DatePickerDialog* ReportRangeSheet::openPicker(bool from) {
  // The picker's answer comes later, when the sheet may already be gone; the guarded pointer then
  // turns it into a no-op.
  QPointer<ReportRangeSheet> self(this);
  return DatePickerDialog::open(from ? t().reports.rangeFrom : t().reports.rangeTo, from ? span_.from : span_.to,
                                rangePickerFirstDay(today_), today_, [self, from](std::optional<QDate> day) {
                                  if (!self || !day) return;
                                  if (from) self->pickFrom(*day);
                                  else self->pickTo(*day);
                                });
}

// The order From, To is what the closing handler in open() relies on when it reads the list back
// by position.
void ReportRangeSheet::apply() { BottomSheet::closeWith(this, QVariantList{span_.from, span_.to}); }

void ReportRangeSheet::cancel() { BottomSheet::closeWith(this); }

void ReportRangeSheet::refresh() {
  const auto chosen = selectedPreset();
  // At most one chip is on: if the span matches preset 2, only the third chip is selected, and if
  // it matches none, all are switched off.
  for (size_t i = 0; i < chips_.size(); ++i) chips_[i]->setSelectedState(chosen && *chosen == int(i));
  // "15 Dec" keeps its order on an Urdu page.
  auto ltr = [](const QString& text) { return QChar(0x2066) + text + QChar(0x2069); };
  fromField_->setText(ltr(reportRangeDayText(span_.from, today_)));
  toField_->setText(ltr(reportRangeDayText(span_.to, today_)));
  dayCount_->setText(t().reports.rangeDays({.days = QString::number(rangeDayCount(span_))}));
}

}  // namespace zanvo::features::reports
