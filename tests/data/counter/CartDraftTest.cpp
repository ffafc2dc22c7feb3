// The cart draft in the preferences: written on every change once the restore has ended,
// removed with an empty cart, and restored against the shop's current rows.
#include "data/SaleFixture.h"
#include "data/counter/CartDraft.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <functional>

using namespace zanvo;
using namespace zanvo::test;

namespace {

// The key ends in the shop's id. Tests read and write the preferences under it directly, so it has
// to match the key the controller uses.
const QString kKey = QStringLiteral("cart_draft_shop1");

// Seeds rows that a draft can name and gives the tests direct access to the stored text. A test
// that restores something must write the draft before it asks for the cart, because the restore
// belongs to the controller's start.
class CartDraftTest : public SaleTest {
protected:
  void SetUp() override {
    SaleTest::SetUp();
    addProduct("p1", "Tapal Danedar");
    // Twenty pieces keep the stock check out of the way in these tests.
    addSize("v1", "p1", "500g", 650, 20);
    addSize("v2", "p1", "1 kg", 1250, 20);
    addWeighedProduct("g1", "Chicken", "kg", 600, 5000);
  }
  // A controller made now, with its restore run.
  CartController& restoredCart() {
    CartController& cc = cart();
    // The restore does not run inside cart(); it waits until pending work is pumped. Until then
    // restored() is false and changes are not written.
    pump();
    EXPECT_TRUE(cc.restored());
    return cc;
  }
  std::optional<QString> draft() { return prefs->getString(kKey); }
  // Builds one line of a draft as text. Variant, quantity, grams and price go in as raw JSON, so a
  // caller passes null as a word and brings its own quotes around a variant id.
  static QString item(const QString& line, const QString& product, const QString& variant, const QString& qty,
                      const QString& grams, const QString& price) {
    return QStringLiteral(R"({"lineId":"%1","productId":"%2","variantId":%3,"quantity":%4,"quantityGrams":%5,"unitPrice":%6})")
        .arg(line, product, variant, qty, grams, price);
  }
};

}  // namespace

TEST_F(CartDraftTest, EveryChangeWritesTheDraftInOrderAndAnEmptyCartRemovesIt) {
  CartController& cc = restoredCart();
  EXPECT_FALSE(draft());
  EXPECT_FALSE(cc.addVariant(product("p1"), size("v1")));
  const QString line = cc.state().items[0].lineId;
  // The quotes in the name must come out escaped, or the stored text would no longer be valid
  // JSON.
  EXPECT_FALSE(cc.addDeal(Deal{"d1", "Chai \"deal\"", 1500, 1}, {component("v2", 1)}));
  const QString dealLine = cc.state().deals[0].lineId;
  cc.setDiscount(20.5);
  cc.setChhoot(true);
  // Compared as text, so the order of the members, the form of the numbers and the written nulls
  // are all part of what is checked.
  EXPECT_EQ(draft(), QStringLiteral(R"({"discount":20.5,"chhoot":true,"items":[)") +
                         item(line, "p1", "\"v1\"", "1", "null", "650") +
                         QStringLiteral(R"(],"deals":[{"lineId":"%1","dealId":"d1","name":"Chai \"deal\"","price":1500,"quantity":1,)"
                                        R"("components":[{"variantId":"v2","productName":"Tapal Danedar","variantLabel":"1 kg","sellingPrice":1250,"qty":1}]}]})")
                             .arg(dealLine));
  cc.startExchange(ExchangeCredit{8, 300});  // empties the cart: the draft goes
  EXPECT_FALSE(draft());
  EXPECT_FALSE(cc.addWeighed(product("g1"), 500));
  ASSERT_TRUE(draft());
  // The exchange credit is never written: no member for it and no value of 300 anywhere (a
  // text search would also hit the random line ids).
  const QJsonObject root = QJsonDocument::fromJson(draft()->toUtf8()).object();
  // QJsonObject gives its keys sorted, hence the alphabetical list here and not the order in which
  // they are written.
  EXPECT_EQ(root.keys(), (QStringList{"chhoot", "deals", "discount", "items"}));
  // A std::function and not a plain auto lambda, because the body calls itself for nested arrays
  // and objects. A stored line total would be caught too, since 500 g at 600 a kg is also 300.
  std::function<bool(const QJsonValue&)> holds300 = [&](const QJsonValue& v) {
    if (v.isDouble()) return v.toDouble() == 300;
    if (v.isArray()) return std::ranges::any_of(v.toArray(), holds300);
    if (v.isObject()) return std::ranges::any_of(v.toObject(), holds300);
    return false;
  };
  EXPECT_FALSE(holds300(root)) << draft()->toStdString();
  cc.clear();
  EXPECT_FALSE(draft());
}

