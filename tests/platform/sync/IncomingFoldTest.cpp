// Operations kept aside on arrival reach the log and the changed rows as if each had been stored
// on arrival, whatever the size of the parts and wherever a stop falls: the later operation of a
// row in a bucket wins, and the parts go in the order SQLite sorts the keys in (bytes compared
// unsigned, a text before a longer one it begins, blobs after all texts).
#include "platform/db/LocalStore.h"
#include "platform/sync/StreamingSyncDownloader.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zanvo;

namespace {

struct Arrival {
  const char* bucket;
  const char* type;
  QVariant id;  // a QByteArray is stored as a blob
  int op;
};

QVariant text(const char* utf8) { return QString::fromUtf8(utf8); }

// In arrival order. Rows come again in the same bucket (the last wins) and in others; ids and
// types that sort differently by bytes than by letters, signed bytes or length.
std::vector<Arrival> arrivals(bool withBlob) {
  std::vector<Arrival> a = {
      {"b1", "customers", text("zeta"), 1},       {"b1", "customers", text("\xc3\xa9"), 2},
      {"b2", "customers", text("\xc3\xa9"), 3},   {"b1", "customers", text("Zeta"), 4},
      {"b1", "customers", text("ab"), 5},         {"b1", "customers", text("a"), 6},
      {"b1", "customers", text("\xc3\xa9"), 7},   {"b1", "customer", text("x"), 8},
      {"b1", "customers", text("آٹا"), 9},        {"b1", "customers", text("10"), 10},
      {"b1", "customers", text("9"), 11},         {"b1", "customers", text("a"), 12},
      {"b10", "customers", text("zeta"), 13},     {"b2", "customers", text("zeta"), 14},
      {"b1", "customers", text("e\xcc\x81"), 15},  // e and a combining accent: another id
      {"b1", "customers", text("zeta"), 16},      {"b1", "products", text("p1"), 17},
      {"b1", "customers", text("\xc3\xa9"), 18},  {"b1", "customers", text("a\xc3\xa9"), 19},
  };
  if (withBlob) {
    // The bytes of "é" as a blob: a row of its own, after every text.
    a.insert(a.begin() + 3, {"b1", "customers", QByteArray("\xc3\xa9"), 20});
    a.push_back({"b1", "customers", QByteArray("\xc3\xa9"), 21});
    a.push_back({"b1", "customers", QByteArray("a"), 22});
  }
  return a;
}

// Statements only: where the store has no connection of its own to lend.
struct WithoutConnection : SqlExecutor {
  explicit WithoutConnection(SqlExecutor& to) : to(to) {}
  ExecResult execute(const QString& sql, const SqlArgs& args) override { return to.execute(sql, args); }
  Rows getAll(const QString& sql, const SqlArgs& args) override { return to.getAll(sql, args); }
  SqlExecutor& to;
};

struct IncomingFoldTest : ::testing::Test {
  QTemporaryDir dir;
  std::unique_ptr<LocalStore> store;

  void SetUp() override {
    Schema s;
    s.tables.push_back(Table{"customers", {{"name", ColumnType::Text}}, {}, false});
    store = LocalStore::open(dir.filePath("fold.db"), s);
    StreamingSyncDownloader::ensureTables(*store);
  }

  // The log as an earlier download left it, and the arrivals kept aside since.
  void arrive(bool withBlob) {
    store->execute("DELETE FROM ps_oplog");
    store->execute("DELETE FROM ps_updated_rows");
    store->execute("DELETE FROM ps_oplog_incoming");
    store->execute(
        "INSERT INTO ps_oplog (row_type, row_id, bucket, op_id, data) VALUES "
        "('customers', 'ab', 'b1', 0, 'old'), ('customers', 'kept', 'b1', 0, 'kept')");
    store->execute("INSERT INTO ps_updated_rows (row_type, row_id) VALUES ('customers', 'kept')");
    for (const Arrival& a : arrivals(withBlob))
      store->execute("INSERT INTO ps_oplog_incoming (bucket, row_type, row_id, op_id, data) VALUES (?, ?, ?, ?, ?)",
                     {a.bucket, a.type, a.id, a.op, QString("{\"op\":%1}").arg(a.op)});
  }

