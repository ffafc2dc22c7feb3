/*
 * Draws revenue as bars and keeps one line of text above them in step. TrendChart passes its
 * buckets to TrendBars, which stores them, paints them from trendChartGeometry and tracks the
 * index under a pressed pointer. A new list or a new held index makes the bars emit hoverChanged,
 * and the chart then rebuilds its text from the bars' own buckets and index. The chart keeps no
 * second copy of the list, so text and bars speak of the same data.
 */
#include "features/reports/TrendChart.h"

#include "core/reports/TrendChartGeometry.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/TextAlign.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zanvo::features::reports {

using namespace zanvo::ui;

namespace {
// Shared by the bars and the stack around them, so the card keeps its height when the icon takes
// the bars' place.
constexpr int kAreaHeight = 140;

// Keeps the order of the buckets, so an index into the result is also an index into the buckets.
std::vector<double> revenues(const std::vector<TrendBucket>& buckets) {
  std::vector<double> out;
  out.reserve(buckets.size());
  for (const auto& b : buckets) out.push_back(b.revenue);
  return out;
}
}  // namespace

TrendBars::TrendBars(QWidget* parent) : QWidget(parent) {
  setObjectName("trendBars");
  setFixedHeight(kAreaHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Time runs left to right in every language, like the labels under the bars.
  setLayoutDirection(Qt::LeftToRight);
  setCursor(Qt::CrossCursor);
}

QSize TrendBars::sizeHint() const { return {480, kAreaHeight}; }
QSize TrendBars::minimumSizeHint() const { return {120, kAreaHeight}; }

void TrendBars::setBuckets(const std::vector<TrendBucket>& buckets, ReportPeriod period) {
  // An equal list for the same period ends here, without a repaint or a signal.
  if (buckets == buckets_ && period == period_) return;
  buckets_ = buckets;
  period_ = period;
  update();
  emit hoverChanged();  // the read-out rechecks a held index against the new list
}

void TrendBars::updateHover(double x) {
  const auto index = trendHoverIndex(int(buckets_.size()), x, width());
  // A position that gives no index leaves the held bar as it was. Moving within one bar also stops
  // here, which saves a repaint for each mouse event.
  if (!index || index == hovered_) return;
  hovered_ = index;
  update();
  emit hoverChanged();
}

void TrendBars::clearHover() {
  if (!hovered_) return;
  hovered_.reset();
  update();
  emit hoverChanged();
}

void TrendBars::mousePressEvent(QMouseEvent* e) {
  // QWidget's handler ignores the event, so a press of another button can travel on to the parent.
  if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
  updateHover(e->position().x());
}

void TrendBars::mouseMoveEvent(QMouseEvent* e) {
  if (e->buttons() & Qt::LeftButton) updateHover(e->position().x());
}

void TrendBars::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) clearHover();
}

void TrendBars::paintEvent(QPaintEvent*) {
  if (buckets_.empty()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppColorExtension& c = appColors();
  const std::vector<double> values = revenues(buckets_);
  const TrendChartGeometry g = trendChartGeometry(values, period_, width(), height());
  const int n = int(buckets_.size());
  // setBuckets leaves hovered_ alone, so it can point past a shorter list. With index 20 held and
  // 7 buckets left, 20 < 7 fails and the bars are drawn as if none were held, instead of all
  // faded.
  const bool held = hovered_ && *hovered_ < n;

  p.setPen(QPen(c.border, 1));
  p.drawLine(QPointF(0, g.zeroY), QPointF(width(), g.zeroY));

  // Labels at a fixed 10 px in the Latin face: the user's text scaling does not apply inside
  // the chart, and a Nastaliq face would push the digits below the area.
  QFont small(QString::fromLatin1(kInterFamily));
  small.setPixelSize(10);
  p.setFont(small);
  const QFontMetricsF fm(small);
  for (int i = 0; i < n; ++i) {
    const TrendBarGeometry& bar = g.bars[size_t(i)];
    const bool full = !held || i == *hovered_;
    // A faint tint fades into a dark card sooner, so faded bars keep more colour there.
    if (bar.rect.height() > 0) {
      QPainterPath path;
      path.addRoundedRect(bar.rect, 3, 3);
      p.fillPath(path, full ? c.success : withOpacity(c.success, isDarkTheme() ? 0.45 : 0.3));
    }
    if (bar.labelled) {
      const QString& label = buckets_[size_t(i)].label;
      const double w = fm.horizontalAdvance(label);
      p.setPen(c.textMuted);
      // drawText takes the baseline, so adding the ascent puts the top of the text 4 px below the
      // floor line. Subtracting half the width centres it under its bar.
      p.drawText(QPointF(bar.centerX - w / 2, g.floorY + 4 + fm.ascent()), label);
    }
  }
}

TrendChart::TrendChart(QWidget* parent) : QFrame(parent) {
  setObjectName("trendChart");
  setSurface(this, Surface::card);
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(space::lg, space::md, space::lg, space::md);
  lay->setSpacing(space::sm);
  readout_ = makeLabel(QString(), TextRole::bodySmall, this);
  readout_->setObjectName("trendReadout");
  alignReadingStart(readout_);
  lay->addWidget(readout_);
  area_ = new QStackedWidget(this);
  area_->setFixedHeight(kAreaHeight);
  bars_ = new TrendBars(area_);
  area_->addWidget(bars_);
  auto* emptyBox = new QWidget(area_);
  emptyBox->setObjectName("trendEmpty");
  auto* el = new QHBoxLayout(emptyBox);
  auto* icon = new IconLabel("bar_chart", ColorRole::muted, 48, emptyBox);
  icon->setObjectName("trendEmptyIcon");
  el->addWidget(icon, 0, Qt::AlignCenter);
  area_->addWidget(emptyBox);
  lay->addWidget(area_);
  connect(bars_, &TrendBars::hoverChanged, this, [this] { refreshReadout(); });
  setBuckets({}, ReportPeriod::today);
}

void TrendChart::setBuckets(const std::vector<TrendBucket>& buckets, ReportPeriod period) {
  // Set before the bars get the list: their hoverChanged runs refreshReadout at once, and that
  // reads period_.
  period_ = period;
  bars_->setBuckets(buckets, period);
  const bool any = trendPeak(revenues(buckets)) > 0;
  // Without a peak there is nothing to point at: the icon replaces the bars and their handling.
  area_->setCurrentIndex(any ? 0 : 1);
  // Needed besides the signal, because the bars emit nothing for an equal list. The constructor's
  // first call, with an empty list for today, is such a case.
  refreshReadout();
}

void TrendChart::refreshReadout() {
  std::vector<QString> labels;
  for (const auto& b : bars_->buckets()) labels.push_back(b.label);
  const TrendReadout r = trendReadout(labels, revenues(bars_->buckets()), bars_->hovered(), period_);
  readout_->setText(r.text);
  setTextRole(readout_, r.emphasised ? TextRole::bodyMedium : TextRole::bodySmall);
  setTextWeight(readout_, r.emphasised ? 700 : 400);
  setTextColor(readout_, r.emphasised ? ColorRole::primary : ColorRole::muted);
  repolish(readout_);
}

QString TrendChart::readout() const { return readout_->text(); }
bool TrendChart::barsShown() const { return area_->currentIndex() == 0; }

}  // namespace zanvo::features::reports
