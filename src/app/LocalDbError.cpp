/*
 * Builds the screen for a local database file that cannot be used and decides what its action will
 * do. For damage, the unsent changes are read and the kept file's name is worked out while the
 * screen is made, but the file is moved only when the action runs. Other failures get an action
 * that restarts and nothing more. storeFileFailureOf turns a start-up exception into the failure
 * kind that makes this choice.
 */
#include "app/LocalDbError.h"

#include "data/shared/AppSchema.h"
#include "data/sync/LocalDataReset.h"
#include "platform/db/UnsentChanges.h"
#include "platform/host/HostBridge.h"
#include "platform/log/Console.h"
#include "ui/screens/ScreenRegistry.h"

#include <QFile>
#include <QFileInfo>
#include <memory>

namespace zanvo::app {

QString asideNameFor(const QString& dbPath, const QDateTime& nowLocal) {
  // As moveLocalDatabaseAside names it.
  const QString stamp = nowLocal.toString("yyyyMMdd-HHmmss");
  // With pos_app.db the first candidate is pos_app.db.unreadable-<stamp>; if that is taken, the
  // next ends in "-2", then "-3". A leftover -wal or -shm also counts as taken, because SQLite
  // pairs those files with a database by name. The name is only looked up here, not reserved.
  QString base = dbPath + ".unreadable-" + stamp;
  for (int n = 2; QFile::exists(base) || QFile::exists(base + "-wal") || QFile::exists(base + "-shm"); ++n)
    base = dbPath + ".unreadable-" + stamp + "-" + QString::number(n);
  return QFileInfo(base).fileName();
}

QWidget* createLocalDbErrorScreen(std::optional<StoreFileFailure> failure, const QString& errorText,
                                  const QString& dbPath, bool diskFull) {
  ui::ScreenContext ctx;
  ctx.args["errorText"] = errorText;
  ctx.args["dbPath"] = dbPath;
  // An empty `failure` also compares unequal to `damaged`, so an unknown error takes this branch
  // and moves nothing. readOnly wins over diskFull when both hold.
  if (failure != StoreFileFailure::damaged) {
    // Moving the file would hide the user's data behind a fresh database: the permissions, the
    // disk's room, or whatever else failed, need mending.
    ctx.args["variant"] = failure == StoreFileFailure::readOnly ? QStringLiteral("readOnly")
                          : diskFull                           ? QStringLiteral("diskFull")
                                                               : QStringLiteral("failed");
    ctx.onAction = [] { hostBridge().restartApp(); };
    return ui::ScreenRegistry::instance().create(ui::screen::localDbError, ctx);
  }
  // Read before anything is moved: the changes that never reached the server.
  auto unsent = std::make_shared<UnsentChanges>(readUnsentChanges(dbPath));
  // Taken once and used for both the name on the screen and the later move, so the two carry the
  // same stamp however long the user waits.
  const QDateTime now = QDateTime::currentDateTime();
  const QString aside = asideNameFor(dbPath, now);
  // A queue that stopped reading is logged even when nothing was found, since zero may then not be
  // the true count.
  if (unsent->found() > 0 || !unsent->complete)
    consoleLine(QStringLiteral("Local database damaged: %1 unsent changes read (%2 whole)%3; the file is kept as %4")
                    .arg(unsent->found())
                    .arg(unsent->whole.size())
                    .arg(unsent->complete ? QString() : " before the queue stopped reading (" + unsent->error + ")")
                    .arg(aside));
  ctx.args["variant"] = QStringLiteral("damaged");
  ctx.args["asideName"] = aside;
  ctx.args["unsentFound"] = unsent->found();
  ctx.args["unsentCarried"] = qint64(unsent->whole.size());
  ctx.args["unsentComplete"] = unsent->complete;
  // Captured by value because the action runs after this function has returned; the shared pointer
  // keeps the changes read earlier alive until then.
  ctx.onAction = [dbPath, now, unsent] {
    // The move comes first: opening `dbPath` before it would meet the damaged file instead of
    // making a fresh one.
    setProgramDatabaseAside(dbPath, now);
    if (!unsent->whole.empty()) {
      // Failing here loses nothing: the set-aside file still holds them, and the screen named it.
      try {
        auto fresh = LocalStore::open(dbPath, appSchema());
        const qint64 carried = carryUnsentChanges(*fresh, *unsent);
        consoleLine(QStringLiteral("Carried %1 unsent changes into the fresh local database").arg(carried));
      } catch (const std::exception& e) {
        consoleLine("Could not carry the unsent changes into a fresh local database: " + QString::fromUtf8(e.what()));
      }
    }
    // Reached whether or not the carrying worked, and after `fresh` has gone out of scope.
    hostBridge().restartApp();
  };
  return ui::ScreenRegistry::instance().create(ui::screen::localDbError, ctx);
}

std::optional<StoreFileFailure> storeFileFailureOf(const std::exception& error) {
  // The `zanvo::` is needed: inside this namespace the plain name finds this function and hides
  // the one that takes a result code. Errors that are not an SqliteError give no failure kind.
  if (auto* sqlite = dynamic_cast<const SqliteError*>(&error)) return zanvo::storeFileFailureOf(sqlite->resultCode());
  return std::nullopt;
}

}  // namespace zanvo::app
