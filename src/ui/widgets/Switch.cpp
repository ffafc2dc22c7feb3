/*
 * Paints a fixed-size toggle by hand from the checked, enabled and focus state. QAbstractButton
 * keeps that state and flips it, so the code here only sets the button up and draws track, focus
 * ring and knob, in that order.
 */
#include "ui/widgets/Switch.h"

#include "ui/theme/AppColors.h"
#include "ui/theme/Roles.h"

#include <QPainter>
#include <QPainterPath>

namespace zanvo::ui {

namespace {
constexpr int kTrackW = 40;
constexpr int kTrackH = 22;
constexpr int kKnobInset = 3;
}  // namespace

Switch::Switch(QWidget* parent) : QAbstractButton(parent) {
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Two spare pixels on each side of the track leave room for the focus ring: drawn 1 px outside it
// with a 2 px pen, the ring ends 2 px out.
QSize Switch::sizeHint() const { return {kTrackW + 4, kTrackH + 4}; }

void Switch::paintEvent(QPaintEvent*) {
  const AppColorExtension& c = appColors();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF track(QPointF((width() - kTrackW) / 2.0, (height() - kTrackH) / 2.0), QSizeF(kTrackW, kTrackH));
  const bool on = isChecked();
  QColor fill = on ? primaryColor() : c.border;
  if (!isEnabled()) fill.setAlphaF(0.4);
  QPainterPath path;
  path.addRoundedRect(track, kTrackH / 2.0, kTrackH / 2.0);
  p.fillPath(path, fill);
  if (hasFocus()) {
    p.setPen(QPen(withOpacity(primaryColor(), 0.35), 2));
    p.drawRoundedRect(track.adjusted(-1, -1, 1, 1), kTrackH / 2.0 + 1, kTrackH / 2.0 + 1);
  }
  // The knob sits at the reading end when on, so it mirrors in a right-to-left layout.
  const double knob = kTrackH - 2 * kKnobInset;
  const bool atRight = on != (layoutDirection() == Qt::RightToLeft);
  // At the hinted 44x26 the track spans x 2 to 42 and the knob is 22 - 2 * 3 = 16 wide, so it
  // starts at 23 on the right or 5 on the left.
  const double x = atRight ? track.right() - kKnobInset - knob : track.left() + kKnobInset;
  p.setPen(Qt::NoPen);
  p.setBrush(on ? roleColor(ColorRole::onPrimary) : QColor(Qt::white));
  p.drawEllipse(QRectF(x, track.top() + kKnobInset, knob, knob));
}

}  // namespace zanvo::ui
