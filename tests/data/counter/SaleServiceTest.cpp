// Recording a sale on a real database: the rows written, the deal split, the stock check
// with what the upload queue still holds, receipt numbers, udhari, and that a refused or
// failed sale writes nothing and keeps the cart.
#include "data/SaleFixture.h"
#include "data/counter/CartDraft.h"
#include "data/saleshistory/RefundWrites.h"
#include "data/counter/SaleService.h"
#include "i18n/Strings.h"

using namespace zanvo;
using namespace zanvo::test;

namespace {

// Tests reach a sale by two routes. sell() goes through the service, which takes the controller's
// cart and empties it on success. A direct recordSale() writes whatever CartState it is handed and
// leaves the controller's cart alone, so one state can be recorded several times.
class SaleServiceTest : public SaleTest {
protected:
  // The base fixture has to be set up first because the rows below go into its store. Only v1 gets
  // a cost price, 590.5, so sold lines can be checked both with a cost snapshot and with a null
  // one. Chicken is priced at 200 per kg but its stock of 5000 is in grams.
  void SetUp() override {
    SaleTest::SetUp();
    addProduct("p1", "Tapal Danedar");
    addSize("v1", "p1", "500g", 650, 50, 590.5);
    addSize("v2", "p1", "1 kg", 1250, 50);
    addProduct("p2", "Burger");
    addSize("v3", "p2", "Zinger", 350, 50);
    addSize("v4", "p2", "Fries", 100, 50);
    addWeighedProduct("g1", "Chicken", "kg", 200, 5000);
    addCustomer("c1", "Rashid");
    cart();
    pump();  // the draft restore has ended
  }
  CompletedSale sell(const SaleRequest& request = {}) { return c->read(saleServiceProvider).completeSale(request); }
  // The subtotal is 3200: two v1 at 650 make 1300, one v2 adds 1250, 750 g of chicken at 200 per
  // kg adds 150 and the deal adds 500. Adding v1 twice gives one line with quantity 2, not two
  // lines. Each add returns something that tests false when the cart accepted it.
  CartController& filled() {
    CartController& cc = cart();
    EXPECT_FALSE(cc.addVariant(product("p1"), size("v1")));
    EXPECT_FALSE(cc.addVariant(product("p1"), size("v1")));
    EXPECT_FALSE(cc.addVariant(product("p1"), size("v2")));
    EXPECT_FALSE(cc.addWeighed(product("g1"), 750));
    EXPECT_FALSE(cc.addDeal(Deal{"d1", "Zinger meal", 500, 2}, {component("v3", 1), component("v4", 2)}));
    return cc;
  }
  // Every table a sale writes, as row counts.
  static QString writtenCounts() {
    // The order is sales, lines, deals, credit accounts, credit movements, so "1/5/1/0/0" reads as
    // one sale with five lines and one deal, and nothing on credit.
    return QString("%1/%2/%3/%4/%5")
        .arg(count("SELECT COUNT(*) AS n FROM sales"))
        .arg(count("SELECT COUNT(*) AS n FROM sale_items"))
        .arg(count("SELECT COUNT(*) AS n FROM sale_deals"))
        .arg(count("SELECT COUNT(*) AS n FROM credit_accounts"))
        .arg(count("SELECT COUNT(*) AS n FROM credit_transactions"));
  }
  // A sale (or refund) of `qty` pieces of v1 written straight to the store, so it sits in
  // the upload queue.
  static void queuedLine(const QString& saleId, qint64 receipt, bool isReturn, qint64 qty) {
    // The quantity is positive for a sale and for a refund alike; only is_return on the parent row
    // tells whether the pieces leave the stock or come back. The line's id is built from saleId,
    // so each call needs its own saleId.
    insert("sales", {{"id", saleId}, {"shop_id", "shop1"}, {"receipt_number", receipt}, {"is_return", isReturn ? 1 : 0},
                     {"total_amount", 0}});
    insert("sale_items", {{"id", saleId + "-l"}, {"shop_id", "shop1"}, {"sale_id", saleId}, {"product_variant_id", "v1"},
                          {"quantity", qty}});
  }
};

// Preferences that keep what they held after each write and whether the sale was in the
// database file at that moment: a process stopped at any moment leaves one of these behind.
class MomentPreferences : public InMemoryPreferences {
public:
  // One possible stopping point: the preferences as they stood, paired with whether a sale row
  // could be read from the store at that time.
  struct Moment {
    QHash<QString, QVariant> values;
    bool saleWritten = false;
  };
  std::vector<Moment> moments;
  // The sales count is read at the time of the call, so the order of the recorded moments shows on
  // which side of the sale's commit each preference write fell.
  void note() { moments.push_back({values(), localStore().get("SELECT COUNT(*) AS n FROM sales").integer("n") > 0}); }
  void remove(const QString& key) override {
    InMemoryPreferences::remove(key);
    note();
  }

protected:
  // The base class writes first and the snapshot follows, so a moment holds the value just put.
  // Taken the other way round, it would show the state before the write.
  void put(const QString& key, const QVariant& value) override {
    InMemoryPreferences::put(key, value);
    note();
  }
};

}  // namespace

