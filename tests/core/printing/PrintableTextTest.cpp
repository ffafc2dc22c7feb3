// Texts reduced to what a thermal printer can show one byte per character.
#include "core/printing/PrintableText.h"
#include "core/printing/ReceiptRenderer.h"

#include <gtest/gtest.h>

namespace zanvo {
namespace {

struct Case {
  QString in;
  QString out;
};

TEST(PrintableLatin1, MapsDropsAndReplaces) {
  const Case cases[] = {
      {QStringLiteral("2 \u00D7 Rs 150"), QStringLiteral("2 x Rs 150")},
      {QStringLiteral("a\u2013b\u2014c\u2212d"), QStringLiteral("a-b-c-d")},
      {QStringLiteral("\u2018x\u2019 \u201Cy\u201D"), QStringLiteral("'x' \"y\"")},
      {QStringLiteral("wait\u2026"), QStringLiteral("wait...")},
      {QStringLiteral("\u2022 item\u00A0one"), QStringLiteral("* item one")},
      {QStringLiteral("Caf\u00E9 \u00A3"), QStringLiteral("Caf\u00E9 \u00A3")},           // Latin-1 stays
      {QStringLiteral("\u0686\u0627\u0626\u06D2 Tea"), QStringLiteral("???? Tea")},       // one ? per Urdu letter
      {QStringLiteral("ok \U0001F600!"), QStringLiteral("ok ?!")},                        // a surrogate pair is one
      {QStringLiteral("a\tb\rc\nd"), QStringLiteral("abc\nd")},                            // controls go, newline stays
      {QString(QChar(0xD800)) + QStringLiteral("x"), QStringLiteral("?x")},               // a lone surrogate
      {QStringLiteral("\u200FRs 500 \u2066Ali\u2069"), QStringLiteral("Rs 500 Ali")},     // direction marks have no ink
  };
  for (const auto& c : cases) EXPECT_EQ(printableLatin1(c.in), c.out) << c.in.toStdString();
}

TEST(PrintableLatin1, EveryTextOfTheDocumentIsFiltered) {
  const QString urdu = QStringLiteral("\u0686\u0627\u0626\u06D2");
  ReceiptDoc doc;
  doc.title = urdu;
  doc.headerLines = {urdu};
  doc.banner = urdu;
  doc.metaRows = {{urdu, urdu}};
  doc.lines = {RxLine{urdu, urdu, urdu, {{urdu, urdu}}}};
  doc.totals = {{urdu, urdu}};
  doc.grandTotal = {urdu, urdu};
  doc.afterTotals = std::vector<RxPair>{{urdu, urdu}};
  doc.footer = urdu + QStringLiteral("\n\u2026");

  const ReceiptDoc p = printableReceiptDoc(doc);
  const QString q = QStringLiteral("????");
  EXPECT_EQ(p.title, q);
  EXPECT_EQ(p.headerLines, QStringList{q});
  EXPECT_EQ(p.banner, q);
  EXPECT_FALSE(p.copyMark.has_value());  // absent stays absent
  EXPECT_EQ(p.metaRows, (std::vector<RxPair>{{q, q}}));
  EXPECT_EQ(p.lines, (std::vector<RxLine>{RxLine{q, q, q, {{q, q}}}}));
  EXPECT_EQ(p.totals, (std::vector<RxPair>{{q, q}}));
  EXPECT_EQ(p.grandTotal, (RxPair{q, q}));
  EXPECT_EQ(p.afterTotals, (std::vector<RxPair>{{q, q}}));
  EXPECT_EQ(p.footer, q + QStringLiteral("\n..."));

  // And so the bytes hold no character above 255 and no UTF-8 at all.
  const QByteArray bytes = renderReceiptBytes(doc, ThermalPaper::mm58);
  EXPECT_FALSE(bytes.contains(urdu.toUtf8()));
  EXPECT_TRUE(bytes.contains("????"));
}

}  // namespace
}  // namespace zanvo
