/*
 * Checks what the product form, stock adjustments, deals and morning rates write to the local
 * database, and what they refuse. The save tests insert rows, load them into a form with loaded(),
 * edit the form as a user would, call saveProduct() and then read the product, its sizes and
 * stock_movements back. Form figures are texts, so these tests also cover how typed input becomes
 * stored numbers. Refusals are checked both as messages and as exceptions that leave the tables
 * unchanged.
 */
#include "support/RepoFixture.h"
#include "data/stock/DealForm.h"
#include "data/stock/MorningRates.h"
#include "data/stock/ProductWrites.h"
#include "data/stock/StockAdjust.h"
#include "data/stock/StockRefusal.h"
#include "i18n/Strings.h"

using namespace zanvo;
using namespace zanvo::test;

namespace {
// Holds the row and form builders for these tests. Each form starts out acceptable once it has a
// card, so a test only changes what it is about.
class ProductWritesTest : public RepoFixture {
protected:
  void SetUp() override {
    // The base set-up comes first, because the insert after it already writes to the store.
    RepoFixture::SetUp();
    insert("categories", {{"id", "cat1"}, {"shop_id", "shop1"}, {"name", "Drinks"}});
  }
  // Gives is_weighed and track_stock plain values, so a loaded form starts as a tracked product
  // sold by size unless extra says otherwise.
  static void product(const QString& id, const QString& name, QVariantMap extra = {}) {
    QVariantMap m{{"id", id}, {"shop_id", "shop1"}, {"category_id", "cat1"}, {"name", name}, {"is_active", 1},
                  {"is_weighed", 0}, {"track_stock", 1}};
    for (auto it = extra.cbegin(); it != extra.cend(); ++it) m.insert(it.key(), it.value());
    insert("products", m);
  }
  // Stock starts at 10 and display_order at 0. Tests with several sizes set display_order
  // themselves where the order of the cards matters.
  static void size(const QString& id, const QString& productId, const QString& label, QVariantMap extra = {}) {
    QVariantMap m{{"id", id}, {"shop_id", "shop1"}, {"product_id", productId}, {"size_label", label},
                  {"selling_price", 100}, {"stock_quantity", 10}, {"display_order", 0}, {"is_active", 1}};
    for (auto it = extra.cbegin(); it != extra.cend(); ++it) m.insert(it.key(), it.value());
    insert("product_variants", m);
  }
  // The blanks around the name are deliberate: the saved name must come out as "Cola". There are
  // no cards yet, and a product sold by size is refused without one.
  static ProductFormValue newForm() {
    ProductFormValue f;
    f.name = QStringLiteral("  Cola ");
    f.categoryId = QStringLiteral("cat1");
    return f;
  }
  // Builds a card without an id, which makes it a new size. An empty stock text is allowed and is
  // saved as 0.
  static SizeDraft draft(const QString& label, const QString& stock = {}, const QString& barcode = {}) {
    SizeDraft d;
    d.label = label;
    d.sellingPrice = QStringLiteral("120");
    d.stock = stock;
    d.barcode = barcode;
    return d;
  }
  // The stored form of an existing product, as the screen loads it.
  ProductFormValue loaded(const QString& id) {
    const auto p = Product::fromRow(localStore().get("SELECT * FROM products WHERE id = ?", {id}));
    std::vector<ProductVariant> sizes;
    // The first sort key is 0 for live sizes and 1 for archived ones, so live cards lead. Tests
    // that pick cards by index rely on this order.
    for (const auto& r : rows("SELECT * FROM product_variants WHERE product_id = ? "
                              "ORDER BY (deleted_at IS NOT NULL), display_order, lower(size_label)", {id}))
      sizes.push_back(ProductVariant::fromRow(r));
    return ProductFormValue::fromProduct(p, sizes);
  }
  static int count(const QString& sql, const SqlArgs& args = {}) { return int(rows(sql, args).size()); }
  const QString user = QStringLiteral("u1");
};
}  // namespace

