// The stream's lines as the parser's thread hands them over: whole lines only, in order, however
// the bytes were cut into chunks; a cut stream's unfinished line is dropped; data lines come with
// their operations read; and parsed lines not yet taken stay bounded.
#include "platform/sync/SyncStreamParser.h"
#include "support/TestUtil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <atomic>
#include <gtest/gtest.h>

using namespace zanvo;
using zanvo::test::waitUntil;

namespace {

using Kind = StreamLine::Kind;

QByteArray dataLine(int firstOp, int ops) {
  QJsonArray arr;
  for (int i = firstOp; i < firstOp + ops; ++i)
    arr.append(QJsonObject{{"op_id", QString::number(i)},
                           {"op", "PUT"},
                           {"object_type", "customers"},
                           {"object_id", QString("c%1").arg(i)},
                           {"data", QString("{\"name\":\"N%1\"}").arg(i)},
                           {"checksum", i}});
  return QJsonDocument(QJsonObject{{"data", QJsonObject{{"bucket", "b1"}, {"data", arr}}}})
      .toJson(QJsonDocument::Compact);
}

// Feeds `text` in chunks of `chunk` bytes, ends it, and returns every line parsed.
std::vector<StreamLine> parseAll(const QByteArray& text, qsizetype chunk, bool lastLine) {
  std::atomic<int> ready{0};
  SyncStreamParser parser([&] { ++ready; });
  for (qsizetype at = 0; at < text.size(); at += chunk) parser.feed(text.mid(at, chunk));
  parser.end(lastLine);
  std::vector<StreamLine> out;
  EXPECT_TRUE(waitUntil(
      [&] {
        for (auto& l : parser.take()) out.push_back(std::move(l));
        return parser.drained();
      },
      10000));
  return out;
}

std::vector<Kind> kinds(const std::vector<StreamLine>& lines) {
  std::vector<Kind> out;
  for (const auto& l : lines) out.push_back(l.kind);
  return out;
}

}  // namespace

TEST(SyncStreamParser, HandsOverWholeLinesInOrderHoweverTheBytesAreCut) {
  const QByteArray cp = R"({"checkpoint":{"last_op_id":"2","buckets":[]}})";
  const QByteArray done = R"({"checkpoint_complete":{"last_op_id":"2"}})";
  const QByteArray keep = R"({"token_expires_in":30})";
  struct Case {
    const char* name;
    QByteArray text;
    bool lastLine;  // the stream ended cleanly
    std::vector<Kind> expected;
  };
  const std::vector<Case> cases = {
      {"three lines",
       cp + '\n' + dataLine(1, 2) + '\n' + done + '\n',
       true,
       {Kind::Checkpoint, Kind::Data, Kind::Complete}},
      {"blank lines and CRLF", "\r\n" + cp + "\r\n\n" + keep + "\r\n", true, {Kind::Checkpoint, Kind::KeepAlive}},
      {"clean end without a last line break", cp + '\n' + done, true, {Kind::Checkpoint, Kind::Complete}},
      {"cut stream drops its unfinished line", cp + '\n' + dataLine(1, 2).left(40), false, {Kind::Checkpoint}},
      {"unreadable line stays in its place",
       dataLine(1, 1) + "\nnot json\n" + done + '\n',
       true,
       {Kind::Data, Kind::Malformed, Kind::Complete}},
      {"an array is not a line of the protocol", "[1,2]\n" + cp + '\n', true, {Kind::Malformed, Kind::Checkpoint}},
  };
  for (const auto& c : cases) {
    for (qsizetype chunk : {qsizetype(1), qsizetype(7), c.text.size()}) {
      SCOPED_TRACE(std::string(c.name) + ", chunks of " + std::to_string(chunk));
      EXPECT_EQ(kinds(parseAll(c.text, chunk, c.lastLine)), c.expected);
    }
  }
}

