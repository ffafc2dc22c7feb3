/*
 * Runs the catalogue's reads and writes against a local test database and checks the rows, the
 * provider values and the refusals that come back. Most tests take the same path: product() and
 * size() insert raw rows, a repository call changes them or a reader loads them, and the outcome
 * is compared by id or by field. Provider tests sign in to the shop first and call pump() after a
 * write before they look at what a listener was told. Time stamps come from the fixture's clock,
 * so stored times can be compared with fixed texts. The later tests hold the partial and compact
 * readers to the plain full read of the same rows.
 */
#include "data/counter/CartItem.h"
#include "data/shared/DayRange.h"
#include "data/stock/CatalogueQueries.h"
#include "data/stock/StockOverview.h"
#include "i18n/Strings.h"
#include "support/RepoFixture.h"

using namespace zanvo;
using namespace zanvo::test;

namespace {
// Writes an active product of shop1 in cat1. Columns not named here or in extra are left out of
// the insert, so tests of missing values rely on track_stock, is_weighed and the stock columns not
// being filled in.
void product(const QString& id, const QString& name, QVariantMap extra = {}) {
  QVariantMap m{{"id", id}, {"shop_id", "shop1"}, {"category_id", "cat1"}, {"name", name}, {"is_active", 1}};
  // Inserting a key that is already in the map replaces its value, so extra wins over the
  // defaults: {"is_active", 0} makes an inactive row, and a null QVariant makes the column NULL.
  for (auto it = extra.cbegin(); it != extra.cend(); ++it) m.insert(it.key(), it.value());
  RepoTest::insert("products", m);
}
// Writes a live size priced 100 with 5 in stock. It doesn't create the product, and some tests use
// a size whose product was never inserted. display_order is left out unless extra gives it.
void size(const QString& id, const QString& productId, const QString& label, QVariantMap extra = {}) {
  QVariantMap m{{"id", id},
                {"shop_id", "shop1"},
                {"product_id", productId},
                {"size_label", label},
                {"selling_price", 100},
                {"stock_quantity", 5},
                {"is_active", 1}};
  for (auto it = extra.cbegin(); it != extra.cend(); ++it) m.insert(it.key(), it.value());
  RepoTest::insert("product_variants", m);
}
// Keeps the order of the list, so comparing the result with a QStringList checks the sort order as
// well as the membership.
QStringList idsOf(const auto& list) {
  QStringList ids;
  for (const auto& x : list) ids << x.id;
  return ids;
}
}  // namespace

