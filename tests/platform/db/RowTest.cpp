// Rows as the store hands them out: every kind of value reads back as it went in, through
// the typed reads and through QVariant, and names find their columns in any result.
#include "platform/db/Row.h"

#include <gtest/gtest.h>

using namespace zanvo;

namespace {
std::shared_ptr<const ColumnIndex> columns(const QStringList& names) { return std::make_shared<const ColumnIndex>(names); }
}  // namespace

// Every kind is checked through the same reads, each beside a null column, so a new kind of value
// needs just one more line in the table.
TEST(Row, EachKindReadsBackAsItWentIn) {
  struct Case {
    const char* what;
    QVariant in;
    QString text;
    std::optional<qint64> integer;
    std::optional<double> real;
    bool boolean;
  };
  // A real read as an integer is cut, not rounded: 2.75 gives 2. Text that is no number gives no
  // value instead of 0, and "TRUE" is true although it has no integer. A blob is read as the text
  // of its bytes, so "7" gives 7, 7.0 and true.
  const std::vector<Case> cases = {
      {"integer", QVariant(qint64(5)), "5", 5, 5.0, true},
      {"real", QVariant(2.75), "2.75", 2, 2.75, true},
      {"numeric text", QVariant(QString("12")), "12", 12, 12.0, true},
      {"word", QVariant(QString("abc")), "abc", std::nullopt, std::nullopt, false},
      {"true text", QVariant(QString("TRUE")), "TRUE", std::nullopt, std::nullopt, true},
      {"empty text", QVariant(QString("")), "", std::nullopt, std::nullopt, false},
      {"Urdu text", QVariant(QString::fromUtf8("چائے")), QString::fromUtf8("چائے"), std::nullopt, std::nullopt, false},
      {"blob", QVariant(QByteArray("7")), "7", 7, 7.0, true},
      {"made by hand: bool", QVariant(true), "true", 1, 1.0, true},
      {"made by hand: int", QVariant(int(3)), "3", 3, 3.0, true},
  };
  for (const auto& c : cases) {
    // The null comes first, so "v" has to be found by its name at position 1.
    const Row row(columns({"a", "v"}), {QVariant(), c.in});
    EXPECT_EQ(row.value("v"), c.in) << c.what;
    // Variants of different number types can compare equal, so an int 3 handed back as a qint64 3
    // would pass the check above.
    EXPECT_EQ(row.value("v").typeId(), c.in.typeId()) << c.what;
    EXPECT_EQ(row.text("v"), c.text) << c.what;
    EXPECT_EQ(row.integerOrNull("v"), c.integer) << c.what;
    EXPECT_EQ(row.realOrNull("v"), c.real) << c.what;
    EXPECT_EQ(row.boolean("v"), c.boolean) << c.what;
    // Holds for the empty text too: it is a value, not a null.
    EXPECT_FALSE(row.isNull("v")) << c.what;
    EXPECT_TRUE(row.isNull("a")) << c.what;
    EXPECT_EQ(row.text("a", "fallback"), "fallback") << c.what;
    EXPECT_EQ(row.textOrNull("a"), std::nullopt) << c.what;
    EXPECT_EQ(row.toMap(), (QVariantMap{{"a", QVariant()}, {"v", c.in}})) << c.what;
  }
}

TEST(Row, RowsOfOneResultShareItAndStayValidAlone) {
  RowsBuilder b(columns({"id", "name", "price"}));
  for (int i = 0; i < 1000; ++i) {
    b.addText(QByteArray::number(i).constData(), QByteArray::number(i).size());
    const QByteArray name = "Item " + QByteArray::number(i);
    b.addText(name.constData(), name.size());
    if (i % 3 == 0) b.addNull();
    else b.addReal(i * 1.5);
    b.endRow();
  }
  // Declared outside the block so that it outlives `rows`; the reads after the block use a copy.
  Row kept;
  {
    Rows rows = b.finish();
    ASSERT_EQ(rows.size(), 1000u);
    EXPECT_EQ(rows[999].text("name"), "Item 999");
    EXPECT_EQ(rows[4].realOrNull("price"), 6.0);
    EXPECT_EQ(rows[3].realOrNull("price"), std::nullopt);
    kept = rows[500];
  }
  EXPECT_EQ(kept.text("id"), "500");
  EXPECT_EQ(kept.columns(), (QStringList{"id", "name", "price"}));
  // The expected row has an index of its own, so equality cannot rest on sharing one. 500 leaves 2
  // when divided by 3, so it has a price: 500 * 1.5 = 750.
  EXPECT_EQ(kept, Row(columns({"id", "name", "price"}), {QString("500"), QString("Item 500"), 750.0}));
  EXPECT_FALSE(kept.has("missing"));
  EXPECT_EQ(kept.value("missing"), QVariant());
}

TEST(Row, OneNameFindsItsColumnInResultsOfAnyShape) {
  // The same literal asked of results whose columns lie in different places, in turn.
  const Row a(columns({"id", "name"}), {QString("a1"), QString("first")});
  const Row b(columns({"name", "extra", "id"}), {QString("second"), 1, QString("b1")});
  const Row c(columns({"other"}), {QString("x")});
  // `name` lies at 1 in a, at 0 in b and nowhere in c. Going round catches a position remembered
  // from the row before: position 1 in b is `extra`.
  for (int round = 0; round < 3; ++round) {
    for (const Row* r : {&a, &b, &c}) {
      const QString name = r->text(QStringLiteral("name"), QStringLiteral("-"));
      const QString id = r->text(QStringLiteral("id"), QStringLiteral("-"));
      if (r == &a) {
        EXPECT_EQ(name + id, "firsta1");
      }
      if (r == &b) {
        EXPECT_EQ(name + id, "secondb1");
      }
      if (r == &c) {
        EXPECT_EQ(name + id, "--");
      }
    }
  }
  // A name built at run time (not a literal) finds the same columns.
  const QString built = QString("na") + "me";
  EXPECT_EQ(b.text(built), "second");
}
