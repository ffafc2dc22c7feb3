// The whole byte stream of real receipts and of the test slip, against reviewed listings.
#include "EscPosListing.h"
#include "ReceiptDocs.h"

#include "core/printing/ReceiptRenderer.h"

#include <gtest/gtest.h>

#include <functional>

namespace zanvo {
namespace {

// The name serves twice: as the golden file to read and, without its extension, as the name of the
// test.
struct GoldenCase {
  const char* name;
  // Held as a callable so the bytes are produced inside the running test, not while the cases are
  // being registered.
  std::function<QByteArray()> render;
};

class ReceiptGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(ReceiptGolden, BytesMatchTheReviewedListing) {
  const QByteArray bytes = GetParam().render();
  const QString listing = test::escPosListing(bytes);
  // This must come before the comparison: in update mode the file is rewritten first and then read
  // back, so the check below compares the listing with what was just saved. A golden file that
  // can't be opened yields a placeholder text, which fails the comparison and names the file.
  test::maybeUpdateGolden(QString::fromLatin1(GetParam().name), listing);
  EXPECT_EQ(listing.toStdString(), test::readGolden(QString::fromLatin1(GetParam().name)).toStdString());
  // Every job ends with five line feeds and a full cut.
  EXPECT_TRUE(bytes.endsWith(QByteArray(5, '\n') + QByteArray("\x1d\x56\x30", 3)));
}

// Sales and large amounts run on both papers because column capacities, and so the line breaks,
// differ between them.
INSTANTIATE_TEST_SUITE_P(
    Receipts, ReceiptGolden,
    ::testing::Values(
        GoldenCase{"sale_58mm.txt",
                   [] { return renderReceiptBytes(test::udhariSaleDoc(), ThermalPaper::mm58); }},
        GoldenCase{"sale_80mm.txt",
                   [] { return renderReceiptBytes(test::udhariSaleDoc(), ThermalPaper::mm80); }},
        GoldenCase{"refund_58mm.txt",
                   [] { return renderReceiptBytes(test::refundDoc(), ThermalPaper::mm58); }},
        GoldenCase{"large_amounts_58mm.txt",
                   [] { return renderReceiptBytes(test::largeAmountsDoc(), ThermalPaper::mm58); }},
        GoldenCase{"large_amounts_80mm.txt",
                   [] { return renderReceiptBytes(test::largeAmountsDoc(), ThermalPaper::mm80); }},
        GoldenCase{"test_slip_serial_58mm.txt",
                   [] {
                     return buildTestSlip(WinPrinter{WinPrinterKind::serial, QStringLiteral("ttyUSB0"),
                                                     QStringLiteral("ttyUSB0 (USB cable)"), 19200},
                                          ThermalPaper::mm58);
                   }},
        GoldenCase{"test_slip_spooler_80mm.txt",
                   [] {
                     return buildTestSlip(WinPrinter{WinPrinterKind::spooler, QStringLiteral("TM-T20"),
                                                     QStringLiteral("TM-T20 (system printer)"), 9600},
                                          ThermalPaper::mm80);
                   }}),
    [](const auto& info) {
      // GoogleTest allows only letters, digits and underscores in these names, so the part from
      // the dot on is cut: "sale_58mm.txt" becomes "sale_58mm". The names must stay unique after
      // the cut.
      std::string n = info.param.name;
      return n.substr(0, n.find('.'));
    });

}  // namespace
}  // namespace zanvo
