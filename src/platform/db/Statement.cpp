#include "platform/db/Statement.h"

#include "platform/db/LocalStore.h"
#include "platform/errors/Errors.h"

#include <QDateTime>
#include <sqlite3.h>

namespace zanvo::sqlstep {

namespace {
// Binds a text as UTF-8. Most bound texts are short and ASCII (ids, times, codes): those are
// copied byte by byte into a buffer on the stack, saving the heap copy of QString::toUtf8 and
// the QVariant copy of toString on every value of every statement; SQLite copies the bytes.
int bindText(sqlite3_stmt* st, int i, const QString& s) {
  constexpr qsizetype kShort = 256;
  const qsizetype n = s.size();
  if (n <= kShort) {
    char buf[kShort];
    const char16_t* in = reinterpret_cast<const char16_t*>(s.constData());
    qsizetype k = 0;
    for (; k < n && in[k] < 0x80; ++k) buf[k] = char(in[k]);
    // `buf` is never a null pointer, so a null QString binds as empty text, as toUtf8 gave.
    if (k == n) return sqlite3_bind_text64(st, i, buf, sqlite3_uint64(n), SQLITE_TRANSIENT, SQLITE_UTF8);
  }
  const QByteArray b = s.toUtf8();
  return sqlite3_bind_text64(st, i, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
}
}  // namespace

int bindValue(sqlite3_stmt* st, int i, const QVariant& v) {
  int rc = SQLITE_OK;
  if (v.isNull() || !v.isValid()) {
    rc = sqlite3_bind_null(st, i);
  } else {
    switch (v.typeId()) {
      case QMetaType::QString: rc = bindText(st, i, *static_cast<const QString*>(v.constData())); break;
      case QMetaType::Bool: rc = sqlite3_bind_int(st, i, v.toBool() ? 1 : 0); break;
      case QMetaType::Int:
      case QMetaType::UInt:
      case QMetaType::Long:
      case QMetaType::LongLong:
      case QMetaType::Short:
      case QMetaType::Char: rc = sqlite3_bind_int64(st, i, v.toLongLong()); break;
      case QMetaType::ULongLong:
      case QMetaType::ULong: rc = sqlite3_bind_int64(st, i, qint64(v.toULongLong())); break;
      case QMetaType::Double:
      case QMetaType::Float: rc = sqlite3_bind_double(st, i, v.toDouble()); break;
      case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        rc = sqlite3_bind_blob64(st, i, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
        break;
      }
      case QMetaType::QDateTime: {
        const QByteArray s = v.toDateTime().toUTC().toString(Qt::ISODateWithMs).toUtf8();
        rc = sqlite3_bind_text64(st, i, s.constData(), sqlite3_uint64(s.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
      }
      default: {
        const QByteArray s = v.toString().toUtf8();
        rc = sqlite3_bind_text64(st, i, s.constData(), sqlite3_uint64(s.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
      }
    }
  }
  return rc;
}

Prepared::Prepared(sqlite3* db, QString sql) : db_(db), sql_(std::move(sql)) {
  const QByteArray utf8 = sql_.toUtf8();
  if (const int rc = sqlite3_prepare_v2(db_, utf8.constData(), int(utf8.size()), &st_, nullptr); rc != SQLITE_OK)
    fail(rc);
}

void Prepared::bind(const SqlArgs& args) {
  for (int i = 0; i < args.size(); ++i)
    if (const int rc = bindValue(st_, i + 1, args[i]); rc != SQLITE_OK) fail(rc);
}

bool Prepared::step() {
  const int rc = sqlite3_step(st_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  sqlite3_reset(st_);
  fail(rc);
}

void Prepared::run() {
  const int rc = sqlite3_step(st_);
  if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
    sqlite3_reset(st_);
    fail(rc);
  }
  sqlite3_reset(st_);
}

void Prepared::fail(int rc) const {
  QString text = QString::fromUtf8(sqlite3_errmsg(db_));
  if (text.isEmpty()) text = QString::fromUtf8(sqlite3_errstr(rc));
  text += QStringLiteral(" (in: ") + sql_.simplified().left(300) + QLatin1Char(')');
  const int code = sqlite3_extended_errcode(db_);
  LocalStore::noteFailure(db_, code, text);
  throw SqliteError(text, code, sql_);
}

}  // namespace zanvo::sqlstep