TEST_F(CartDraftTest, RestoresLiveLinesWithTheirSavedPriceAndDropsTheRest) {
  // One line is good, one names a deleted size and one has a quantity below zero. The list of
  // deals also holds entries that are not objects: a 7 among the components and a string beside
  // the deal.
  prefs->setString(kKey, QStringLiteral(R"({"discount":15,"chhoot":true,"items":[)") +
                             item("l1", "g1", "null", "null", "750", "550") + "," +
                             item("l2", "p1", "\"v-deleted\"", "2", "null", "650") + "," +
                             item("l3", "p1", "\"v2\"", "-4", "null", "1250") +  // a corrupt quantity
                             R"(],"deals":[{"lineId":"l4","dealId":"d1","name":"Combo","price":900,"quantity":2,"components":[{"variantId":"v1","productName":"Tapal","variantLabel":null,"sellingPrice":650,"qty":1}, 7]}, "junk"]})");
  // The row exists but is marked inactive and deleted, so l2 is dropped for the state of its size
  // and not because the row cannot be found.
  insert("product_variants", {{"id", "v-deleted"}, {"shop_id", "shop1"}, {"product_id", "p1"}, {"size_label", "2 kg"},
                              {"selling_price", 2400}, {"is_active", 0}, {"deleted_at", "2025-02-01T00:00:00.000Z"}});
  const CartState& s = restoredCart().state();
  ASSERT_EQ(s.items.size(), 1u);
  EXPECT_EQ(s.items[0].lineId, "l1");
  EXPECT_EQ(s.items[0].unitPrice, 550);  // not today's rate of 600
  EXPECT_EQ(s.items[0].quantityGrams, 750);
  ASSERT_EQ(s.deals.size(), 1u);
  EXPECT_EQ(s.deals[0].quantity, 2);
  // The stray 7 is left out without costing the deal its good component.
  EXPECT_EQ(s.deals[0].components.size(), 1u);
  EXPECT_EQ(s.discount, 15);
  EXPECT_TRUE(s.chhoot);
  EXPECT_FALSE(s.exchange);
}

TEST_F(CartDraftTest, NothingLiveRestoresNothingAndLeavesTheDraft) {
  // There is no deals member at all, and the text must still be readable.
  const QString text = QStringLiteral(R"({"discount":40,"chhoot":true,"items":[)") +
                       item("l1", "p-archived", "null", "null", "500", "100") + "]}";
  insert("products", {{"id", "p-archived"}, {"shop_id", "shop1"}, {"category_id", "cat1"}, {"name", "Old"},
                      {"is_weighed", 1}, {"is_active", 0}, {"deleted_at", "2025-01-01T00:00:00.000Z"}});
  prefs->setString(kKey, text);
  const CartState& s = restoredCart().state();
  EXPECT_EQ(s, CartState{});  // neither discount nor switch
  // A restore that finds nothing is not a change: if it wrote the resulting empty cart, the saved
  // text would be removed.
  EXPECT_EQ(draft(), text);
}

TEST_F(CartDraftTest, ANegativeDiscountComesBackAsZeroAndOnlyTrueTurnsTheSwitchOn) {
  // The switch is saved here as the string "true", which is not the JSON value true and so leaves
  // it off.
  prefs->setString(kKey, QStringLiteral(R"({"discount":-250,"chhoot":"true","items":[)") +
                             item("l1", "p1", "\"v1\"", "2", "null", "650") + "]}");
  const CartState& s = restoredCart().state();
  ASSERT_EQ(s.items.size(), 1u);
  EXPECT_EQ(s.discount, 0);
  EXPECT_FALSE(s.chhoot);
  // 2 x 650, with nothing taken off or added by the discount.
  EXPECT_DOUBLE_EQ(s.total(), 1300);
}

