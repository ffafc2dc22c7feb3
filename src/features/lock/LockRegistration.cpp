// The lock screen the root view shows while the app lock is on, and "lock now".
#include "data/auth/AppLock.h"
#include "data/auth/AuthActions.h"
#include "data/shared/Session.h"
#include "features/lock/LockScreen.h"
#include "ui/screens/ScreenRegistry.h"

namespace zanvo::features {

namespace {
QString signedInName(state::ProviderContainer& c) {
  const auto& row = c.read(currentUserRowProvider);
  if (!row.hasValue() || !row.value()) return QString();
  return row.value()->value("full_name").toString();
}
}  // namespace

ZANVO_REGISTER_SCREENS(lock) {
  registry.addScreen(ui::screen::lock, [](ui::ScreenContext& ctx) -> QWidget* {
    state::ProviderContainer* container = ctx.container;
    LockScreenActions actions;
    actions.verify = [container](const QString& pin) { return container->read(appLockProvider).verify(pin); };
    actions.pendingUploadCount = [] { return authActions().pendingUploadCount(); };
    actions.performSignOut = [] { authActions().performSignOut(); };
    return new LockScreen(actions, signedInName(*container));
  });
  registry.addAction(ui::action::lockNow, [](ui::ScreenContext& ctx) { lockAppNow(*ctx.container); });
  // The PIN sheet on its own, for other areas (settings) to open on a bottom sheet.
  registry.addScreen(ui::screen::setPinSheet, [](ui::ScreenContext&) -> QWidget* { return new SetPinSheet; });
}

}  // namespace zanvo::features