// A new product's opening stock goes straight onto its sizes and isn't logged as a movement, since
// nothing was corrected.
TEST_F(ProductWritesTest, NewProductWritesSizesInOrderWithFirstStockAndNoMovement) {
  auto f = newForm();
  f.sizes = {draft("500ml", "12"), draft("1.5L")};
  const QString id = saveProduct(f, "shop1", user);
  auto p = localStore().get("SELECT * FROM products WHERE id = ?", {id});
  EXPECT_EQ(p.text("name"), "Cola");
  // A brand left empty is stored as NULL, not as an empty text. The weighed unit is NULL too, as
  // this product is sold by size.
  EXPECT_TRUE(p.isNull("brand"));
  EXPECT_TRUE(p.isNull("weighed_unit"));
  EXPECT_EQ(p.text("created_at"), now());
  auto sizes = rows("SELECT size_label, stock_quantity, display_order, created_at FROM product_variants "
                    "WHERE product_id = ? ORDER BY display_order", {id});
  ASSERT_EQ(sizes.size(), 2u);
  EXPECT_EQ(sizes[0].integer("stock_quantity", -1), 12);
  EXPECT_EQ(sizes[1].integer("stock_quantity", -1), 0);
  EXPECT_EQ(sizes[0].integer("display_order", -1), 0);
  // The position of the card in the form becomes its display_order, counted from 0.
  EXPECT_EQ(sizes[1].integer("display_order", -1), 1);
  EXPECT_EQ(sizes[1].text("created_at"), now());
  EXPECT_EQ(count("SELECT id FROM stock_movements"), 0);
}

// The change is worked out against the stock in the database at the time of saving, not against
// the figure the form was loaded with.
TEST_F(ProductWritesTest, EditedSizeStockWritesTheDifferenceAndOneMovement) {
  product("p1", "Cola");
  size("v1", "p1", "1.5L", {{"stock_quantity", 10}});
  size("v2", "p1", "500ml", {{"stock_quantity", 4}, {"display_order", 1}});
  auto f = loaded("p1");
  // A sale recorded after the form loaded: the correction still adds -3 to what is stored.
  localStore().execute("UPDATE product_variants SET stock_quantity = 9 WHERE id = 'v1'");
  // The form was loaded with 10. Measured from there the change would be -4 and the balance 5;
  // measured from the stored 9 it is -3 and ends on the 6 that was typed.
  f.sizes[0].stock = "6";  // 9 -> 6
  saveProduct(f, "shop1", user);
  EXPECT_EQ(localStore().get("SELECT stock_quantity FROM product_variants WHERE id = 'v1'").integer("stock_quantity", 0), 6);
  auto m = rows("SELECT * FROM stock_movements");
  ASSERT_EQ(m.size(), 1u);  // the untouched size writes none
  EXPECT_EQ(m[0].text("movement_type"), "adjustment_decrease");
  EXPECT_EQ(m[0].integer("quantity_delta", 0), -3);
  EXPECT_EQ(m[0].integer("balance_after", 0), 6);
  EXPECT_EQ(m[0].text("product_variant_id"), "v1");
  // A movement for a size names the size only. The product id is filled for weighed stock, as the
  // weighed test below shows.
  EXPECT_TRUE(m[0].isNull("product_id"));
  EXPECT_EQ(m[0].text("notes"), "Stock corrected on the product screen");
  EXPECT_EQ(m[0].text("recorded_by_user_id"), "u1");
}

// The plain case with no sale in between: 10 becomes 7, logged as a decrease of 3 with a balance
// of 7.
TEST_F(ProductWritesTest, SizeFromTenToSeven) {
  product("p1", "Cola");
  size("v1", "p1", "1.5L", {{"stock_quantity", 10}});
  auto f = loaded("p1");
  f.sizes[0].stock = "7";
  saveProduct(f, "shop1", user);
  auto m = rows("SELECT movement_type, quantity_delta, balance_after FROM stock_movements");
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].text("movement_type"), "adjustment_decrease");
  EXPECT_EQ(m[0].integer("quantity_delta", 0), -3);
  EXPECT_EQ(m[0].integer("balance_after", 0), 7);
}

// Weighed products keep their stock on the product row, in grams, so the movement must name the
// product and not a size.
TEST_F(ProductWritesTest, WeighedStockFromEmptyTo500) {
  product("p1", "Sugar", {{"is_weighed", 1}, {"weighed_unit", "kg"}, {"current_rate_per_unit", 150.0}});
  auto f = loaded("p1");
  // No stock recorded shows as an empty field, not as "0". When saving, the missing figure counts
  // as 0, so typing 500 gives a change of +500.
  EXPECT_EQ(f.weighedStock, "");
  EXPECT_EQ(f.rate, "150.0");
  f.weighedStock = "500";
  saveProduct(f, "shop1", user);
  auto m = rows("SELECT * FROM stock_movements");
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].text("movement_type"), "adjustment_increase");
  EXPECT_EQ(m[0].integer("quantity_delta", 0), 500);
  EXPECT_EQ(m[0].integer("balance_after", 0), 500);
  EXPECT_EQ(m[0].text("product_id"), "p1");
  EXPECT_EQ(localStore().get("SELECT current_stock_grams FROM products").integer("current_stock_grams", 0), 500);
}

