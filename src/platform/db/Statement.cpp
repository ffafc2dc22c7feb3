#include "platform/db/Statement.h"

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
      case QMetaType::Char:
        rc = sqlite3_bind_int64(st, i, v.toLongLong());
        break;
      case QMetaType::ULongLong:
      case QMetaType::ULong:
        rc = sqlite3_bind_int64(st, i, qint64(v.toULongLong()));
        break;
      case QMetaType::Double:
      case QMetaType::Float:
        rc = sqlite3_bind_double(st, i, v.toDouble());
        break;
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

}  // namespace zanvo::sqlstep
