// A changed row written from its data read in code holds exactly what json_extract writes: the
// same type and value in every column, the same order of rows, the same error.
#include "platform/db/LocalStore.h"
#include "platform/sync/ChangedRowsWriter.h"
#include "platform/sync/RowDataReader.h"
#include "platform/sync/StreamingSyncDownloader.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <random>

using namespace zanvo;

namespace {

// Each column has another affinity: both ways go through the same INSERT, so each value meets
// all of them.
const char* const kColumns[] = {"t", "i", "r", "n", "b"};
const char* const kTableSql = "(id TEXT PRIMARY KEY NOT NULL, t TEXT, i INTEGER, r REAL, n NUMERIC, b)";

// The same JSON value under every column.
QByteArray everywhere(const QByteArray& value) {
  QByteArray o = "{";
  for (const char* c : kColumns) o += QByteArray(o.size() > 1 ? "," : "") + '"' + c + "\":" + value;
  return o + '}';
}

struct Case {
  const char* what;
  QByteArray data;
  bool readInCode;  // false: left to json_extract
};

std::vector<Case> cases() {
  return {
      {"plain text", everywhere("\"plain\""), true},
      {"empty text", everywhere("\"\""), true},
      {"Urdu", everywhere("\"آٹا (چکی) ٹماٹر\""), true},
      {"Urdu escaped", everywhere("\"\\u0622\\u0679\\u0627 \\u06A9\\u06cc\""), true},
      {"every short escape", everywhere("\"q\\\"b\\\\s\\/b\\bf\\fn\\nr\\rt\\t.\""), true},
      {"two and three byte escapes", everywhere("\"\\u00e9\\u00E9\\u20ac\\u0001\\u007f\""), true},
      {"surrogate pairs", everywhere("\"\\ud83d\\ude00 \\uD83D\\uDE00\""), true},
      {"bytes that are not UTF-8", everywhere("\"\xff\xfe\x80\""), true},
      {"text looking like a number", everywhere("\"12.50\""), true},
      {"\\u0000", everywhere("\"a\\u0000b\""), false},
      {"lone high surrogate", everywhere("\"\\ud83dx\""), false},
      {"high surrogate before a letter", everywhere("\"\\ud83d\\u0041\""), false},
      {"lone low surrogate", everywhere("\"\\ude00\""), false},
      {"zero", everywhere("0"), true},
      {"minus zero", everywhere("-0"), true},
      {"integer", everywhere("-42"), true},
      {"largest integer", everywhere("9223372036854775807"), true},
      {"smallest integer", everywhere("-9223372036854775808"), true},
      {"just past the largest", everywhere("9223372036854775808"), true},
      {"just past the smallest", everywhere("-9223372036854775809"), true},
      {"twenty-three digits", everywhere("12345678901234567890123"), true},
      {"fraction", everywhere("12.5"), true},
      {"inexact fraction", everywhere("0.1"), true},
      {"trailing zero", everywhere("12.50"), true},
      {"minus zero fraction", everywhere("-0.0"), true},
      {"exponents", R"({"t":1E5,"i":2e+3,"r":1.5e-7,"n":-2E-3,"b":0e0})", true},
      {"largest double", everywhere("1.7976931348623157e308"), true},
      {"overflow", everywhere("1e400"), true},
      {"underflow", everywhere("1e-400"), true},
      {"subnormal", everywhere("4.9e-324"), true},
      {"many digits", everywhere("0.30000000000000004441"), true},
      {"huge with fraction", everywhere("123456789012345678901234567890.5"), true},
      {"true, false, null", R"({"t":true,"i":false,"r":null,"n":true,"b":false})", true},
      {"first of a key given twice", R"({"t":"first","i":1,"t":"second","i":{"x":1}})", false},
      {"first of a key given twice, flat", R"({"t":"first","i":1,"t":"second","i":2,"r":null,"r":3})", true},
      {"missing keys", R"({"i":7})", true},
      {"empty object", "{}", true},
      {"keys of no column", R"({"id":"other","name":"x","t":"y"})", true},
      {"spaces", " \n{ \"t\" : \"x\" ,\r\n\"i\":\t1 , \"r\" :2.5 } \n", true},
      {"nested values", R"({"t":{"a":[1,2,{"b":null}]},"i":[1, 2],"r":[],"n":{}})", false},
      {"nested value under no column", R"({"x":[1],"t":"y"})", false},
      {"escape in a key", R"({"\u0074":"escaped","t":"plain"})", false},
      {"not an object", "[1,2]", false},
      {"a string", "\"text\"", false},
      {"null", "null", false},
  };
}

struct ChangedRows : ::testing::Test {
  QTemporaryDir dir;
  std::unique_ptr<LocalStore> store;
  Table written{"things", {}, {}, false};
  Table expected{"expected", {}, {}, false};

