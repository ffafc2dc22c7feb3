// The cart controller against a real database: merges, the stock check on what grows,
// refusals with their sentence (also handed to the messenger), exchanges.
#include "data/SaleFixture.h"
#include "i18n/Strings.h"

using namespace zanvo;
using namespace zanvo::test;

namespace {

// Puts a small catalogue with tight stock figures under the cart and collects what the cart tells
// its messenger. An add or a quantity change gives back an empty result when it went through and a
// filled one when it was refused, so EXPECT_FALSE around such a call means that it succeeded.
class CartControllerTest : public SaleTest {
protected:
  void SetUp() override {
    SaleTest::SetUp();
    addProduct("p1", "Tapal Danedar");
    addSize("v1", "p1", "500g", 650, 2);
    addSize("v2", "p1", "1 kg", 1250, 6);
    // The label has spaces and capitals around it. A shortage on this size must still name the
    // product alone, without a size in brackets.
    addSize("vstd", "p1", " STD ", 100, 0);
    // The last argument turns stock tracking off, which is why v3 can be sold below although its
    // stock is 0.
    addProduct("p2", "Naan", false);
    addSize("v3", "p2", "std", 30, 0);
    addWeighedProduct("g1", "Chicken", "kg", 600, 600);
    cart().setMessenger([this](const QString& m) { shown << m; });
  }
  // A reference to the controller's state, so a test that compares before with after has to take a
  // copy first.
  const CartState& state() { return cart().state(); }
  QStringList shown;
};

}  // namespace

// Adding a size again raises the quantity of its line, while each weighing stays a line of its
// own, even at the same weight.
TEST_F(CartControllerTest, TheSameSizeMergesWeighedLinesDoNot) {
  for (int i = 0; i < 2; ++i) EXPECT_FALSE(cart().addVariant(product("p2"), size("v3")));
  EXPECT_FALSE(cart().addVariant(product("p2"), size("v3")));
  ASSERT_EQ(state().items.size(), 1u);
  EXPECT_EQ(state().items[0].quantity, 3);
  EXPECT_FALSE(cart().addWeighed(product("g1"), 100));
  EXPECT_FALSE(cart().addWeighed(product("g1"), 100));
  EXPECT_EQ(state().items.size(), 3u);
  EXPECT_EQ(state().itemCount(), 3);
  // Three pieces at 30 make 90, and each 100 g at 600 a kg makes 60.
  EXPECT_DOUBLE_EQ(state().subtotal(), 90 + 60 + 60);
}

TEST_F(CartControllerTest, TheThirdPieceOfTwoInStockIsRefusedAndTheCartKept) {
  EXPECT_FALSE(cart().addVariant(product("p1"), size("v1")));
  EXPECT_FALSE(cart().addVariant(product("p1"), size("v1")));
  const CartResult third = cart().addVariant(product("p1"), size("v1"));
  // The assertion ends the test if either part is empty, because the lines below read through
  // both.
  ASSERT_TRUE(third && third->shortage);
  EXPECT_EQ(third->shortage->available, "2");
  EXPECT_EQ(third->message, "Only 2 of Tapal Danedar (500g) in stock. Receive stock first.");
  // Exactly one sentence: the two adds that went through told the messenger nothing, and the
  // refusal handed it the same text it returned.
  EXPECT_EQ(shown, QStringList{third->message});
  EXPECT_EQ(state().items[0].quantity, 2);
}

