// The receipt as the screen draws it and as the cashier shares it: the screen keeps the
// stored subtotal and never a reprint row, quantities name their own unit, and the shared
// text holds every part in order.
#include "data/printing/SaleReceiptDoc.h"
#include "data/printing/SaleReceiptText.h"
#include "ReceiptFixtures.h"

#include <gtest/gtest.h>

using namespace zanvo;
using namespace zanvo::test;

namespace {

const QDateTime kNextDay = QDateTime::fromString(QStringLiteral("2025-03-06T11:07:00Z"), Qt::ISODate);

QStringList qtyTexts(const ReceiptDoc& doc) {
  QStringList out;
  for (const auto& l : doc.lines) out << l.qty;
  return out;
}

}  // namespace

TEST(ScreenReceiptDoc, DiffersFromThePrintedSlipOnlyWhereTheScreenShouldDiffer) {
  SaleDetail sale = udhariSale();
  sale.subtotal = 1995;  // stored; the paper adds up its rounded lines instead
  const ReceiptDoc printed = buildSaleReceiptDoc(sale, madinaStore(), 2);
  const ReceiptDoc screen = buildScreenReceiptDoc(sale, madinaStore(), 2);

  EXPECT_EQ(screen.copyMark, "DUPLICATE");
  EXPECT_TRUE(std::none_of(screen.metaRows.begin(), screen.metaRows.end(),
                           [](const RxPair& p) { return p.label == "Reprint #"; }));
  EXPECT_TRUE(std::any_of(printed.metaRows.begin(), printed.metaRows.end(),
                          [](const RxPair& p) { return p.label == "Reprint #" && p.value == "3"; }));
  EXPECT_EQ(screen.totals.front(), (RxPair{"Subtotal", "Rs 1,995"}));
  EXPECT_EQ(printed.totals.front(), (RxPair{"Subtotal", "Rs 1,990"}));

  // The deal: its own name with the amount on the name row, tagged.
  EXPECT_EQ(screen.lines[0].name, "Family Pack");
  EXPECT_TRUE(screen.lines[0].qty.isEmpty());
  EXPECT_EQ(screen.lines[0].amount, "Rs 450");
  EXPECT_TRUE(screen.lines[0].deal);
  EXPECT_EQ(screen.lines[0].subRows[1], (RxPair{"   2 x Rs 150", "Rs 300"}));

  // Dozens are dozens, not thousandths of a kilogram.
  EXPECT_EQ(qtyTexts(screen), (QStringList{"", "1.25 kg \u00d7 Rs 160", "2 dz \u00d7 Rs 360", "2 \u00d7 Rs 310"}));
  EXPECT_EQ(screen.afterTotals, printed.afterTotals);
  EXPECT_EQ(screen.footer, printed.footer);
}

TEST(ScreenReceiptDoc, FirstCopyIsOriginal) {
  EXPECT_EQ(buildScreenReceiptDoc(refundOf41(), std::nullopt, 0).copyMark, "ORIGINAL");
  EXPECT_EQ(buildScreenReceiptDoc(refundOf41(), std::nullopt, 0).title, "Shop");
}

TEST(SaleReceiptShareText, AnUdhariSaleWithADealAndWeighedLines) {
  SaleDetail sale = udhariSale();
  sale.deals[0].componentLabels = {"2\u00d7 Coke (1.5L)", "1\u00d7 Lays (Large)"};
  const QString rule(30, QChar(0x2014));
  const QString expected = QStringList{
      "Madina Kiryana Store", "Shop 12, Main Bazar", "Lahore", "0300-1234567", rule, "Receipt #1042",
      "5 Mar, 16:07", "Customer: Muhammad Ali Khan Traders", rule,
      "\U0001F3F7 Family Pack   Rs 450", "   2\u00d7 Coke (1.5L)", "   1\u00d7 Lays (Large)",
      "Sugar", "  1.25 kg \u00d7 Rs 160   Rs 200",
      "Eggs", "  2 dz \u00d7 Rs 360   Rs 720",
      "Surf Excel (500g)", "  2 \u00d7 Rs 310   Rs 620", rule,
      "Subtotal: Rs 1,990", "Discount: -Rs 10", "TOTAL: Rs 1,980", "Payment: udhari", "Paid: Rs 300",
      "Due (Udhari): Rs 1,680", "Thank you!", ""}.join('\n');
  EXPECT_EQ(saleReceiptShareText(sale, madinaStore(), kNextDay), expected);
}

TEST(SaleReceiptShareText, ARefundWithoutShopSettings) {
  const QString text = saleReceiptShareText(refundOf41(), std::nullopt, kNextDay);
  EXPECT_TRUE(text.startsWith("Receipt\n" + QString(30, QChar(0x2014)) + "\nRefund #57\n")) << qPrintable(text);
  EXPECT_TRUE(text.contains("\nReason: Wrong colour\n"));
  EXPECT_TRUE(text.contains("\nTOTAL: -Rs 120\nPayment: cash\nThank you!\n"));
  EXPECT_FALSE(text.contains("Udhari"));
  EXPECT_EQ(saleReceiptFileName(refundOf41()), "refund-57.txt");
  EXPECT_EQ(saleReceiptFileName(udhariSale()), "receipt-1042.txt");
}