// Selling by weight leaves no use for sizes, so saving archives the live ones even though their
// cards are still in the form.
TEST_F(ProductWritesTest, SwitchingToWeighedArchivesLiveSizesKeepingBarcodes) {
  product("p1", "Rice");
  size("v1", "p1", "1kg", {{"barcode", "111"}});
  size("v2", "p1", "5kg", {{"deleted_at", "2024-01-01T00:00:00.000Z"}, {"is_active", 0}});
  auto f = loaded("p1");
  f.soldByWeight = true;
  f.weighedUnit = "kg";
  f.rate = "180";
  f.weighedLowStock = "2000";
  saveProduct(f, "shop1", user);
  auto v1 = localStore().get("SELECT * FROM product_variants WHERE id = 'v1'");
  EXPECT_EQ(v1.text("deleted_at"), now());
  EXPECT_EQ(v1.integer("is_active", 1), 0);
  // The barcode stays on the archived size here, unlike when a whole product is archived through
  // softDeleteProduct, which clears it.
  EXPECT_EQ(v1.text("barcode"), "111");
  EXPECT_EQ(localStore().get("SELECT deleted_at FROM product_variants WHERE id = 'v2'").text("deleted_at"),
            "2024-01-01T00:00:00.000Z");  // an earlier removal keeps its time
  auto p = localStore().get("SELECT * FROM products WHERE id = 'p1'");
  EXPECT_EQ(p.integer("is_weighed", 0), 1);
  EXPECT_EQ(p.real("current_rate_per_unit", 0), 180.0);
  EXPECT_EQ(p.integer("low_stock_threshold_grams", 0), 2000);
}

// A live size whose card is gone from the form is archived on saving. Cards of sizes already
// archived stay in the form and take up a position.
TEST_F(ProductWritesTest, RemovedCardsAreArchivedAndArchivedCardsCountInDisplayOrder) {
  product("p1", "Cola");
  size("v1", "p1", "A", {{"deleted_at", "2024-01-01T00:00:00.000Z"}, {"is_active", 0}});
  size("v2", "p1", "B", {{"barcode", "222"}});
  size("v3", "p1", "C", {{"display_order", 2}});
  auto f = loaded("p1");
  ASSERT_EQ(f.sizes.size(), 3u);  // live B, C first, then archived A
  // Remove C, keep B, keep archived A, add D after the archived card.
  f.sizes.erase(f.sizes.begin() + 1);
  f.sizes.push_back(draft("D", "3"));
  saveProduct(f, "shop1", user);
  auto v3 = localStore().get("SELECT deleted_at, barcode FROM product_variants WHERE id = 'v3'");
  EXPECT_EQ(v3.text("deleted_at"), now());
  EXPECT_EQ(localStore().get("SELECT deleted_at FROM product_variants WHERE id = 'v1'").text("deleted_at"),
            "2024-01-01T00:00:00.000Z");
  EXPECT_TRUE(localStore().get("SELECT deleted_at FROM product_variants WHERE id = 'v2'").isNull("deleted_at"));
  // The final order is B, A, D. The archived A holds position 1, so D gets 2 and not 1.
  EXPECT_EQ(localStore().get("SELECT display_order FROM product_variants WHERE size_label = 'D'").integer("display_order", -1), 2);

  // Every card removed: the live ones are archived through the empty-list form.
  auto g = loaded("p1");
  // Keeps only the archived card, so the form names no live size at all. The two live ones, B and
  // D, must still be found and archived.
  std::erase_if(g.sizes, [](const SizeDraft& d) { return !d.archived; });
  saveProduct(g, "shop1", user);
  EXPECT_EQ(count("SELECT id FROM product_variants WHERE product_id = 'p1' AND deleted_at IS NULL"), 0);
}

