/*
 * Checks how refunds are priced, validated, stored and subtracted from what can still be refunded.
 * The database tests write a sale, read it back with readSaleDetail and pass that detail with the
 * chosen lines to processRefund, then inspect the rows it wrote. One of them covers credit sales,
 * where the customer's ledger and balance must move together with the refund. The remaining tests
 * run remainingRefundable on plain values and read refundableItemsProvider before and after a
 * refund, so the stored refund lines feed back into the items on offer.
 */
#include "support/RepoFixture.h"
#include "data/saleshistory/RefundWrites.h"
#include "data/saleshistory/SaleDetailQueries.h"

using namespace zanvo;
using namespace zanvo::test;

namespace {
// Describes one sale for the tests, with defaults for a plain cash sale. paid and customer start
// as null QVariants, so a test that leaves them out stores NULL, not 0 or an empty id.
struct SaleSpec {
  QString id = "s1";
  int receipt = 1;
  double subtotal = 1000, discount = 0, total = 1000;
  QVariant paid{};
  QString method = "cash";
  QVariant customer{};
};
void sale(const SaleSpec& s) {
  RepoTest::insert("sales", {{"id", s.id},
                             {"shop_id", "shop1"},
                             {"salesperson_id", "u1"},
                             {"customer_id", s.customer},
                             {"receipt_number", s.receipt},
                             {"subtotal", s.subtotal},
                             {"discount_amount", s.discount},
                             {"total_amount", s.total},
                             {"amount_paid", s.paid},
                             {"payment_method", s.method},
                             {"is_return", 0},
                             {"sold_at", "2025-03-01T08:00:00.000Z"},
                             {"created_at", "2025-03-01T08:00:00.000Z"}});
}
// Builds a line sold by the piece. Its variant id is "v-" plus the line id, which is the key that
// earlier refunds are matched on further down.
SaleLineDetail line(const QString& id, double total, std::optional<int> qty = 1) {
  SaleLineDetail l;
  l.id = id;
  l.productVariantId = "v-" + id;
  l.productName = "Item " + id;
  l.quantity = qty;
  l.unitPrice = total;
  l.lineTotal = total;
  return l;
}
// An earlier refund of `amount` on s1.
void earlierRefund(double amount) {
  // The counter is static, so ids and receipt numbers keep rising between cases: the first refund
  // is r101 with receipt 101.
  static int n = 100;
  ++n;
  RepoTest::insert("sales", {{"id", QString("r%1").arg(n)}, {"shop_id", "shop1"}, {"receipt_number", n},
                             {"total_amount", amount}, {"is_return", 1}, {"original_sale_id", "s1"}});
}
}  // namespace

TEST_F(RepoTest, RefundMoneyRules) {
  struct Case {
    const char* name;
    double subtotal, discount, total, done;
    std::vector<double> lines;
    double gross, share, amount;
  };
  // The discount is shared by gross over subtotal: 100 * 550 / 1100 = 50, leaving 500. In the
  // second case 800 of 1000 is already refunded, so 300 is cut to 200 and the missing 100 is
  // booked as discount, which keeps gross minus discount equal to the amount. A subtotal of 0
  // gives no ratio to share by, so the discount is 0.
  const Case cases[] = {
      {"discount shared by worth", 1100, 100, 1000, 0, {300, 250}, 550, 50, 500},
      {"capped by what is left", 1000, 0, 1000, 800, {300}, 300, 100, 200},
      {"nothing left", 1000, 0, 1000, 1000, {100}, 100, 100, 0},
      {"no subtotal, no share", 0, 50, 500, 0, {200}, 200, 0, 200},
  };
  for (const auto& tc : cases) {
    // The cases reuse the sale id s1, and a refund left from the case before would lower what this
    // one may still give back.
    localStore().execute("DELETE FROM sales");
    localStore().execute("DELETE FROM sale_items");
    sale({.subtotal = tc.subtotal, .discount = tc.discount, .total = tc.total});
    if (tc.done > 0) earlierRefund(tc.done);
    auto detail = readSaleDetail("s1");
    ASSERT_TRUE(detail.has_value());
    std::vector<SaleLineDetail> lines;
    for (size_t i = 0; i < tc.lines.size(); ++i) lines.push_back(line(QString::number(i), tc.lines[i]));
    auto result = processRefund(false, lines, *detail, "damaged", "", "shop1", "u2");
    EXPECT_DOUBLE_EQ(result.amount, tc.amount) << tc.name;
    auto row = localStore().get("SELECT * FROM sales WHERE id = ?", {result.refundSaleId});
    EXPECT_DOUBLE_EQ(row.real("subtotal"), tc.gross) << tc.name;
    EXPECT_DOUBLE_EQ(row.real("discount_amount"), tc.share) << tc.name;
    EXPECT_DOUBLE_EQ(row.real("total_amount"), tc.amount) << tc.name;
    EXPECT_EQ(row.integer("is_return"), 1);
    EXPECT_EQ(row.text("original_sale_id"), "s1");
    EXPECT_EQ(row.text("salesperson_id"), "u2");
    EXPECT_EQ(row.text("client_generated_id"), result.refundSaleId);
    // An empty note is stored as NULL, not as an empty string.
    EXPECT_TRUE(row.isNull("refund_reason_note"));
    EXPECT_TRUE(row.isNull("amount_paid"));
    EXPECT_EQ(row.text("sold_at"), "2025-03-01T09:15:02.123Z");
  }
}

