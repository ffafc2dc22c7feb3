// The refund sheet's decisions and the history export, as tables: what a tap selects, what a
// choice is worth after the discount, when a refund is whole, which reasons will do, what the
// return editor accepts, and what each CSV line holds.
#include "features/saleshistory/RefundRules.h"
#include "features/saleshistory/SalesCsv.h"

#include <gtest/gtest.h>

using namespace zanvo;
using namespace zanvo::features;

namespace {

// Checks refund arithmetic and CSV text on values built in memory, with no database or window.
// Small builders make the lines and the sale. The refund tests then follow one path:
// seedRefundChoice selects every line in full, the test changes the choice, chosenRefundLines
// turns it into cut-down lines, and refundTotal takes their share of the sale's discount off.
SaleLineDetail pieces(const QString& id, int qty, double price, std::optional<QString> deal = std::nullopt) {
  SaleLineDetail l;
  l.id = id;
  l.productName = id;
  l.quantity = qty;
  l.unitPrice = price;
  l.lineTotal = qty * price;
  l.saleDealId = deal;
  // Every deal gets the same name, whatever its id, so the test with d1 and d2 passes only if
  // lines are grouped by id and not by name.
  if (deal) l.dealName = "Family Pack";
  return l;
}

SaleLineDetail weighed(const QString& id, int grams, double rate, const QString& unit = "kg") {
  SaleLineDetail l;
  l.id = id;
  l.productName = id;
  l.quantityGrams = grams;
  l.weighedUnit = unit;
  l.rateAtSale = rate;
  // A kg rate is for 1,000 g: 1,500 g at 200 gives 300. Dividing by 1000.0 matters, as
  // whole-number division would make that 1 kg and 200.
  l.lineTotal = unit == "kg" ? grams / 1000.0 * rate : grams * rate;
  return l;
}

SaleDetail saleOf(double subtotal, double discount) {
  SaleDetail s;
  s.subtotal = subtotal;
  s.discountAmount = discount;
  s.totalAmount = subtotal - discount;
  return s;
}

}  // namespace

TEST(RefundRules, ThreeAtRs100WithRs30OffRefundingOneGivesRs90) {
  const std::vector<SaleLineDetail> lines{pieces("soap", 3, 100)};
  RefundChoice choice = seedRefundChoice(lines);
  EXPECT_DOUBLE_EQ(refundTotal(chosenRefundLines(choice, lines), saleOf(300, 30)), 270);
  EXPECT_TRUE(isFullRefund(choice, lines));
  // The line stays selected and only its count drops. Its own total is still before discount, 100,
  // and refundTotal turns that into 100 * 270 / 300 = 90.
  choice.quantity["soap"] = 1;
  const auto chosen = chosenRefundLines(choice, lines);
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0].quantity, 1);
  EXPECT_DOUBLE_EQ(chosen[0].lineTotal, 100);
  EXPECT_DOUBLE_EQ(refundTotal(chosen, saleOf(300, 30)), 90);
  EXPECT_FALSE(isFullRefund(choice, lines));
}

TEST(RefundRules, WeighedLinesAreCutToTheGramsComingBack) {
  const std::vector<SaleLineDetail> lines{weighed("sugar", 1500, 200), pieces("milk", 1, 220)};
  RefundChoice choice = seedRefundChoice(lines);
  choice.grams["sugar"] = 1000;  // 1,500 g less 500 g kept
  // Lines start ticked, so one tap takes the milk out. The refund is then partial twice over: a
  // line is missing and the sugar is cut.
  toggleRefundLine(choice, lines, "milk");
  const auto chosen = chosenRefundLines(choice, lines);
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0].quantityGrams, 1000);
  EXPECT_DOUBLE_EQ(chosen[0].lineTotal, 200);
  EXPECT_FALSE(isFullRefund(choice, lines));
}

TEST(RefundRules, ADealsLinesAreTickedAndUntickedTogether) {
  const std::vector<SaleLineDetail> lines{pieces("coke", 2, 150, "d1"), pieces("lays", 1, 250, "d1"),
                                          pieces("chips", 1, 50, "d2"), pieces("soap", 1, 100)};
  RefundChoice choice = seedRefundChoice(lines);
  toggleRefundLine(choice, lines, "lays");
  EXPECT_EQ(choice.selected, (QSet<QString>{"chips", "soap"}));
  // Tapping the deal's other line brings both back, so either line stands for the pair. chips, in
  // d2, stays ticked throughout.
  toggleRefundLine(choice, lines, "coke");
  EXPECT_EQ(choice.selected, (QSet<QString>{"coke", "lays", "chips", "soap"}));
  toggleRefundLine(choice, lines, "soap");
  EXPECT_EQ(choice.selected, (QSet<QString>{"coke", "lays", "chips"}));
  // An unknown id changes nothing; the three ticked lines remain.
  toggleRefundLine(choice, lines, "no-such-line");
  EXPECT_EQ(choice.selected.size(), 3);
}