// Goes through the reasons a form is turned down, with the exact message, next to close variants
// that must pass.
TEST_F(ProductWritesTest, FormRefusals) {
  product("p9", "Cola");
  size("v9", "p9", "1.5L", {{"barcode", "8964000123"}});
  size("v8", "p9", "old", {{"barcode", "555"}, {"deleted_at", "2024-01-01T00:00:00.000Z"}});
  struct Case {
    const char* name;
    // Changes one thing in a form that would otherwise pass, so the outcome can only come from
    // that change.
    std::function<void(ProductFormValue&)> edit;
    QString refusal;  // empty: passes
  };
  // Codes are compared without surrounding blanks but with letter case. A code held only by an
  // archived size in the store is free, yet within one form an archived card counts as a use.
  // Cards are needed only for a product sold by size, and an archived card is enough.
  const Case cases[] = {
      {"no category", [](auto& f) { f.categoryId.reset(); }, t().stock.pickCategory},
      {"no card", [](auto& f) { f.sizes.clear(); }, t().stock.addAtLeastOneVariant},
      {"weighed without cards", [](auto& f) { f.sizes.clear(); f.soldByWeight = true; }, {}},
      {"only archived cards", [](auto& f) { f.sizes[0].archived = true; f.sizes[0].id = "x"; }, {}},
      {"taken by a live size", [](auto& f) { f.sizes[0].barcode = " 8964000123 "; },
       "Barcode 8964000123 is already used by Cola (1.5L)."},
      {"taken only by an archived size", [](auto& f) { f.sizes[0].barcode = "555"; }, {}},
      {"twice in the form, blanks around", [](auto& f) { f.sizes = {draft("a", "", "A1"), draft("b", "", " A1 ")}; },
       "Barcode A1 is used twice in this product."},
      {"twice on an archived card", [](auto& f) {
         f.sizes = {draft("a", "", "Z9"), draft("b", "", "Z9")};
         f.sizes[1].archived = true;
       }, "Barcode Z9 is used twice in this product."},
      {"letter case differs", [](auto& f) { f.sizes = {draft("a", "", "ab"), draft("b", "", "AB")}; }, {}},
  };
  for (const auto& c : cases) {
    auto f = newForm();
    f.sizes = {draft("1L")};
    c.edit(f);
    const auto r = productFormRefusal(f, QString("shop1"));
    // No refusal is turned into an empty text, so it compares equal to the {} of the passing
    // cases.
    EXPECT_EQ(r.value_or(QString()), c.refusal) << c.name;
  }
  // Its own sizes do not count against an edited product.
  auto own = loaded("p9");
  // The form carries p9's own barcode 8964000123, which v9 already holds in the store. Without
  // leaving out its own sizes, no product with a barcode could be saved again.
  EXPECT_FALSE(productFormRefusal(own, QString("shop1")).has_value());
}

// A refused save must leave neither a partly changed product nor stray sizes behind.
TEST_F(ProductWritesTest, RefusedSavesWriteNothingAndARetryGetsANewId) {
  product("p1", "Cola");
  size("v1", "p1", "1.5L", {{"stock_quantity", 10}});
  auto f = loaded("p1");
  f.name = "Renamed";
  f.sizes[0].stock = "3";
  // The stock changes from 10 to 3 but no user is given. The whole save is refused, so the new
  // name isn't written either.
  EXPECT_THROW(saveProduct(f, "shop1", std::nullopt), StockRefusal);
  EXPECT_EQ(localStore().get("SELECT name FROM products").text("name"), "Cola");
  EXPECT_EQ(localStore().get("SELECT stock_quantity FROM product_variants").integer("stock_quantity", 0), 10);

  // An edit of a product that is not there writes no orphan sizes.
  auto ghost = newForm();
  // An id makes the save an edit. With no such product it is refused instead of creating one, and
  // the only size left in the table is v1.
  ghost.id = "missing";
  ghost.sizes = {draft("1L", "5")};
  EXPECT_THROW(saveProduct(ghost, "shop1", user), StockRefusal);
  EXPECT_EQ(count("SELECT id FROM product_variants"), 1);

  // Each attempt at a new product makes its own id.
  auto g = newForm();
  g.sizes = {draft("1L")};
  const QString first = saveProduct(g, "shop1", user);
  // The form isn't given the new id by the first save, so saving it again creates a second
  // product.
  const QString second = saveProduct(g, "shop1", user);
  EXPECT_NE(first, second);
}

