#pragma once
// A calendar dialog that picks a span of days: the first click sets the start, the second the
// end (a click before the start starts again), the span is highlighted, OK confirms and Cancel
// or Esc leaves without a change.
#include "core/dashboard/DashboardRules.h"

#include <QCalendarWidget>
#include <QDialog>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace zanvo::features::dashboard {

class RangeCalendar : public QCalendarWidget {
  Q_OBJECT
public:
  explicit RangeCalendar(QWidget* parent = nullptr);
  void setPick(const RangePick& pick);
  const RangePick& pick() const { return pick_; }

protected:
  void paintCell(QPainter* painter, const QRect& rect, QDate date) const override;

private:
  RangePick pick_;
};

class RangePickerDialog : public QDialog {
  Q_OBJECT
public:
  // Selectable from `first` to `last`; `held` is preselected.
  RangePickerDialog(const QDate& first, const QDate& last, const std::optional<DashCustomRange>& held,
                    QWidget* parent = nullptr);
  RangeCalendar* calendar() const { return calendar_; }
  std::optional<DashCustomRange> range() const { return pickedRange(calendar_->pick()); }
  // Clicks a day as the user would (tests and the keyboard's Enter use it too).
  void clickDay(const QDate& day);

  // Opens the dialog over `parent`; `onPicked` runs only when the user confirms a range.
  static RangePickerDialog* open(const QDate& first, const QDate& last, const std::optional<DashCustomRange>& held,
                                 QWidget* parent, std::function<void(DashCustomRange)> onPicked);

private:
  void refresh();
  RangeCalendar* calendar_;
  QLabel* hint_;
  QLabel* summary_;
  QPushButton* ok_;
};

}  // namespace zanvo::features::dashboard