TEST_F(RepoTest, RefundInputChecksComeFirst) {
  SaleDetail refund;
  refund.id = "r";
  refund.isReturn = true;
  SaleDetail s;
  s.id = "s1";
  const std::vector<SaleLineDetail> one{line("a", 10)};
  struct Case {
    const SaleDetail* sale;
    std::vector<SaleLineDetail> lines;
    const char* reason;
    const char* note;
    const char* message;
  };
  // The first case also has no lines, so its message shows that the check for a refund of a refund
  // runs before the check for an empty selection. A note of blanks counts as missing when the
  // reason is "other".
  const Case cases[] = {
      {&refund, {}, "damaged", "", "Cannot refund a refund."},
      {&s, {}, "damaged", "", "Select at least one item to refund."},
      {&s, one, "broken", "", "Pick a reason for the refund."},
      {&s, one, "other", "   ", "Describe the reason for the refund."},
  };
  // No database: nothing may be read or written before these checks.
  c.reset();
  setLocalStore(nullptr);
  for (const auto& tc : cases) {
    // A call that returns normally reaches ADD_FAILURE, so a missing check can't pass unnoticed.
    try {
      processRefund(false, tc.lines, *tc.sale, tc.reason, tc.note, "shop1", "u1");
      ADD_FAILURE() << tc.message;
    } catch (const InvalidStateError& e) {
      EXPECT_EQ(e.message(), tc.message);
    }
  }
}

TEST_F(RepoTest, UdhariRefundCreditsTheUnpaidShareInOneQueueTransaction) {
  insert("credit_accounts", {{"id", "acc1"}, {"shop_id", "shop1"}, {"counterparty_type", "customer"},
                             {"counterparty_id", "cust1"}, {"direction", "receivable"}, {"current_balance", 600}});
  sale({.subtotal = 1000, .total = 1000, .paid = 400, .method = "udhari", .customer = "cust1"});
  // Receipt 7 is the shop's highest number, which makes the next refund number 8 rather than 2.
  sale({.id = "s2", .receipt = 7, .subtotal = 1000, .total = 1000, .paid = 1000, .method = "udhari",
        .customer = "cust1"});
  // The inserts above are queued for upload too, so the refund's own rows are counted from here.
  const qint64 queuedBefore = localStore().pendingUploadCount();
  auto detail = readSaleDetail("s1");
  ASSERT_TRUE(detail.has_value());
  auto result = processRefund(true, {line("a", 300), line("b", 200)}, *detail, "other", "  torn box ", "shop1", "u1");
  EXPECT_DOUBLE_EQ(result.amount, 500);
  EXPECT_EQ(result.receiptNumber, 8);  // after the highest number of the shop

  auto tx = localStore().get("SELECT * FROM credit_transactions");
  // 600 of the 1000 was unpaid, so 60 percent of the 500 refund, 300, is taken off the debt and
  // the balance falls from 600 to 300.
  EXPECT_DOUBLE_EQ(tx.real("amount"), 300);
  EXPECT_EQ(tx.text("transaction_type"), "credit");
  EXPECT_EQ(tx.text("sale_id"), result.refundSaleId);
  EXPECT_EQ(tx.text("description"), "Refund of sale #1");
  EXPECT_DOUBLE_EQ(localStore().get("SELECT current_balance FROM credit_accounts").real("current_balance"), 300);
  auto sold = localStore().get("SELECT refunded_at, updated_at FROM sales WHERE id = 's1'");
  EXPECT_EQ(sold.text("refunded_at"), "2025-03-01T09:15:02.123Z");
  EXPECT_EQ(localStore().get("SELECT refund_reason_note FROM sales WHERE id = ?", {result.refundSaleId})
                .text("refund_reason_note"),
            "torn box");

  // Refund row, sale update, two lines, ledger row and balance: one upload transaction.
  auto queue = localStore().getAll("SELECT DISTINCT tx_id FROM ps_crud WHERE id > (SELECT MAX(id) FROM ps_crud) - ?",
                                  {localStore().pendingUploadCount() - queuedBefore});
  EXPECT_EQ(localStore().pendingUploadCount() - queuedBefore, 6);
  // One distinct tx_id means the six changes travel together; split up, a refund could be uploaded
  // without its balance change.
  EXPECT_EQ(queue.size(), 1u);

  // A fully paid udhari sale moves no balance.
  auto paid = readSaleDetail("s2");
  // Nothing of s2 is unpaid, so its credit share is 0 and the ledger keeps the single row from the
  // first refund.
  auto second = processRefund(false, {line("c", 100)}, *paid, "damaged", "", "shop1", "u1");
  EXPECT_EQ(second.receiptNumber, 9);
  EXPECT_EQ(localStore().getAll("SELECT id FROM credit_transactions").size(), 1u);
}