TEST(SyncStreamParser, DataLineComesWithItsOperationsRead) {
  const QByteArray text =
      R"({"data":{"bucket":"b1","data":[)"
      R"({"op_id":"7","op":"PUT","object_type":"customers","object_id":"c1","data":{"name":"A"},"checksum":4294967297},)"
      R"({"op_id":8,"op":"PUT","object_type":"customers","object_id":"c2","data":"{\"name\":\"B\"}","checksum":2},)"
      R"({"op_id":"9","op":"REMOVE","object_type":"customers","object_id":"c1","checksum":3},)"
      R"({"op_id":"10","op":"MOVE","checksum":5},)"
      R"({"op_id":"11","op":"SHUFFLE","checksum":6}]}})"
      "\n";
  const auto lines = parseAll(text, 13, true);
  ASSERT_EQ(lines.size(), 1u);
  const StreamLine& l = lines[0];
  EXPECT_EQ(l.bucket, "b1");
  EXPECT_FALSE(l.putsOnly);  // a REMOVE works on the log as it stands
  ASSERT_EQ(l.ops.size(), 5u);
  using K = StreamOp::Kind;
  EXPECT_EQ(l.ops[0].kind, K::Put);
  EXPECT_EQ(l.ops[0].id, 7);
  EXPECT_EQ(l.ops[0].checksum, 4294967297LL);
  EXPECT_EQ(l.ops[0].data, R"({"name":"A"})");  // an object, as JSON text
  EXPECT_EQ(l.ops[0].rowId, "c1");
  EXPECT_EQ(l.ops[1].id, 8);                    // a number too
  EXPECT_EQ(l.ops[1].data, R"({"name":"B"})");  // text stays as sent
  EXPECT_EQ(l.ops[2].kind, K::Remove);
  EXPECT_EQ(l.ops[2].type, "customers");
  EXPECT_EQ(l.ops[3].kind, K::Move);
  EXPECT_EQ(l.ops[4].kind, K::Unknown);
  EXPECT_EQ(l.ops[4].data, "SHUFFLE");  // named in the warning

  EXPECT_TRUE(parseAll(dataLine(1, 3) + '\n', 64, true)[0].putsOnly);
}

// A reader that stops taking (its writer is busy) holds the parser back: parsed operations not
// yet taken never pile up beyond the bound and a line.
TEST(SyncStreamParser, LinesNotTakenStayBounded) {
  constexpr int kLines = 20, kPerLine = 500;
  QByteArray text;
  for (int i = 0; i < kLines; ++i) text += dataLine(i * kPerLine + 1, kPerLine) + '\n';
  std::atomic<int> ready{0};
  SyncStreamParser parser([&] { ++ready; });
  parser.feed(text);
  parser.end(true);
  std::vector<qint64> ids;
  while (!parser.drained()) {
    ASSERT_TRUE(waitUntil([&] { return ready.load() > 0; }, 10000));
    QTest::qWait(20);  // room for the parser to run ahead, were it unbounded
    ready = 0;
    const auto lines = parser.take();
    qsizetype ops = 0;
    for (const auto& l : lines) {
      ops += qsizetype(l.ops.size());
      for (const auto& op : l.ops) ids.push_back(op.id);
    }
    EXPECT_LE(ops, SyncStreamParser::kMaxOpsAhead + kPerLine);
  }
  ASSERT_EQ(ids.size(), size_t(kLines * kPerLine));
  for (size_t i = 0; i < ids.size(); ++i) ASSERT_EQ(ids[i], qint64(i + 1));
}