// Follows one mixed cart into the sale row, its lines, the deal row and the upload queue, and
// checks that the cart and its stored draft are gone afterwards.
TEST_F(SaleServiceTest, WritesTheSaleItsLinesAndItsDealInOneQueuedTransaction) {
  filled();
  // Filling the tables in SetUp queued entries too. They are cleared here so that the transaction
  // count and the list of operations at the end cover the sale alone.
  localStore().execute("DELETE FROM ps_crud");
  // The 99 is an amount paid given together with cash. It must not reach the row: amount_paid is
  // expected to be null below, since the amount is kept for udhari sales.
  const CompletedSale done = sell(SaleRequest{"c1", "note", "cash", 99, 0});
  EXPECT_EQ(done.receiptNumber, 1);
  EXPECT_DOUBLE_EQ(done.total, 1300 + 1250 + 150 + 500);
  EXPECT_TRUE(cart().state().isEmpty());
  EXPECT_FALSE(prefs->contains("cart_draft_shop1"));

  const Row s = localStore().get("SELECT * FROM sales WHERE id = ?", {done.saleId});
  const QString now = "2025-03-01T09:15:02.123Z";
  const QVariantMap wantSale{{"id", done.saleId}, {"shop_id", "shop1"}, {"salesperson_id", "u1"}, {"customer_id", "c1"},
                             {"receipt_number", 1}, {"subtotal", 3200.0}, {"discount_amount", 0.0}, {"tax_amount", 0},
                             {"tax_rate_applied", QVariant()}, {"total_amount", 3200.0}, {"amount_paid", QVariant()},
                             {"payment_method", "cash"}, {"mixed_payment_details", QVariant()}, {"is_return", 0},
                             {"original_sale_id", QVariant()}, {"refunded_at", QVariant()}, {"refund_reason", QVariant()},
                             {"refund_reason_note", QVariant()}, {"sold_at", now}, {"notes", "note"},
                             {"client_generated_id", done.saleId}, {"synced_at", QVariant()}, {"created_at", now},
                             {"updated_at", now}};
  // Values are compared as text, so 3200.0 here matches the column whether it comes back as a
  // whole number or as a real.
  for (auto it = wantSale.cbegin(); it != wantSale.cend(); ++it)
    EXPECT_EQ(s.value(it.key()).toString(), it.value().toString()) << it.key().toStdString();

  // Plain lines in cart order, then the deal's components.
  const Rows items = rows("SELECT sale_deal_id, product_variant_id, product_id, product_name_snapshot, variant_label_snapshot, "
                          "quantity, quantity_grams, unit_price, rate_at_sale, line_discount, tax_amount, line_total, "
                          "cost_price_snapshot, salesperson_id, created_at, sale_id FROM sale_items ORDER BY rowid");
  ASSERT_EQ(items.size(), 5u);
  // Joins a row's cells with spaces and shows null as "-". The last two columns, created_at and
  // sale_id, are left out because the loop below checks them on each row.
  auto line = [](const Row& r) {
    QStringList cells;
    for (int i = 0; i < r.size() - 2; ++i) cells << (r.at(i).isNull() ? QStringLiteral("-") : r.at(i).toString());
    return cells.join(' ');
  };
  const QString deal = localStore().get("SELECT id FROM sale_deals").text("id");
  EXPECT_EQ(line(items[0]), "- v1 - Tapal Danedar 500g 2 - 650 - 0 0 1300 590.5 -");
  EXPECT_EQ(line(items[1]), "- v2 - Tapal Danedar 1 kg 1 - 1250 - 0 0 1250 - -");
  // A weighed line names the product instead of a variant, and fills quantity_grams and
  // rate_at_sale instead of quantity and unit_price. Its total is 200 * 750 / 1000 = 150.
  EXPECT_EQ(line(items[2]), "- - g1 Chicken - - 750 - 200 0 0 150 - -");
  // The deal price is shared out by list price. The components list at 350 + 2 * 100 = 550, so the
  // Zinger gets 500 * 350 / 550 = 318.18 and the two Fries get the other 181.82, or 90.91 each.
  // The parts add up to exactly 500, and rate_at_sale keeps the list price of 350 or 100.
  EXPECT_EQ(line(items[3]), deal + " v3 - Burger Zinger 1 - 318.18 350 0 0 318.18 - -");
  EXPECT_EQ(line(items[4]), deal + " v4 - Burger Fries 2 - 90.91 100 0 0 181.82 - -");
  for (const Row& r : items) {
    EXPECT_EQ(r.text("created_at"), now);
    EXPECT_EQ(r.text("sale_id"), done.saleId);
  }
  const Row d = localStore().get("SELECT * FROM sale_deals");
  EXPECT_EQ(QStringList({d.text("shop_id"), d.text("sale_id"), d.text("deal_id"), d.text("deal_name_snapshot"),
                         d.value("quantity").toString(), d.value("unit_price").toString(), d.value("line_total").toString(),
                         d.text("created_at")}),
            QStringList({"shop1", done.saleId, "d1", "Zinger meal", "1", "500", "500", now}));
  EXPECT_TRUE(d.isNull("salesperson_id"));

  // A single tx_id means the whole sale was written in one transaction, so its rows are queued as
  // one group.
  EXPECT_EQ(count("SELECT COUNT(DISTINCT tx_id) AS n FROM ps_crud"), 1);
  // The order of the writes matters here: the sale comes before its lines, and the deal row comes
  // before the two component lines that carry its id.
  EXPECT_EQ(queueOps(), QStringList({"PUT sales", "PUT sale_items", "PUT sale_items", "PUT sale_items", "PUT sale_deals",
                                     "PUT sale_items", "PUT sale_items"}));
  EXPECT_EQ(writtenCounts(), "1/5/1/0/0");
}