// Pins how columns that are NULL, odd or left out turn into model values: which ones fall back to
// a default and which one makes the conversion fail.
TEST_F(RepoTest, ModelFromRowDefaults) {
  struct Case {
    QVariant trackStock, isWeighed;
    bool track, weighed;
  };
  // The two flags read differently. Tracking is off only for 0, so NULL and 2 both mean tracked;
  // weighing is on only for 1, so NULL and 2 both mean not weighed.
  const Case cases[] = {
      {QVariant(), QVariant(), true, false}, {0, 1, false, true}, {2, 2, true, false}, {1, 0, true, false}};
  int n = 0;
  for (const auto& tc : cases) {
    // Each case gets its own id, p1 to p4. The row p1, with both flags NULL, is used again for the
    // cart line further down.
    const QString id = QString("p%1").arg(++n);
    product(id, "X", {{"track_stock", tc.trackStock}, {"is_weighed", tc.isWeighed}});
    auto p = Product::fromRow(localStore().get("SELECT * FROM products WHERE id = ?", {id}));
    EXPECT_EQ(p.trackStock, tc.track) << n;
    EXPECT_EQ(p.isWeighed, tc.weighed) << n;
  }
  // A NULL stock reads as 0 and so counts as out of stock, and a deleted_at that can't be read as
  // a date gives no date instead of an error.
  size("v1", "p1", "1kg", {{"stock_quantity", QVariant()}, {"deleted_at", "not a date"}});
  auto v = ProductVariant::fromRow(localStore().get("SELECT * FROM product_variants WHERE id = 'v1'"));
  EXPECT_EQ(v.stockQuantity, 0);
  EXPECT_TRUE(v.isOutOfStock());
  EXPECT_FALSE(v.deletedAt.has_value());
  // The price has no default: a size with a NULL selling_price can't be converted and throws,
  // unlike the NULL stock above.
  size("v2", "p1", "2kg", {{"selling_price", QVariant()}});
  EXPECT_THROW(ProductVariant::fromRow(localStore().get("SELECT * FROM product_variants WHERE id = 'v2'")),
               WrongTypeError);

  insert("categories", {{"id", "c1"}, {"shop_id", "shop1"}, {"name", "Drinks"}});
  EXPECT_FALSE(Category::fromRow(localStore().get("SELECT * FROM categories")).isSystem);

  CartItem line{"l1", Product::fromRow(localStore().get("SELECT * FROM products WHERE id = 'p1'")), v, 1, std::nullopt,
                100};
  // Copying with a new quantity changes that figure alone; the line id and the unit price of 100
  // carry over, so the price is still per unit and not 300.
  auto more = line.copyWith(3);
  EXPECT_EQ(more.quantity, 3);
  EXPECT_EQ(more.lineId, "l1");
  EXPECT_EQ(more.unitPrice, 100);

  EXPECT_EQ(DayRange::of(QDate(2025, 3, 1), QDate(2025, 3, 31)), (DayRange{"2025-03-01", "2025-03-31"}));
  // Years are padded to four digits, so the year 25 becomes "0025". The hashes must agree too,
  // because equal ranges with different hashes would be separate keys in a hash table.
  EXPECT_EQ(qHash(DayRange::of(QDate(25, 3, 1), QDate(25, 3, 1))), qHash(DayRange{"0025-03-01", "0025-03-01"}));
}

// Follows one product through listing, a stock change, archiving and look-up by id, to show that
// provider values keep up with writes made through the repository functions.
TEST_F(RepoTest, ListProviderReEmitsAfterARepositoryWrite) {
  signInToShop();
  product("p1", "Banana");
  product("p2", "apple");
  product("p3", "Cherry", {{"is_active", 0}});
  product("p4", "Dates", {{"deleted_at", "2025-01-01T00:00:00.000Z"}, {"is_active", 0}});
  size("v1", "p1", "1 dozen");
  // p3 is in neither list: inactive keeps it out of the live one, and without a deleted_at it
  // isn't archived either. p4 is archived because of its stamp.
  EXPECT_EQ(idsOf(valueOf(productsProvider)), QStringList({"p1", "p2"}));  // byte order: capitals first
  EXPECT_EQ(idsOf(valueOf(archivedProductsProvider)), QStringList({"p4"}));
  EXPECT_EQ(valueOf(variantsProvider).front().stockQuantity, 5);

  int emitted = 0;
  // The listener counts changes. The check below asks for at least one call, not an exact number,
  // so it doesn't depend on how often a single write notifies.
  auto sub = c->listen(variantsProvider, [&] { ++emitted; });
  // Taking 7 from the default stock of 5 gives -2: the adjustment isn't stopped at zero.
  recordStockAdjustment(-7, std::nullopt, QString("v1"), "Damaged - dropped", "shop1", "u1");
  pump();
  EXPECT_GE(emitted, 1);
  EXPECT_EQ(valueOf(variantsProvider).front().stockQuantity, -2);

  // Archiving the product takes its size out of the live sizes as well, which is why
  // variantsProvider ends up empty although v1 was never archived by name.
  softDeleteProduct("p1");
  pump();
  EXPECT_EQ(idsOf(valueOf(productsProvider)), QStringList({"p2"}));
  EXPECT_TRUE(valueOf(variantsProvider).empty());
  EXPECT_EQ(idsOf(valueOf(archivedProductsProvider)), QStringList({"p1", "p4"}));
  // Look-ups by id still see archived and inactive rows.
  EXPECT_TRUE(valueOf(productByIdProvider("p3")).has_value());
  EXPECT_EQ(valueOf(productByIdProvider("nope")), std::nullopt);
  // The same id was just read as absent. The second look-up must find the new row, so an earlier
  // empty answer must not stick.
  insert("products", {{"id", "nope"}, {"shop_id", "shop1"}, {"category_id", "cat1"}, {"name", "Late"}});
  EXPECT_TRUE(valueOf(productByIdProvider("nope")).has_value());
}

