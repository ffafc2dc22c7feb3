/*
 * Checks the calculations behind the stock screen on small catalogues built in memory, with no
 * database. Small builders make products and sizes and group the sizes by product, and the
 * functions under test take those values directly. The visible lists come back as indexes into the
 * product vector, so they have meaning only beside the vector they were computed from. The search
 * index is held against the plain pass over the catalogue, which serves as its reference. Barcode
 * lookup, stock totals, grid widths and the rules for category names are checked with fixed
 * values.
 */
#include "core/navigation/Breakpoint.h"
#include "data/stock/StockOverview.h"

#include <gtest/gtest.h>

using namespace zanvo;
using zanvo::stock::StockFilter;

namespace {
Product product(const QString& id, const QString& name, std::optional<QString> barcode = std::nullopt) {
  Product p;
  p.id = id;
  p.categoryId = "c";
  p.name = name;
  p.barcode = barcode;
  return p;
}
// The id is made of the product and the stock, as in "a-3", so two sizes of one product need
// different stock to keep their ids apart. Without a threshold or cost the fields stay null, which
// is a case of its own for the filters and the summary.
ProductVariant size(const QString& productId, qint64 stock, std::optional<QString> barcode = std::nullopt,
                    std::optional<qint64> threshold = std::nullopt, double price = 100, std::optional<double> cost = {}) {
  ProductVariant v;
  v.id = productId + "-" + QString::number(stock);
  v.productId = productId;
  v.sizeLabel = "1L";
  v.stockQuantity = stock;
  v.barcode = barcode;
  v.lowStockThreshold = threshold;
  v.sellingPrice = price;
  v.costPrice = cost;
  return v;
}
// Products are listed in order by their first size. A product without sizes gets no entry at all,
// which the code under test has to accept.
VariantsByProduct group(const std::vector<ProductVariant>& all) {
  VariantsByProduct g;
  for (const auto& v : all) {
    if (!g.byProduct.contains(v.productId)) g.order << v.productId;
    g.byProduct[v.productId].push_back(v);
  }
  return g;
}
// The indexes must belong to this same ps; their order is kept, so a comparison of names also
// checks the sorting.
QStringList names(const std::vector<Product>& ps, const std::vector<int>& idx) {
  QStringList out;
  for (int i : idx) out << ps[i].name;
  return out;
}
}  // namespace

TEST(StockOverview, VisibleListSortsByRankThenLowerCaseNameAndBarcodeBeatsTheFilter) {
  const std::vector<Product> ps{product("a", "banana"), product("b", "Apple"), product("c", "cherry"),
                                product("d", "Dates", QString("4455"))};
  // Only cherry, with 2 left, counts as running out. The others have 50, and no size is at zero.
  const auto sizes = group({size("a", 50), size("b", 50, QString("8964001")), size("c", 2), size("d", 50)});
  // Cherry and banana come first by rank. Apple and Dates have no rank, so they follow by name;
  // sorting by name alone would put Apple at the top.
  const QHash<QString, int> ranks{{"c", 0}, {"a", 1}};
  EXPECT_EQ(names(ps, visibleProducts(ps, sizes, ranks, "", StockFilter::all)),
            QStringList({"cherry", "banana", "Apple", "Dates"}));
  // Under "running out" only cherry passes, but a barcode prefix shows Apple anyway.
  EXPECT_EQ(names(ps, visibleProducts(ps, sizes, ranks, "8964", StockFilter::low)), QStringList({"Apple"}));
  // Dates has 50 in stock and would fail this filter, but its own barcode 4455 starts with 44. The
  // case above does the same with the barcode of a size.
  EXPECT_EQ(names(ps, visibleProducts(ps, sizes, ranks, "44", StockFilter::out)), QStringList({"Dates"}));
  // Blanks around the search are cut and capitals ignored. A search that matches a name still goes
  // through the filter, which lets everything pass here.
  EXPECT_EQ(names(ps, visibleProducts(ps, sizes, {}, " BAN", StockFilter::all)), QStringList({"banana"}));
  // Counts ignore the search.
  EXPECT_EQ(countFor(StockFilter::low, ps, sizes), 1);
  EXPECT_EQ(countFor(StockFilter::out, ps, sizes), 0);
}