// Two adds of the same deal become one deal line of quantity 2, so there are two component rows
// and not four. Of 1000 the Zingers get 1000 * 700 / 1100 = 636.36 and the Fries 363.64. These
// equal 2 * 318.18 and 4 * 90.91, so unit prices and line totals agree.
TEST_F(SaleServiceTest, ADealSoldTwiceSplitsItsDoubledPrice) {
  CartController& cc = cart();
  const std::vector<DealComponent> comps{component("v3", 1), component("v4", 2)};
  EXPECT_FALSE(cc.addDeal(Deal{"d1", "Zinger meal", 500, 2}, comps));
  EXPECT_FALSE(cc.addDeal(Deal{"d1", "Zinger meal", 500, 2}, comps));
  sell();
  const Rows r = rows("SELECT quantity, unit_price, line_total FROM sale_items ORDER BY rowid");
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].integer("quantity"), 2);
  EXPECT_DOUBLE_EQ(r[0].real("unit_price"), 318.18);
  EXPECT_DOUBLE_EQ(r[0].real("line_total"), 636.36);
  EXPECT_EQ(r[1].integer("quantity"), 4);
  EXPECT_DOUBLE_EQ(r[1].real("unit_price"), 90.91);
  EXPECT_DOUBLE_EQ(r[1].real("line_total"), 363.64);
  EXPECT_DOUBLE_EQ(localStore().get("SELECT line_total FROM sale_deals").real("line_total"), 1000);
}