// A data line reads the same however the service spells it: escapes of every kind in the row's
// text, spaces between the tokens, keys in another order or unknown, an id as a number, text
// outside ASCII, and a row sent as an object.
TEST(SyncStreamParser, DataLineReadsTheSameHoweverItIsSpelled) {
  struct Case {
    const char* what;
    QByteArray line;
    qint64 id;
    QString rowId;
    QString data;
  };
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
  const std::vector<Case> cases{
      {"plain",
       R"({"data":{"bucket":"b1","data":[{"op_id":"3","op":"PUT","object_type":"products","object_id":"p1","data":"{\"name\":\"Tea\"}","checksum":9}]}})",
       3, "p1", R"({"name":"Tea"})"},
      {"every escape",
       R"({"data":{"bucket":"b1","data":[{"op_id":"3","op":"PUT","object_type":"products","object_id":"p1","data":"{\"n\":\"a\\\\b\/c\u00e9\ud83d\ude00\n\t\r\b\f\"}","checksum":9}]}})",
       3, "p1", QString::fromUtf8("{\"n\":\"a\\\\b/c\xC3\xA9") + emoji + QStringLiteral("\n\t\r\b\f\"}")},
      {"spaces, keys in another order, unknown keys, a numeric id",
       " { \"data\" : { \"has_more\" : false , \"data\" : [ { \"checksum\" : 9 , \"data\" : \"{}\" , \"object_id\" : "
       "\"p1\" ,"
       " \"x\" : [1, {\"y\": null}, true] , \"op\" : \"PUT\" , \"object_type\" : \"products\" , \"op_id\" : 3 } ] ,"
       " \"bucket\" : \"b1\" , \"after\" : \"0\" } } ",
       3, "p1", "{}"},
      {"text outside ASCII as it stands",
       "{\"data\":{\"bucket\":\"b1\",\"data\":[{\"op_id\":\"3\",\"op\":\"PUT\",\"object_type\":\"products\",\"object_"
       "id\":"
       "\"\xD8\xA7\xDB\x8C\",\"data\":\"{\\\"name\\\":\\\"\xDA\x86\xD8\xA7\xD8\xA6\xDB\x92\\\"}\",\"checksum\":9}]}}",
       3, QString::fromUtf8("\xD8\xA7\xDB\x8C"), QString::fromUtf8("{\"name\":\"\xDA\x86\xD8\xA7\xD8\xA6\xDB\x92\"}")},
      {"a row as an object",
       R"({"data":{"bucket":"b1","data":[{"op_id":"3","op":"PUT","object_type":"products","object_id":"p1","data":{"name":"Tea"},"checksum":9}]}})",
       3, "p1", R"({"name":"Tea"})"},
      {"an id with a fraction",
       R"({"data":{"bucket":"b1","data":[{"op_id":3.0,"op":"PUT","object_type":"products","object_id":"p1","data":"{}","checksum":9}]}})",
       3, "p1", "{}"},
      {"a lone surrogate",
       R"({"data":{"bucket":"b1","data":[{"op_id":"3","op":"PUT","object_type":"products","object_id":"p1","data":"{\"n\":\"\ud800\"}","checksum":9}]}})",
       3, "p1", QStringLiteral("{\"n\":\"") + QChar(0xD800) + QStringLiteral("\"}")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const StreamLine l = parseStreamLine(c.line);
    ASSERT_EQ(l.kind, Kind::Data);
    EXPECT_EQ(l.bucket, "b1");
    ASSERT_EQ(l.ops.size(), 1u);
    EXPECT_EQ(l.ops[0].kind, StreamOp::Kind::Put);
    EXPECT_EQ(l.ops[0].id, c.id);
    EXPECT_EQ(l.ops[0].checksum, 9);
    EXPECT_EQ(l.ops[0].type, "products");
    EXPECT_EQ(l.ops[0].rowId, c.rowId);
    EXPECT_EQ(l.ops[0].data, c.data);
  }
  // A line cut short or spoiled is no data line.
  for (const QByteArray& bad : {QByteArray(R"({"data":{"bucket":"b1","data":[{"op_id":"3","op":"PUT")"),
                                QByteArray(R"({"data":{"bucket":"b1","data":[{"op_id":"3",,}]}})")})
    EXPECT_EQ(parseStreamLine(bad).kind, Kind::Malformed) << bad.toStdString();
}

