#pragma once
// The dashboard's period chips (Today, Yesterday, 7 days, This month, and the custom range
// with its calendar icon) in one sideways-scrolling row, and the caption of the resolved days.
#include "platform/state/State.h"

#include <QWidget>
#include <vector>

class QLabel;

namespace zanvo::ui {
class AppChip;
}

namespace zanvo::features::dashboard {

class RangePickerDialog;

class PeriodFilter : public QWidget {
  Q_OBJECT
public:
  explicit PeriodFilter(state::ProviderContainer& container, QWidget* parent = nullptr);
  const std::vector<ui::AppChip*>& chips() const { return chips_; }  // the four presets, then custom
  QString caption() const;
  // Opens the range picker; a confirmed range is held first, then the period turns custom.
  RangePickerDialog* pickRange();

private:
  void refresh();
  state::ProviderContainer& container_;
  std::vector<ui::AppChip*> chips_;
  QLabel* caption_;
  state::Subscription periodSub_, daysSub_, customSub_;
};

}  // namespace zanvo::features::dashboard