// What can be sold is the stored stock, less queued sales, plus queued refunds. With 5 stored and
// 4 in a queued sale, 1 is left, so a cart of 2 is refused.
TEST_F(SaleServiceTest, StockCountsSalesStillInTheUploadQueueAndRefundsGiveBack) {
  localStore().execute("UPDATE product_variants SET stock_quantity = 5 WHERE id = 'v1'");
  queuedLine("old-sale", 1, false, 4);
  CartController& cc = cart();
  EXPECT_FALSE(cc.addVariant(product("p1"), size("v1")));
  EXPECT_FALSE(cc.addVariant(product("p1"), size("v1")));  // the cart checks stored stock only
  try {
    sell();
    FAIL() << "sold more than the stock";
  } catch (const StockShortageException& e) {
    EXPECT_EQ(e.shortage(), (StockShortage{"Tapal Danedar (500g)", "1"}));
    EXPECT_EQ(e.message(), "Only 1 of Tapal Danedar (500g) in stock. Receive stock first.");
    EXPECT_EQ(e.toString(), "StockShortageException(Tapal Danedar (500g))");
    EXPECT_EQ(saleRefusalForUser(e)->message, e.message());
  }
  // The refusal left the cart as it was, and the one sale in the table is the queued one from the
  // setup.
  EXPECT_EQ(cc.state().items[0].quantity, 2);
  EXPECT_EQ(count("SELECT COUNT(*) AS n FROM sales"), 1);

  // The queued refund of 4 cancels the queued sale of 4, so the full 5 can be sold again. Receipts
  // 1 and 2 belong to the two queued rows, which makes this sale number 3.
  queuedLine("old-refund", 2, true, 4);
  EXPECT_FALSE(cc.setQuantity(cc.state().items[0].lineId, 5));
  EXPECT_EQ(sell().receiptNumber, 3);
}

// Only the products asked about are added up. The queued line of v2 is left out because v2 is not
// in the request, and v1 is in the request but has no entry because nothing of it is queued.
TEST_F(SaleServiceTest, QueuedWeighedLinesCountInBaseUnitsAndOtherRowsDoNot) {
  insert("sales", {{"id", "w-sale"}, {"shop_id", "shop1"}, {"receipt_number", 1}, {"is_return", 0}});
  insert("sale_items", {{"id", "w-line"}, {"shop_id", "shop1"}, {"sale_id", "w-sale"}, {"product_id", "g1"},
                        {"quantity_grams", 4000}});
  insert("sale_items", {{"id", "other-line"}, {"shop_id", "shop1"}, {"sale_id", "w-sale"}, {"product_variant_id", "v2"},
                        {"quantity", 49}});
  // A line whose insert was uploaded already but whose later change still waits counts too.
  localStore().applyDownloaded([](SqlExecutor& tx) {
    tx.execute("INSERT INTO sale_items (id, shop_id, sale_id, product_id, quantity_grams) "
               "VALUES ('patched', 'shop1', 'w-sale', 'g1', 100)");
  });
  // An ordinary write, so this change is queued, while the downloaded insert above was not.
  localStore().execute("UPDATE sale_items SET quantity_grams = 500 WHERE id = 'patched'");
  const StockUsage pending = pendingStockUse(localStore(), "shop1", {"v1"}, {"g1"});
  // The queued 4000 g and the changed line's current 500 g make 4500; the 100 g it was first
  // inserted with no longer counts. Of the 5000 g in stock 500 g remain, so the 600 g put in the
  // cart below is refused.
  EXPECT_EQ(pending.entries(), (std::vector<std::pair<QString, qint64>>{{"g:g1", 4500}}));
  EXPECT_FALSE(cart().addWeighed(product("g1"), 600));
  try {
    sell();
    FAIL() << "sold more than the stock";
  } catch (const StockShortageException& e) {
    EXPECT_EQ(e.shortage().available, "500 g");
  }
}

