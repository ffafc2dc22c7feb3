#pragma once
// A connection of a worker thread's own to the store's file (the read worker's, the download's
// writer's): run as the store's SqlExecutor, with every statement prepared once and kept for the
// connection's life. Touched on its worker thread only; subclasses open the file their way.
#include "platform/db/LocalStore.h"

#include <QString>
#include <map>

struct sqlite3;
struct sqlite3_stmt;

namespace zanvo {

class WorkerConnection : public SqlExecutor {
public:
  WorkerConnection() = default;
  WorkerConnection(const WorkerConnection&) = delete;
  WorkerConnection& operator=(const WorkerConnection&) = delete;
  ~WorkerConnection() override;

  ExecResult execute(const QString& sql, const SqlArgs& args) override;
  Rows getAll(const QString& sql, const SqlArgs& args) override;
  sqlite3* connection() override { return db_; }

protected:
  // Opens `path` with `flags` (SQLITE_OPEN_*) unless open; a failure throws SqliteError naming
  // `what`. Returns whether it opened the file just now, for the subclass's own settings.
  bool openFile(const QString& path, int flags, const QString& what);
  // Runs a statement with no values and no rows (BEGIN, COMMIT, a pragma).
  void run(const char* sql);
  [[noreturn]] void fail(int rc, const QString& sql) const;

  sqlite3* db_ = nullptr;

private:
  sqlite3_stmt* prepared(const QString& sql, const SqlArgs& args);

  std::map<QString, sqlite3_stmt*> statements_;
};

}  // namespace zanvo