// Each adjustment must change the stock and log exactly one movement that holds the change and the
// resulting balance. Refused or failed calls must log none.
TEST_F(RepoTest, StockAdjustmentsLogMovementsInOneTransaction) {
  product("w1", "Sugar", {{"is_weighed", 1}});
  size("v1", "p1", "1kg", {{"stock_quantity", 2}});
  struct Case {
    int change;
    std::optional<QString> productId, variantId;
    const char* type;
    qint64 balance;
  };
  // The cases share two rows and run in order, so each balance builds on the last: w1 goes from
  // NULL to 500 and stays there, while v1 goes 2 - 3 = -1 and then -1 + 4 = 3. Reordering them
  // changes the expected balances.
  const Case cases[] = {
      {500, QString("w1"), std::nullopt, "adjustment_increase", 500},  // NULL stock counts as 0
      {0, QString("w1"), std::nullopt, "adjustment_increase", 500},    // no change is an increase
      {-3, std::nullopt, QString("v1"), "adjustment_decrease", -1},    // stock may go negative
      {4, QString("w1"), QString("v1"), "adjustment_increase", 3},     // a size wins over its product
  };
  for (const auto& tc : cases) {
    const qint64 before = localStore().getAll("SELECT id FROM stock_movements").size();
    recordStockAdjustment(tc.change, tc.productId, tc.variantId, "  Count fix  ", "shop1", "u1");
    // The movements carry the same time, since the clock isn't moved here, so the newest one is
    // found by rowid and not by its stamp.
    auto m = localStore().get("SELECT * FROM stock_movements ORDER BY rowid DESC LIMIT 1");
    EXPECT_EQ(qint64(localStore().getAll("SELECT id FROM stock_movements").size()), before + 1);
    EXPECT_EQ(m.text("movement_type"), tc.type) << tc.change;
    EXPECT_EQ(m.integer("quantity_delta"), tc.change);
    EXPECT_EQ(m.integer("balance_after"), tc.balance) << tc.change;
    // The log keeps both ids as they were passed, even in the last case, where only the size's
    // stock changes.
    EXPECT_EQ(m.textOrNull("product_id"), tc.productId);
    EXPECT_EQ(m.textOrNull("product_variant_id"), tc.variantId);
    // The reason is stored with its surrounding blanks. Trimming only matters for deciding whether
    // it is empty, as the refusal of "   " below shows.
    EXPECT_EQ(m.text("notes"), "  Count fix  ");
    EXPECT_EQ(m.text("occurred_at"), "2025-03-01T09:15:02.123Z");
    EXPECT_EQ(m.text("created_at"), "2025-03-01T09:15:02.123Z");
  }
  // Still 500 and not 504: the last case named w1 as well, but its 4 went to the size alone.
  EXPECT_EQ(localStore().get("SELECT current_stock_grams FROM products WHERE id = 'w1'").integer("current_stock_grams"),
            500);

  // A call must name a product or a size and give a reason that isn't blank; both are checked as
  // argument errors.
  EXPECT_THROW(recordStockAdjustment(1, std::nullopt, std::nullopt, "x", "shop1", "u1"), std::invalid_argument);
  EXPECT_THROW(recordStockAdjustment(1, QString("w1"), std::nullopt, "   ", "shop1", "u1"), std::invalid_argument);
  // An unknown size leaves no trace.
  const auto count = localStore().getAll("SELECT id FROM stock_movements").size();
  EXPECT_ANY_THROW(recordStockAdjustment(1, std::nullopt, QString("missing"), "x", "shop1", "u1"));
  EXPECT_EQ(localStore().getAll("SELECT id FROM stock_movements").size(), count);
}

