#include "ui/widgets/ScanCapture.h"

#include "ui/common/UiClock.h"
#include "ui/widgets/ModalOverlay.h"
#include "ui/widgets/Overlay.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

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
  // Esc, Backspace and Delete carry control characters: keys of their own, never a code's.
  const bool control =
      std::any_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
  if (!control && !text.trimmed().isEmpty()) {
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
  // Key events aimed at widgets inside the content reach us through this filter, and so do
  // the closing of menus and sheets, after which the focus is ours again.
  qApp->installEventFilter(this);
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    // Focus that lands on a button outside (a header or sidebar button, the one a closed menu
    // hands it back to) or nowhere would take the next scan's keys: the code would be lost.
    if (!on_ || (now && (now == this || isAncestorOf(now) || isTextInputWidget(now)))) return;
    if (now && now->window() != window()) return;  // another window (a dialog) has its own keys
    scheduleFocusRule();
  });
}

ScanCapture::~ScanCapture() {
  // Neither the focus signal nor the filter may reach us while our content is torn down.
  if (qApp) {
    qApp->removeEventFilter(this);
    disconnect(qApp, nullptr, this, nullptr);
  }
}

void ScanCapture::setOn(bool on) {
  on_ = on;
  if (on) scheduleFocusRule();
}

void ScanCapture::scheduleFocusRule() {
  if (rulePending_) return;
  rulePending_ = true;
  QTimer::singleShot(0, this, [this] {
    rulePending_ = false;
    applyFocusRule();
  });
}

bool ScanCapture::covered() const {
  if (QApplication::activePopupWidget()) return true;
  const QWidget* root = window();
  for (QObject* child : root->children()) {
    auto* w = qobject_cast<QWidget*>(child);
    if (!w || !w->isVisible() || w->isAncestorOf(this)) continue;
    if (qobject_cast<BottomSheet*>(w) || qobject_cast<ModalOverlay*>(w)) return true;
  }
  return false;
}

bool ScanCapture::textFieldHasFocus() const {
  QWidget* f = QApplication::focusWidget();
  if (!f || f == this) return false;
  return isTextInputWidget(f);
}

void ScanCapture::applyFocusRule() {
  // Under a menu or a sheet the focus belongs to it; their closing runs the rule again.
  if (!on_ || !isVisible() || covered()) return;
  QWidget* f = QApplication::focusWidget();
  if (f && (f == this || isAncestorOf(f))) return;
  if (textFieldHasFocus()) return;
  setFocus(Qt::OtherFocusReason);
}

void ScanCapture::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  scheduleFocusRule();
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

bool ScanCapture::ownsKey(QObject* receiver) const {
  auto* w = qobject_cast<QWidget*>(receiver);
  if (!w || w == this) return false;
  // A key sent to a widget inside the content (bubbling up to us).
  if (isAncestorOf(w)) return w == QApplication::focusWidget();
  // A key that reached the window itself because nothing holds the focus (a closed menu or
  // sheet took it along): nobody else would take it.
  return w == window() && !QApplication::focusWidget() && on_ && isVisible() && !covered();
}

bool ScanCapture::eventFilter(QObject* o, QEvent* e) {
  switch (e->type()) {
    case QEvent::KeyPress:
      if (ownsKey(o) && handleKey(static_cast<QKeyEvent*>(e))) return true;
      break;
    case QEvent::Hide:
      // A menu closed, or a sheet or dialog over our window went.
      if (on_ && o->isWidgetType()) {
        auto* w = static_cast<QWidget*>(o);
        if (w->windowType() == Qt::Popup ||
            ((qobject_cast<BottomSheet*>(w) || qobject_cast<ModalOverlay*>(w)) && w->parentWidget() == window()))
          scheduleFocusRule();
      }
      break;
    default: break;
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
