/*
 * Turns mouse, key and hover events into a callback and a tint for the tap frame, and lets a chip
 * show a selection that its owner decides. In the frame the mouse and hover handlers set flags and
 * ask for a repaint, and painting shows the tint only while a callback is set. A chip reports a
 * click without changing itself: the owner answers through one of the two setters, which restyle
 * it at once or fade the old look out.
 */
#include "ui/widgets/Tappable.h"

#include "ui/theme/AppColors.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"

#include <QEasingCurve>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace zanvo::ui {

Tappable::Tappable(QWidget* parent, int radius) : QFrame(parent), radius_(radius) {
  setCursor(Qt::ArrowCursor);
  setAttribute(Qt::WA_Hover);
}

void Tappable::setOnTap(std::function<void()> fn) {
  onTap_ = std::move(fn);
  setCursor(onTap_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
  // Tab reaches the frame only while it has a callback, and a click leaves the focus where it was.
  setFocusPolicy(onTap_ ? Qt::TabFocus : Qt::NoFocus);
}

void Tappable::mousePressEvent(QMouseEvent* e) {
  if (onTap_ && e->button() == Qt::LeftButton) {
    pressed_ = true;
    update();
    e->accept();
    return;
  }
  QFrame::mousePressEvent(e);
}

void Tappable::mouseReleaseEvent(QMouseEvent* e) {
  if (pressed_ && e->button() == Qt::LeftButton) {
    pressed_ = false;
    update();
    // Releasing outside the frame cancels the tap. The callback is checked again because it may
    // have been taken away since the press.
    if (rect().contains(e->position().toPoint()) && onTap_) {
      emit tapped();
      onTap_();
    }
    e->accept();
    return;
  }
  QFrame::mouseReleaseEvent(e);
}

void Tappable::keyPressEvent(QKeyEvent* e) {
  if (onTap_ && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space)) {
    emit tapped();
    onTap_();
    return;
  }
  QFrame::keyPressEvent(e);
}

void Tappable::enterEvent(QEnterEvent* e) {
  hover_ = true;
  update();
  QFrame::enterEvent(e);
}

void Tappable::leaveEvent(QEvent* e) {
  hover_ = false;
  // A release after this finds no press and goes on to QFrame, so no tap fires.
  pressed_ = false;
  update();
  QFrame::leaveEvent(e);
}

QColor Tappable::currentHighlight() const {
  if (!onTap_ || !(hover_ || pressed_)) return {};
  // An explicit highlight serves hover and press alike; only the default tint doubles, from 0.06
  // to 0.12, while pressed.
  return highlight_.isValid() ? highlight_ : withOpacity(primaryColor(), pressed_ ? 0.12 : 0.06);
}

// A role wins over a plain colour. With neither set the result is an invalid colour, which
// painting takes as no background.
QColor Tappable::fill() const { return fillRole_ ? withOpacity(roleColor(*fillRole_), fillOpacity_) : fill_; }

void Tappable::paintEvent(QPaintEvent* e) {
  const QColor fill = this->fill();
  if (fill.isValid() || (onTap_ && (hover_ || pressed_))) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius_, radius_);
    if (fill.isValid()) p.fillPath(path, fill);
    if (onTap_ && (hover_ || pressed_)) {
      QColor h = highlight_.isValid() ? highlight_ : withOpacity(primaryColor(), pressed_ ? 0.12 : 0.06);
      p.fillPath(path, h);
    }
  }
  QFrame::paintEvent(e);
}

AppChip::AppChip(const QString& label, bool selected, std::function<void(bool)> onSelected, QWidget* parent)
    : QPushButton(label, parent), selected_(selected), onSelected_(std::move(onSelected)) {
  setEnabled(bool(onSelected_));
  setCursor(onSelected_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
  connect(this, &QPushButton::clicked, this, [this] {
    if (onSelected_) onSelected_(!selected_);
  });
  restyle();
}

void AppChip::setSelectedState(bool selected) {
  selected_ = selected;
  restyle();
}

void AppChip::setSelectedAnimated(bool selected) {
  if (selected == selected_) return;
  const bool animate = isVisible() && QGuiApplication::platformName() != QLatin1String("offscreen");
  if (animate) from_ = grab();  // mid-fade this is the blend on screen, so a quick re-tap stays smooth
  setSelectedState(selected);
  if (!animate) {
    // Stopping midway does not run the finished handler, so what the old fade left behind is
    // cleared by hand.
    if (fade_) fade_->stop();
    fadeLeft_ = 0;
    from_ = QPixmap();
    return;
  }
  if (!fade_) {
    fade_ = new QVariantAnimation(this);
    fade_->setDuration(180);
    fade_->setEasingCurve(QEasingCurve::OutCubic);
    fade_->setStartValue(1.0);
    fade_->setEndValue(0.0);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      fadeLeft_ = v.toDouble();
      update();
    });
    connect(fade_, &QVariantAnimation::finished, this, [this] {
      fadeLeft_ = 0;
      from_ = QPixmap();
      update();
    });
  }
  // start() does nothing on a running animation, so a fade under way is stopped first to begin
  // again from 1. Halfway, at 90 ms, the ease-out has covered 0.875 and leaves 0.125 of the old
  // look.
  fade_->stop();
  fadeLeft_ = 1;
  fade_->start();
}

// A couple of pixels beyond the text: Urdu words are shaped a pixel or two wider at times than
// when the hint was taken, and a chip's label is never elided.
constexpr int kChipSlack = 4;

QSize AppChip::sizeHint() const { return QPushButton::sizeHint() + QSize(kChipSlack, 0); }

QSize AppChip::minimumSizeHint() const { return QPushButton::minimumSizeHint() + QSize(kChipSlack, 0); }

void AppChip::paintEvent(QPaintEvent* e) {
  QPushButton::paintEvent(e);
  if (fadeLeft_ <= 0 || from_.isNull()) return;
  QPainter p(this);
  // The new look is already painted in full; the old one lies over it with falling opacity.
  p.setOpacity(fadeLeft_);
  p.drawPixmap(0, 0, from_);
}

void AppChip::setIconName(const QString& name, int size) {
  iconName_ = name;
  iconSize_ = size;
  setIconSize(QSize(size, size));
  restyle();
}

void AppChip::restyle() {
  // The look is the style sheet's "chip" variant; selection is a property it reads.
  if (!iconName_.isEmpty())
    setIcon(materialIcon(iconName_, selected_ ? ColorRole::onPrimary : ColorRole::primary, iconSize_));
  setProperty("variant", "chip");
  setProperty("selected", selected_);
  repolish(this);
}

}  // namespace zanvo::ui