// Restoring a product brings back the sizes that went with it, except where a live size has taken
// the label meanwhile. Barcodes dropped on archiving don't return. Single sizes are then restored
// under the same label rule.
TEST_F(RepoTest, ArchiveAndRestoreBringBackOnlySizesArchivedTogether) {
  product("p1", "Rice", {{"barcode", "999"}});
  size("v1", "p1", "1kg", {{"barcode", "111"}});
  size("v2", "p1", "5kg", {{"barcode", "555"}});
  // Archived two months before its product, so its stamp differs from the one softDeleteProduct
  // gives v1 and v2.
  size("v0", "p1", "10kg", {{"deleted_at", "2025-01-01T00:00:00.000Z"}, {"is_active", 0}});
  softDeleteProduct("p1");
  // Sorted by id, the rows are v0, v1, v2. The v3 added later sorts last, so the same indexes stay
  // right for the second query.
  auto archived = localStore().getAll("SELECT id, deleted_at, is_active, barcode FROM product_variants ORDER BY id");
  EXPECT_EQ(archived[0].text("deleted_at"), "2025-01-01T00:00:00.000Z");  // v0 keeps its own stamp
  EXPECT_EQ(archived[1].text("deleted_at"), "2025-03-01T09:15:02.123Z");
  EXPECT_TRUE(archived[1].isNull("barcode"));
  EXPECT_TRUE(localStore().get("SELECT barcode FROM products").isNull("barcode"));

  // Meanwhile a live size with the label of an archived one (case aside) appears.
  size("v3", "p1", "1KG");
  // Moves the clock on so that the restore happens at another time than the archiving. Sizes
  // matched against the current time instead of the stored stamp would not be found.
  clock_->advanceMs(1000);
  restoreProduct("p1");
  auto after = localStore().getAll("SELECT id, deleted_at, is_active, barcode FROM product_variants ORDER BY id");
  EXPECT_FALSE(after[0].isNull("deleted_at"));  // v0 stays archived
  EXPECT_FALSE(after[1].isNull("deleted_at"));  // v1 clashes with 1KG
  EXPECT_TRUE(after[2].isNull("deleted_at"));   // v2 back
  EXPECT_EQ(after[2].integer("is_active"), 1);
  // The barcode was cleared when the product was archived, so v2 returns without its 555 and it
  // has to be entered again.
  EXPECT_TRUE(after[2].isNull("barcode"));
  auto p = localStore().get("SELECT deleted_at, is_active FROM products WHERE id = 'p1'");
  EXPECT_TRUE(p.isNull("deleted_at"));
  EXPECT_EQ(p.integer("is_active"), 1);

  // Bringing back v1 by itself is refused while 1KG is on sale, in the current language.
  try {
    restoreVariant("v1");
    // Without this a restore that went through would skip the catch block and the test would pass
    // having checked nothing.
    ADD_FAILURE() << "expected a refusal";
  } catch (const InvalidStateError& e) {
    // The message names the archived size by its own label, "1kg", not by the live "1KG" it
    // clashes with.
    EXPECT_EQ(e.message(), t().stock.restoreNameTaken({.name = "1kg"}));
  }
  EXPECT_FALSE(localStore().get("SELECT deleted_at FROM product_variants WHERE id = 'v1'").isNull("deleted_at"));
  // v0 didn't return with the product, but its label 10kg is free, so it can be restored by
  // itself.
  restoreVariant("v0");
  EXPECT_TRUE(localStore().get("SELECT deleted_at FROM product_variants WHERE id = 'v0'").isNull("deleted_at"));

  // A size of an archived product does not come back.
  softDeleteProduct("p1");
  // Unlike the label clash, this call throws nothing: it simply leaves the size archived, because
  // its product is archived again.
  restoreVariant("v2");
  EXPECT_FALSE(localStore().get("SELECT deleted_at FROM product_variants WHERE id = 'v2'").isNull("deleted_at"));
}

