#include "ui/widgets/ComboWheelGuard.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QWheelEvent>

namespace zanvo::ui {

namespace {

class Guard : public QObject {
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Polish) {
      // A combo box focused by the wheel would take the next turn as a change of value.
      if (auto* combo = qobject_cast<QComboBox*>(o); combo && combo->focusPolicy() == Qt::WheelFocus)
        combo->setFocusPolicy(Qt::StrongFocus);
      return false;
    }
    if (e->type() != QEvent::Wheel) return false;
    auto* combo = qobject_cast<QComboBox*>(o);
    if (!combo || focused(combo)) return false;
    // Handed to the widgets under the combo box, nearest first, as an unhandled wheel would
    // be: the first that takes it (a scroll area) scrolls.
    auto* wheel = static_cast<QWheelEvent*>(e);
    const QPointF global = wheel->globalPosition();
    for (QWidget* w = combo->parentWidget(); w; w = w->parentWidget()) {
      QWheelEvent copy(w->mapFromGlobal(global), global, wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(),
                       wheel->modifiers(), wheel->phase(), wheel->inverted(), wheel->source());
      copy.ignore();
      QCoreApplication::sendEvent(w, &copy);
      if (copy.isAccepted() || w->isWindow() || w->testAttribute(Qt::WA_NoMousePropagation)) break;
    }
    // Taken here either way, so the combo box below keeps its value and no widget gets the
    // same turn twice.
    wheel->accept();
    return true;
  }

private:
  static bool focused(const QComboBox* combo) {
    return combo->hasFocus() || (combo->lineEdit() && combo->lineEdit()->hasFocus());
  }
};

QPointer<QObject> g_guard;

}  // namespace

QObject* comboWheelGuard() {
  if (!g_guard && qApp) g_guard = new Guard(qApp);
  return g_guard;
}

void installComboWheelGuard() {
  static QPointer<QObject> installed;
  QObject* guard = comboWheelGuard();
  if (!guard || installed == guard) return;
  qApp->installEventFilter(guard);
  installed = guard;
}

}  // namespace zanvo::ui
