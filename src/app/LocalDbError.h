#pragma once
// The local-database error screen, shown by start-up when the file cannot be opened and by
// the root view when a statement finds it damaged or read-only while the program runs.
#include "platform/db/LocalStore.h"

#include <QString>
#include <QWidget>
#include <optional>

namespace zanvo::app {

// A read-only file gets the screen that says so and restarts; anything else the screen that
// sets the file (and its -wal/-shm) aside and restarts.
QWidget* createLocalDbErrorScreen(std::optional<StoreFileFailure> failure, const QString& errorText,
                                  const QString& dbPath);

// The failure a start-up error stands for (an SqliteError's code), if any.
std::optional<StoreFileFailure> storeFileFailureOf(const std::exception& error);

}  // namespace zanvo::app