// Only "other" depends on the note, and a note of spaces counts as none. The listed reasons are
// ready with or without one.
TEST(RefundRules, ReasonReady) {
  struct Case {
    std::optional<QString> reason;
    QString note;
    bool ready;
  };
  const Case cases[] = {{std::nullopt, "", false},  {"damaged", "", true},          {"other", "", false},
                        {"other", "   ", false},    {"other", " wrong size ", true}, {"expired", "ignored", true}};
  for (const auto& c : cases) EXPECT_EQ(refundReasonReady(c.reason, c.note), c.ready) << c.reason.value_or("none").toStdString();
}

TEST(RefundRules, ReturnEditorTakesANumberAboveZeroInTheLinesUnit) {
  struct Case {
    QString text;
    int max;
    QString unit;
    std::optional<int> amount;
  };
  // For kg and litre the text is in thousands of what max counts: "2" kg becomes 2000 and is cut
  // to 1500. The other units here are taken as they stand and rounded, 1.6 to 2. Zero and below
  // are refused, not raised to 1.
  const Case cases[] = {
      {"2", 1500, "kg", 1500},        // above the line: clamped
      {"0.0004", 1500, "kg", 1},      // below a gram: one gram
      {" 1.25 ", 1500, "kg", 1250},
      {"0.5", 2000, "litre", 500},
      {"0", 1500, "kg", std::nullopt},
      {"-1", 1500, "kg", std::nullopt},
      {"one kilo", 1500, "kg", std::nullopt},
      {"", 1500, "kg", std::nullopt},
      {"2", 3, "piece", 2},           // pieces are counted, not thousandths
      {"5", 3, "piece", 3},
      {"250", 500, "gram", 250},
      {"1.6", 4, "dozen", 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseReturnAmount(c.text, c.max, c.unit), c.amount) << c.text.toStdString() << " " << c.unit.toStdString();
  }
  EXPECT_EQ(returnAmountText(1500, "kg"), "1.5");
  EXPECT_EQ(returnAmountText(3, "piece"), "3");
}

TEST(RefundRules, EveryBlockHasItsText) {
  EXPECT_EQ(refundBlockText(RefundBlock::notOwnSale), "You can only refund sales you made yourself. Ask the owner.");
  EXPECT_EQ(refundBlockText(RefundBlock::tooOld), "This bill is older than the shop's refund limit.");
  for (auto b : {RefundBlock::isRefund, RefundBlock::alreadyRefunded, RefundBlock::archived}) {
    EXPECT_EQ(refundBlockText(b), "All items on this sale have already been returned.");
  }
}

// Times move from UTC to Karachi, five hours ahead, so 11:07 prints as 16:07. A comma or quote
// puts the field in quotes, with inner quotes doubled, and a leading = gets an apostrophe so a
// spreadsheet reads it as text. The refund has no staff name, which leaves an empty field, and
// only the Type column marks it as a refund.
TEST(SalesCsv, FullKarachiTimesQuotedNamesAndPositiveRefunds) {
  SaleHistoryEntry sale;
  sale.receiptNumber = 41;
  sale.totalAmount = 1250;
  sale.paymentMethod = "cash";
  sale.soldAt = QDateTime::fromString("2025-03-05T11:07:00Z", Qt::ISODate);
  sale.customerName = "Khan, Traders";
  sale.salespersonName = "Ali";
  SaleHistoryEntry refund;
  refund.receiptNumber = 57;
  refund.totalAmount = 99.5;
  refund.paymentMethod = "udhari";
  refund.isReturn = true;
  refund.soldAt = QDateTime::fromString("2025-12-31T19:30:00Z", Qt::ISODate);  // already 1 Jan in Karachi
  refund.customerName = "=HYPERLINK(\"x\")";
  EXPECT_EQ(salesCsv({sale, refund}),
            "Receipt #,Date,Customer,Staff,Payment,Total,Type\n"
            "41,2025-03-05 16:07,\"Khan, Traders\",Ali,cash,1250.00,Sale\n"
            "57,2026-01-01 00:30,\"'=HYPERLINK(\"\"x\"\")\",,udhari,99.50,Refund\n");
  // An empty history still yields the header line.
  EXPECT_EQ(salesCsv({}), "Receipt #,Date,Customer,Staff,Payment,Total,Type\n");
}