// The direct reading of data lines takes bytes from the network: every cut and every one-byte
// spoiling of a line is either refused as JSON is refused, or read exactly as the same JSON
// written out plainly is read. A reading that accepts what JSON refuses, or reads a spelling
// differently, would let a damaged line through as data.
TEST(SyncStreamParser, CutAndSpoiledDataLinesReadAsTheirJsonSays) {
  const QByteArray base =
      R"({"data":{"bucket":"b1","has_more":false,"data":[{"op_id":"3","op":"PUT","object_type":"products",)"
      R"("object_id":"p1","data":"{\"n\":\"a\\b\/c\u00e9\ud83d\ude00\n\"}","checksum":9},)"
      R"({"op_id":4,"op":"REMOVE","object_type":"sizes","object_id":"s1","checksum":-2}]}})";
  const auto sameRead = [](const StreamLine& a, const StreamLine& b) {
    if (a.kind != b.kind || a.bucket != b.bucket || a.ops.size() != b.ops.size()) return false;
    for (size_t i = 0; i < a.ops.size(); ++i) {
      const StreamOp &x = a.ops[i], &y = b.ops[i];
      if (x.kind != y.kind || x.id != y.id || x.checksum != y.checksum || x.type != y.type || x.rowId != y.rowId ||
          x.data != y.data)
        return false;
    }
    return true;
  };
  std::vector<QByteArray> lines;
  for (qsizetype n = 0; n < base.size(); ++n) lines.push_back(base.left(n));
  const char spoilers[] = {'"', '\\', '{', '}', '[', ']', ',', ':', '0', 'u', ' ', '\0', char(0xFF)};
  for (qsizetype at = 0; at < base.size(); ++at)
    for (char c : spoilers) {
      QByteArray l = base;
      l[at] = c;
      lines.push_back(l);
    }
  int refused = 0;
  for (const QByteArray& line : lines) {
    const StreamLine read = parseStreamLine(line);
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(line, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
      ++refused;
      EXPECT_EQ(read.kind, Kind::Malformed) << line.toStdString();
      continue;
    }
    const StreamLine plain = parseStreamLine(doc.toJson(QJsonDocument::Compact));
    EXPECT_TRUE(sameRead(read, plain)) << line.toStdString();
  }
  EXPECT_GT(refused, 100);  // the table really spoils lines
}

// Several operations on one line, each row's text escaped: each keeps its own text.
TEST(SyncStreamParser, EachOperationOfALineKeepsItsOwnText) {
  const QByteArray line =
      R"({"data":{"bucket":"b1","data":[)"
      R"({"op_id":"3","op":"PUT","object_type":"shops","object_id":"s1","data":"{\"name\":\"Bismillah Traders\",\"days\":7}","checksum":9},)"
      R"({"op_id":"4","op":"PUT","object_type":"shops","object_id":"s1","data":"{\"name\":\"Bismillah Traders\",\"days\":3}","checksum":10},)"
      R"({"op_id":"5","op":"PUT","object_type":"shops","object_id":"s2","data":"{\"n\":\"\u00e9\"}","checksum":11}]}})";
  const StreamLine l = parseStreamLine(line);
  ASSERT_EQ(l.kind, StreamLine::Kind::Data);
  ASSERT_EQ(l.ops.size(), 3u);
  EXPECT_EQ(l.ops[0].data, QStringLiteral(R"({"name":"Bismillah Traders","days":7})"));
  EXPECT_EQ(l.ops[1].data, QStringLiteral(R"({"name":"Bismillah Traders","days":3})"));
  EXPECT_EQ(l.ops[2].data, QString::fromUtf8("{\"n\":\"\xC3\xA9\"}"));
  EXPECT_EQ(l.ops[1].id, 4);
}
