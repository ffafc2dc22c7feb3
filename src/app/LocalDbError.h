#pragma once
// The local-database error screen, shown by start-up when the file cannot be opened and by
// the root view when a statement (or the integrity check) finds it damaged or unwritable while
// the program runs.
#include "platform/db/LocalStore.h"

#include <QDateTime>
#include <QString>
#include <QWidget>
#include <optional>

namespace zanvo::app {

// Damage gets the screen that sets the file (and its -wal/-shm) aside and restarts: before
// that, what can be read of its upload queue is counted and said, and the entries that read
// back whole are carried into the fresh database's queue. A permissions problem (read-only or
// missing file or folder) gets the screen that says so and only restarts; so does any other
// failure: nothing is moved unless the file is known to be damaged. A full disk (`diskFull`)
// gets the screen that names it.
QWidget* createLocalDbErrorScreen(std::optional<StoreFileFailure> failure, const QString& errorText,
                                  const QString& dbPath, bool diskFull = false);

// The failure a start-up error stands for (an SqliteError's code), if any.
std::optional<StoreFileFailure> storeFileFailureOf(const std::exception& error);

// The name a damaged file at `dbPath` is kept under when set aside at `nowLocal`.
QString asideNameFor(const QString& dbPath, const QDateTime& nowLocal);

}  // namespace zanvo::app