// The index built once per catalogue gives, for every search and filter, the list that the
// whole pass over the catalogue gives: same products, same order (ranks, then names with
// capitals and ties), barcode hits past the filter, words split as the search splits them.
TEST(StockOverview, SearchIndexShowsWhatTheWholePassShows) {
  // The names are chosen for their awkward parts: brackets, a hyphen, a slash, a comma, a decimal
  // point, another script and two that differ only in capitals. Milk has an empty barcode, not a
  // missing one, and gets no size below.
  std::vector<Product> ps{product("a", "Tapal Danedar (12 pcs)", QString("89640011")),
                          product("b", "tapal tea-bags"),
                          product("c", "Lipton Yellow Label/Tea"),
                          product("d", "Basmati Rice"),
                          product("e", "basmati rice"),  // same lower-cased name: kept in list order
                          product("f", QString::fromUtf8("چائے پتی")),
                          product("g", "Milk 1.5L", QString("")),
                          product("h", "Zinger, Wings"),
                          product("i", "TEA Whitener")};
  // The searches "uni" and "olp" occur in no name, only in the two brands set here.
  ps[2].brand = QString("Unilever");
  ps[6].brand = QString("Olpers");
  // This product has a size with zero stock yet does not track stock, so the index and the whole
  // pass must treat that pair alike under each filter.
  ps[7].trackStock = false;
  // Size e has 9 left against its own threshold of 10, while c and f have small stocks and no
  // threshold.
  auto sizes = group({size("a", 50, QString("5011")), size("b", 0), size("c", 3, QString("77-123")), size("d", 50),
                      size("e", 9, {}, 10), size("f", 2), size("h", 0)});
  const QHash<QString, int> ranks{{"i", 0}, {"c", 1}};
  // Both sides of the comparison get this same value, so a difference between them comes from the
  // search and not from how the sizes were arranged.
  const auto ordered = sizesInOrder(ps, sizes);
  const StockSearchIndex index(ps, ordered, ranks);
  const QString searches[] = {"",
                              "t",
                              "T",
                              "ta",
                              "tapal t",
                              "tea",
                              "bags",
                              "(12",
                              "12",
                              "pcs)",
                              "8964",
                              "5011",
                              "77-1",
                              "123",
                              "yellow",
                              "label/t",
                              "uni",
                              "olp",
                              "1.5",
                              "5l",
                              "wings",
                              " ZIN ",
                              QString::fromUtf8("پتی"),
                              "rice",
                              "x",
                              "tapal x",
                              "-",
                              "milk 1.5l"};
  // That makes 28 searches times 3 filters. The expected list is computed, not written out, so a
  // new search word needs no expected result.
  for (const QString& q : searches)
    for (StockFilter f : {StockFilter::all, StockFilter::low, StockFilter::out})
      EXPECT_EQ(names(ps, index.visible(q, f)), names(ps, visibleProducts(ps, ordered, ranks, q, f)))
          << "search \"" << q.toStdString() << "\", filter " << int(f);
  for (StockFilter f : {StockFilter::all, StockFilter::low, StockFilter::out})
    EXPECT_EQ(index.count(f), f == StockFilter::all ? int(ps.size()) : countFor(f, ps, ordered)) << int(f);
  // The places are the display order of the whole catalogue.
  const auto all = index.visible("", StockFilter::all);
  // positions() is the inverse of the full list: it goes from a product's index to its place. "TEA
  // Whitener" is at index 8 with rank 0, so all[0] is 8 and positions()[8] is 0.
  for (size_t k = 0; k < all.size(); ++k) EXPECT_EQ(index.positions()[size_t(all[k])], int(k));
}

