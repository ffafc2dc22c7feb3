// Values bound to a statement reach SQLite as the kind and bytes they are: texts of any length
// and script as UTF-8 (a null QString as empty text, not NULL), numbers as numbers, bytes as a
// blob, a time as UTC text, and a missing value as NULL.
#include "platform/db/Statement.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <sqlite3.h>

using namespace zanvo;

namespace {

struct Bound {
  QByteArray type;   // SQLite's typeof()
  QByteArray bytes;  // the value as SQLite hands it back as text (its UTF-8 bytes)
};

// Binds `v` to `SELECT typeof(?1), ?1` on a database in memory.
Bound bindAndRead(sqlite3* db, const QVariant& v) {
  sqlite3_stmt* st = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT typeof(?1), CAST(?1 AS BLOB)", -1, &st, nullptr), SQLITE_OK);
  EXPECT_EQ(sqlstep::bindValue(st, 1, v), SQLITE_OK);
  EXPECT_EQ(sqlite3_step(st), SQLITE_ROW);
  Bound out;
  out.type = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
  const void* blob = sqlite3_column_blob(st, 1);
  out.bytes = QByteArray(static_cast<const char*>(blob), sqlite3_column_bytes(st, 1));
  sqlite3_finalize(st);
  return out;
}

}  // namespace

TEST(StatementBind, EachKindReachesSqliteAsItIs) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  const QString urdu = QString::fromUtf8("چائے کی پتی");
  const QString longAscii = QString(5000, QLatin1Char('a')) + QLatin1Char('z');
  // Long enough to pass any buffer kept for short texts, with the non-ASCII part at the end.
  const QString longMixed = QString(700, QLatin1Char('b')) + urdu;
  struct Case {
    const char* what;
    QVariant in;
    Bound want;
  };
  const std::vector<Case> cases = {
      {"id", QVariant(QStringLiteral("0f8b3c1e-2d4a-4b6c-8e9f-a1b2c3d4e5f6")),
       {"text", "0f8b3c1e-2d4a-4b6c-8e9f-a1b2c3d4e5f6"}},
      {"empty text", QVariant(QString("")), {"text", ""}},
      {"null QString", QVariant(QString()), {"text", ""}},
      {"Urdu", QVariant(urdu), {"text", urdu.toUtf8()}},
      {"Latin with accents", QVariant(QString::fromUtf8("Café Crème")), {"text", QString::fromUtf8("Café Crème").toUtf8()}},
      {"a character outside the basic plane", QVariant(QString::fromUtf8("Rs 5 \U0001F600")),
       {"text", QString::fromUtf8("Rs 5 \U0001F600").toUtf8()}},
      {"embedded NUL kept", QVariant(QString::fromUtf8("a\0b", 3)), {"text", QByteArray("a\0b", 3)}},
      {"long ASCII", QVariant(longAscii), {"text", longAscii.toUtf8()}},
      {"long text ending in Urdu", QVariant(longMixed), {"text", longMixed.toUtf8()}},
      {"integer", QVariant(qint64(1) << 40), {"integer", "1099511627776"}},
      {"int", QVariant(int(-7)), {"integer", "-7"}},
      {"bool", QVariant(true), {"integer", "1"}},
      {"real", QVariant(80.5), {"real", "80.5"}},
      {"bytes", QVariant(QByteArray("\x01\x02", 2)), {"blob", QByteArray("\x01\x02", 2)}},
      {"time in UTC", QVariant(QDateTime(QDate(2025, 3, 1), QTime(4, 5, 6, 7), Qt::OffsetFromUTC, 5 * 3600)),
       {"text", "2025-02-28T23:05:06.007Z"}},
      {"no value", QVariant(), {"null", ""}},
  };
  for (const auto& c : cases) {
    const Bound got = bindAndRead(db, c.in);
    EXPECT_EQ(got.type, c.want.type) << c.what;
    EXPECT_EQ(got.bytes, c.want.bytes) << c.what;
  }
  sqlite3_close(db);
}
