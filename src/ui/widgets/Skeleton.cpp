#include "ui/widgets/Skeleton.h"

#include "core/navigation/Breakpoint.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/Roles.h"
#include "ui/widgets/ClearLayout.h"

#include <QEasingCurve>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace zanvo::ui {

QColor skeletonColor(const QColor& text, double t) {
  const QColor a = withOpacity(text, 0.09);
  const QColor b = withOpacity(text, 0.20);
  auto mix = [t](double x, double y) { return x + (y - x) * t; };
  QColor out;
  out.setRgbF(float(mix(a.redF(), b.redF())), float(mix(a.greenF(), b.greenF())), float(mix(a.blueF(), b.blueF())),
              float(mix(a.alphaF(), b.alphaF())));
  return out;
}

std::pair<int, int> skeletonListBarWidths(int index) {
  return index % 2 == 0 ? std::pair{150, 92} : std::pair{118, 116};
}

SkeletonBox::SkeletonBox(std::optional<int> width, int height, int radius, QWidget* parent)
    : QWidget(parent), radius_(radius) {
  setObjectName("skeletonBox");
  if (width)
    setFixedSize(*width, height);
  else {
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  anim_ = new QVariantAnimation(this);
  anim_->setStartValue(0.0);
  anim_->setKeyValueAt(0.5, 1.0);
  anim_->setEndValue(0.0);
  anim_->setDuration(1800);  // 900 ms there, 900 ms back
  anim_->setEasingCurve(QEasingCurve::InOutQuad);
  anim_->setLoopCount(-1);
  // The pulse spans a few dozen shades: a frame that would paint the shade already shown is
  // skipped (a loading screen repainted its boxes at every animation tick for nothing).
  connect(anim_, &QVariantAnimation::valueChanged, this, [this] {
    if (skeletonColor(appColors().text, animationValue()).rgba() != shown_) update();
  });
}

double SkeletonBox::animationValue() const { return anim_->currentValue().toDouble(); }

void SkeletonBox::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  anim_->start();
}

void SkeletonBox::hideEvent(QHideEvent* e) {
  anim_->stop();
  QWidget::hideEvent(e);
}

void SkeletonBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), radius_, radius_);
  const QColor colour = skeletonColor(appColors().text, animationValue());
  shown_ = colour.rgba();
  p.fillPath(path, colour);
}

SkeletonList::SkeletonList(int rows, bool trailingBox, QWidget* parent) : QWidget(parent) {
  setObjectName("skeletonList");
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(16, 12, 16, 16);
  lay->setSpacing(0);
  for (int i = 0; i < rows; ++i) {
    if (i > 0) {
      auto* d = new QFrame(this);
      d->setObjectName("skeletonDivider");
      d->setFixedHeight(1);
      setSurface(d, Surface::divider);
      lay->addWidget(d);
    }
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 12, 0, 12);
    row->setSpacing(0);
    row->addWidget(new SkeletonBox(40, 40, 20, this));
    row->addSpacing(12);
    auto* bars = new QVBoxLayout;
    bars->setSpacing(7);
    const auto [w1, w2] = skeletonListBarWidths(i);
    bars->addWidget(new SkeletonBox(w1, 13, 8, this));
    bars->addWidget(new SkeletonBox(w2, 11, 8, this));
    row->addLayout(bars);
    row->addStretch(1);
    if (trailingBox) {
      row->addSpacing(12);
      row->addWidget(new SkeletonBox(62, 15, 8, this));
    }
    lay->addLayout(row);
  }
  // As tall as its rows, but content with the first one: in a short window the rest run past
  // the bottom rather than making the page (and the window) taller than the screen.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  setMinimumHeight(12 + 16 + 12 + 40 + 12);
}

SkeletonCards::SkeletonCards(int count, int boxHeight, QMargins margin, QWidget* parent) : QWidget(parent) {
  setObjectName("skeletonCards");
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(margin);
  lay->setSpacing(12);
  for (int i = 0; i < count; ++i) lay->addWidget(new SkeletonBox(std::nullopt, boxHeight, 12, this));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

SkeletonGrid::SkeletonGrid(int rows, int tileHeight, QWidget* parent)
    : QWidget(parent), rows_(rows), tileHeight_(tileHeight) {
  setObjectName("skeletonGrid");
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(16, 8, 16, 16);
  lay->setSpacing(12);
  // Asks for every row but needs only the first: in a short window the rest run past the
  // bottom rather than making the page (and the window) taller than the screen.
  setMinimumHeight(8 + 16 + tileHeight_);
  rebuild();
}

void SkeletonGrid::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (nav::productGridColumns(std::max(0, width() - 32)) != columns_) rebuild();
}

void SkeletonGrid::rebuild() {
  auto* lay = static_cast<QVBoxLayout*>(layout());
  clearLayout(lay);
  columns_ = nav::productGridColumns(std::max(0, width() - 32));
  for (int r = 0; r < rows_; ++r) {
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    for (int c = 0; c < columns_; ++c) {
      auto* box = new SkeletonBox(std::nullopt, tileHeight_, 12, this);
      row->addWidget(box, 1);
      if (isVisible()) box->show();
    }
    lay->addLayout(row);
  }
  lay->addStretch(1);
}

}  // namespace zanvo::ui
