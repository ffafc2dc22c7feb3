/*
 * Runs SQL through SQLite, turning rows into Qt JSON and failed calls into DbError. all(), one()
 * and scalar() borrow a prepared statement from the cache and wrap it in a Stmt, which binds the
 * arguments, steps, and resets the statement when it goes. open() comes first, since it makes the
 * connection they share. A WorkBudget hooks into that connection while it lives, counting SQLite's
 * steps by callback and the rows all() reads.
 */
#include "Db.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>

namespace zanvo::ls {

namespace {
// The error is read back from the connection, so this must follow the failed call at once, before
// another call replaces it.
[[noreturn]] void fail(sqlite3* db, int rc) {
  throw DbError(sqlite3_extended_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)));
  (void)rc;
}
}  // namespace

Stmt::Stmt(sqlite3* db, const QString& sql) : db_(db) {
  const QByteArray s = sql.toUtf8();
  int rc = sqlite3_prepare_v2(db_, s.constData(), int(s.size()), &st_, nullptr);
  if (rc != SQLITE_OK) fail(db_, rc);
}

Stmt::~Stmt() {
  if (owned_) {
    sqlite3_finalize(st_);
  } else {
    // Needed even when rows remain, as after one(), so the statement holds no read open; a reset
    // keeps the bindings, hence the separate clear.
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
  }
}

Stmt& Stmt::bind(int index, const QJsonValue& v) {
  switch (v.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined: return bindNull(index);
    case QJsonValue::Bool: return bind(index, qint64(v.toBool() ? 1 : 0));
    case QJsonValue::Double: {
      const double d = v.toDouble();
      // JSON has one number type: 3.0 is bound as the integer 3, while 2.5 stays a real. The limit
      // lies just under 2^53, up to which a double holds each whole number exactly.
      if (d == double(qint64(d)) && d > -9.0e15 && d < 9.0e15) return bind(index, qint64(d));
      return bindDouble(index, d);
    }
    case QJsonValue::String: return bind(index, v.toString());
    case QJsonValue::Array:
      return bind(index, QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)));
    case QJsonValue::Object:
      return bind(index, QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact)));
  }
  return bindNull(index);
}

Stmt& Stmt::bind(int index, const QString& v) {
  const QByteArray b = v.toUtf8();
  // SQLITE_TRANSIENT has SQLite copy the bytes, since b is gone before the statement runs.
  if (sqlite3_bind_text(st_, index, b.constData(), int(b.size()), SQLITE_TRANSIENT) != SQLITE_OK) fail(db_, 0);
  return *this;
}

Stmt& Stmt::bind(int index, qint64 v) {
  if (sqlite3_bind_int64(st_, index, v) != SQLITE_OK) fail(db_, 0);
  return *this;
}

Stmt& Stmt::bindDouble(int index, double v) {
  if (sqlite3_bind_double(st_, index, v) != SQLITE_OK) fail(db_, 0);
  return *this;
}

Stmt& Stmt::bindNull(int index) {
  if (sqlite3_bind_null(st_, index) != SQLITE_OK) fail(db_, 0);
  return *this;
}

Stmt& Stmt::bindAll(const std::vector<QJsonValue>& values) {
  for (size_t i = 0; i < values.size(); ++i) bind(int(i) + 1, values[i]);
  return *this;
}

bool Stmt::step() {
  int rc = sqlite3_step(st_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  fail(db_, rc);
}

// Rows are dropped, but stepping to the end matters: outside a transaction, a write commits only
// when its statement finishes.
void Stmt::run() {
  while (step()) {
  }
}

void Stmt::reset() {
  sqlite3_reset(st_);
  sqlite3_clear_bindings(st_);
}

int Stmt::columnCount() const { return sqlite3_column_count(st_); }
QString Stmt::columnName(int i) const { return QString::fromUtf8(sqlite3_column_name(st_, i)); }
bool Stmt::isNull(int i) const { return sqlite3_column_type(st_, i) == SQLITE_NULL; }

QString Stmt::text(int i) const {
  // The order counts: sqlite3_column_text may convert the value to UTF-8, and sqlite3_column_bytes
  // then gives the converted length.
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, i));
  return p ? QString::fromUtf8(p, sqlite3_column_bytes(st_, i)) : QString();
}

QByteArray Stmt::utf8(int i) const {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, i));
  return p ? QByteArray(p, sqlite3_column_bytes(st_, i)) : QByteArray();
}

qint64 Stmt::integer(int i) const { return sqlite3_column_int64(st_, i); }
double Stmt::real(int i) const { return sqlite3_column_double(st_, i); }

QJsonValue Stmt::value(int i) const {
  switch (sqlite3_column_type(st_, i)) {
    case SQLITE_INTEGER: return QJsonValue(qint64(sqlite3_column_int64(st_, i)));
    case SQLITE_FLOAT: return QJsonValue(sqlite3_column_double(st_, i));
    case SQLITE_NULL: return QJsonValue(QJsonValue::Null);
    default: return QJsonValue(text(i));
  }
}

QJsonObject Stmt::rowObject() const {
  QJsonObject o;
  // Of two columns with one name, the later value replaces the earlier, so such joins need
  // aliases.
  for (int i = 0; i < columnCount(); ++i) o.insert(columnName(i), value(i));
  return o;
}