// Here the failure comes from the data during the save and not from a check of the form, so the
// rename must be undone together with the rest.
TEST_F(ProductWritesTest, AFailureInsideTheTransactionWritesNothing) {
  product("p1", "Cola");
  size("v1", "p1", "1.5L");
  auto f = loaded("p1");
  f.name = "Renamed";
  // The copy still has its text fields filled in; only its id is changed, so it stands for a size
  // that was deleted elsewhere.
  f.sizes.push_back(f.sizes[0]);
  f.sizes.back().id = "gone";  // its row is missing: the stock read fails the whole save
  EXPECT_ANY_THROW(saveProduct(f, "shop1", user));
  EXPECT_EQ(localStore().get("SELECT name FROM products").text("name"), "Cola");
}

// Decides whether the form opens with its extra fields showing: it does as soon as one of them
// differs from a fresh form, so filled-in values aren't hidden.
TEST_F(ProductWritesTest, MoreDetailsAtStart) {
  struct Case {
    std::function<void(ProductFormValue&)> edit;
    bool more;
  };
  // The untouched form must say false, and every other case alters a single detail. The last shows
  // that a barcode on an archived card counts too.
  const Case cases[] = {
      {[](auto&) {}, false},
      {[](auto& f) { f.trackStock = false; }, true},
      {[](auto& f) { f.brand = "Pepsi"; }, true},
      {[](auto& f) { f.sizes[0].costPrice = "80.0"; }, true},
      {[](auto& f) { f.sizes[0].lowStock = "3"; }, true},
      {[](auto& f) { f.sizes[0].barcode = "1"; f.sizes[0].archived = true; }, true},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    auto f = newForm();
    f.sizes = {draft("1L")};
    cases[i].edit(f);
    EXPECT_EQ(f.startsWithMoreDetails(), cases[i].more) << i;
  }
}

// Checks the messages for an adjustment that can't be made, then the sign of the change and the
// text of the reason.
TEST_F(ProductWritesTest, AdjustmentRefusalsAndReason) {
  struct Case {
    AdjustmentRequest r;
    QString refusal;
  };
  const std::optional<QString> p("p1"), v("v1"), shop("shop1"), u("u1");
  // The second and third cases differ only in the third value: true asks for a size to be picked,
  // false lets the product stand alone. The first case also has no quantity, but the missing
  // selection is reported first.
  const Case cases[] = {
      {{std::nullopt, std::nullopt, false, "", true, shop, u}, "Select a product or variant first."},
      {{p, std::nullopt, true, "5", true, shop, u}, t().stock.pickSizeFirst},
      {{p, std::nullopt, false, "5", true, shop, u}, {}},
      {{p, v, true, " 0 ", true, shop, u}, "Quantity must be greater than 0."},
      {{p, v, true, "abc", true, shop, u}, "Quantity must be greater than 0."},
      {{p, v, true, "5", true, shop, std::nullopt}, "No active session."},
      {{p, v, true, "5", true, std::nullopt, u}, "No active session."},
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(adjustmentRefusal(cases[i].r).value_or(QString()), cases[i].refusal) << i;
  // The typed quantity is a plain 5 in both directions; writeOff alone gives the sign, -5 when set
  // and 5 when not.
  AdjustmentRequest r{p, v, true, "5", true, shop, u};
  EXPECT_EQ(adjustmentDelta(r), -5);
  r.writeOff = false;
  EXPECT_EQ(adjustmentDelta(r), 5);
  // The note is trimmed and joined with " - ". A blank note adds nothing, not even the dash.
  EXPECT_EQ(adjustmentReason("Damaged", " box torn "), "Damaged - box torn");
  EXPECT_EQ(adjustmentReason("Damaged", "   "), "Damaged");
}

// The price check runs on its own for the form and again inside the save, so a bad price can't
// reach the deals table by either route.
TEST_F(ProductWritesTest, DealPriceIsRefusedUnlessItReadsAsANumber) {
  product("p1", "Cola");
  size("v1", "p1", "1.5L");
  const std::vector<DealLine> lines{{"v1", "Cola (1.5L)", 100, 2}};
  for (const QString& bad : {QString(""), QString("  "), QString("1..2"), QString(".")}) {
    EXPECT_EQ(dealPriceRefusal(bad).value_or(QString()), t().stock.enterANumber) << bad.toStdString();
    EXPECT_THROW(saveDealForm(std::nullopt, "Combo", bad, lines, QString("shop1")), StockRefusal);
  }
  EXPECT_EQ(count("SELECT id FROM deals"), 0);
  // A price of 0 is a number and is accepted, so an empty field must not be treated as 0.
  const QString id = saveDealForm(std::nullopt, "Combo", "0", lines, QString("shop1"));
  EXPECT_EQ(localStore().get("SELECT price FROM deals WHERE id = ?", {id}).real("price", -1), 0.0);
  EXPECT_EQ(localStore().get("SELECT quantity FROM deal_items WHERE deal_id = ?", {id}).integer("quantity", 0), 2);
  // An edit rewrites the item rows.
  saveDealForm(id, "Combo", "250", {{"v1", "Cola (1.5L)", 100, 3}}, QString("shop1"));
  auto items = rows("SELECT quantity FROM deal_items WHERE deal_id = ?", {id});
  // One row with quantity 3: the old row with 2 was replaced. Adding to it would have left two
  // rows.
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].integer("quantity", 0), 3);
}

