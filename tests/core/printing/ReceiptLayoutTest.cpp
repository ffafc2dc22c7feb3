// What the optional parts of a document do to the printed slip.
#include "EscPosListing.h"

#include "core/printing/ReceiptRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zanvo {
namespace {

// Layout rules of the renderer that a document's optional parts decide.
TEST(ReceiptLayout, OptionalPartsAndTheirRules) {
  ReceiptDoc doc;
  doc.title = "T";
  doc.grandTotal = {"TOTAL", "Rs 1"};
  const QByteArray bare = renderReceiptBytes(doc, ThermalPaper::mm58);
  const QByteArray rule = QByteArray(32, '-');
  // Title, rule, rule (no meta, no lines), rule, grand total: three rules and nothing else.
  EXPECT_EQ(bare.count(rule), 3);

  ReceiptDoc emptyAfter = doc;
  emptyAfter.afterTotals = std::vector<RxPair>{};
  EXPECT_EQ(renderReceiptBytes(emptyAfter, ThermalPaper::mm58), bare);  // empty prints no rule either

  ReceiptDoc withFooter = doc;
  withFooter.footer = "one\ntwo";
  const QByteArray footed = renderReceiptBytes(withFooter, ThermalPaper::mm58);
  EXPECT_EQ(footed.count(rule), 4);
  EXPECT_TRUE(footed.contains("one\n"));
  EXPECT_TRUE(footed.contains("two\n"));

  ReceiptDoc labelOnly = doc;
  labelOnly.lines = {RxLine{"Deal", "q", "a", {{"Coke", ""}}}};
  // A label-only sub row is a plain text placement at position 0, indented by two spaces.
  EXPECT_TRUE(renderReceiptBytes(labelOnly, ThermalPaper::mm58)
                  .contains(test::bytesOf("\x1b\x24\x00\x00\x1b\x45\x00\x1c\x2e  Coke\n")));
}

}  // namespace
}  // namespace zanvo

namespace zanvo {
namespace {

TEST(ReceiptLayout, WithoutHeaderLinesTheBannerFollowsTheTitle) {
  ReceiptDoc doc;
  doc.title = "Madina";
  doc.banner = "STOCK RECEIVING";
  doc.grandTotal = {"TOTAL", "Rs 1"};
  const QByteArray bytes = renderReceiptBytes(doc, ThermalPaper::mm58);
  // Title (bold, centred, 2 x 2), then the banner keeps bold and centre and drops the size.
  EXPECT_TRUE(bytes.startsWith(test::bytesOf("\x1b\x24\x00\x00\x1b\x61\x31\x1b\x45\x01\x1d\x21\x11\x1c\x2eMadina\n"
                                             "\x1b\x24\x00\x00\x1d\x21\x00\x1c\x2eSTOCK RECEIVING\n")));
}

}  // namespace
}  // namespace zanvo

namespace zanvo {
namespace {

// One printed line of a row: the texts placed on it, in order.
std::vector<QStringList> rowsOf(const QByteArray& bytes) {
  std::vector<QStringList> rows;
  for (const QByteArray& line : bytes.split('\n')) {
    QStringList texts;
    // Each placement's text follows FS . and runs up to the next ESC.
    for (qsizetype at = line.indexOf("\x1c\x2e"); at >= 0; at = line.indexOf("\x1c\x2e", at + 2)) {
      const QByteArray rest = line.mid(at + 2);
      const qsizetype stop = rest.indexOf('\x1b');
      texts << QString::fromLatin1(stop < 0 ? rest : rest.left(stop));
    }
    rows.push_back(texts);
  }
  return rows;
}

// An amount is printed whole on one line, whatever its label, on both papers; a long label wraps
// at its spaces instead; a line break inside a row's text never tears the row.
TEST(ReceiptLayout, AnAmountIsNeverSplitItsLabelGivesWay) {
  struct Case {
    RxPair pair;
    const char* wholeValue;
    QStringList labelLines;  // 58 mm
  };
  const Case cases[] = {
      {{"3 x Rs 411,522", "Rs 1,234,568"}, "Rs 1,234,568", {"3 x Rs 411,522"}},
      {{"120 x Rs 10,288.50 per bag", "Rs 1,234,568"}, "Rs 1,234,568", {"120 x Rs 10,288.50", "per bag"}},
      {{"Refund of Sale #", "1041"}, "1041", {"Refund of Sale #"}},
      {{"Reason", "Box torn\nwet"}, "Box torn wet", {"Reason"}},
  };
  for (const Case& c : cases) {
    for (const ThermalPaper paper : {ThermalPaper::mm58, ThermalPaper::mm80}) {
      ReceiptDoc doc;
      doc.title = "T";
      doc.metaRows = {c.pair};
      doc.grandTotal = {"TOTAL", "-Rs 12,345,678"};
      const auto rows = rowsOf(renderReceiptBytes(doc, paper));
      const auto has = [&](const QString& text) {
        return std::any_of(rows.begin(), rows.end(), [&](const QStringList& r) { return r.contains(text); });
      };
      EXPECT_TRUE(has(QString::fromLatin1(c.wholeValue))) << c.wholeValue;
      EXPECT_TRUE(has(QStringLiteral("-Rs 12,345,678")));
      if (paper == ThermalPaper::mm58) {
        for (const QString& l : c.labelLines) EXPECT_TRUE(has(l)) << l.toStdString();
      }
    }
  }
}

}  // namespace
}  // namespace zanvo