// The line enters the cart while two are in stock, then the row drops to 1. A second piece makes 2
// against 1, so the check has to read the row and not the copy held in the cart.
TEST_F(CartControllerTest, LiveRowsWinOverTheCartsOwnCopy) {
  EXPECT_FALSE(cart().addVariant(product("p1"), size("v1")));
  localStore().execute("UPDATE product_variants SET stock_quantity = 1 WHERE id = 'v1'");
  const CartResult r = cart().addVariant(product("p1"), size("v1"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->shortage->available, "1");
}

// What the deals need of a size and what its own line needs are added up before they are compared
// with the stock of 6.
TEST_F(CartControllerTest, DealsAndSinglePiecesShareTheStock) {
  const Deal deal{"d1", "Chai deal", 2000, 1};
  const std::vector<DealComponent> comps{component("v2", 2)};
  EXPECT_FALSE(cart().addDeal(deal, comps));
  EXPECT_FALSE(cart().addDeal(deal, comps));
  EXPECT_FALSE(cart().addVariant(product("p1"), size("v2")));  // 2 x 2 + 1 = 5 of 6
  ASSERT_EQ(state().deals.size(), 1u);
  EXPECT_EQ(state().deals[0].quantity, 2);
  // Taken by value, because the last decrement below removes the deal that holds this id.
  const QString dealLine = state().deals[0].lineId;
  EXPECT_TRUE(cart().incrementDeal(dealLine));  // 7 of 6
  // Taking out the single piece frees what the third deal needs: 3 x 2 = 6, and reaching the stock
  // exactly is allowed.
  cart().removeLine(state().items[0].lineId);
  EXPECT_FALSE(cart().incrementDeal(dealLine));  // 6 of 6
  EXPECT_EQ(state().deals[0].quantity, 3);
  cart().decrementDeal(dealLine);
  cart().decrementDeal(dealLine);
  // The quantity goes from 3 to 2 to 1, and this step to 0 removes the line instead of keeping an
  // empty one.
  cart().decrementDeal(dealLine);
  EXPECT_TRUE(state().deals.empty());
}

TEST_F(CartControllerTest, ShortageNamesTheSizeOrTheProductAndWeighedStockAsAWhole) {
  const CartResult plain = cart().addVariant(product("p1"), size("vstd"));
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->shortage->name, "Tapal Danedar");
  EXPECT_EQ(plain->shortage->available, "0");
  EXPECT_FALSE(cart().addWeighed(product("g1"), 500));
  // The two weighings are separate lines but count together: 500 + 200 = 700 g against 600.
  const CartResult more = cart().addWeighed(product("g1"), 200);
  ASSERT_TRUE(more);
  EXPECT_EQ(more->shortage->name, "Chicken");
  EXPECT_EQ(more->shortage->available, "600 g");  // the whole stock, not what is left
}

TEST_F(CartControllerTest, LoweringAlwaysWorksAndUntrackedOrUnknownRowsAreNeverShort) {
  EXPECT_FALSE(cart().addVariant(product("p1"), size("v1")));
  // Stock below zero would refuse any growth, so the calls that follow pass because they ask for
  // no more than the cart already holds.
  localStore().execute("UPDATE product_variants SET stock_quantity = -3 WHERE id = 'v1'");
  const QString line = state().items[0].lineId;
  EXPECT_FALSE(cart().setQuantity(line, 1));
  cart().decrementQuantity(line);
  EXPECT_TRUE(state().items.empty());
  // An unknown line is quietly ignored here, whereas incrementQuantity throws for one, as the next
  // test shows.
  EXPECT_FALSE(cart().setQuantity("no-such-line", 5));
  // A deal holding a size the shop does not know: nothing to check it against.
  const Deal deal{"d9", "Old deal", 100, 1};
  // Three of these deals would need 6 pieces of vx, which has no row.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(cart().addDeal(deal, {DealComponent{"vx", "Gone", std::nullopt, 10, 2}}));
  // Naan does not track stock and has none.
  EXPECT_FALSE(cart().addVariant(product("p2"), size("v3")));
  // The first item is the Naan: the earlier line is gone and deals are kept in a list of their
  // own.
  EXPECT_FALSE(cart().setQuantity(state().items[0].lineId, 500));
}

