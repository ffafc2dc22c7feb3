// The generator's commands, its style memory and the 12-unit column grid.
#include "EscPosListing.h"

#include "core/printing/EscPos.h"
#include "core/printing/ReceiptRenderer.h"

#include <gtest/gtest.h>

namespace zanvo {
namespace {

using test::escPosListing;

// The generator remembers the last style it sent and starts out assuming left, not bold, 1x1. The
// position and FS . are still sent for every placement; only alignment, bold and size are left out
// when unchanged.
TEST(EscPosGenerator, SendsOnlyTheStyleCommandsThatChange) {
  EscPosGenerator g(ThermalPaper::mm58);
  const EscStyle bigBold{EscAlign::center, true, 2, 2};
  g.text(QStringLiteral("A"));          // normal style is assumed: nothing to send
  g.text(QStringLiteral("B"), bigBold);  // all three change
  g.text(QStringLiteral("C"), bigBold);  // nothing changes
  // This style stays centred and leaves bold and size at their defaults, so the last row shows
  // NOBOLD and SIZE 1x1 but no alignment command.
  g.text(QStringLiteral("D"), EscStyle{EscAlign::center});  // bold and size go back
  EXPECT_EQ(escPosListing(g.bytes()).toStdString(),
            "POS 0 | FS. | \"A\" | LF\n"
            "POS 0 | CENTER | BOLD | SIZE 2x2 | FS. | \"B\" | LF\n"
            "POS 0 | FS. | \"C\" | LF\n"
            "POS 0 | NOBOLD | SIZE 1x1 | FS. | \"D\" | LF\n");
  // The exact bytes of one placement: ESC $ 0 0, ESC a '1', ESC E 1, GS ! 0x11, FS ., text, LF.
  EscPosGenerator h(ThermalPaper::mm58);
  h.text(QStringLiteral("B"), bigBold);
  // Size byte 0x11 holds width minus one in its high half and height minus one in its low half,
  // hence 2x2. The literal is cut before "B" because a hex escape takes in every hex digit after
  // it: \x2eB would be one escape. bytesOf keeps the two zero bytes.
  EXPECT_EQ(h.bytes(), test::bytesOf("\x1b\x24\x00\x00\x1b\x61\x31\x1b\x45\x01\x1d\x21\x11\x1c\x2e" "B\n"));
}

TEST(EscPosGenerator, NeverSendsInitialiseOrCodePage) {
  const QByteArray bytes = renderReceiptBytes(ReceiptDoc{.title = QStringLiteral("T")}, ThermalPaper::mm80);
  EXPECT_FALSE(bytes.contains(QByteArray("\x1b\x40", 2)));
  EXPECT_FALSE(bytes.contains(QByteArray("\x1b\x74", 2)));
}

TEST(EscPosGenerator, ColumnCapacitiesOfTheGrid) {
  struct Split {
    int left, right;
    int c58l, c58r, c80l, c80r;
  };
  // Whatever the split, the two columns together hold 30 characters on 58 mm and 46 on 80 mm, for
  // example 10 + 20 and 15 + 31.
  const Split splits[] = {{4, 8, 10, 20, 15, 31}, {7, 5, 18, 12, 27, 19}, {8, 4, 20, 10, 31, 15}, {6, 6, 15, 15, 23, 23}};
  for (const auto& s : splits) {
    EXPECT_EQ(EscPosGenerator::columnCapacity(ThermalPaper::mm58, 0, s.left), s.c58l) << s.left;
    EXPECT_EQ(EscPosGenerator::columnCapacity(ThermalPaper::mm58, s.left, s.right), s.c58r) << s.left;
    EXPECT_EQ(EscPosGenerator::columnCapacity(ThermalPaper::mm80, 0, s.left), s.c80l) << s.left;
    EXPECT_EQ(EscPosGenerator::columnCapacity(ThermalPaper::mm80, s.left, s.right), s.c80r) << s.left;
  }
}

TEST(EscPosGenerator, LongTextContinuesInItsOwnColumn) {
  const QString value = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXY");  // 25 characters
  const std::vector<EscColumn> row{{4, QStringLiteral("Customer")}, {8, value, EscStyle{EscAlign::right}}};

  EscPosGenerator narrow(ThermalPaper::mm58);
  // A character is 12 dots wide, so the five left over start at 378 - 5 * 12 = 318. The empty left
  // column still sends its position and style, which is why LEFT appears before RIGHT comes back.
  narrow.row(row);
  // 20 characters end at dot 378 (start 138); the other 5 are right-aligned on the next row,
  // whose left column is empty.
  EXPECT_EQ(escPosListing(narrow.bytes()).toStdString(),
            "POS 0 | FS. | \"Customer\" | POS 138 | RIGHT | FS. | \"ABCDEFGHIJKLMNOPQRST\" | LF\n"
            "POS 0 | LEFT | FS. | POS 318 | RIGHT | FS. | \"UVWXY\" | LF\n");

  EscPosGenerator wide(ThermalPaper::mm80);
  // Here 8 units hold 31 characters, so all 25 fit on one line; they start at 270 and end at 270 +
  // 25 * 12 = 570.
  wide.row(row);
  EXPECT_EQ(escPosListing(wide.bytes()).toStdString(),
            "POS 0 | FS. | \"Customer\" | POS 270 | RIGHT | FS. | \"ABCDEFGHIJKLMNOPQRSTUVWXY\" | LF\n");
}

TEST(EscPosGenerator, RefusesRowsOffTheGrid) {
  EscPosGenerator g(ThermalPaper::mm58);
  EXPECT_THROW(g.row({{4, QStringLiteral("a")}, {4, QStringLiteral("b")}}), std::invalid_argument);
  // These widths do add up to 12, so the row is refused for its column of 0 units; the row above
  // is refused because 4 + 4 is only 8.
  EXPECT_THROW(g.row({{0, QStringLiteral("a")}, {12, QStringLiteral("b")}}), std::invalid_argument);
}

TEST(EscPosGenerator, QrCodeCommands) {
  EscPosGenerator g(ThermalPaper::mm58);
  g.qrCode("https://x.pk");
  // Centring and FS . come first, then module size, error correction, storing the data and
  // printing it. The two bytes after "(k" give the length, low byte first, counted from 0x31: the
  // 12 characters of the address plus 3 make 15, or 0x0f. Explicit sizes keep the zero bytes in
  // the arrays.
  const QByteArray expected = QByteArray("\x1b\x61\x31\x1c\x2e", 5) +
                              QByteArray("\x1d\x28\x6b\x03\x00\x31\x43\x04", 8) +
                              QByteArray("\x1d\x28\x6b\x03\x00\x31\x45\x30", 8) +
                              QByteArray("\x1d\x28\x6b\x0f\x00\x31\x50\x30", 8) + "https://x.pk" +
                              QByteArray("\x1d\x28\x6b\x03\x00\x31\x51\x30", 8);
  EXPECT_EQ(g.bytes(), expected);
}

TEST(EscPosGenerator, TwoMarksBecomePlainAndOtherCharactersAreOneByte) {
  EscPosGenerator g(ThermalPaper::mm58);
  g.text(QStringLiteral("\u00B4\u00BB\u00E9"));
  EXPECT_TRUE(g.bytes().contains(QByteArray("'\"\xe9\n")));
}

}  // namespace
}  // namespace zanvo