  // Both tables, each value with its type.
  QStringList state() {
    QStringList out;
    for (const Row& r : store->getAll(
             "SELECT 'log ' || quote(row_type) || ' ' || quote(row_id) || ' ' || quote(bucket) || ' ' || op_id || ' ' "
             "|| quote(data) AS x FROM ps_oplog UNION ALL SELECT 'changed ' || quote(row_type) || ' ' || quote(row_id) "
             "FROM ps_updated_rows"))
      out << r.text("x");
    out.sort();
    return out;
  }
  qint64 count(const QString& table) { return store->get("SELECT count(*) AS n FROM " + table).integer("n"); }

  // Each operation stored on arrival, one after another: with `sortedFirst`, only the first that
  // many in SQLite's order of the keys.
  QStringList expected(bool withBlob, int sortedFirst = -1) {
    arrive(withBlob);
    const QString order = sortedFirst < 0 ? QString("rowid") : QString("row_type, row_id, bucket, rowid");
    const QString first =
        " FROM (SELECT * FROM ps_oplog_incoming ORDER BY " + order + " LIMIT " + QString::number(sortedFirst) + ") ";
    store->execute(
        "INSERT OR REPLACE INTO ps_oplog (row_type, row_id, bucket, op_id, data) "
        "SELECT row_type, row_id, bucket, op_id, data" +
        first);
    store->execute("INSERT OR IGNORE INTO ps_updated_rows (row_type, row_id) SELECT row_type, row_id" + first);
    return state();
  }
};

TEST_F(IncomingFoldTest, PartsOfAnyStopEndAsOperationsStoredOnArrival) {
  constexpr int kPerPart = 3;
  struct Case {
    const char* what;
    bool lendConnection;
    bool withBlob;
  };
  for (const Case& c : {Case{"sorted in code", true, false}, Case{"no connection to lend", false, false},
                        Case{"a key that is not text", true, true}}) {
    const int n = int(arrivals(c.withBlob).size());
    const int parts = (n + kPerPart - 1) / kPerPart;
    const QStringList whole = expected(c.withBlob);
    ASSERT_EQ(whole.filter("'b1' 18 ").size(), 1) << "the last of a row's operations wins";
    for (int stopAfter = 0; stopAfter < parts; ++stopAfter) {
      SCOPED_TRACE(std::string(c.what) + ", stopped after part " + std::to_string(stopAfter));
      const QStringList moved = expected(c.withBlob, stopAfter * kPerPart);
      arrive(c.withBlob);
      SqlExecutor& first = *store;
      WithoutConnection bare(*store);
      SqlExecutor& tx = c.lendConnection ? first : static_cast<SqlExecutor&>(bare);
      if (stopAfter > 0) {
        IncomingFold stopped(kPerPart);
        for (int i = 0; i < stopAfter; ++i) ASSERT_FALSE(stopped.moveSome(tx));
        EXPECT_TRUE(stopped.inParts());
        EXPECT_EQ(state(), moved);
        EXPECT_EQ(count("ps_oplog_incoming"), n) << "kept whole until the last part";
      }
      IncomingFold fold(kPerPart);
      int calls = 1;
      while (!fold.moveSome(tx)) ++calls;
      EXPECT_EQ(calls, parts);
      EXPECT_EQ(state(), whole);
      EXPECT_EQ(count("ps_oplog_incoming"), 0);
      EXPECT_FALSE(store->getOptional("SELECT 1 FROM temp.sqlite_master WHERE name = 'ps_oplog_sorted'"));
    }
  }
}

// Arrivals that fit one part go in at once, in the same call, and leave the transaction to the
// rest of the apply.
TEST_F(IncomingFoldTest, ASmallArrivalGoesInOneCall) {
  for (const int perPart : {100, 0}) {
    SCOPED_TRACE(perPart);
    const QStringList whole = expected(false);
    arrive(false);
    IncomingFold fold(perPart);
    EXPECT_TRUE(fold.moveSome(*store));
    EXPECT_FALSE(fold.inParts());
    EXPECT_EQ(state(), whole);
    EXPECT_EQ(count("ps_oplog_incoming"), 0);
  }
}

// A part walks its list of row ids and looks each arrival up by its row id, in the list's order.
TEST_F(IncomingFoldTest, APartLooksUpEachArrivalByItsRowId) {
  QStringList plan;
  for (const Row& r : store->getAll("EXPLAIN QUERY PLAN " + IncomingFold::partSql(), {"[1,2]"}))
    plan << r.text("detail");
  ASSERT_EQ(plan.size(), 2) << plan.join(" | ").toStdString();
  EXPECT_TRUE(plan[0].startsWith("SCAN j")) << plan[0].toStdString();
  EXPECT_EQ(plan[1], "SEARCH i USING INTEGER PRIMARY KEY (rowid=?)");
}

}  // namespace