TEST_F(CartControllerTest, BadQuantitiesAreRefusedWithASentenceAndChangeNothing) {
  EXPECT_FALSE(cart().addVariant(product("p2"), size("v3")));
  const QString line = state().items[0].lineId;
  // A copy, so that the comparison after the refusals sees any change they made.
  const CartState before = state();
  const auto& s = t().sale;
  EXPECT_EQ(cart().setQuantityText(line, "abc")->message, s.quantityNotNumber);
  EXPECT_EQ(cart().setQuantityText(line, "-4")->message, s.quantityNotPositive);
  EXPECT_EQ(cart().setQuantityText(line, "1.5")->message, s.quantityNotWhole);
  EXPECT_EQ(cart().setQuantityText(line, "5000000")->message, s.quantityTooLarge({.max = "999,999"}));
  // The limit is the same whether the quantity comes as text or as a number; weights have a higher
  // one of their own.
  EXPECT_EQ(cart().setQuantity(line, 1'000'000)->message, s.quantityTooLarge({.max = "999,999"}));
  EXPECT_EQ(cart().addWeighed(product("g1"), -250)->message, s.quantityNotPositive);
  EXPECT_EQ(cart().addWeighed(product("g1"), 100'000'000)->message, s.quantityTooLarge({.max = "99,999,999"}));
  EXPECT_EQ(state(), before);
  // Four refused texts, one refused number and two refused weights.
  EXPECT_EQ(shown.size(), 7);
  // Spaces around the number are accepted.
  EXPECT_FALSE(cart().setQuantityText(line, " 12 "));
  EXPECT_EQ(state().items[0].quantity, 12);
  EXPECT_THROW(cart().incrementQuantity("no-such-line"), InvalidStateError);
}

TEST_F(CartControllerTest, DiscountSwitchAndExchange) {
  cart().setDiscount(-50);
  EXPECT_EQ(state().discount, 0);
  // NaN compares false with everything, so a plain "below zero" test would let it through into the
  // totals.
  cart().setDiscount(std::nan(""));
  EXPECT_EQ(state().discount, 0);
  cart().startExchange(ExchangeCredit{8, 900});
  EXPECT_FALSE(cart().addVariant(product("p2"), size("v3")));
  EXPECT_EQ(state().items.size(), 1u);
  ASSERT_TRUE(state().exchange);
  // The net due may go below zero, here to -870, when the credit is worth more than the cart.
  EXPECT_DOUBLE_EQ(state().netDue(), 30 - 900);
  cart().setDiscount(10);
  EXPECT_TRUE(state().exchange);  // a discount keeps the exchange
  cart().clearExchange();
  EXPECT_FALSE(state().exchange);
  EXPECT_EQ(state().items.size(), 1u);
  cart().setChhoot(true);
  EXPECT_TRUE(state().chhoot);
  cart().clear();
  EXPECT_EQ(state(), CartState{});
}

TEST_F(CartControllerTest, LinesKeepTheirPlaceAndLabels) {
  EXPECT_FALSE(cart().addVariant(product("p2"), size("v3")));
  EXPECT_FALSE(cart().addWeighed(product("g1"), 500));
  EXPECT_FALSE(cart().addVariant(product("p1"), size("v2")));
  // The second Naan joins the line at the front, so the count stays at three and the order does
  // not move.
  EXPECT_FALSE(cart().addVariant(product("p2"), size("v3")));
  ASSERT_EQ(state().items.size(), 3u);
  EXPECT_EQ(state().items[0].displayLabel(), "Naan · std");
  EXPECT_EQ(state().items[0].quantityLabel(), "2");
  EXPECT_EQ(state().items[1].displayLabel(), "Chicken");
  EXPECT_EQ(state().items[1].quantityLabel(), "500 g");
  // 500 g at 600 a kg.
  EXPECT_DOUBLE_EQ(state().items[1].lineTotal(), 300);
  EXPECT_EQ(state().items[2].displayLabel(), "Tapal Danedar · 1 kg");
}