// Being unable to read the queue must not stop the shop from selling. The two pieces in the cart
// just fit the stored stock of 2, so the sale goes through as receipt 1.
TEST_F(SaleServiceTest, AnUnreadableQueueLetsTheSaleGoOnAgainstStoredStock) {
  localStore().execute("UPDATE product_variants SET stock_quantity = 2 WHERE id = 'v1'");
  localStore().execute("INSERT INTO ps_crud (tx_id, data) VALUES (1, 'not json')");
  CartController& cc = cart();
  EXPECT_FALSE(cc.addVariant(product("p1"), size("v1")));
  EXPECT_FALSE(cc.addVariant(product("p1"), size("v1")));
  EXPECT_EQ(sell().receiptNumber, 1);
}

// The next number is one above the highest that the shop has used in its sales, refunds or
// archived sales. Gaps are not filled: after a refund numbered 8 the next sale is 9, although 2 to
// 7 were not used.
TEST_F(SaleServiceTest, ReceiptNumbersFollowSalesRefundsAndTheLocalArchive) {
  CartController& cc = cart();
  auto sellOne = [&] {
    EXPECT_FALSE(cc.addVariant(product("p1"), size("v2")));
    return sell().receiptNumber;
  };
  EXPECT_EQ(sellOne(), 1);
  queuedLine("refund", 8, true, 1);
  EXPECT_EQ(sellOne(), 9);
  insert("archived_sales", {{"id", "a1"}, {"shop_id", "shop1"}, {"receipt_number", 40}});
  insert("archived_sales", {{"id", "a2"}, {"shop_id", "other"}, {"receipt_number", 90}});
  // Asking for the next number does not reserve it, so the sale on the next line still gets 41.
  // The other shop's archived 90 has no effect on this shop.
  EXPECT_EQ(nextSaleReceiptNumber("shop1"), 41);  // a refund takes its number from the same sequence
  EXPECT_EQ(sellOne(), 41);
  EXPECT_EQ(nextReceiptNumber(localStore(), "other"), 91);
  // A shop without any receipts starts at 1.
  EXPECT_EQ(nextReceiptNumber(localStore(), "nobody"), 1);
}

