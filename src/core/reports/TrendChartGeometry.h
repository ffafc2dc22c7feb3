#pragma once
// Where the revenue trend's bars and labels go, and which bar a pointer is over: plain
// arithmetic on the area's size, so the painter and the pointer handling share one answer.
#include "core/periods/ReportPeriods.h"

#include <QRectF>
#include <optional>
#include <vector>

namespace zanvo {

// Every n-th bucket gets its label under the bars (the last one always does): hours every 3,
// days of a week all, a month 2 or 5 by its length, a custom range 1, 2, 5 or 7.
int trendLabelStep(ReportPeriod period, int count);

// The largest revenue, never below 0: the scale of the bars.
double trendPeak(const std::vector<double>& revenues);

struct TrendBarGeometry {
  QRectF rect;       // the bar, from the zero line up (or down for a negative bucket)
  double centerX = 0;
  bool labelled = false;
};

struct TrendChartGeometry {
  double floorY = 0;  // the lowest point bars reach; labels start 4 px under it
  double zeroY = 0;   // the zero line: the floor unless a bucket is negative
  double slot = 0;
  double barWidth = 0;
  int labelStep = 1;
  std::vector<TrendBarGeometry> bars;
};

// Bars for an area of `width` x `height`: one slot per bucket, bars 60 % of a slot (2 to 24
// px), the floor 18 px above the bottom for the labels and the top 4 px free. A negative
// bucket hangs below a raised zero line, so it stays inside the area like every other bar.
// With a peak of 0 nothing is drawn to scale: every bar has no height.
TrendChartGeometry trendChartGeometry(const std::vector<double>& revenues, ReportPeriod period, double width,
                                      double height);

// The bucket under a pointer at `x` in an area `width` wide: the slot it falls in, held to
// the first and last bucket (a press at the right edge or left of the area still picks one).
// No bucket when there are none.
std::optional<int> trendHoverIndex(int count, double x, double width);

// The line over the bars: the hovered bucket ("14:00  ·  Rs 3,450" for an hour, "5  ·  Rs 900"
// for a day) when one is hovered and the peak is above 0; else "Peak: Rs ..." when there is a
// peak; else "No sales in this period". `emphasised` is true for the hovered form.
struct TrendReadout {
  QString text;
  bool emphasised = false;
};
TrendReadout trendReadout(const std::vector<QString>& labels, const std::vector<double>& revenues,
                          std::optional<int> hovered, ReportPeriod period);

}  // namespace zanvo