// Covers who holds a barcode, and when a category may be archived: not while it has products, and
// never for a system category.
TEST_F(RepoTest, BarcodeOwnerAndCategories) {
  product("p1", "Milk");
  product("p2", "Bread");
  size("v1", "p1", "1L", {{"barcode", "123"}});
  size("v2", "p2", "", {{"barcode", "456"}});
  // The code is trimmed before the search, and the owner is named with the size label in brackets.
  // A size with an empty label, as in the next check, gives the product name alone.
  EXPECT_EQ(barcodeOwner("shop1", " 123 "), QString("Milk (1L)"));
  EXPECT_EQ(barcodeOwner("shop1", "456"), QString("Bread"));
  // The last argument leaves one product out of the search, so a product being edited doesn't
  // clash with its own sizes.
  EXPECT_EQ(barcodeOwner("shop1", "123", QString("p1")), std::nullopt);
  EXPECT_EQ(barcodeOwner("shop1", "   "), std::nullopt);
  EXPECT_EQ(barcodeOwner("shop2", "123"), std::nullopt);

  signInToShop();
  insert("categories", {{"id", "c1"}, {"shop_id", "shop1"}, {"name", "Zeta"}, {"display_order", 10}, {"is_system", 1}});
  const QString id = saveCategory("icon", std::nullopt, "Alpha", "shop1");
  // Alpha comes after Zeta, so the list isn't sorted by name: the new category takes its place
  // behind the existing one.
  EXPECT_EQ(idsOf(valueOf(categoriesProvider)), QStringList({"c1", id}));
  // The product is inactive but not archived, and it still counts as one that keeps the category
  // in use. Only softDeleteProduct below frees it.
  insert("products", {{"id", "p9"}, {"shop_id", "shop1"}, {"category_id", id}, {"name", "X"}, {"is_active", 0}});
  try {
    archiveCategory(id);
    ADD_FAILURE() << "expected a refusal";
  } catch (const InvalidStateError& e) {
    EXPECT_EQ(e.message(), "This category still has 1 product(s).");
  }
  softDeleteProduct("p9");
  archiveCategory(id);
  // Returns without an error and changes nothing, so a caller can't tell from the call that the
  // category was kept.
  archiveCategory("c1");  // system categories stay
  EXPECT_EQ(idsOf(valueOf(categoriesProvider)), QStringList({"c1"}));
  // A category that arrived without the system flag is the shop's own and is archived.
  insert("categories",
         {{"id", "c2"}, {"shop_id", "shop1"}, {"name", "Own"}, {"display_order", 20}, {"is_system", QVariant()}});
  EXPECT_EQ(idsOf(valueOf(categoriesProvider)), QStringList({"c1", "c2"}));
  archiveCategory("c2");
  EXPECT_EQ(idsOf(valueOf(categoriesProvider)), QStringList({"c1"}));
}

