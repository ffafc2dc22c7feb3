// The receipt document of a sale or refund: which rows it has and what they say.
#include "ReceiptFixtures.h"
#include "core/printing/ReceiptDocs.h"

#include "core/printing/QuantityText.h"
#include "core/printing/ReceiptRenderer.h"
#include "data/printing/SaleReceiptDoc.h"
#include "i18n/Strings.h"

#include <gtest/gtest.h>

namespace zanvo {
namespace {

using test::madinaStore;

// Checks how a sale, the shop's settings and the number of earlier prints become a receipt
// document, by comparing its rows with literal texts. Sales come from the shared fixtures or are
// filled in by hand, and a test often changes one field to see which rows follow. The lookup here
// returns the first meta row with a given label, or no value, so a missing row can be told from an
// empty one. The screen language is shared state, so a test that changes it has to set it back to
// English.
std::optional<QString> meta(const ReceiptDoc& doc, const QString& label) {
  for (const auto& r : doc.metaRows) {
    if (r.label == label) return r.value;
  }
  return std::nullopt;
}

TEST(SaleReceiptDoc, UdhariSaleWithDealAndWeighedLines) {
  const ReceiptDoc doc = buildSaleReceiptDoc(test::udhariSale(), madinaStore(), 0);
  EXPECT_EQ(doc.title, "Madina Kiryana Store");
  EXPECT_EQ(doc.headerLines, (QStringList{"Shop 12, Main Bazar", "Lahore", "0300-1234567"}));
  EXPECT_FALSE(doc.banner.has_value());
  EXPECT_EQ(doc.copyMark, "ORIGINAL");
  // The sale was made at 11:07 UTC and prints as 4:07 PM, which is local time five hours ahead.
  EXPECT_EQ(doc.metaRows, (std::vector<RxPair>{{"Receipt #", "1042"},
                                               {"Date", "5 Mar 2025, 4:07 PM"},
                                               {"Payment", "udhari"},
                                               {"Customer", "Muhammad Ali Khan Traders"}}));
  ASSERT_EQ(doc.lines.size(), 4u);
  // Deals come before the ordinary lines. The parts are listed at their own prices, 300 + 250 =
  // 550, and the deal price of 450 leaves the discount of 100 that the footer repeats.
  EXPECT_EQ(doc.lines[0], (RxLine{"DEAL: Family Pack", "Deal price", "Rs 450",
                                  {{"Coke (1.5L)", ""},
                                   {"2 x Rs 150", "Rs 300"},
                                   {"Lays (Large)", ""},
                                   {"1 x Rs 250", "Rs 250"},
                                   {"Items worth", "Rs 550"},
                                   {"Deal discount", "-Rs 100"}}}));
  EXPECT_EQ(doc.lines[1], (RxLine{"Sugar", "1.25 kg x Rs 160", "Rs 200", {}}));
  EXPECT_EQ(doc.lines[2], (RxLine{"Eggs", "2 dz x Rs 360", "Rs 720", {}}));
  EXPECT_EQ(doc.lines[3], (RxLine{"Surf Excel (500g)", "2 x Rs 310", "Rs 620", {}}));
  EXPECT_EQ(doc.totals, (std::vector<RxPair>{{"Subtotal", "Rs 1,990"}, {"Discount", "-Rs 10"}}));
  EXPECT_EQ(doc.grandTotal, (RxPair{"TOTAL", "Rs 1,980"}));
  EXPECT_EQ(doc.afterTotals, (std::vector<RxPair>{{"Paid", "Rs 300"}, {"Due (Udhari)", "Rs 1,680"}}));
  EXPECT_EQ(doc.footer, "You saved Rs 100 on deals.\nThank you!");
}

// The printer gets the same bytes whatever language the screen is in: an Urdu screen's
// direction marks and isolates (around figures in Urdu texts) never reach the paper, where
// each would print as "?", and a minus sign stays in front of its amount.
TEST(SaleReceiptDoc, PrinterBytesAreTheSameOnAnUrduScreen) {
  for (const SaleDetail& sale : {test::udhariSale(), test::refundOf41()}) {
    LocaleSettings::instance().setLocale(AppLocale::en);
    const QByteArray english = renderReceiptBytes(buildSaleReceiptDoc(sale, madinaStore(), 0), ThermalPaper::mm80);
    LocaleSettings::instance().setLocale(AppLocale::ur);
    const QByteArray urdu = renderReceiptBytes(buildSaleReceiptDoc(sale, madinaStore(), 0), ThermalPaper::mm80);
    // Set back inside the loop, so that the Urdu setting does not leak into later tests.
    LocaleSettings::instance().setLocale(AppLocale::en);
    EXPECT_EQ(urdu, english);
    // The fixtures hold no question mark of their own, so one in the bytes would stand for a
    // character that could not be printed.
    EXPECT_FALSE(urdu.contains('?'));
    // Both sales have a negative amount to look for: the discounts of the first and the total of
    // the refund.
    EXPECT_TRUE(urdu.contains("-Rs ")) << urdu.toStdString();
  }
}

// The documents whose bytes the core tests pin down are exactly what the builder makes.
TEST(SaleReceiptDoc, BuildsTheDocumentsPrintedInTheGoldenTests) {
  // Whole documents are compared, so a change of wording or row order in the builder also has to
  // be made in these expected documents.
  EXPECT_EQ(buildSaleReceiptDoc(test::udhariSale(), madinaStore(), 0), test::udhariSaleDoc());
  EXPECT_EQ(buildSaleReceiptDoc(test::refundOf41(), madinaStore(), 1), test::refundDoc());
}

TEST(SaleReceiptDoc, ReprintsAreMarkedDuplicateWithTheirNumber) {
  // The last argument counts the prints already made: after 2 this is the third, so the row says
  // 3. With 0 there is no such row.
  const ReceiptDoc doc = buildSaleReceiptDoc(test::udhariSale(), madinaStore(), 2);
  EXPECT_EQ(doc.copyMark, "DUPLICATE");
  EXPECT_EQ(meta(doc, "Reprint #"), "3");
  EXPECT_FALSE(meta(buildSaleReceiptDoc(test::udhariSale(), madinaStore(), 0), "Reprint #").has_value());
}

TEST(SaleReceiptDoc, RefundRowsAndReason) {
  SaleDetail refund = test::refundOf41();
  ReceiptDoc doc = buildSaleReceiptDoc(refund, madinaStore(), 0);
  EXPECT_EQ(meta(doc, "Refund #"), "57");
  EXPECT_EQ(meta(doc, "Refund of Sale #"), "41");
  EXPECT_FALSE(meta(doc, "Receipt #").has_value());
  // For the code "other" the trimmed note is printed in place of the general word.
  EXPECT_EQ(meta(doc, "Reason"), "Wrong colour");
  EXPECT_EQ(doc.grandTotal, (RxPair{"TOTAL", "-Rs 120"}));
  EXPECT_FALSE(doc.afterTotals.has_value());
  EXPECT_EQ(doc.footer, "Thank you!");

  struct Reason {
    QString code;
    std::optional<QString> note;
    QString printed;
  };
  // A note of spaces counts as no note and falls back to "Other". A code without a known text is
  // printed as stored, so the reason is not lost.
  const Reason reasons[] = {{"other", QStringLiteral("   "), "Other"},
                            {"damaged", std::nullopt, "Damaged / faulty"},
                            {"wrong_item", std::nullopt, "Wrong item given"},
                            {"changed_mind", std::nullopt, "Customer changed mind"},
                            {"expired", std::nullopt, "Expired"},
                            {"lost_in_post", std::nullopt, "lost_in_post"}};
  for (const auto& r : reasons) {
    refund.refundReason = r.code;
    refund.refundReasonNote = r.note;
    EXPECT_EQ(meta(buildSaleReceiptDoc(refund, madinaStore(), 0), "Reason"), r.printed) << r.code.toStdString();
  }
}

TEST(SaleReceiptDoc, SubtotalIsTheSumOfThePrintedAmounts) {
  SaleDetail s;
  // Amounts print in whole rupees: 99.5 goes up to 100 and 100.4 goes down to 100, so the customer
  // sees two lines that add up to 200.
  s.lines = {test::pieceLine("A", std::nullopt, 1, 99.5), test::pieceLine("B", std::nullopt, 1, 100.4)};
  s.subtotal = 199.9;
  s.totalAmount = 199.9;
  const ReceiptDoc doc = buildSaleReceiptDoc(s, std::nullopt, 0);
  EXPECT_EQ(doc.lines[0].amount, "Rs 100");
  EXPECT_EQ(doc.lines[1].amount, "Rs 100");
  EXPECT_EQ(doc.totals, (std::vector<RxPair>{{"Subtotal", "Rs 200"}}));  // no discount row
  // Without shop settings the title falls back to a general word and the header stays empty.
  EXPECT_EQ(doc.title, "Shop");
  EXPECT_TRUE(doc.headerLines.isEmpty());
}

TEST(SaleReceiptDoc, WeighedLinesPrintInTheirOwnUnit) {
  struct Case {
    int amount;
    std::optional<QString> unit;
    QString qty;
  };
  // Amounts in kg and litre are stored in thousandths and print with two decimals, so 1500 becomes
  // 1.50 L. The other units print the stored number as it is.
  const Case cases[] = {
      {1250, QStringLiteral("kg"), "1.25 kg x Rs 200"},
      {500, QStringLiteral("kg"), "0.50 kg x Rs 200"},
      {750, std::nullopt, "0.75 kg x Rs 200"},  // no unit stored: kg
      {1500, QStringLiteral("litre"), "1.50 L x Rs 200"},
      {3, QStringLiteral("piece"), "3 pc x Rs 200"},  // not "0.00 kg"
      {2, QStringLiteral("dozen"), "2 dz x Rs 200"},
      {250, QStringLiteral("gram"), "250 g x Rs 200"},
      {500, QStringLiteral("ml"), "500 ml x Rs 200"},
  };
  for (const auto& c : cases) {
    SaleDetail s;
    s.lines = {test::weighedLine("W", c.amount, c.unit, 200, 100)};
    EXPECT_EQ(buildSaleReceiptDoc(s, std::nullopt, 0).lines.at(0).qty, c.qty) << c.amount;
  }
  // As a double, 1.005 lies slightly below the half, so formatting the quotient to two decimals
  // would give 1.00.
  EXPECT_EQ(weighedQuantityText(1005, "kg"), "1.01 kg");  // halves away from zero, no float drift
  EXPECT_EQ(weighedQuantityText(-1250, "kg"), "-1.25 kg");
}

TEST(SaleReceiptDoc, DealRowsDependOnKnownWorth) {
  SaleDetail s;
  SaleDealBlock small = test::familyPack();
  // The part is worth 450.4 and the deal costs 450. Both print as Rs 450, so there are no worth
  // and discount rows and the footer mentions no saving.
  small.components = {SaleDealComponent{"Tea", 1, 450.4}};
  small.quantity = 2;
  s.deals = {small};
  ReceiptDoc doc = buildSaleReceiptDoc(s, std::nullopt, 0);
  EXPECT_EQ(doc.lines[0].name, "DEAL: Family Pack x 2");
  EXPECT_EQ(doc.lines[0].subRows, (std::vector<RxPair>{{"Tea", ""}, {"1 x Rs 450", "Rs 450"}}));
  EXPECT_EQ(doc.footer, "Thank you!");

  SaleDealBlock unknown = test::familyPack();
  // With one price unknown the worth of the parts cannot be added up, so the worth and discount
  // rows are left out. That part shows only its count, while the other keeps its price.
  unknown.components[1].rateAtSale.reset();
  s.deals = {unknown};
  doc = buildSaleReceiptDoc(s, std::nullopt, 0);
  EXPECT_EQ(doc.lines[0].subRows,
            (std::vector<RxPair>{{"Coke (1.5L)", ""}, {"2 x Rs 150", "Rs 300"}, {"Lays (Large)", ""}, {"x 1", ""}}));
}

TEST(SaleReceiptDoc, UdhariWithNothingPaidShowsOneRow) {
  SaleDetail s = test::udhariSale();
  // With no payment recorded the whole total is owed, so one row replaces the pair "Paid" and "Due
  // (Udhari)".
  s.amountPaid.reset();
  s.totalAmount = 1000;
  EXPECT_EQ(buildSaleReceiptDoc(s, std::nullopt, 0).afterTotals, (std::vector<RxPair>{{"Udhari", "Rs 1,000"}}));
  s.paymentMethod = "cash";
  EXPECT_FALSE(buildSaleReceiptDoc(s, std::nullopt, 0).afterTotals.has_value());
}

}  // namespace
}  // namespace zanvo