// Covers adding sizes to a deal and bringing in the stored lines when they arrive late.
TEST_F(ProductWritesTest, DealLines) {
  std::vector<DealLine> lines;
  addDealLine(lines, {"v1", "Cola (1.5L)", 100, 1});
  addDealLine(lines, {"v2", "Chips", 50, 1});
  // Adding v1 again raises its quantity from 1 to 2 instead of making another line.
  addDealLine(lines, {"v1", "Cola (1.5L)", 100, 1});
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].qty, 2);
  // Stored items arrive after a line was added: they replace it, the new size stays.
  const auto merged = mergeStoredDealLines({{"v2", "Chips", 50, 4}}, lines);
  ASSERT_EQ(merged.size(), 2u);
  EXPECT_EQ(merged[0].variantId, "v2");
  EXPECT_EQ(merged[0].qty, 4);
  EXPECT_EQ(merged[1].variantId, "v1");
}

// Each entry holds the product, the rate shown at the start and the text now in the field. Only a
// text that reads as a number and differs from the old rate is written.
TEST_F(ProductWritesTest, MorningRatesWriteOnlyChangedNumbersInOneTransaction) {
  product("p1", "Sugar", {{"is_weighed", 1}, {"current_rate_per_unit", 150.0}});
  product("p2", "Rice", {{"is_weighed", 1}, {"current_rate_per_unit", 250.555}});
  product("p3", "Daal", {{"is_weighed", 1}});
  product("p4", "Atta", {{"is_weighed", 1}, {"current_rate_per_unit", 90.0}});
  EXPECT_EQ(rateFieldText(250.555), "250.56");
  EXPECT_EQ(rateFieldText(std::nullopt), "");
  // ps_crud queues local writes, and the rows inserted above may be in it already, so only the
  // growth is compared.
  const int queuedBefore = count("SELECT id FROM ps_crud");
  const int n = saveMorningRates({{"p1", 150.0, "150.00"},   // unchanged
                                  {"p2", 250.555, "260"},    // changed
                                  {"p3", std::nullopt, "180"},  // no rate yet
                                  {"p4", 90.0, "1..2"}});    // not a number: skipped
  EXPECT_EQ(n, 2);
  EXPECT_EQ(ratesUpdatedText(n), "2 rates updated.");
  EXPECT_EQ(ratesUpdatedText(1), "1 rate updated.");
  auto queued = rows("SELECT tx_id FROM ps_crud ORDER BY id");
  ASSERT_EQ(int(queued.size()) - queuedBefore, 2);
  // The last two entries are the two rate changes. An equal tx_id shows they were written in one
  // transaction, so they can't be applied by halves.
  EXPECT_EQ(queued[queued.size() - 1].value("tx_id"), queued[queued.size() - 2].value("tx_id"));
  EXPECT_EQ(localStore().get("SELECT current_rate_per_unit FROM products WHERE id = 'p3'").real("current_rate_per_unit", 0), 180.0);
  // "1..2" is skipped without an error: p4 keeps its 90, and the other rates are still saved.
  EXPECT_EQ(localStore().get("SELECT current_rate_per_unit FROM products WHERE id = 'p4'").real("current_rate_per_unit", 0), 90.0);
  // "150.00" and 150.0 are the same number written differently, so nothing is saved and the count
  // is 0.
  EXPECT_EQ(saveMorningRates({{"p1", 150.0, "150.00"}}), 0);
}