TEST_F(CartDraftTest, AnUnreadableDraftLeavesAnEmptyCartAndIsReplacedByTheNextChange) {
  // Text that is not JSON, an array where an object belongs, a line whose id is a number, and
  // items that are not a list.
  for (const QString& bad : {QStringLiteral("not json"), QStringLiteral("[1,2]"),
                            QStringLiteral(R"({"items":[{"lineId":5}]})"), QStringLiteral(R"({"items":"x"})")}) {
    prefs->setString(kKey, bad);
    // A new container makes a new controller, which restores again. The one from the round before
    // has already had its restore and would not read the next bad text.
    c = std::make_unique<state::ProviderContainer>();
    CartController& cc = restoredCart();
    EXPECT_EQ(cc.state(), CartState{}) << bad.toStdString();
    // Failing to read the draft does not erase it; the add below replaces it.
    EXPECT_EQ(draft(), bad);
    EXPECT_FALSE(cc.addVariant(product("p1"), size("v1")));
    EXPECT_TRUE(draft()->contains("\"v1\"")) << bad.toStdString();
  }
}

TEST_F(CartDraftTest, ChangesMadeBeforeTheRestoreEndedStayAfterTheRestoredLines) {
  prefs->setString(kKey, QStringLiteral(R"({"discount":0,"chhoot":false,"items":[)") +
                             item("l1", "p1", "\"v1\"", "1", "null", "650") + "]}");
  CartController& cc = cart();
  EXPECT_FALSE(cc.restored());
  EXPECT_FALSE(cc.addVariant(product("p1"), size("v2")));
  // Writing now would put a cart without l1 over the saved one before it had been read, and the
  // line would be lost.
  EXPECT_TRUE(draft()->contains("\"l1\"")) << "nothing is written before the restore ends";
  pump();
  ASSERT_EQ(cc.state().items.size(), 2u);
  // The saved line goes in front and the early one follows, as if the cart had never been closed.
  EXPECT_EQ(cc.state().items[0].lineId, "l1");
  EXPECT_EQ(cc.state().items[1].variant->id, "v2");
  EXPECT_TRUE(draft()->contains("\"v2\""));
}

TEST_F(CartDraftTest, ACartMadeWhileSignedOutNeverRestores) {
  prefs->setString(kKey, QStringLiteral(R"({"items":[)") + item("l1", "p1", "\"v1\"", "1", "null", "650") + "]}");
  backend_->signOutNow();
  // Made after the sign-out, so the controller starts with nobody signed in.
  c = std::make_unique<state::ProviderContainer>();
  // The restore counts as ended even with no user, which is why the later sign-in does not start
  // it again.
  CartController& cc = restoredCart();
  backend_->signInNow("u1");
  pump();
  EXPECT_EQ(cc.state(), CartState{});
  // The saved cart stays in the preferences for a controller that starts signed in.
  EXPECT_TRUE(draft());
}

// Needs no fixture: encoding, decoding and rebuilding work on plain values and on the maps of rows
// handed to them.
TEST(CartDraftCodec, RoundTripsThroughTheRowsItNames) {
  Product p;
  p.id = "g1";
  p.name = "Chicken";
  p.isWeighed = true;
  CartState cart;
  cart.items.push_back(CartItem{"l1", p, std::nullopt, std::nullopt, 750, 600});
  // 999.99 has no exact binary form, so this price also checks that the number survives being
  // written as text.
  cart.deals.push_back(CartDeal{"l2", "d1", "Combo", 999.99, 3, {CartDealComponent{"v1", "Tea", std::nullopt, 10, 2}}});
  cart.discount = 12.25;
  const CartDraft d = decodeCartDraft(encodeCartDraft(cart));
  EXPECT_EQ(d.discount, 12.25);
  ASSERT_EQ(d.items.size(), 1u);
  // A draft line keeps the product's id and not the product, so a cart can be made from it only
  // together with the current rows.
  EXPECT_EQ(d.items[0], (DraftItem{"l1", "g1", std::nullopt, std::nullopt, 750, 600}));
  EXPECT_EQ(d.deals, cart.deals);
  // The map of sizes is empty, yet the deal with v1 comes back: a deal is saved whole and is not
  // looked up again.
  EXPECT_EQ(rebuildCart(d, {{"g1", p}}, {}), cart);
}