// Turns a list of best-selling sizes into a rank for each product. It works on plain values and
// needs no database.
TEST(CatalogueRank, TopSellersRankProductsBySizeSkippingUnknownSizes) {
  VariantsByProduct v;
  auto add = [&](const QString& product, const QString& sizeId) {
    ProductVariant pv;
    pv.id = sizeId;
    pv.productId = product;
    // The check has to come before the line below, because operator[] creates the entry and the
    // product would then never be added to the order.
    if (!v.byProduct.contains(product)) v.order << product;
    v.byProduct[product].push_back(pv);
  };
  add("A", "a1");
  add("A", "a2");
  add("B", "b1");
  add("C", "c1");
  // A product takes the place of its first size, and neither the unknown "gone" nor the second
  // size of A uses up a rank. B is therefore 1 and C is 2, not 2 and 4.
  auto rank = rankProducts({"a1", "gone", "b1", "a2", "c1"}, v);
  EXPECT_EQ(rank.value("A"), 0);
  EXPECT_EQ(rank.value("B"), 1);
  EXPECT_EQ(rank.value("C"), 2);
  EXPECT_TRUE(rankProducts({}, v).isEmpty());
}

// One bad row must fail the whole list and be reported once, rather than be dropped quietly from
// the list.
TEST_F(RepoTest, ARowThatFailsConversionFailsTheWholeListAndIsReported) {
  QStringList reported;
  c->setFailureObserver([&](const QString& name, std::exception_ptr, const QString& text) { reported << text; });
  signInToShop();
  size("v1", "p1", "1kg");
  auto followed = c->listen(variantsProvider, [] {});  // as a screen does: an unused provider would start over
  EXPECT_EQ(valueOf(variantsProvider).size(), 1u);
  // A NULL price can't be converted, so the next run of the query fails although v1 is still fine.
  size("v2", "p1", "2kg", {{"selling_price", QVariant()}});
  pump();
  const auto& v = c->read(variantsProvider);
  EXPECT_TRUE(v.hasError());
  // Asserted, not just expected, because the next line reads reported[0].
  ASSERT_EQ(reported.size(), 1);
  EXPECT_TRUE(reported[0].contains("selling_price")) << reported[0].toStdString();
  // The stream has ended: later changes do not revive it until the provider restarts.
  localStore().execute("UPDATE product_variants SET selling_price = 5 WHERE id = 'v2'");
  pump();
  EXPECT_TRUE(c->read(variantsProvider).hasError());
}

// The Stock screen's first screenful: the first products by name, whatever their capitals, and
// the products of the week's top sellers further down, each with its live sizes in display
// order; no archived or inactive product or size, and marked as the part it is.
TEST_F(RepoTest, CatalogueHeadHoldsTheFirstProductsByNameAndTheTopSellersWithTheirSizes) {
  product("p-b", "banana");
  product("p-a", "Apple");
  product("p-a2", "apple pie");
  product("p-z", "Zaitoon Oil");
  // This name and the next sort ahead of Apple, so if either row slipped through it would take one
  // of the two first places and show up in headIds.
  product("p-off", "Aaa inactive", {{"is_active", 0}});
  product("p-gone", "Aab archived", {{"deleted_at", "2025-01-01T00:00:00Z"}});
  // Inserted before v-a1 but with the higher display_order, so reading in insertion order would
  // give the wrong sequence.
  size("v-a2", "p-a", "2", {{"display_order", 2}});
  size("v-a1", "p-a", "1", {{"display_order", 1}});
  size("v-a-old", "p-a", "old", {{"deleted_at", "2025-01-01T00:00:00Z"}});
  size("v-a-off", "p-a", "off", {{"is_active", 0}});
  size("v-b", "p-b", "1");
  size("v-z", "p-z", "1L");
  size("v-off", "p-off", "1");

  // The 2 asks for the first two products by name, Apple and apple pie. v-z adds Zaitoon Oil from
  // further down, v-unknown adds nothing, and banana falls in neither group.
  const auto head = readCatalogueHead(localStore(), "shop1", {"v-z", "v-unknown"}, 2);
  ASSERT_TRUE(head);
  EXPECT_TRUE(head->partial);
  const auto& rows = head->rows;
  QStringList headIds;
  for (int i = 0; i < rows.count(); ++i) headIds << rows.id(i).toString();
  EXPECT_EQ(headIds, QStringList({"p-a", "p-a2", "p-z"}));
  EXPECT_EQ(idsOf(rows.sizes(rows.indexOf(u"p-a"))), QStringList({"v-a1", "v-a2"}));
  EXPECT_EQ(idsOf(rows.sizes(rows.indexOf(u"p-z"))), QStringList({"v-z"}));
  EXPECT_TRUE(rows.sizes(rows.indexOf(u"p-a2")).empty());
  // Shown as the whole list shows them: the top seller first, then by name.
  QStringList shown;
  // The rows stay in name order. The index yields positions into them, with the top seller's
  // product moved to the front.
  for (int i : head->index.visible({}, stock::StockFilter::all)) shown << rows.id(i).toString();
  EXPECT_EQ(shown, QStringList({"p-z", "p-a", "p-a2"}));

  // The whole list in the same order as the screenful begins it.
  auto all = readLiveProducts(localStore(), "shop1");
  EXPECT_EQ(idsOf(all), QStringList({"p-a", "p-a2", "p-b", "p-z"}));
}

