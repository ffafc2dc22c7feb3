#include "platform/host/HostBridge.h"
#include "platform/errors/Errors.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTimer>

namespace zanvo {

void ProcessHostBridge::restartApp() {
  const QString exe = QCoreApplication::applicationFilePath();
  QStringList args = QCoreApplication::arguments();
  if (!args.isEmpty()) args.removeFirst();
  if (!QProcess::startDetached(exe, args)) throw ProcessStartError("Could not start " + exe);
  // Leave the event loop after the caller's current step has finished.
  QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
}

void FakeHostBridge::restartApp() {
  if (failure) failure();
  ++restarts;
}

namespace {
std::shared_ptr<HostBridge>& slot() {
  static std::shared_ptr<HostBridge> s;
  return s;
}
}  // namespace

HostBridge& hostBridge() {
  if (!slot()) slot() = std::make_shared<ProcessHostBridge>();
  return *slot();
}
void setHostBridge(std::shared_ptr<HostBridge> bridge) { slot() = std::move(bridge); }

}  // namespace zanvo
