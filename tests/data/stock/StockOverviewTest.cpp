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
VariantsByProduct group(const std::vector<ProductVariant>& all) {
  VariantsByProduct g;
  for (const auto& v : all) {
    if (!g.byProduct.contains(v.productId)) g.order << v.productId;
    g.byProduct[v.productId].push_back(v);
  }
  return g;
}
QStringList names(const std::vector<Product>& ps, const std::vector<int>& idx) {
  QStringList out;
  for (int i : idx) out << ps[i].name;
  return out;
}
}  // namespace

TEST(StockOverview, VisibleListSortsByRankThenLowerCaseNameAndBarcodeBeatsTheFilter) {
  const std::vector<Product> ps{product("a", "banana"), product("b", "Apple"), product("c", "cherry"),
                                product("d", "Dates", QString("4455"))};
  const auto sizes = group({size("a", 50), size("b", 50, QString("8964001")), size("c", 2), size("d", 50)});
  const QHash<QString, int> ranks{{"c", 0}, {"a", 1}};
  EXPECT_EQ(names(ps, visibleProducts(ps, sizes, ranks, "", StockFilter::all)),
            QStringList({"cherry", "banana", "Apple", "Dates"}));
  // Under "running out" only cherry passes, but a barcode prefix shows Apple anyway.
  EXPECT_EQ(names(ps, visibleProducts(ps, sizes, ranks, "8964", StockFilter::low)), QStringList({"Apple"}));
  EXPECT_EQ(names(ps, visibleProducts(ps, sizes, ranks, "44", StockFilter::out)), QStringList({"Dates"}));
  EXPECT_EQ(names(ps, visibleProducts(ps, sizes, {}, " BAN", StockFilter::all)), QStringList({"banana"}));
  // Counts ignore the search.
  EXPECT_EQ(countFor(StockFilter::low, ps, sizes), 1);
  EXPECT_EQ(countFor(StockFilter::out, ps, sizes), 0);
}

TEST(StockOverview, SizeBarcodeBeatsAnotherProductsOwnBarcode) {
  const std::vector<Product> ps{product("a", "Alpha", QString("X")), product("b", "Beta"), product("c", "Gamma")};
  const auto sizes = group({size("b", 5, QString("X")), size("c", 5, QString("X"))});
  EXPECT_EQ(productForBarcode(ps, sizes, "X").value_or(""), "b");
  EXPECT_EQ(productForBarcode(ps, sizes, "x"), std::nullopt);  // exact, case and all
  EXPECT_EQ(productForBarcode({ps[0]}, {}, "X").value_or(""), "a");
}

TEST(StockOverview, SummaryCountsSizesInStockAtCostOrPrice) {
  std::vector<Product> ps{product("a", "A"), product("b", "B")};
  ps[1].isWeighed = true;
  ps[1].currentStockGrams = 5000;
  const auto sizes = group({size("a", 3, {}, {}, 100, 60.0), size("a", 2, {}, {}, 50), size("a", 0, {}, {}, 999)});
  const auto s = stockSummary(ps, sizes);
  EXPECT_EQ(s.products, 2);
  EXPECT_EQ(s.units, 5);
  EXPECT_DOUBLE_EQ(s.cost, 3 * 60 + 2 * 50);
  EXPECT_DOUBLE_EQ(s.worth, 3 * 100 + 2 * 50);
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
  EXPECT_EQ(categoryNameRefusal(live, " dairy ", std::nullopt).value_or(""),
            t().stock.categoryExists({.name = "dairy"}));
  EXPECT_EQ(categoryNameRefusal(live, "SNACKS", std::nullopt).value_or(""),
            t().stock.categoryExists({.name = "SNACKS"}));  // system categories count
  EXPECT_FALSE(categoryNameRefusal(live, "DAIRY", QString("c1")).has_value());
  EXPECT_TRUE(categoryNameRefusal(live, "Snacks", QString("c1")).has_value());
  EXPECT_FALSE(categoryNameRefusal(live, "Bakery", std::nullopt).has_value());
  EXPECT_EQ(categoryIconChoices().size(), 25);
  EXPECT_EQ(categoryIconChoices().front(), "misc");
}
