#pragma once
// A thin RAII layer over the SQLite C API for the local backend's one database file.
// Every public call expects the caller to hold Db::mutex().
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariant>
#include <mutex>
#include <optional>
#include <sqlite3.h>
#include <unordered_map>
#include <stdexcept>
#include <vector>

namespace zanvo::ls {

// A failed statement; `sqliteCode` is the extended result code.
struct DbError : std::runtime_error {
  int sqliteCode;
  DbError(int code, const QString& message) : std::runtime_error(message.toStdString()), sqliteCode(code) {}
};

class Stmt {
public:
  Stmt(sqlite3* db, const QString& sql);
  // A statement kept by its owner (Db's cache): reset for its next use instead of finalized.
  Stmt(sqlite3* db, sqlite3_stmt* borrowed) : db_(db), st_(borrowed), owned_(false) {}
  ~Stmt();
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;

  Stmt& bind(int index, const QJsonValue& v);  // 1-based
  Stmt& bind(int index, const QString& v);
  Stmt& bind(int index, qint64 v);
  Stmt& bindDouble(int index, double v);
  Stmt& bindNull(int index);
  Stmt& bindAll(const std::vector<QJsonValue>& values);

  bool step();  // true: a row is ready
  void run();   // steps until done
  void reset();

  int columnCount() const;
  QString columnName(int i) const;
  bool isNull(int i) const;
  QString text(int i) const;
  QByteArray utf8(int i) const;  // the text as SQLite holds it, without a round trip through QString
  qint64 integer(int i) const;
  double real(int i) const;
  QJsonValue value(int i) const;  // typed by what SQLite holds
  QJsonObject rowObject() const;  // every column by name

private:
  sqlite3* db_;
  sqlite3_stmt* st_ = nullptr;
  bool owned_ = true;
};

class WorkBudget;

class Db {
public:
  ~Db();
  void open(const QString& path);
  // Before open(), when the disk is full: the database is kept for this process alone, so
  // SQLite holds its WAL index in memory rather than in a -shm file it could not make.
  void keepToItself() { alone_ = true; }
  sqlite3* handle() const { return db_; }
  std::recursive_mutex& mutex() { return mu_; }

  void exec(const QString& sql);
  // Runs a query and returns every row as an object.
  std::vector<QJsonObject> all(const QString& sql, const std::vector<QJsonValue>& args = {});
  std::optional<QJsonObject> one(const QString& sql, const std::vector<QJsonValue>& args = {});
  QJsonValue scalar(const QString& sql, const std::vector<QJsonValue>& args = {});
  qint64 changes() const;

  // Runs `fn` inside a transaction (a savepoint when nested); rolls back when it throws.
  template <typename Fn>
  auto transaction(Fn&& fn) {
    const QString name = QStringLiteral("sp%1").arg(++depth_);
    exec(QStringLiteral("SAVEPOINT ") + name);
    try {
      if constexpr (std::is_void_v<decltype(fn())>) {
        fn();
        exec(QStringLiteral("RELEASE ") + name);
        --depth_;
      } else {
        auto r = fn();
        exec(QStringLiteral("RELEASE ") + name);
        --depth_;
        return r;
      }
    } catch (...) {
      // After some failures (a full disk) SQLite has already rolled the whole transaction
      // back, and there is no savepoint left to return to.
      if (!sqlite3_get_autocommit(db_)) {
        exec(QStringLiteral("ROLLBACK TO ") + name);
        exec(QStringLiteral("RELEASE ") + name);
      }
      --depth_;
      throw;
    }
  }

private:
  friend class WorkBudget;
  // The statements of all(), one() and scalar(), prepared once: a read that embeds rows runs
  // the same statement once per parent row.
  sqlite3_stmt* cached(const QString& sql);
  std::unordered_map<QString, sqlite3_stmt*> cache_;
  sqlite3* db_ = nullptr;
  bool alone_ = false;
  std::recursive_mutex mu_;
  int depth_ = 0;
  WorkBudget* budget_ = nullptr;
};

// Bounds the work of the statements run while it lives (with Db::mutex() held): past
// `maxSteps` steps of SQLite's virtual machine, or past `maxRows` rows read through all(),
// the running statement stops with a DbError (SQLITE_INTERRUPT); exhausted() and
// rowsExhausted() tell why.
class WorkBudget {
public:
  WorkBudget(Db& db, qint64 maxSteps, qint64 maxRows);
  ~WorkBudget();
  WorkBudget(const WorkBudget&) = delete;
  WorkBudget& operator=(const WorkBudget&) = delete;
  bool exhausted() const { return steps_ > maxSteps_ || rowsExhausted(); }
  bool rowsExhausted() const { return rows_ > maxRows_; }

private:
  friend class Db;
  static int tick(void* self);
  void countRow();
  Db& db_;
  WorkBudget* outer_;
  qint64 maxSteps_;
  qint64 maxRows_;
  qint64 steps_ = 0;
  qint64 rows_ = 0;
};

}  // namespace zanvo::ls