Db::~Db() {
  for (const auto& [sql, st] : cache_) sqlite3_finalize(st);
  if (db_) sqlite3_close_v2(db_);
}

// Keyed by the exact text, so values belong in the arguments. The cache keeps ownership, and a
// returned pointer lasts until a later miss finds the cache full.
sqlite3_stmt* Db::cached(const QString& sql) {
  auto it = cache_.find(sql);
  if (it != cache_.end()) return it->second;
  // Statements built from a request's filters vary without end: the cache starts over when full.
  if (cache_.size() >= 256) {
    for (const auto& [text, st] : cache_) sqlite3_finalize(st);
    cache_.clear();
  }
  const QByteArray s = sql.toUtf8();
  sqlite3_stmt* st = nullptr;
  const int rc = sqlite3_prepare_v3(db_, s.constData(), int(s.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr);
  if (rc != SQLITE_OK) fail(db_, rc);
  cache_.emplace(sql, st);
  return st;
}

void Db::open(const QString& path) {
  const QByteArray p = path.toUtf8();
  int rc = sqlite3_open_v2(p.constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                           nullptr);
  if (rc != SQLITE_OK) fail(db_, rc);
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, 5000);
  // Must precede the first WAL access, or SQLite would still use the shared-memory file.
  if (alone_) exec("PRAGMA locking_mode=EXCLUSIVE");
  exec("PRAGMA journal_mode=WAL");
  exec("PRAGMA synchronous=NORMAL");
  exec("PRAGMA foreign_keys=ON");
  // PostgreSQL's LIKE is case-sensitive; ILIKE is built on lower() instead.
  exec("PRAGMA case_sensitive_like=ON");
}

void Db::exec(const QString& sql) {
  char* err = nullptr;
  const QByteArray s = sql.toUtf8();
  if (sqlite3_exec(db_, s.constData(), nullptr, nullptr, &err) != SQLITE_OK) {
    QString msg = err ? QString::fromUtf8(err) : QStringLiteral("sqlite error");
    sqlite3_free(err);
    throw DbError(sqlite3_extended_errcode(db_), msg);
  }
}

std::vector<QJsonObject> Db::all(const QString& sql, const std::vector<QJsonValue>& args) {
  std::lock_guard lock(mu_);
  Stmt st(db_, cached(sql));
  st.bindAll(args);
  std::vector<QJsonObject> rows;
  std::vector<QString> names;  // made once, not once per row
  while (st.step()) {
    if (budget_) budget_->countRow();
    if (names.empty())
      for (int i = 0; i < st.columnCount(); ++i) names.push_back(st.columnName(i));
    QJsonObject o;
    for (int i = 0; i < int(names.size()); ++i) o.insert(names[size_t(i)], st.value(i));
    rows.push_back(std::move(o));
  }
  return rows;
}

std::optional<QJsonObject> Db::one(const QString& sql, const std::vector<QJsonValue>& args) {
  std::lock_guard lock(mu_);
  Stmt st(db_, cached(sql));
  st.bindAll(args);
  if (st.step()) return st.rowObject();
  return std::nullopt;
}

// No row and a NULL in the first column both give JSON null.
QJsonValue Db::scalar(const QString& sql, const std::vector<QJsonValue>& args) {
  std::lock_guard lock(mu_);
  Stmt st(db_, cached(sql));
  st.bindAll(args);
  if (st.step()) return st.value(0);
  return QJsonValue(QJsonValue::Null);
}

qint64 Db::changes() const { return sqlite3_changes64(db_); }

namespace {
constexpr int kStepsPerTick = 1000;
}

// SQLite keeps one progress handler per connection, so an inner budget takes over from the outer
// one, which counts nothing until it is restored.
WorkBudget::WorkBudget(Db& db, qint64 maxSteps, qint64 maxRows)
    : db_(db), outer_(db.budget_), maxSteps_(maxSteps), maxRows_(maxRows) {
  db_.budget_ = this;
  sqlite3_progress_handler(db_.handle(), kStepsPerTick, &WorkBudget::tick, this);
}

// Nested budgets must end in the reverse order of their making, or a dead one would be put back.
WorkBudget::~WorkBudget() {
  db_.budget_ = outer_;
  if (outer_) sqlite3_progress_handler(db_.handle(), kStepsPerTick, &WorkBudget::tick, outer_);
  else sqlite3_progress_handler(db_.handle(), 0, nullptr, nullptr);
}

// A nonzero answer makes SQLite interrupt the running statement, which step() throws as DbError.
// Steps add up across statements, in thousands: with maxSteps 2500 the third tick brings 3000 and
// stops it.
int WorkBudget::tick(void* self) {
  auto* b = static_cast<WorkBudget*>(self);
  b->steps_ += kStepsPerTick;
  return b->exhausted() ? 1 : 0;
}

// With maxRows 100 the 101st row throws. rows_ stays past the limit, so exhausted() holds and the
// next tick stops a later statement too.
void WorkBudget::countRow() {
  if (++rows_ > maxRows_) throw DbError(SQLITE_INTERRUPT, QStringLiteral("row budget exhausted"));
}

}  // namespace zanvo::ls
