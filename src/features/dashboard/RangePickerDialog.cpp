/*
 * Lets the user pick a span of days on a restyled Qt calendar and hands the confirmed range to a
 * callback. The calendar holds the one copy of the pick and paints it; the dialog reads it back
 * from there for its hint, its summary and the state of OK. A click or Enter on a day goes through
 * clickDay, which stores the next pick in the calendar and then refreshes the texts. The static
 * open shows the dialog without blocking, so the result arrives only through the callback, after
 * OK.
 */
#include "features/dashboard/RangePickerDialog.h"

#include "i18n/Strings.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Roles.h"
#include "ui/theme/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace zanvo::features::dashboard {

using namespace zanvo::ui;

namespace {

// The application's sheet names the language's face for every widget; dates keep Latin.
void useLatinFace(QWidget* w) {
  QFont latin(QString::fromLatin1(kInterFamily));
  latin.setPixelSize(14);
  w->setFont(latin);
  // The font alone would lose to the application's sheet, so the widget gets a rule of its own as
  // well. The star carries it down to the child widgets, such as the calendar's buttons and day
  // table.
  w->setStyleSheet(QStringLiteral("* { font-family: \"%1\"; }").arg(QString::fromLatin1(kInterFamily)));
}

}  // namespace

RangeCalendar::RangeCalendar(QWidget* parent) : QCalendarWidget(parent) {
  setObjectName("rangeCalendar");
  setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  setGridVisible(false);
  // Day numbers and month names are the Gregorian calendar's, read left to right in the Latin
  // face in every language, as in the reports' date picker (a mirrored month with Nastaliq
  // digits read as neither).
  setLocale(QLocale(QLocale::English, QLocale::Pakistan));
  setLayoutDirection(Qt::LeftToRight);
  useLatinFace(this);
  // The month bar: its texts and arrows in the colour meant for a filled primary surface.
  for (const char* name : {"qt_calendar_monthbutton", "qt_calendar_yearbutton"})
    if (auto* w = findChild<QWidget*>(QLatin1String(name))) setTextColor(w, ColorRole::onPrimary);
  // The month bar's parts can only be reached by the object names Qt gives them inside
  // QCalendarWidget, so each lookup is checked and a missing part just keeps its default look.
  if (auto* prev = findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth")))
    prev->setIcon(materialIcon("chevron_left", ColorRole::onPrimary, 22));
  if (auto* next = findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth")))
    next->setIcon(materialIcon("chevron_right", ColorRole::onPrimary, 22));
}

// The pick is unknown to QCalendarWidget, so the cells must be told to repaint; without that the
// old span would stay on screen.
void RangeCalendar::setPick(const RangePick& pick) {
  pick_ = pick;
  updateCells();
}

void RangeCalendar::paintCell(QPainter* painter, const QRect& rect, QDate date) const {
  // Every cell is drawn here: the calendar's own selection mark would show a single day that
  // is not the picked span.
  const AppColorExtension& c = appColors();
  const QDate start = pick_.start;
  // A pick without an end counts as a span of one day. With only 6 Dec clicked just that day is
  // marked; with 6 to 13 Dec those two are edges and 7 to 12 get the tint alone.
  const QDate end = pick_.end.isValid() ? pick_.end : pick_.start;
  const bool inSpan = start.isValid() && date >= start && date <= end;
  const bool edge = inSpan && (date == start || date == end);
  const bool selectable = date >= minimumDate() && date <= maximumDate();
  const bool inMonth = date.month() == monthShown();
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->fillRect(rect, c.surface);
  if (inSpan) painter->fillRect(rect, withOpacity(primaryColor(), 0.12));
  // The circle stays 4 px under the shorter side of the cell, so a 46 by 36 cell gets one of 32
  // px. The added half pixel makes up for QRect::center() falling on whole pixels.
  const int d = std::min(rect.width(), rect.height()) - 4;
  const QRectF dot(rect.center().x() - d / 2.0 + 0.5, rect.center().y() - d / 2.0 + 0.5, d, d);
  if (edge) {
    painter->setBrush(primaryColor());
    painter->setPen(Qt::NoPen);
    painter->drawEllipse(dot);
  } else if (date == maximumDate()) {
    // The last selectable day gets a thin ring, unless it is an edge of the span and already
    // carries the filled circle.
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(withOpacity(c.text, 0.5), 1));
    painter->drawEllipse(dot);
  }
  QFont f = painter->font();
  f.setBold(edge);
  painter->setFont(f);
  QColor text = edge ? onPrimaryColor() : inMonth ? c.text : c.textMuted;
  // This comes after the choice above so that a day outside the limits looks faded even when it is
  // an edge of the span.
  if (!selectable) text = withOpacity(c.textMuted, 0.45);
  painter->setPen(text);
  painter->drawText(rect, Qt::AlignCenter, QString::number(date.day()));
  painter->restore();
}

RangePickerDialog::RangePickerDialog(const QDate& first, const QDate& last, const std::optional<DashCustomRange>& held,
                                     QWidget* parent)
    : QDialog(parent) {
  setObjectName("dashRangePicker");
  setWindowTitle(t().dashboard.periodCustom);
  setModal(true);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(space::xl, space::xl, space::xl, space::lg);
  l->setSpacing(space::md);
  auto* title = makeLabel(t().dashboard.periodCustom, TextRole::titleLarge, this);
  l->addWidget(title);
  hint_ = makeLabel(QString(), TextRole::bodyMedium, this);
  hint_->setObjectName("rangeHint");
  setTextColor(hint_, ColorRole::secondary);
  hint_->setWordWrap(true);
  l->addWidget(hint_);
  calendar_ = new RangeCalendar(this);
  // The limits go in before a day is selected, because the calendar pulls a selected day into its
  // range.
  calendar_->setDateRange(first, last);
  calendar_->setMinimumSize(320, 260);
  if (held) {
    calendar_->setPick({held->start, held->end});
    // The selected day is not painted, but it decides which month is open and where the keyboard
    // starts: the end of the held range, or else the last allowed day.
    calendar_->setSelectedDate(held->end);
  } else {
    calendar_->setSelectedDate(last);
  }
  connect(calendar_, &QCalendarWidget::clicked, this, [this](QDate day) { clickDay(day); });
  connect(calendar_, &QCalendarWidget::activated, this, [this](QDate day) { clickDay(day); });
  l->addWidget(calendar_, 1);
  summary_ = makeLabel(QString(), TextRole::titleSmall, this);
  summary_->setObjectName("rangeSummary");
  summary_->setLayoutDirection(Qt::LeftToRight);  // "6 Dec - 13 Dec" in one face, in its own order
  useLatinFace(summary_);
  // The label itself is forced left to right, so the side it sits on has to follow the dialog's
  // direction instead.
  summary_->setAlignment(layoutDirection() == Qt::RightToLeft ? Qt::AlignRight | Qt::AlignVCenter
                                                              : Qt::AlignLeft | Qt::AlignVCenter);
  l->addWidget(summary_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* cancel = new QPushButton(t().common.cancel, this);
  cancel->setObjectName("rangeCancel");
  setVariant(cancel, "text");
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addWidget(cancel);
  ok_ = new QPushButton(t().dashboard.rangeOk, this);
  ok_->setObjectName("rangeOk");
  setVariant(ok_, "filled");
  ok_->setDefault(true);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  buttons->addWidget(ok_);
  l->addLayout(buttons);
  refresh();
}

void RangePickerDialog::clickDay(const QDate& day) {
  // The method is public and can be called with a day the calendar would not let the user click,
  // so the limits are checked here too.
  if (day < calendar_->minimumDate() || day > calendar_->maximumDate()) return;
  calendar_->setPick(nextRangePick(calendar_->pick(), day));
  refresh();
}

void RangePickerDialog::refresh() {
  const RangePick& p = calendar_->pick();
  // Only a start without an end asks for the end; an empty pick and a finished one both ask for a
  // start.
  hint_->setText(p.start.isValid() && !p.end.isValid() ? t().dashboard.rangePickEnd : t().dashboard.rangePickStart);
  const auto picked = range();
  summary_->setText(picked ? dashRangeCaption({picked->start, picked->end}) : QString());
  ok_->setEnabled(picked.has_value());
}

RangePickerDialog* RangePickerDialog::open(const QDate& first, const QDate& last,
                                           const std::optional<DashCustomRange>& held, QWidget* parent,
                                           std::function<void(DashCustomRange)> onPicked) {
  // The dialog deletes itself once closed, so the returned pointer must not be kept beyond that.
  // Cancel and Esc do not emit accepted and so leave the callback alone.
  auto* dialog = new RangePickerDialog(first, last, held, parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialog, &QDialog::accepted, dialog, [dialog, onPicked = std::move(onPicked)] {
    if (auto r = dialog->range(); r && onPicked) onPicked(*r);
  });
  // The static open hides the inherited one, hence the qualified call. It shows the dialog
  // window-modal and returns at once.
  dialog->QDialog::open();
  return dialog;
}

}  // namespace zanvo::features::dashboard