// Read in parts, the live sizes are those of one read, each once, whatever the part's size
// against the count (one row a part, a part ending on the last row, one part for all).
TEST_F(RepoTest, LiveSizesReadInPartsAreTheSizesOfOneRead) {
  product("p1", "Milk");
  product("p2", "Bread");
  // Odd numbers go to p1 and even ones to p2, so the sizes of the two products alternate in
  // insertion order.
  for (int i = 0; i < 6; ++i) size(QString("v%1").arg(i), i % 2 ? "p1" : "p2", QString::number(i));
  size("v-off", "p1", "off", {{"is_active", 0}});
  size("v-old", "p1", "old", {{"deleted_at", "2025-01-01T00:00:00Z"}});
  insert("product_variants", {{"id", "v-other"},
                              {"shop_id", "shop2"},
                              {"product_id", "p9"},
                              {"size_label", "x"},
                              {"selling_price", 1},
                              {"is_active", 1}});
  // One statement over all sizes is the yardstick. Both sides are sorted because only the set of
  // ids is compared, and a size read twice would still make the list too long.
  QStringList once = idsOf(rowsAs<ProductVariant>(localStore().getAll(catalogueVariantsSql(), {"shop1"})));
  once.sort();
  ASSERT_EQ(once.size(), 6);
  // With six live sizes, parts of 1, 2, 3 and 6 end exactly on the last row, while 100 leaves the
  // only part short.
  for (int part : {1, 2, 3, 6, 100}) {
    QStringList parts = idsOf(readLiveSizes(localStore(), "shop1", part));
    parts.sort();
    EXPECT_EQ(parts, once) << "parts of " << part;
  }
  // Read with their products, the sizes hold each product's id once: the product's own text.
  const auto products = readLiveProducts(localStore(), "shop1");
  for (const auto& v : readLiveSizes(localStore(), "shop1", products, 2)) {
    const auto owner =
        std::find_if(products.begin(), products.end(), [&](const Product& p) { return p.id == v.productId; });
    ASSERT_NE(owner, products.end());
    // Compares the addresses of the text, not the text. Equal pointers show that the size shares
    // the product's string data; a separate copy with the same letters would fail here.
    EXPECT_EQ(v.productId.constData(), owner->id.constData()) << v.id.toStdString();
  }
}

