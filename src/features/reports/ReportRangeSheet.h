#pragma once
// The custom range sheet of the reports screen: six presets, a From and a To day (each opens
// the date picker), the length of the range, Cancel and "Show report". It only answers a
// range; the screen decides what to do with it.
#include "core/reports/ReportRangeRules.h"

#include <QWidget>
#include <functional>
#include <optional>

class QCalendarWidget;
class QLabel;
class QPushButton;

namespace zanvo::ui {
class AppChip;
}

namespace zanvo::features::reports {

// A centred dialog holding a month calendar: the days from `first` to `last` can be chosen,
// `current` is shown chosen. `done` gets the day, or nothing when it is cancelled or dismissed.
class DatePickerDialog : public QWidget {
  Q_OBJECT
public:
  DatePickerDialog(const QString& heading, const QDate& current, const QDate& first, const QDate& last,
                   QWidget* parent = nullptr);
  static DatePickerDialog* open(const QString& heading, const QDate& current, const QDate& first, const QDate& last,
                                std::function<void(std::optional<QDate>)> done);
  QCalendarWidget* calendar() const { return calendar_; }
  // Chooses `day` (held to the allowed days) and closes with it.
  void choose(const QDate& day);
  void cancel();

private:
  QCalendarWidget* calendar_;
};

class ReportRangeSheet : public QWidget {
  Q_OBJECT
public:
  ReportRangeSheet(const std::optional<DateRange>& initial, const QDate& today, QWidget* parent = nullptr);
  // Opens the sheet; `done` is called once with the range, or nothing when it is cancelled or
  // dismissed.
  static ReportRangeSheet* open(const std::optional<DateRange>& initial, const QDate& today,
                                std::function<void(std::optional<DateRange>)> done);

  const DaySpan& span() const { return span_; }
  std::optional<int> selectedPreset() const;
  QString dayCountText() const;
  void choosePreset(int index);
  // What the pickers do with a picked day.
  void pickFrom(const QDate& day);
  void pickTo(const QDate& day);
  // Opens the date picker for one end.
  DatePickerDialog* openPicker(bool from);
  void apply();
  void cancel();

private:
  void refresh();
  QDate today_;
  DaySpan span_;
  std::vector<RangePreset> presets_;
  std::vector<ui::AppChip*> chips_;
  QPushButton* fromField_;
  QPushButton* toField_;
  QLabel* dayCount_;
};

}  // namespace zanvo::features::reports
