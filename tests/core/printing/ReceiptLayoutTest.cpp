// What the optional parts of a document do to the printed slip.
#include "EscPosListing.h"

#include "core/printing/ReceiptRenderer.h"

#include <gtest/gtest.h>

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
