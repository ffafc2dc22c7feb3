/*
 * Reads JSON answers of the backend into onboarding records: product templates with their sizes,
 * salespersons, and the counts of a seeding run. Each reader takes a whole JSON value and either
 * returns complete records or throws FormatError. The tests separate what may be null or missing,
 * and then gets a default, from what must be present with the right type.
 */
#include "core/onboarding/OnboardingRecords.h"

#include "platform/errors/Errors.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace zanvo;

namespace {

// Wrapping the text in brackets makes the top level a list whatever it holds, so an object and a
// list are read the same way. Text that does not parse ends up as an undefined value, so keep the
// literals well formed.
QJsonValue json(const char* text) { return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0); }

// The sizes of the first template are listed out of order as v2, v0, v1, so the reader has to sort
// them. The second template leaves out its sizes altogether, and the unknown "extra" must do no
// harm.
const char* kTemplates = R"([
  {"id": "t1", "business_type_id": "general_store", "category_name": "Dairy", "name": "Milk", "brand": null,
   "is_weighed": null, "display_order": 3.0, "extra": "ignored",
   "global_variant_templates": [
     {"id": "v2", "size_label": "1 L", "default_selling_price": 220, "default_cost_price": 200.5, "display_order": 2},
     {"id": "v0", "size_label": "250 ml", "default_selling_price": 60, "default_cost_price": 50, "display_order": null},
     {"id": "v1", "size_label": "500 ml", "default_selling_price": 115, "default_cost_price": 100, "display_order": 1}]},
  {"id": "t2", "business_type_id": "general_store", "category_name": "Grocery", "name": "Sugar", "brand": "",
   "is_weighed": true, "weighed_unit": "kg", "default_rate_per_unit": 150}
])";

TEST(OnboardingRecords, TemplatesReadWithTheirSizesInOrder) {
  const auto list = templatesFromJson(json(kTemplates));
  ASSERT_EQ(list.size(), 2u);
  const auto& milk = list[0];
  EXPECT_EQ(milk.displayTitle(), "Milk");
  EXPECT_FALSE(milk.isWeighed);  // null counts as not weighed
  EXPECT_EQ(milk.displayOrder, 3);
  ASSERT_EQ(milk.variants.size(), 3u);
  EXPECT_EQ(milk.variants[0].id, "v0");  // a null display order sorts as 0
  EXPECT_EQ(milk.variants[1].id, "v1");
  // v2 comes first in the JSON but has display order 2, so it ends up last. Its cost of 200.5 must
  // keep its fraction.
  EXPECT_EQ(milk.variants[2].defaultCostPrice, 200.5);
  const auto& sugar = list[1];
  EXPECT_EQ(sugar.displayTitle(), "Sugar ()");  // an empty brand still adds the brackets
  EXPECT_TRUE(sugar.isWeighed);
  EXPECT_EQ(sugar.defaultRatePerUnit, 150.0);
  EXPECT_TRUE(sugar.variants.empty());  // missing variants: none
}

// A bad row is not skipped: the reader throws, so the caller never gets a shortened list. Types
// are strict: is_weighed may be null but not the number 1, and a null selling price in one size
// fails the whole answer.
TEST(OnboardingRecords, OneBadRowFailsTheWholeList) {
  const char* bad[] = {
      R"([{"id": "t1", "business_type_id": "x", "name": "Milk"}])",                               // no category_name
      R"([{"id": "t1", "business_type_id": "x", "category_name": 5, "name": "Milk"}])",           // wrong type
      R"([{"id": "t1", "business_type_id": "x", "category_name": "D", "name": "Milk", "is_weighed": 1}])",
      R"([{"id": "t1", "business_type_id": "x", "category_name": "D", "name": "Milk",
           "global_variant_templates": [{"id": "v", "size_label": "1", "default_selling_price": null,
                                         "default_cost_price": 1}]}])",
      R"({"id": "t1"})",  // not a list
      R"([1])",           // not an object
  };
  for (const char* b : bad) EXPECT_THROW(templatesFromJson(json(b)), FormatError) << b;
}

TEST(OnboardingRecords, SalespersonsAndSeedCounts) {
  const auto people = salespersonsFromJson(json(R"([{"id": "s2", "full_name": "Zara", "city": "Multan"},
                                                   {"id": "s1", "full_name": "Adil", "city": null}])"));
  ASSERT_EQ(people.size(), 2u);
  // The city is joined on when there is one; with a null city the label is just the name, without
  // the separator.
  EXPECT_EQ(people[0].label(), "Zara · Multan");  // the backend's order, not sorted
  EXPECT_EQ(people[1].label(), "Adil");
  EXPECT_THROW(salespersonsFromJson(json(R"([{"id": "s1"}])")), FormatError);

  // A whole number written 3.0 is accepted as a count, and null or a missing key counts as 0. Text
  // is not converted, so "2" throws.
  EXPECT_EQ(seedResultFromJson(json(R"({"products_created": 3.0, "variants_created": 7, "skipped": null})")),
            (SeedProductsResult{3, 7, 0}));
  EXPECT_EQ(seedResultFromJson(json(R"({})")), (SeedProductsResult{0, 0, 0}));
  EXPECT_THROW(seedResultFromJson(json(R"([])")), FormatError);
  EXPECT_THROW(seedResultFromJson(json(R"({"skipped": "2"})")), FormatError);
}

}  // namespace