TEST(StockOverview, SizeBarcodeBeatsAnotherProductsOwnBarcode) {
  const std::vector<Product> ps{product("a", "Alpha", QString("X")), product("b", "Beta"), product("c", "Gamma")};
  const auto sizes = group({size("b", 5, QString("X")), size("c", 5, QString("X"))});
  // Alpha comes first and has X as its own barcode, yet the size wins. Beta and Gamma both have a
  // size with X, and the earlier one is taken.
  EXPECT_EQ(productForBarcode(ps, sizes, "X").value_or(""), "b");
  EXPECT_EQ(productForBarcode(ps, sizes, "x"), std::nullopt);  // exact, case and all
  // With no sizes to match, the product's own barcode decides.
  EXPECT_EQ(productForBarcode({ps[0]}, {}, "X").value_or(""), "a");
}

TEST(StockOverview, SummaryCountsSizesInStockAtCostOrPrice) {
  std::vector<Product> ps{product("a", "A"), product("b", "B")};
  ps[1].isWeighed = true;
  ps[1].currentStockGrams = 5000;
  // Three units cost 60 and sell at 100; two have no cost and are valued at their price of 50. The
  // size at 999 has no stock and adds nothing.
  const auto sizes = group({size("a", 3, {}, {}, 100, 60.0), size("a", 2, {}, {}, 50), size("a", 0, {}, {}, 999)});
  const auto s = stockSummary(ps, sizes);
  EXPECT_EQ(s.products, 2);
  // The units are 3 + 2. The 5000 grams of the weighed product are left out here and in the money,
  // though the product itself is counted above.
  EXPECT_EQ(s.units, 5);
  EXPECT_DOUBLE_EQ(s.cost, 3 * 60 + 2 * 50);
  EXPECT_DOUBLE_EQ(s.worth, 3 * 100 + 2 * 50);
  // Worth 400 less cost 280. All of it comes from the first size, 3 times 40, because a size
  // without a cost adds the same amount to both sums.
  EXPECT_DOUBLE_EQ(s.profit(), 120);
}

TEST(StockOverview, GridColumnsByWidth) {
  const std::pair<double, int> cases[] = {{599, 2}, {600, 3}, {899, 3}, {900, 4}, {1199, 4}, {1200, 5}};
  for (auto [w, n] : cases) EXPECT_EQ(nav::productGridColumns(w), n) << w;
}

#include "data/stock/CategoryForm.h"
#include "i18n/Strings.h"

TEST(CategoryForm, DuplicateNamesAnyCaseButTheEditedOneMayChangeItsCapitals) {
  const std::vector<Category> live{{"c1", "Dairy", QString("dairy"), false}, {"c2", "Snacks", {}, true}};
  // The name is trimmed before it is compared, and the message repeats it as typed, "dairy", not
  // as stored.
  EXPECT_EQ(categoryNameRefusal(live, " dairy ", std::nullopt).value_or(""),
            t().stock.categoryExists({.name = "dairy"}));
  EXPECT_EQ(categoryNameRefusal(live, "SNACKS", std::nullopt).value_or(""),
            t().stock.categoryExists({.name = "SNACKS"}));  // system categories count
  // The last argument is the id of the category being edited, which is left out of the comparison
  // so that it does not clash with itself.
  EXPECT_FALSE(categoryNameRefusal(live, "DAIRY", QString("c1")).has_value());
  // Editing c1 excuses only c1: the name Snacks belongs to c2 and is still refused.
  EXPECT_TRUE(categoryNameRefusal(live, "Snacks", QString("c1")).has_value());
  EXPECT_FALSE(categoryNameRefusal(live, "Bakery", std::nullopt).has_value());
  // Adding or removing an icon means changing this number too, and "misc" has to stay first.
  EXPECT_EQ(categoryIconChoices().size(), 25);
  EXPECT_EQ(categoryIconChoices().front(), "misc");
}