  void SetUp() override {
    store = LocalStore::open(dir.filePath("rows.db"), Schema{});
    StreamingSyncDownloader::ensureTables(*store);
    for (const char* c : kColumns) {
      written.columns.push_back({c, ColumnType::Text});
      expected.columns.push_back({c, ColumnType::Text});
    }
    store->execute(QStringLiteral("CREATE TABLE things ") + kTableSql);
    store->execute(QStringLiteral("CREATE TABLE expected ") + kTableSql);
  }

  // `data` is stored as text, its bytes as they are, unless `asText` is false.
  void addOperation(const QString& id, const QVariant& op, const QVariant& data, bool asText = true,
                    const QString& bucket = "b") {
    store->execute(QStringLiteral("INSERT INTO ps_oplog (row_type, row_id, bucket, op_id, data) VALUES ('things', ?, "
                                  "?, ?, %1)")
                       .arg(asText ? "CAST(? AS TEXT)" : "?"),
                   {id, bucket, op, data});
    store->execute("INSERT OR IGNORE INTO ps_updated_rows (row_type, row_id) VALUES ('things', ?)", {id});
  }

  // Writes the changed rows both ways: `things` read in code, `expected` by json_extract.
  void applyBothWays(const SqlArgs& args) {
    store->applyDownloaded([&](SqlExecutor& tx) {
      ASSERT_NE(tx.connection(), nullptr);
      StreamingSyncDownloader::applyRows(tx, written, args);
      tx.execute(StreamingSyncDownloader::applyRowsSql(expected, args.size() > 1), args);
    });
  }

  // The rows of `things` that differ from `expected`, in the order both were written.
  QStringList differences() {
    QStringList out;
    const qint64 a = store->get("SELECT count(*) AS n FROM things").integer("n");
    const qint64 b = store->get("SELECT count(*) AS n FROM expected").integer("n");
    if (a != b) out << QStringLiteral("%1 rows written, json_extract wrote %2").arg(a).arg(b);
    QString same = "a.id IS b.id";
    QStringList shown{"a.id AS id"};
    for (const char* c : kColumns) {
      same += QStringLiteral(" AND typeof(a.%1) = typeof(b.%1) AND a.%1 IS b.%1").arg(c);
      shown << QStringLiteral("typeof(a.%1) || ':' || quote(a.%1) || ' / ' || typeof(b.%1) || ':' || quote(b.%1) AS %1")
                   .arg(c);
    }
    // Row by row in the order written (rowid): the order of their operations is kept too.
    for (const Row& r : store->getAll("SELECT " + shown.join(", ") +
                                      " FROM things a JOIN expected b ON b.rowid = a.rowid WHERE NOT (" + same + ")")) {
      QString line = r.text("id");
      for (const char* c : kColumns) line += QStringLiteral(" %1=[%2]").arg(c, r.text(c));
      out << line;
    }
    return out;
  }
};

TEST(RowDataReader, ReadsWhatItFullyUnderstandsAndLeavesTheRest) {
  RowDataReader reader({"t", "i", "r", "n", "b"});
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(reader.read(c.data.constData(), int(c.data.size())), c.readInCode) << c.data.toStdString();
  }
}