// Udhari books only the unpaid part. The first sale is 1250 with 250 paid, so 1000 is owed. The
// second is 650 less a discount of 50, so 600 is owed. Both go to the same account, which ends at
// 1600.
TEST_F(SaleServiceTest, UdhariDebitsTheCustomerAndRaisesTheBalance) {
  CartController& cc = cart();
  EXPECT_FALSE(cc.addVariant(product("p1"), size("v2")));
  const CompletedSale first = sell(SaleRequest{"c1", std::nullopt, "udhari", 250, 0});
  EXPECT_DOUBLE_EQ(localStore().get("SELECT amount_paid FROM sales WHERE id = ?", {first.saleId}).real("amount_paid"), 250);
  EXPECT_FALSE(cc.addVariant(product("p1"), size("v1")));
  cc.setDiscount(50);
  // The discount that counts is the one in the request, so the cart's own discount has to be
  // passed along. A negative amount paid is taken as 0, so the full 600 is owed and amount_paid is
  // stored as 0.
  const CompletedSale second = sell(SaleRequest{"c1", std::nullopt, "udhari", -10, cc.state().effectiveDiscount()});
  EXPECT_DOUBLE_EQ(second.total, 600);
  const Row acc = localStore().get("SELECT * FROM credit_accounts");
  EXPECT_EQ(acc.text("counterparty_type"), "customer");
  EXPECT_EQ(acc.text("counterparty_id"), "c1");
  EXPECT_EQ(acc.text("direction"), "receivable");
  EXPECT_DOUBLE_EQ(acc.real("current_balance"), 1000 + 600);
  const Rows moves = rows("SELECT * FROM credit_transactions ORDER BY rowid");
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[0].text("transaction_type"), "debit");
  EXPECT_DOUBLE_EQ(moves[0].real("amount"), 1000);
  EXPECT_EQ(moves[0].text("description"), "Sale #1");
  EXPECT_EQ(moves[0].text("sale_id"), first.saleId);
  EXPECT_EQ(moves[0].text("recorded_by_user_id"), "u1");
  EXPECT_TRUE(moves[0].isNull("payment_method"));
  EXPECT_EQ(moves[1].text("description"), "Sale #2");
  EXPECT_DOUBLE_EQ(moves[1].real("amount"), 600);
  EXPECT_DOUBLE_EQ(localStore().get("SELECT amount_paid FROM sales WHERE id = ?", {second.saleId}).real("amount_paid"), 0);

  // Paid in full, without a customer, or in cash: no movement.
  EXPECT_FALSE(cc.addVariant(product("p1"), size("v1")));
  sell(SaleRequest{"c1", std::nullopt, "udhari", 650, 0});
  EXPECT_FALSE(cc.addVariant(product("p1"), size("v1")));
  sell(SaleRequest{std::nullopt, std::nullopt, "udhari", 0, 0});
  EXPECT_FALSE(cc.addVariant(product("p1"), size("v1")));
  const CompletedSale cash = sell(SaleRequest{"c1", std::nullopt, "cash", 650, 0});
  EXPECT_TRUE(localStore().get("SELECT amount_paid FROM sales WHERE id = ?", {cash.saleId}).isNull("amount_paid"));
  EXPECT_EQ(count("SELECT COUNT(*) AS n FROM credit_transactions"), 2);
}

// Two Zingers make 700, so a discount of 900 is cut down to 700 and the total stops at 0 instead
// of going negative.
TEST_F(SaleServiceTest, ADiscountAboveTheSubtotalRecordsTheSubtotal) {
  CartController& cc = cart();
  EXPECT_FALSE(cc.addVariant(product("p2"), size("v3")));
  EXPECT_FALSE(cc.addVariant(product("p2"), size("v3")));
  const CompletedSale done = sell(SaleRequest{std::nullopt, std::nullopt, "cash", 0, 900});
  const Row s = localStore().get("SELECT discount_amount, total_amount FROM sales");
  EXPECT_DOUBLE_EQ(s.real("discount_amount"), 700);
  EXPECT_DOUBLE_EQ(s.real("total_amount"), 0);
  EXPECT_DOUBLE_EQ(done.total, 0);
}

// A product weighed by the piece keeps its count in quantity_grams, here 3. The rate applies to
// each unit without dividing by 1000, so the total is 3 * 50 = 150, and quantity and unit_price
// stay null.
TEST_F(SaleServiceTest, AWeighedPieceProductRecordsItsUnitsAndRate) {
  addWeighedProduct("g2", "Samosa", "piece", 50, 100);
  EXPECT_FALSE(cart().addWeighed(product("g2"), 3));
  sell();
  const Row r = localStore().get("SELECT quantity, quantity_grams, rate_at_sale, unit_price, line_total FROM sale_items");
  EXPECT_TRUE(r.isNull("quantity"));
  EXPECT_EQ(r.integer("quantity_grams"), 3);
  EXPECT_DOUBLE_EQ(r.real("rate_at_sale"), 50);
  EXPECT_TRUE(r.isNull("unit_price"));
  EXPECT_DOUBLE_EQ(r.real("line_total"), 150);
}