// An earlier refund is given as grams, then variant or product id, then pieces, without naming the
// sale line it came from. What is left of a line is priced in proportion: 2 of 3 pieces of 300 is
// 200, and 1000 of 1500 grams of 900 is 600.
TEST(Refundable, RemainingRefundableUsesUpEarlierRefundsInLineOrder) {
  SaleLineDetail pieces = line("p", 300, 3);
  SaleLineDetail weighed;
  weighed.id = "w";
  weighed.productId = "sugar";
  weighed.quantityGrams = 1500;
  weighed.lineTotal = 900;
  SaleLineDetail plainTwo = line("x", 200, 2);
  plainTwo.productVariantId = "vx";
  // Shares the variant vx with the plain line before it, so the single refunded piece of vx could
  // belong to either.
  SaleLineDetail dealPart = line("d", 100, 1);
  dealPart.productVariantId = "vx";
  dealPart.saleDealId = "sd1";

  auto left = remainingRefundable({{0, QString("v-p"), 1}, {500, QString("sugar"), 0}, {0, QString("vx"), 1}},
                                  {pieces, weighed, plainTwo, dealPart});
  ASSERT_EQ(left.size(), 4u);
  EXPECT_EQ(left[0].quantity, 2);
  EXPECT_DOUBLE_EQ(left[0].lineTotal, 200);
  EXPECT_EQ(left[1].quantityGrams, 1000);
  EXPECT_DOUBLE_EQ(left[1].lineTotal, 600);
  EXPECT_EQ(left[2].quantity, 1);  // the plain line takes the refund first
  EXPECT_EQ(left[3].quantity, 1);  // the deal part is untouched
  EXPECT_EQ(left[3].saleDealId, QString("sd1"));

  // A line refunded in full is dropped from the result, not returned with a quantity of 0.
  auto gone = remainingRefundable({{1500, QString("sugar"), 0}}, {weighed});
  EXPECT_TRUE(gone.empty());

  // Two thirds of 100 is rounded to two decimals.
  SaleLineDetail thirds = line("t", 100, 3);
  EXPECT_DOUBLE_EQ(remainingRefundable({{0, QString("v-t"), 1}}, {thirds})[0].lineTotal, 66.67);

  // Changing the weight scales the total: 900 * 750 / 1500 = 450. Asking for the full piece count,
  // or for pieces of a weighed line, gives back an equal line.
  EXPECT_EQ(weighed.withGrams(750).quantityGrams, 750);
  EXPECT_DOUBLE_EQ(weighed.withGrams(750).lineTotal, 450);
  EXPECT_EQ(pieces.withQuantity(3), pieces);
  EXPECT_EQ(weighed.withQuantity(1), weighed);
}

TEST_F(RepoTest, RefundableItemsShrinkAfterAPartialWeighedRefund) {
  sale({.subtotal = 1500, .total = 1500});
  insert("sale_items", {{"id", "i1"}, {"shop_id", "shop1"}, {"sale_id", "s1"}, {"product_id", "sugar"},
                        {"product_name_snapshot", "Sugar"}, {"quantity_grams", 1500}, {"rate_at_sale", 1000},
                        {"line_total", 1500}, {"created_at", "2025-03-01T08:00:00.000Z"}});
  auto items = valueOf(refundableItemsProvider("s1"));
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].quantityGrams, 1500);

  auto detail = readSaleDetail("s1");
  processRefund(false, {items[0].withGrams(500)}, *detail, "expired", "", "shop1", "u1");
  // The provider must be read again to see the refund: 500 of the 1500 grams are gone, leaving
  // 1000 grams worth 1000.
  items = valueOf(refundableItemsProvider("s1"));
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].quantityGrams, 1000);
  EXPECT_DOUBLE_EQ(items[0].lineTotal, 1000);
  // One refund has been made, so the line outside s1 is the one it wrote. The weighed line was
  // stored without a unit price, and its refund line carries 0.
  auto refundLine = localStore().get("SELECT * FROM sale_items WHERE sale_id <> 's1'");
  EXPECT_DOUBLE_EQ(refundLine.real("unit_price"), 0);
  EXPECT_EQ(refundLine.integer("quantity_grams"), 500);
  EXPECT_TRUE(refundLine.isNull("sale_deal_id"));
}
