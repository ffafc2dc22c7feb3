/*
 * Lays out the revenue trend as rectangles, picks the bar under the pointer and words the line
 * above the chart. Layout and readout both take their scale from trendPeak, so a period without
 * positive revenue has flat bars and no figure. The index from trendHoverIndex is what
 * trendReadout expects as `hovered`. Nothing is stored between calls.
 */
#include "core/reports/TrendChartGeometry.h"

#include "core/format/Format.h"
#include "i18n/Strings.h"

#include <algorithm>
#include <cmath>

namespace zanvo {

namespace {
constexpr double kLabelBand = 18;  // under the floor: the labels
constexpr double kTopFree = 4;     // over the tallest bar
}  // namespace

int trendLabelStep(ReportPeriod period, int count) {
  switch (period) {
    case ReportPeriod::today: return 3;
    case ReportPeriod::week: return 1;
    case ReportPeriod::month: return count <= 15 ? 2 : 5;
    case ReportPeriod::custom:
      if (count <= 7) return 1;
      if (count <= 15) return 2;
      if (count <= 30) return 5;
      return 7;
  }
  return 1;
}

double trendPeak(const std::vector<double>& revenues) {
  double peak = 0;
  for (double r : revenues) peak = std::max(peak, r);
  return peak;
}

TrendChartGeometry trendChartGeometry(const std::vector<double>& revenues, ReportPeriod period, double width,
                                      double height) {
  TrendChartGeometry g;
  const int n = int(revenues.size());
  g.floorY = height - kLabelBand;
  g.zeroY = g.floorY;
  g.labelStep = trendLabelStep(period, n);
  // Leaves before the division by n; the floor, zero line and label step are already set, and the
  // bar list stays empty.
  if (n == 0 || width <= 0) return g;
  g.slot = width / n;
  g.barWidth = std::clamp(0.6 * g.slot, 2.0, 24.0);
  const double peak = trendPeak(revenues);
  double low = 0;
  for (double r : revenues) low = std::min(low, r);
  // An area lower than the label band and top margin together leaves no room, and bars get height
  // 0 instead of a negative one.
  const double room = std::max(0.0, g.floorY - kTopFree);
  // The scale spans the peak and the deepest refund; without negatives it is the peak alone
  // and the zero line is the floor.
  const double span = peak - low;
  // With height 122, a peak of 300 and a low of -100, room is 100 and the zero line sits at 4 + 75
  // = 79. The tallest bar then reaches up to 4 and the refund hangs down to the floor at 104.
  if (peak > 0 && span > 0) g.zeroY = kTopFree + peak / span * room;
  g.bars.reserve(size_t(n));
  for (int i = 0; i < n; ++i) {
    TrendBarGeometry bar;
    bar.centerX = i * g.slot + g.slot / 2;
    const double h = peak > 0 && span > 0 ? revenues[size_t(i)] / span * room : 0;
    // A negative bucket starts at the zero line and its height is made positive below, so the
    // rectangle stays valid.
    const double top = h >= 0 ? g.zeroY - h : g.zeroY;
    bar.rect = QRectF(bar.centerX - g.barWidth / 2, top, g.barWidth, std::fabs(h));
    // The last bucket is labelled even off the step: 30 buckets at step 5 label 0, 5 and so on to
    // 25, then 29.
    bar.labelled = i % g.labelStep == 0 || i == n - 1;
    g.bars.push_back(bar);
  }
  return g;
}

std::optional<int> trendHoverIndex(int count, double x, double width) {
  if (count <= 0) return std::nullopt;
  if (width <= 0) return 0;
  // With 6 buckets over 300 px, x = 250 gives 5; the right edge, x = 300, gives 6 and is clamped
  // to 5.
  const double at = std::floor(x / width * count);
  if (!std::isfinite(at)) return 0;
  return int(std::clamp(at, 0.0, double(count - 1)));
}

TrendReadout trendReadout(const std::vector<QString>& labels, const std::vector<double>& revenues,
                          std::optional<int> hovered, ReportPeriod period) {
  const double peak = trendPeak(revenues);
  // The shorter list sets the limit, so a hovered index cannot run past either one.
  const int n = int(std::min(labels.size(), revenues.size()));
  if (hovered && *hovered >= 0 && *hovered < n && peak > 0) {
    QString label = labels[size_t(*hovered)];
    if (period == ReportPeriod::today) label += QStringLiteral(":00");
    return {label + QStringLiteral("  \u00B7  ") + formatPkr(revenues[size_t(*hovered)]), true};
  }
  if (peak > 0) return {t().reports.peak + QStringLiteral(": ") + formatPkr(peak), false};
  return {t().reports.noSalesInPeriod, false};
}

}  // namespace zanvo