// The compact rows give back every field as read: a missing text apart from an empty one, a
// missing figure apart from 0, each product's live sizes in display order (read order between
// equals) and no size of a product that is not live. The figures worked out on them are those
// worked out on the values, whatever the part the sizes are read in.
TEST_F(RepoTest, CatalogueRowsGiveBackTheProductsAndSizesAsRead) {
  product("p-w", "Basmati Rice",
          {{"is_weighed", 1},
           {"weighed_unit", "kg"},
           {"current_rate_per_unit", 12.5},
           {"current_stock_grams", 1500},
           {"low_stock_threshold_grams", 2000},
           {"brand", ""},
           {"barcode", "8964"}});
  product("p-s", "Milk", {{"brand", "Olpers"}, {"track_stock", 0}, {"category_id", QVariant()}});
  product("p-e", "Eggs", {{"brand", "Olpers"}});
  product("p-off", "Aaa inactive", {{"is_active", 0}});
  // Inserted first but displayed last. v-s1 and v-s2 share display_order 1, so between them the
  // read order decides.
  size("v-s3", "p-s", "1L", {{"display_order", 2}, {"barcode", "111"}, {"cost_price", 80}});
  size("v-s1", "p-s", "250ml", {{"display_order", 1}, {"low_stock_threshold", 0}, {"stock_quantity", 0}});
  size("v-s2", "p-s", "500ml", {{"display_order", 1}, {"barcode", ""}});
  size("v-e", "p-e", "12", {{"stock_quantity", -3}, {"cost_price", 0}});
  size("v-old", "p-e", "6", {{"deleted_at", "2025-01-01T00:00:00Z"}});
  size("v-off", "p-off", "1");

  const auto products = readLiveProducts(localStore(), "shop1");
  auto grouped = groupVariants(readLiveSizes(localStore(), "shop1", products));
  // A stable sort keeps sizes with equal display_order in the order they were read, which is what
  // the compact rows are expected to do.
  for (auto& list : grouped.byProduct)
    std::stable_sort(list.begin(), list.end(),
                     [](const auto& a, const auto& b) { return a.displayOrder < b.displayOrder; });
  ASSERT_EQ(idsOf(products), QStringList({"p-w", "p-e", "p-s"}));
  ASSERT_EQ(idsOf(sizesOf(grouped, "p-s")), QStringList({"v-s1", "v-s2", "v-s3"}));
  const StockSummary summary = stockSummary(products, grouped);

  for (int part : {1, 2, 4096}) {
    const CatalogueRows rows = readCatalogueRows(localStore(), "shop1", part);
    // The loop uses the row number as an index into products too, so a different count has to stop
    // the test here.
    ASSERT_EQ(rows.count(), int(products.size())) << part;
    for (int i = 0; i < rows.count(); ++i) {
      EXPECT_EQ(rows.product(i), products[size_t(i)]) << part << " " << i;
      EXPECT_EQ(rows.sizes(i), sizesOf(grouped, products[size_t(i)].id)) << part << " " << i;
      for (auto filter : {stock::StockFilter::low, stock::StockFilter::out})
        EXPECT_EQ(
            stock::passesFilter(filter, rows.level(i)),
            stock::passesFilter(filter, productLevel(products[size_t(i)], sizesOf(grouped, products[size_t(i)].id))))
            << part << " " << i;
    }
    EXPECT_EQ(rows.summary(), summary) << part;
    // The codes are one held by a size, one held by a weighed product, the empty text that v-s2
    // stores, and a mere beginning of "111". Both look-ups must agree on each.
    for (const QString code : {"111", "8964", "", "11"})
      EXPECT_EQ(rows.productForBarcode(code), productForBarcode(products, grouped, code))
          << part << " " << code.toStdString();
  }
  const CatalogueRows rows = readCatalogueRows(localStore(), "shop1");
  EXPECT_TRUE(rows.product(0).brand.has_value());  // "" is kept, not made NULL
  EXPECT_FALSE(rows.sizes(rows.indexOf(u"p-s"))[0].costPrice.has_value());
  // A threshold stored as 0 stays 0, while the cost that was never given, checked just above,
  // stays missing.
  EXPECT_EQ(rows.sizes(rows.indexOf(u"p-s"))[0].lowStockThreshold, std::optional<qint64>(0));
  EXPECT_EQ(rows.indexOf(u"p-off"), -1);
}