TEST(RowDataReader, ReadsValuesAsJsonExtractGivesThem) {
  RowDataReader reader({"name", "qty", "price", "active", "note", "missing"});
  const QByteArray data =
      R"({"qty":-7,"name":"A\"b\u00e9\ud83d\ude00","note":null,"price":12.50,"active":true,"qty":3,"x":"y"})";
  ASSERT_TRUE(reader.read(data.constData(), int(data.size())));
  using Kind = RowDataReader::Value::Kind;
  const auto& name = reader.value(0);
  ASSERT_EQ(name.kind, Kind::text);
  EXPECT_EQ(QByteArray(name.text, name.size), QByteArray("A\"b\xc3\xa9\xf0\x9f\x98\x80"));
  EXPECT_EQ(reader.value(1).kind, Kind::integer);
  EXPECT_EQ(reader.value(1).integer, -7);  // the first of the two
  ASSERT_EQ(reader.value(2).kind, Kind::number);
  EXPECT_EQ(QByteArray(reader.value(2).text, reader.value(2).size), QByteArray("12.50"));
  EXPECT_EQ(reader.value(3).kind, Kind::integer);
  EXPECT_EQ(reader.value(3).integer, 1);
  EXPECT_EQ(reader.value(4).kind, Kind::null);
  EXPECT_EQ(reader.value(5).kind, Kind::null);
  // A value set by one row is not left over in the next, which lacks its key.
  const QByteArray next = R"({"name":"B"})";
  ASSERT_TRUE(reader.read(next.constData(), int(next.size())));
  EXPECT_EQ(reader.value(1).kind, Kind::null);
  EXPECT_EQ(reader.value(3).kind, Kind::null);
}

TEST_F(ChangedRows, RowsHoldWhatJsonExtractWrites) {
  const auto all = cases();
  // Operations numbered against the order of the ids: rows go in in the order of their operations.
  for (std::size_t k = 0; k < all.size(); ++k)
    addOperation(QString::asprintf("c%03d", int(k)), qint64(1000 - 7 * ((k * 5) % all.size())), all[k].data);
  addOperation("d-blob", 2000, QByteArray(R"({"t":"given as bytes","i":1})"), false);
  addOperation("d-removed", 2001, QVariant());  // no data: not written

  applyBothWays({QString("things"), QString("c020")});  // a batch up to a row
  EXPECT_EQ(store->get("SELECT count(*) AS n FROM things").integer("n"), 21);
  EXPECT_EQ(differences().join("\n").toStdString(), "");
  applyBothWays({QString("things")});  // the whole table again
  EXPECT_EQ(differences().join("\n").toStdString(), "");
  EXPECT_EQ(store->get("SELECT count(*) AS n FROM things").integer("n"), qint64(all.size()) + 1);
  QStringList order, ids;
  for (const Row& r :
       store->getAll("SELECT row_id FROM ps_oplog WHERE data IS NOT NULL AND row_id > 'c020' ORDER BY op_id"))
    order << r.text("row_id");
  for (const Row& r : store->getAll("SELECT id FROM things WHERE id > 'c020' ORDER BY rowid")) ids << r.text("id");
  EXPECT_EQ(ids, order);
}

// A row held by several buckets is written once, from its latest operation whichever bucket has
// it, and not at all when that operation removed it; the rows go in in the order of those
// operations. An op id of another type than the log holds is grouped by SQL, with the same result.
TEST_F(ChangedRows, EachRowComesFromItsLatestOperationInAnyBucket) {
  struct Op {
    const char* id;
    const char* bucket;
    QVariant op;
    QVariant data;
  };
  const std::vector<Op> ops = {
      {"a", "b1", 10, R"({"t":"a older"})"},   {"a", "b2", 40, R"({"t":"a latest"})"},
      {"b", "b1", 30, R"({"t":"b latest"})"},  {"b", "b2", 20, R"({"t":"b older"})"},
      {"c", "b1", 15, R"({"t":"c older"})"},   {"c", "b2", 50, QVariant()},  // removed last
      {"d", "b1", 60, QVariant()},             {"d", "b2", 5, R"({"t":"d latest"})"},
      {"\u00e9", "b1", 25, R"({"t":"only"})"}, {"e", "b3", 35, R"({"t":"third bucket"})"},
  };
  for (const bool oddOpId : {false, true}) {
    SCOPED_TRACE(oddOpId ? "an op id that is text" : "integer op ids");
    store->execute("DELETE FROM ps_oplog");
    store->execute("DELETE FROM ps_updated_rows");
    store->execute("DELETE FROM things");
    store->execute("DELETE FROM expected");
    for (const Op& o : ops)
      addOperation(QString::fromUtf8(o.id), o.op, o.data.isNull() ? QVariant() : o.data, true, o.bucket);
    if (oddOpId) addOperation("f", QString("later"), QByteArray(R"({"t":"text op"})"), true, "b1");
    applyBothWays({QString("things")});
    EXPECT_EQ(differences().join("\n").toStdString(), "");
    QStringList written;
    for (const Row& r : store->getAll("SELECT id || '=' || t AS w FROM things ORDER BY rowid")) written << r.text("w");
    QStringList want{QString::fromUtf8("\u00e9=only"), "b=b latest", "e=third bucket", "a=a latest"};
    if (oddOpId) want << "f=text op";  // text sorts after every number
    EXPECT_EQ(written, want);
  }
}

