/*
 * Pins the CSV text built by csvRow and csvCell: cells joined by commas, an apostrophe put before
 * text a spreadsheet could run as a formula, and double quotes added where a comma, quote or line
 * break would split the cell.
 */
#include "core/csv/Csv.h"

#include <gtest/gtest.h>

using namespace zanvo;

namespace {

TEST(CsvRow, GuardsFormulasButNotNumbers) {
  const QVariantList values{12, -5, QStringLiteral("-5"), QStringLiteral("-5 kg"), QStringLiteral("=SUM(A1)"),
                            QVariant(), QStringLiteral("a, b")};
  // The text -5 stays bare because it is a plain number, while -5 kg opens with the same sign but
  // is not one, so it gains the apostrophe.
  EXPECT_EQ(csvRow(values), "12,-5,-5,'-5 kg,'=SUM(A1),,\"a, b\"");
}

struct CellCase {
  QVariant value;
  const char* expected;
};

TEST(CsvRow, Cells) {
  const CellCase cases[] = {
      {QStringLiteral("-12.5"), "-12.5"},
      {QStringLiteral("+92300"), "'+92300"},
      {QStringLiteral("@cmd"), "'@cmd"},
      {QStringLiteral("  =1+1"), "'  =1+1"},
      {QStringLiteral("\tx"), "'\tx"},
      {QStringLiteral("\r\n=1"), "\"'\r\n=1\""},  // guarded, then quoted for the line break
      {QStringLiteral("-5\n"), "\"'-5\n\""},      // not a plain number: the break comes after it
      {QStringLiteral("say \"hi\""), "\"say \"\"hi\"\"\""},
      {QStringLiteral("Chai 1-2"), "Chai 1-2"},
      {-12.5, "-12.5"},
      {QString(), ""},
      {QVariant(), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(csvCell(c.value), QString::fromUtf8(c.expected)) << c.expected;
}

TEST(CsvRow, NoTrailingSeparatorOrLineBreak) {
  EXPECT_EQ(csvRow({}), "");
  EXPECT_EQ(csvRow({QStringLiteral("a")}), "a");
  // Two null cells still need the separator between them.
  EXPECT_EQ(csvRow({QVariant(), QVariant()}), ",");
}

}  // namespace
