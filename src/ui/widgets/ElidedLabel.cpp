#include "ui/widgets/ElidedLabel.h"

#include "ui/theme/AppColors.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Theme.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHash>
#include <QPainter>
#include <QVariantAnimation>

namespace zanvo::ui {

Qt::Alignment ElidedLabel::readingStart() const {
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  return Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(parent), full_(text) {
  setTextFormat(Qt::PlainText);  // names and notes, shown as written
  setWordWrap(false);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // The line starts where the screen reads from, whatever the text's own direction: a Latin
  // name on an Urdu screen stands at the right, beside what it belongs to. A caller may align
  // it otherwise. It keeps the room for Urdu ink: a name may be written in Urdu.
  setAlignment(readingStart());
  refit();
}

void ElidedLabel::setFullText(const QString& text) {
  if (text != full_) {
    full_ = text;
    height_ = advance_ = fittedWidth_ = -1;
  }
  refit();
  updateGeometry();
}

// The line's height in the faces its text takes: on an Urdu screen the Latin face comes first,
// yet an Urdu word stands as tall as the Urdu face draws it.
int ElidedLabel::lineHeight() const {
  measure();
  return height_;
}

int ElidedLabel::advance() const {
  measure();
  return advance_;
}

namespace {
struct Measured {
  int height;
  int advance;
};
// The same texts come back in the same fonts (a menu made again, a page opened again): their
// shaping is kept for the whole program, within a bound.
QHash<std::pair<QFont, QString>, Measured>& measuredTexts() {
  static QHash<std::pair<QFont, QString>, Measured> kept;
  return kept;
}
}  // namespace

void ElidedLabel::measure() const {
  if (height_ >= 0 && measuredFont_ == font()) return;
  measuredFont_ = font();
  auto& kept = measuredTexts();
  const auto key = std::make_pair(measuredFont_, full_);
  auto it = kept.constFind(key);
  if (it == kept.constEnd()) {
    if (kept.size() >= 4096) kept.clear();
    it = kept.insert(key, {textLineHeight(measuredFont_, full_), fontMetrics().horizontalAdvance(full_)});
  }
  height_ = it->height;
  advance_ = it->advance;
}

// The room a style sheet keeps around the text (Urdu labels keep some for their ink) comes on top.
QSize ElidedLabel::minimumSizeHint() const {
  const QMargins m = contentsMargins();
  return {m.left() + m.right(), lineHeight() + m.top() + m.bottom()};
}

QSize ElidedLabel::sizeHint() const {
  const QMargins m = contentsMargins();
  return {advance() + 2 + m.left() + m.right(), lineHeight() + m.top() + m.bottom()};
}

void ElidedLabel::resizeEvent(QResizeEvent* e) {
  QLabel::resizeEvent(e);
  refit();
}

void ElidedLabel::changeEvent(QEvent* e) {
  QLabel::changeEvent(e);
  if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) refit();
  if (e->type() == QEvent::LayoutDirectionChange) {
    // Still at the reading start of the direction it had: follow the new one.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const Qt::Alignment wasStart = Qt::AlignAbsolute | (rtl ? Qt::AlignLeft : Qt::AlignRight);
    if ((alignment() & Qt::AlignHorizontal_Mask) == wasStart) setAlignment(readingStart());
  }
}

void ElidedLabel::refit() {
  const int w = width() > 0 ? contentsRect().width() : advance() + 2;
  if (w == fittedWidth_ && fittedFont_ == font() && text().isSharedWith(fitted_)) return;
  fittedWidth_ = w;
  fittedFont_ = font();
  // A line a whole pixel wider than the text holds it: no need to shape it again to cut it.
  const bool fits = w > advance() && !full_.contains(QLatin1Char('\n'));
  const QString shown = fits ? full_ : fontMetrics().elidedText(full_, Qt::ElideRight, w);
  if (shown != text()) QLabel::setText(shown);
  fitted_ = text();
  setToolTip(shown == full_ ? QString() : plainToolTip(full_));
}

Spinner::Spinner(int size, QWidget* parent) : QWidget(parent), size_(size) {
  setFixedSize(size, size);
  anim_ = new QVariantAnimation(this);
  anim_->setStartValue(0.0);
  anim_->setEndValue(360.0);
  anim_->setDuration(900);
  anim_->setLoopCount(-1);
  connect(anim_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

namespace {

// The filled button the ring turns on, if any: the nearest button holding it.
QAbstractButton* filledHost(const QWidget* w) {
  for (QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
    if (auto* b = qobject_cast<QAbstractButton*>(p)) return b->property("variant") == QVariant("filled") ? b : nullptr;
  return nullptr;
}

// While the ring shows, its filled button keeps its full fill even when disabled, so the ring
// (and the button) read as working rather than greyed out.
void markHostBusy(const QWidget* spinner, bool busy) {
  QAbstractButton* host = filledHost(spinner);
  if (!host || host->property("busy").toBool() == busy) return;
  host->setProperty("busy", busy);
  repolish(host);
}

}  // namespace

void Spinner::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  markHostBusy(this, true);
  anim_->start();
}

void Spinner::hideEvent(QHideEvent* e) {
  anim_->stop();
  if (!isVisibleTo(parentWidget())) markHostBusy(this, false);
  QWidget::hideEvent(e);
}

void Spinner::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal pen = std::max(2.0, size_ / 10.0);
  // On a filled button the fill is the primary colour: the ring takes the colour drawn on it.
  QPen arc(filledHost(this) ? onPrimaryColor() : primaryColor(), pen, Qt::SolidLine, Qt::RoundCap);
  p.setPen(arc);
  const QRectF r = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
  const int start = int(-anim_->currentValue().toDouble() * 16);
  p.drawArc(r, start, 270 * 16);
}

}  // namespace zanvo::ui
