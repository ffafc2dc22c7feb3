#include "app/LocalDbError.h"

#include "data/sync/LocalDataReset.h"
#include "platform/host/HostBridge.h"
#include "ui/screens/ScreenRegistry.h"

#include <QDateTime>

namespace zanvo::app {

QWidget* createLocalDbErrorScreen(std::optional<StoreFileFailure> failure, const QString& errorText,
                                  const QString& dbPath) {
  ui::ScreenContext ctx;
  ctx.args["errorText"] = errorText;
  if (failure == StoreFileFailure::readOnly) {
    // Moving the file would hide the user's data behind a fresh database; the permissions
    // are what needs mending.
    ctx.args["readOnly"] = true;
    ctx.onAction = [] { hostBridge().restartApp(); };
  } else {
    ctx.onAction = [dbPath] {
      setProgramDatabaseAside(dbPath, QDateTime::currentDateTime());
      hostBridge().restartApp();
    };
  }
  return ui::ScreenRegistry::instance().create("LocalDbErrorScreen", ctx);
}

std::optional<StoreFileFailure> storeFileFailureOf(const std::exception& error) {
  if (auto* sqlite = dynamic_cast<const SqliteError*>(&error)) return zanvo::storeFileFailureOf(sqlite->resultCode());
  return std::nullopt;
}

}  // namespace zanvo::app