// The note naming the refund is filled in only when the cart settles an exchange and the request
// brings no note of its own. A plain cart without a note stores null, shown as "-".
TEST_F(SaleServiceTest, AnExchangeCartIsNotedWithTheRefundItSettles) {
  filled();
  CartState exchange = cart().state();
  exchange.exchange = ExchangeCredit{.refundReceiptNumber = 41, .amount = 100};
  recordSale(localStore(), {"shop1", "u1"}, exchange, {});
  recordSale(localStore(), {"shop1", "u1"}, cart().state(), {});
  SaleRequest noted;
  noted.notes = "kept as given";
  recordSale(localStore(), {"shop1", "u1"}, exchange, noted);
  EXPECT_EQ(localStore().get("SELECT group_concat(coalesce(notes, '-'), '|') AS n FROM (SELECT notes FROM sales "
                             "ORDER BY receipt_number)").text("n"),
            "Exchange for Refund #41|-|kept as given");
}

// Checks the rollback by breaking the transaction after the sale, its lines and the deal have
// already been inserted. A customer, udhari and nothing paid are all needed here, because without
// an unpaid amount the sale would not write to credit_transactions and the trigger would not fire.
TEST_F(SaleServiceTest, AFailedTransactionWritesNothingAndKeepsTheCart) {
  filled();
  const CartState before = cart().state();
  const qint64 queued = count("SELECT COUNT(*) AS n FROM ps_crud");
  // The last write of the transaction fails.
  localStore().execute("CREATE TEMP TRIGGER fail_ledger BEFORE INSERT ON credit_transactions "
                       "BEGIN SELECT RAISE(ABORT, 'disk refused the ledger'); END");
  EXPECT_THROW(sell(SaleRequest{"c1", std::nullopt, "udhari", 0, 0}), SqliteError);
  EXPECT_EQ(writtenCounts(), "0/0/0/0/0");
  // The queue entries of the failed sale have to go together with its rows, or a sale that does
  // not exist would be uploaded.
  EXPECT_EQ(count("SELECT COUNT(*) AS n FROM ps_crud"), queued);
  EXPECT_EQ(cart().state(), before);
  EXPECT_TRUE(prefs->contains("cart_draft_shop1"));
  localStore().execute("DROP TRIGGER fail_ledger");
  EXPECT_EQ(sell(SaleRequest{"c1", std::nullopt, "udhari", 0, 0}).receiptNumber, 1);  // the number was not used
}

TEST_F(SaleServiceTest, BadInputIsRefusedWithASentenceAndNothingIsWritten) {
  filled();
  const CartState before = cart().state();
  // Returns the refusal's sentence, or "written" if the sale went through, so a missing refusal
  // shows up as a wrong text. An exception of another type is not caught and fails the test.
  auto refused = [&](const SaleRequest& request) -> QString {
    try {
      sell(request);
    } catch (const SaleRefusedError& e) {
      return e.message();
    }
    return "written";
  };
  // The subtotal is 3200, so paying 3200.01 is already too much. NaN needs a check of its own,
  // because comparing it with the total is false in either direction and a limit alone would let
  // it pass.
  EXPECT_EQ(refused(SaleRequest{"c1", std::nullopt, "udhari", 3200.01, 0}), t().checkout.paidAboveTotal({.total = "Rs 3,200"}));
  EXPECT_EQ(refused(SaleRequest{"c1", std::nullopt, "udhari", std::nan(""), 0}), t().checkout.amountNotNumber);
  EXPECT_EQ(refused(SaleRequest{"c1", std::nullopt, "cash", 0, std::nan("")}), t().checkout.amountNotNumber);

  // A cart holding an absurd line (not one the controller would make) is refused too.
  CartState absurd = before;
  absurd.items[0].quantity = -3;
  EXPECT_THROW(recordSale(localStore(), {"shop1", "u1"}, absurd, {}), SaleRefusedError);
  absurd.items[0].quantity = 5'000'000;
  EXPECT_THROW(recordSale(localStore(), {"shop1", "u1"}, absurd, {}), SaleRefusedError);

  EXPECT_EQ(writtenCounts(), "0/0/0/0/0");
  EXPECT_EQ(cart().state(), before);
}

