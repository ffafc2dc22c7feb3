/*
 * Shows a row of period chips above a caption naming the days they cover. The providers hold the
 * choice and the chips mirror it: a preset's tap writes the period, while the custom chip opens
 * the range dialog, which writes the range and then the period. Listeners on the period, the
 * custom range and the resulting days all lead to refresh(), which redraws chips and caption from
 * the providers' state. The five chips and the caption must exist before the first refresh(), as
 * it uses them unchecked.
 */
#include "features/dashboard/PeriodFilter.h"

#include "data/dashboard/DashboardPeriod.h"
#include "features/dashboard/RangePickerDialog.h"
#include "i18n/Strings.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/CalendarLook.h"
#include "ui/widgets/InkHeight.h"
#include "ui/widgets/Tappable.h"
#include "ui/widgets/TextAlign.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace zanvo::features::dashboard {

using namespace zanvo::ui;

PeriodFilter::PeriodFilter(state::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName("dashPeriodFilter");
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(space::xs);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName("dashPeriodChips");
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  auto* row = new QWidget(scroll);
  auto* rl = new QHBoxLayout(row);
  rl->setContentsMargins(0, space::xxs, 0, space::xxs);
  rl->setSpacing(space::sm);
  const auto& d = t().dashboard;
  // The order matters: refresh() compares the period's integer value with a chip's index in
  // chips_, so these four must follow the enum's values, and the custom chip must come after them
  // at index 4.
  const std::pair<DashPeriod, QString> presets[] = {{DashPeriod::today, d.periodToday},
                                                    {DashPeriod::yesterday, d.periodYesterday},
                                                    {DashPeriod::week, d.periodWeek},
                                                    {DashPeriod::month, d.periodMonth}};
  // Matched to presets by position, so both arrays must be reordered or extended together.
  const char* names[] = {"periodToday", "periodYesterday", "periodWeek", "periodMonth"};
  int i = 0;
  for (const auto& [period, label] : presets) {
    auto* chip = new AppChip(
        label, false, [this, period = period](bool) { container_.read(dashPeriodProvider).set(period); }, row);
    chip->setObjectName(names[i++]);
    keepInkHeight(chip);
    chips_.push_back(chip);
    rl->addWidget(chip);
  }
  auto* custom = new AppChip(
      d.periodCustom, false, [this](bool) { pickRange(); }, row);
  custom->setObjectName("periodCustom");
  custom->setIcon(materialIcon("calendar_today", ColorRole::secondary, 16));
  keepInkHeight(custom);
  chips_.push_back(custom);
  rl->addWidget(custom);
  rl->addStretch(1);
  scroll->setWidget(row);
  l->addWidget(scroll);
  caption_ = makeLabel(QString(), TextRole::bodySmall, this);
  caption_->setObjectName("dashRangeCaption");
  setTextColor(caption_, ColorRole::muted);
  alignReadingStart(caption_);  // "15 Dec" on a Roman Urdu page, "15 دسمبر" on an Urdu one
  l->addWidget(caption_);
  // The row is as tall as its chips plus a scroll bar when the chips overflow.
  scroll->setFixedHeight(row->sizeHint().height() + scroll->horizontalScrollBar()->sizeHint().height());

  periodSub_ = container_.listen(dashPeriodProvider, [this] { refresh(); });
  customSub_ = container_.listen(dashCustomRangeProvider, [this] { refresh(); });
  daysSub_ = container_.listen(dashDaysProvider, [this] { refresh(); });
  refresh();
}

// Gives the caption without the direction isolates refresh() wraps around it, so it can be
// compared as plain text. The marks are removed from a copy; the label keeps them.
QString PeriodFilter::caption() const {
  QString text = caption_->text();
  return text.remove(QChar(0x2066)).remove(QChar(0x2067)).remove(QChar(0x2069));
}

void PeriodFilter::refresh() {
  const DashPeriod period = container_.read(dashPeriodProvider).state();
  const bool held = container_.read(dashCustomRangeProvider).state().has_value();
  // The span in the screen's language: "6 Dec - 13 Dec" keeps its order inside a line of the
  // other direction, "6 دسمبر - 13 دسمبر" reads from the right.
  const DashDays days = container_.read(dashDaysProvider);
  QString span = ui::dayMonthName(days.from);
  // A single day is named once: from and to both on 6 Dec give "6 Dec", not "6 Dec - 6 Dec".
  if (days.to != days.from) span += QStringLiteral(" - ") + ui::dayMonthName(days.to);
  const QChar isolate = span.isRightToLeft() ? QChar(0x2067) : QChar(0x2066);
  const QString caption = isolate + span + QChar(0x2069);
  for (int i = 0; i < 5; ++i) chips_[i]->setSelectedAnimated(int(period) == i);
  // Both conditions count: a stored range outlives a switch to a preset, and the chip then goes
  // back to its plain label; custom without a range shows that label too.
  chips_[4]->setText(period == DashPeriod::custom && held ? caption : t().dashboard.periodCustom);
  chips_[4]->setIcon(
      materialIcon("calendar_today", period == DashPeriod::custom ? ColorRole::onPrimary : ColorRole::secondary, 16));
  caption_->setText(caption);
}

RangePickerDialog* PeriodFilter::pickRange() {
  const QDate today = container_.read(dashTodayProvider).state();
  // The earliest day offered is 1 January three years back: any today in 2025 gives the first day
  // of 2022.
  const QDate first(today.year() - 3, 1, 1);
  // The chip's own tap toggles its look; the providers decide it.
  refresh();
  return RangePickerDialog::open(first, today, container_.read(dashCustomRangeProvider).state(), window(),
                                 [this](DashCustomRange range) {
                                   // The range is stored before the period turns to custom, so
                                   // whoever reacts to the period finds the new range in place.
                                   // The other way round, custom could be seen for a moment with
                                   // no range or the previous one.
                                   container_.read(dashCustomRangeProvider).set(range);
                                   container_.read(dashPeriodProvider).set(DashPeriod::custom);
                                 });
}

}  // namespace zanvo::features::dashboard
