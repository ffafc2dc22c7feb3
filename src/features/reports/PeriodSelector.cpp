/*
 * Draws a row of equal buttons with one filled indicator behind the chosen one, and slides that
 * indicator when the choice changes. A click only emits segmentClicked; the selection moves when
 * the owner calls setSelected, which records where the indicator stands and starts the animation.
 * Each animation tick updates progress_, from which indicatorRect works out the place to paint and
 * restyleSegments picks the text colours. At progress 1 the indicator simply follows the selected
 * segment's geometry.
 */
#include "features/reports/PeriodSelector.h"

#include "ui/theme/AppColors.h"
#include "ui/theme/Roles.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/InkHeight.h"

#include <QEasingCurve>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVariantAnimation>

namespace zanvo::features::reports {

using namespace zanvo::ui;

namespace {
constexpr int kIndicatorRadius = 9;
}

PeriodSelector::PeriodSelector(const QStringList& labels, const QStringList& names, QWidget* parent)
    : QFrame(parent), animated_(QGuiApplication::platformName() != QLatin1String("offscreen")) {
  setObjectName("periodSelector");
  setSurface(this, Surface::sunken);
  setRadius(this, 12);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(space::xs, space::xs, space::xs, space::xs);
  row->setSpacing(space::xs);
  for (int i = 0; i < labels.size(); ++i) {
    auto* b = new QPushButton(labels.at(i), this);
    // value(i) gives an empty name, not a failed assertion, when `names` is shorter than `labels`.
    b->setObjectName(names.value(i));
    // Every segment has the same look but its text colour, chosen or not: the same font and
    // weight, so a change never moves or resizes a text.
    setVariant(b, "text");
    setTextWeight(b, 600);
    // Ignored width with equal stretch gives every segment the same share of the row, however long
    // its text.
    b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(40);
    keepInkHeight(b);
    connect(b, &QPushButton::clicked, this, [this, i] { emit segmentClicked(i); });
    row->addWidget(b, 1);
    segments_.push_back(b);
  }

  slide_ = new QVariantAnimation(this);
  slide_->setDuration(180);
  slide_->setEasingCurve(QEasingCurve::OutCubic);
  slide_->setStartValue(0.0);
  slide_->setEndValue(1.0);
  connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    progress_ = v.toDouble();
    restyleSegments();
    update();
  });
  for (int i = 0; i < count(); ++i) segments_[size_t(i)]->setProperty("selected", i == selected_);
  restyleSegments();
}

QRectF PeriodSelector::segmentRect(int index) const {
  if (index < 0 || index >= count()) return {};
  return QRectF(segments_[size_t(index)]->geometry());
}

QRectF PeriodSelector::indicatorRect() const {
  const QRectF to = segmentRect(selected_);
  // With no slide to draw, the target's live geometry is used, so a resize needs no extra work.
  if (progress_ >= 1.0 || from_.isNull()) return to;
  const double p = progress_;
  // Linear between the two edges: left edges 0 and 100 at progress 0.25 give 25. The easing is
  // already in progress_.
  auto mix = [p](double a, double b) { return a + (b - a) * p; };
  return QRectF(QPointF(mix(from_.left(), to.left()), mix(from_.top(), to.top())),
                QPointF(mix(from_.right(), to.right()), mix(from_.bottom(), to.bottom())));
}

void PeriodSelector::setSelected(int index) {
  if (index < 0 || index >= count()) return;
  if (index == selected_) return;  // a slide under way goes on to its end
  // Mid-slide the indicator starts again from where it is drawn now.
  const QRectF from = indicatorRect();
  // `from` had to be read first, because indicatorRect depends on selected_.
  selected_ = index;
  for (int i = 0; i < count(); ++i) segments_[size_t(i)]->setProperty("selected", i == selected_);
  // start() does nothing on a running animation, so a slide under way is stopped first.
  slide_->stop();
  if (animated_ && isVisible() && !from.isNull()) {
    from_ = from;
    progress_ = 0;
    slide_->start();
  } else {
    from_ = QRectF();
    progress_ = 1.0;
  }
  restyleSegments();
  update();
}

void PeriodSelector::restyleSegments() {
  // A segment's text is drawn for the indicator once the indicator covers most of it.
  const QRectF ind = indicatorRect();
  int on = selected_;
  if (progress_ < 1.0) {
    on = -1;
    for (int i = 0; i < count(); ++i) {
      const QRectF r = segmentRect(i);
      // Strictly more than half: of a segment 100 wide, 51 covered counts and 50 does not. Between
      // segments none may qualify, and all texts are then secondary.
      if (r.width() > 0 && ind.intersected(r).width() * 2 > r.width()) on = i;
    }
  }
  // Ticks that leave the same segment covered skip the restyling.
  if (on == onSegment_) return;
  onSegment_ = on;
  for (int i = 0; i < count(); ++i) setTextColor(segments_[size_t(i)], i == on ? ColorRole::onPrimary : ColorRole::secondary);
}

void PeriodSelector::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);  // the track
  const QRectF r = indicatorRect();
  if (r.isEmpty()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(r, kIndicatorRadius, kIndicatorRadius);
  p.fillPath(path, primaryColor());
}

}  // namespace zanvo::features::reports