namespace zanvo {
namespace {

// A price inside an item's quantity text prints whole, as its line total does: when no split of
// the row leaves it room beside the total, the quantity text takes the line and the total the
// line below, right-aligned.
TEST(ReceiptLayout, APriceInTheQuantityTextIsNeverSplit) {
  struct Case {
    const char* qty;
    const char* amount;
    ThermalPaper paper;
    QStringList qtyLines;  // the quantity text as printed, line by line
  };
  const Case cases[] = {
      {"1 x Rs 1,234,567,890", "Rs 1,234,567,890", ThermalPaper::mm58, {"1 x Rs 1,234,567,890"}},
      {"1 x Rs 1,234,567,890", "Rs 1,234,567,890", ThermalPaper::mm80, {"1 x Rs 1,234,567,890"}},
      {"12 x Rs 1,234,567,890", "Rs 14,814,814,680", ThermalPaper::mm58, {"12 x Rs 1,234,567,890"}},
      {"1.25 kg x Rs 1,234,567,890", "Rs 1,543,209,863", ThermalPaper::mm58, {"1.25 kg x Rs 1,234,567,890"}},
      {"3 x Rs 100", "Rs 300", ThermalPaper::mm58, {"3 x Rs 100"}},
  };
  for (const Case& c : cases) {
    const std::string at = std::string(c.qty) + (c.paper == ThermalPaper::mm58 ? " 58" : " 80");
    ReceiptDoc doc;
    doc.title = "T";
    doc.lines = {RxLine{"Gold", c.qty, c.amount, {}}};
    doc.grandTotal = {"TOTAL", c.amount};
    const auto rows = rowsOf(renderReceiptBytes(doc, c.paper));
    const auto has = [&](const QString& text) {
      return std::any_of(rows.begin(), rows.end(), [&](const QStringList& r) { return r.contains(text); });
    };
    for (const QString& l : c.qtyLines) EXPECT_TRUE(has(l)) << at << ": " << l.toStdString();
    int amounts = 0;
    for (const QStringList& r : rows) amounts += int(r.count(QString::fromLatin1(c.amount)));
    EXPECT_EQ(amounts, 2) << at;  // the line's and the grand total's, each whole
  }
}

}  // namespace
}  // namespace zanvo

namespace zanvo {
namespace {

// Over both papers, prices of every length and the usual quantities: the quantity text prints
// whole on one line ("1 x Rs 12,345,678", never "1 x" over "Rs 12,345,678"), and the line total
// whole beside it or on the line below.
TEST(ReceiptLayout, APriceStaysWithItsQuantityInEveryWidth) {
  const char* prices[] = {"Rs 9",           "Rs 120",        "Rs 4,500",       "Rs 12,345",        "Rs 123,456",
                          "Rs 1,234,567",   "Rs 12,345,678", "Rs 123,456,789", "Rs 1,234,567,890", "Rs 12,345.50",
                          "Rs 1,234,567.75"};
  const char* quantities[] = {"1", "12", "250", "1.25 kg", "500 g"};
  for (const ThermalPaper paper : {ThermalPaper::mm58, ThermalPaper::mm80})
    for (const char* price : prices)
      for (const char* quantity : quantities)
        for (const char* total : {"Rs 9", "Rs 12,345,678", "Rs 1,234,567,890"}) {
          const QString qty = QString::fromLatin1(quantity) + " x " + QString::fromLatin1(price);
          const std::string at = qty.toStdString() + " | " + total + (paper == ThermalPaper::mm58 ? " 58" : " 80");
          ReceiptDoc doc;
          doc.title = "T";
          doc.lines = {RxLine{"Gold", qty, total, {}}};
          doc.grandTotal = {"TOTAL", "Rs 1"};
          const auto rows = rowsOf(renderReceiptBytes(doc, paper));
          int whole = 0, totals = 0;
          for (const QStringList& r : rows) {
            whole += int(r.count(qty));
            totals += int(r.count(QString::fromLatin1(total)));
          }
          EXPECT_EQ(whole, 1) << at;
          EXPECT_EQ(totals, 1) << at;
        }
}

}  // namespace
}  // namespace zanvo
