/*
 * Passes every event through one try block and turns whatever a handler throws into a console
 * banner headed by the toolkit area of the event's type. Errors derived from std::exception are
 * also reported with that area as their context; other thrown values only reach the console.
 */
#include "app/ZanvoApplication.h"

#include "core/crash/CrashReporting.h"
#include "platform/db/NumberLocale.h"
#include "platform/errors/Errors.h"
#include "platform/log/Console.h"

#include <QEvent>

namespace zanvo::app {

// Done in the body because the QApplication base is built first and on Unix sets the C locale from
// the environment, which would undo an earlier call.
ZanvoApplication::ZanvoApplication(int& argc, char** argv) : QApplication(argc, argv) { useCNumberLocale(); }

QString toolkitAreaFor(const QEvent* event) {
  switch (event->type()) {
    case QEvent::Paint: return QStringLiteral("rendering library");
    case QEvent::Resize:
    case QEvent::LayoutRequest: return QStringLiteral("layout");
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: return QStringLiteral("gesture");
    default: return QStringLiteral("widgets library");
  }
}

bool ZanvoApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    const QString area = toolkitAreaFor(event);
    const QString text = dynamic_cast<const AppError*>(&e) ? static_cast<const AppError&>(e).toString() : QString::fromUtf8(e.what());
    consoleLine("══╡ EXCEPTION CAUGHT BY " + area.toUpper() + " ╞══\n" + text);
    reportHandled(e, {}, area);
  } catch (...) {
    consoleLine("══╡ EXCEPTION CAUGHT BY " + toolkitAreaFor(event).toUpper() + " ╞══\nunknown exception");
  }
  // Reached only after an exception: the event counts as not handled.
  return false;
}

}  // namespace zanvo::app