// The empty cart is tried while signed in and the missing session with a filled cart, so each
// refusal has one possible cause. The line in the cart outlives both the sign-out and the refused
// sale.
TEST_F(SaleServiceTest, NeedsACartAndASession) {
  try {
    sell();
    FAIL();
  } catch (const InvalidStateError& e) {
    EXPECT_EQ(e.message(), "Cart is empty");
  }
  EXPECT_FALSE(cart().addVariant(product("p1"), size("v1")));
  backend_->signOutNow();
  pump();
  try {
    sell();
    FAIL();
  } catch (const InvalidStateError& e) {
    EXPECT_EQ(e.message(), "No active session");
  }
  EXPECT_EQ(cart().state().items.size(), 1u);
  EXPECT_EQ(writtenCounts(), "0/0/0/0/0");
}

// A sold cart never comes back after a restart, wherever the program stopped: before the sale
// was written the cart is restored whole, after it the draft is gone. The moment that matters
// is right after the sale's commit, before the emptied cart reached the preferences.
TEST_F(SaleServiceTest, ASoldCartComesBackOnlyIfTheSaleWasNotWritten) {
  auto moments = std::make_shared<MomentPreferences>();
  setPreferences(moments);
  filled();
  const QString cartText = encodeCartDraft(cart().state());
  // Drops the moments recorded while the cart was being filled, so the list begins with the
  // complete cart and then follows the sale.
  moments->moments.clear();
  moments->note();  // stopped before the cashier pressed complete
  sell();
  ASSERT_EQ(count("SELECT COUNT(*) AS n FROM sales"), 1);

  // What a stop leaves: each moment's preferences, and the preferences of the last moment
  // before the commit with the sale already in the file.
  std::vector<MomentPreferences::Moment> stops;
  for (size_t i = 0; i < moments->moments.size(); ++i) {
    stops.push_back(moments->moments[i]);
    // The commit falls between moment i and moment i + 1. A stop in that gap leaves the old
    // preferences, draft included, beside a database that already has the sale, so that pair is
    // added as a stop of its own.
    if (!moments->moments[i].saleWritten && i + 1 < moments->moments.size() && moments->moments[i + 1].saleWritten)
      stops.push_back({moments->moments[i].values, true});
  }
  // Both kinds of stop must be present, or the loop below would pass without having tried one of
  // its two branches.
  ASSERT_TRUE(std::any_of(stops.begin(), stops.end(), [](const auto& m) { return !m.saleWritten; }));
  ASSERT_TRUE(std::any_of(stops.begin(), stops.end(), [](const auto& m) { return m.saleWritten; }));
  // Those with the sale first, then the file as it was before the sale.
  std::stable_partition(stops.begin(), stops.end(), [](const auto& m) { return m.saleWritten; });
  bool saleInFile = true;
  for (const auto& stop : stops) {
    if (saleInFile && !stop.saleWritten) {
      localStore().execute("DELETE FROM sale_items");
      localStore().execute("DELETE FROM sale_deals");
      localStore().execute("DELETE FROM sales");
      saleInFile = false;
    }
    // Each restart gets a new plain store filled with that stop's values, so what the restored
    // cart writes does not carry over into the next stop.
    auto restarted = std::make_shared<InMemoryPreferences>();
    for (auto it = stop.values.begin(); it != stop.values.end(); ++it) restarted->setString(it.key(), it.value().toString());
    setPreferences(restarted);
    CartController& cc = container().read(cartProvider);
    pump();
    ASSERT_TRUE(cc.restored());
    if (stop.saleWritten) {
      // In the added stop the preferences still hold the full draft, so an empty cart here means
      // the restore noticed the sale in the database and removed the draft.
      EXPECT_TRUE(cc.state().isEmpty()) << "the sold cart came back: " << encodeCartDraft(cc.state()).toStdString();
      EXPECT_FALSE(restarted->contains("cart_draft_shop1"));
    } else {
      EXPECT_EQ(encodeCartDraft(cc.state()), cartText);
    }
  }
}
