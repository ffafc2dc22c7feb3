// The grid filter keeps the rows of each step of a query as typed: whatever is typed, taken
// back or changed, its rows are those a fresh filter finds for the same query.
#include "features/counter/SaleCatalogue.h"

#include <gtest/gtest.h>

using namespace zanvo;
using namespace zanvo::features;

namespace {

std::shared_ptr<const SaleCatalogue> catalogue() {
  std::vector<Product> products;
  VariantsByProduct sizes;
  const char* names[] = {"Tea Tapal", "Tea Lipton", "Team Cola", "Sugar", "Tamarind", "Rice Basmati", "Tea Cup"};
  for (int i = 0; i < 7; ++i) {
    Product p;
    p.id = QString("p%1").arg(i);
    p.categoryId = i % 2 ? "c1" : "c2";
    p.name = names[i];
    products.push_back(p);
    ProductVariant v;
    v.id = QString("v%1").arg(i);
    v.productId = p.id;
    v.barcode = QString("8964%1").arg(i);
    sizes.byProduct[p.id] = {v};
    sizes.order << p.id;
  }
  return std::make_shared<const SaleCatalogue>(std::move(products), std::move(sizes));
}

}  // namespace

TEST(GridFilter, EveryStepGivesTheRowsAFreshFilterFinds) {
  const auto cat = catalogue();
  const QHash<QString, int> rank;
  const std::optional<QString> none;
  // Typing, taking letters back, changing a letter, a category, a barcode, clearing.
  const std::vector<std::pair<QString, std::optional<QString>>> steps = {
      {"t", none},      {"te", none},     {"tea", none},  {"team", none}, {"tea", none},   {"te", none},
      {"ta", none},     {"tam", none},    {"", none},     {"tea", "c1"},  {"te", "c1"},    {"tea ", "c1"},
      {"tea", none},    {"8964", none},   {"89643", none}, {"8964", none}, {"tea c", none}, {"tea", none},
      {"", "c2"},       {"s", "c2"},      {"", "c2"},     {"", none},
  };
  GridFilter kept;
  for (const auto& [query, category] : steps) {
    GridFilter fresh;
    EXPECT_EQ(kept.apply(cat, rank, query, category), fresh.apply(cat, rank, query, category))
        << query.toStdString() << " in " << category.value_or("all").toStdString();
  }
}
