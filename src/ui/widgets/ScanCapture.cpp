#include "ui/widgets/ScanCapture.h"

#include "ui/common/UiClock.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace zanvo::ui {

ScanBuffer::Result ScanBuffer::keyDown(Key key, const QString& text, qint64 now) {
  if (last_ && now - *last_ > kBurstGapMicros) buffer_.clear();
  last_ = now;
  if (key == Key::enter) {
    const QString code = buffer_.trimmed();
    buffer_.clear();
    if (code.size() >= kMinCodeLength) return {true, code};
    return {false, std::nullopt};
  }
  if (!text.isEmpty() && !text.trimmed().isEmpty()) {
    buffer_ += text;
    return {true, std::nullopt};
  }
  return {false, std::nullopt};
}

bool isTextInputWidget(const QWidget* w) {
  for (const QWidget* p = w; p; p = p->parentWidget()) {
    if (qobject_cast<const QLineEdit*>(p) || qobject_cast<const QTextEdit*>(p) ||
        qobject_cast<const QPlainTextEdit*>(p) || qobject_cast<const QAbstractSpinBox*>(p))
      return true;
    if (auto* cb = qobject_cast<const QComboBox*>(p); cb && cb->isEditable()) return true;
  }
  return false;
}

ScanCapture::ScanCapture(std::function<void(const QString&)> onScan, QWidget* content, bool on, QWidget* parent)
    : QWidget(parent), onScan_(std::move(onScan)), content_(content), on_(on) {
  setObjectName("ScanCapture");
  setFocusPolicy(Qt::StrongFocus);
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  if (content) lay->addWidget(content);
  // Key events aimed at widgets inside the content reach us through this filter.
  qApp->installEventFilter(this);
}

void ScanCapture::setOn(bool on) {
  on_ = on;
  if (on) QTimer::singleShot(0, this, [this] { applyFocusRule(); });
}

bool ScanCapture::textFieldHasFocus() const {
  QWidget* f = QApplication::focusWidget();
  if (!f || f == this) return false;
  return isTextInputWidget(f);
}

void ScanCapture::applyFocusRule() {
  if (!on_ || !isVisible()) return;
  QWidget* f = QApplication::focusWidget();
  if (f && (f == this || isAncestorOf(f))) return;
  if (textFieldHasFocus()) return;
  setFocus(Qt::OtherFocusReason);
}

void ScanCapture::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  QTimer::singleShot(0, this, [this] { applyFocusRule(); });
}

bool ScanCapture::handleKey(QKeyEvent* e) {
  if (!on_ || e->type() != QEvent::KeyPress || e->isAutoRepeat()) return false;
  if (textFieldHasFocus()) return false;
  const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
  const auto r = buffer_.keyDown(enter ? ScanBuffer::Key::enter : ScanBuffer::Key::other, e->text(),
                                 uiClock().nowMicros());
  if (r.code && onScan_) onScan_(*r.code);
  return r.consumed;
}

bool ScanCapture::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::KeyPress && o != this) {
    auto* w = qobject_cast<QWidget*>(o);
    // Only keys sent to a widget inside the content (bubbling up to us).
    if (w && isAncestorOf(w) && w == QApplication::focusWidget()) {
      if (handleKey(static_cast<QKeyEvent*>(e))) return true;
    }
  }
  return QWidget::eventFilter(o, e);
}

void ScanCapture::keyPressEvent(QKeyEvent* e) {
  if (handleKey(e)) {
    e->accept();
    return;
  }
  QWidget::keyPressEvent(e);
}

}  // namespace zanvo::ui