// Numbers SQLite turns into doubles itself (fractions, exponents, integers past 64 bits) get
// the very double json_extract gives, whatever their digits.
TEST_F(ChangedRows, NumbersGetJsonExtractsDoubles) {
  std::mt19937 random(20261218);
  auto digits = [&](int n, bool leading) {
    QByteArray d;
    for (int i = 0; i < n; ++i) d += char('0' + ((i == 0 && leading) ? 1 + random() % 9 : random() % 10));
    return d;
  };
  RowDataReader reader({"t", "i", "r", "n", "b"});
  for (int k = 0; k < 3000; ++k) {
    const int whole = 1 + int(random() % 22);
    QByteArray number = (random() % 3 == 0 ? "-" : "") + (random() % 5 == 0 ? QByteArray("0") : digits(whole, true));
    if (random() % 4 != 0) number += '.' + digits(1 + int(random() % 20), false);
    if (random() % 3 == 0)
      number += QByteArray(random() % 2 ? "e" : "E") +
                QByteArray(random() % 3 == 0 ? "-"
                           : random() % 2    ? "+"
                                             : "") +
                digits(1 + int(random() % 3), false);
    const QByteArray data = everywhere(number);
    ASSERT_TRUE(reader.read(data.constData(), int(data.size()))) << data.toStdString();
    addOperation(QString::asprintf("n%04d", k), k + 1, data);
  }
  applyBothWays({QString("things")});
  EXPECT_EQ(store->get("SELECT count(*) AS n FROM things").integer("n"), 3000);
  EXPECT_EQ(differences().join("\n").toStdString(), "");
}

// What JSON refuses fails the batch with json_extract's own error, and nothing of the batch stays.
TEST_F(ChangedRows, MalformedDataFailsTheBatchAsJsonExtractDoes) {
  const QByteArray malformed[] = {
      R"({"i":01})",   R"({"i":1.})",   R"({"i":.5})",     R"({"i":+1})",      R"({"i":-})",
      R"({"i":True})", R"({"t":"x",})", R"({"t":"x"} x)",  "{\"t\":\"a\tb\"}", R"({"t":"\x"})",
      R"({"t":"x")",   R"({t:"x"})",    R"({"t":"\u12"})", "\x0c{}",           "",
  };
  for (const QByteArray& bad : malformed) {
    SCOPED_TRACE(bad.toStdString());
    store->execute("DELETE FROM ps_oplog");
    store->execute("DELETE FROM ps_updated_rows");
    addOperation("a", 1, QByteArray(R"({"t":"before"})"));
    addOperation("b", 2, bad);
    addOperation("c", 3, QByteArray(R"({"t":"after"})"));
    QString error, expectedError;
    try {
      store->applyDownloaded(
          [&](SqlExecutor& tx) { StreamingSyncDownloader::applyRows(tx, written, {QString("things")}); });
    } catch (const SqliteError& e) {
      error = e.message().section(" (in: ", 0, 0);
    }
    try {
      store->applyDownloaded([&](SqlExecutor& tx) {
        tx.execute(StreamingSyncDownloader::applyRowsSql(expected, false), {QString("things")});
      });
    } catch (const SqliteError& e) {
      expectedError = e.message().section(" (in: ", 0, 0);
    }
    EXPECT_EQ(expectedError, "malformed JSON");
    EXPECT_EQ(error, expectedError);
    EXPECT_EQ(store->get("SELECT count(*) AS n FROM things").integer("n"), 0);
  }
}

}  // namespace
