#pragma once
// The revenue trend: a read-out line over bars, one per hour or day, painted here from the
// geometry of core/reports/TrendChartGeometry. Pressing or dragging across the bars shows the
// bucket under the pointer; releasing goes back to the peak.
#include "core/periods/ReportPeriods.h"
#include "data/reports/ReportQueries.h"

#include <QFrame>
#include <optional>
#include <vector>

class QLabel;
class QStackedWidget;

namespace zanvo::features::reports {

class TrendBars : public QWidget {
  Q_OBJECT
public:
  explicit TrendBars(QWidget* parent = nullptr);
  void setBuckets(const std::vector<TrendBucket>& buckets, ReportPeriod period);
  std::optional<int> hovered() const { return hovered_; }
  const std::vector<TrendBucket>& buckets() const { return buckets_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

signals:
  void hoverChanged();

protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

private:
  void updateHover(double x);
  void clearHover();
  std::vector<TrendBucket> buckets_;
  ReportPeriod period_ = ReportPeriod::today;
  std::optional<int> hovered_;
};

class TrendChart : public QFrame {
  Q_OBJECT
public:
  explicit TrendChart(QWidget* parent = nullptr);
  void setBuckets(const std::vector<TrendBucket>& buckets, ReportPeriod period);
  QString readout() const;
  bool barsShown() const;
  TrendBars* bars() const { return bars_; }

private:
  void refreshReadout();
  QLabel* readout_;
  QStackedWidget* area_;
  TrendBars* bars_;
  ReportPeriod period_ = ReportPeriod::today;
};

}  // namespace zanvo::features::reports
