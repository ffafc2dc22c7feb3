// The quick-add product's refusals come one at a time in a fixed order; the size label and
// the cost fall back as a shop owner expects.
#include "core/vendors/QuickAddProduct.h"

#include <gtest/gtest.h>

using namespace zanvo;

namespace {
// An input that passes every check. Each case starts from a fresh copy and spoils one thing, so a
// refusal can only come from that change.
QuickAddInput filled() {
  QuickAddInput in;
  in.name = "Tapal Danedar";
  in.categoryId = "cat1";
  in.sell = "250";
  return in;
}
}  // namespace

TEST(QuickAddProduct, RefusalsComeInOrderAndStopAtTheFirst) {
  struct Case {
    const char* what;
    std::function<void(QuickAddInput&)> change;
    bool hasShop;
    std::optional<QString> refusal;
  };
  // The first row lacks everything, the shop included, and still gets only the name refusal. The
  // "no shop" row is otherwise valid, which places the session check after the field checks. A
  // price of 0 is allowed, and an unreadable cost does not block the product.
  const Case cases[] = {
      {"everything empty", [](QuickAddInput& in) { in = QuickAddInput{}; }, false, "Name is required."},
      {"blank name", [](QuickAddInput& in) { in.name = "   "; }, true, "Name is required."},
      {"no category", [](QuickAddInput& in) { in.categoryId.reset(); }, true, "Pick a category."},
      {"empty category id", [](QuickAddInput& in) { in.categoryId = ""; }, true, "Pick a category."},
      {"blank sell", [](QuickAddInput& in) { in.sell = " "; }, true, "Enter a valid selling price."},
      {"letters", [](QuickAddInput& in) { in.sell = "abc"; }, true, "Enter a valid selling price."},
      {"two points", [](QuickAddInput& in) { in.sell = "1.2.3"; }, true, "Enter a valid selling price."},
      {"negative", [](QuickAddInput& in) { in.sell = "-5"; }, true, "Enter a valid selling price."},
      {"no shop", [](QuickAddInput&) {}, false, "No active session."},
      {"sell of 0", [](QuickAddInput& in) { in.sell = "0"; }, true, std::nullopt},
      {"bad cost is no refusal", [](QuickAddInput& in) { in.cost = "x"; }, true, std::nullopt},
  };
  for (const auto& c : cases) {
    QuickAddInput in = filled();
    c.change(in);
    EXPECT_EQ(quickAddRefusal(in, c.hasShop), c.refusal) << c.what;
  }
}

TEST(QuickAddProduct, BlankSizeLabelIsDefaultAndAWeighedProductKeepsNoCost) {
  QuickAddInput in = filled();
  EXPECT_EQ(quickAddSizeLabel(in), "Default");
  in.sizeLabel = "  ";
  EXPECT_EQ(quickAddSizeLabel(in), "Default");
  in.sizeLabel = " 500 g ";
  EXPECT_EQ(quickAddSizeLabel(in), "500 g");
  // With no cost typed the result is an empty optional, not 0, so an unknown cost stays distinct
  // from a free item.
  EXPECT_EQ(quickAddCost(in), std::nullopt);
  in.cost = "180.5";
  EXPECT_EQ(quickAddCost(in), 180.5);
  // The typed 180.5 is still in the input, yet it is ignored once the product is weighed.
  in.weighed = true;
  EXPECT_EQ(quickAddCost(in), std::nullopt);
  EXPECT_EQ(quickAddUnits(), QStringList({"kg", "gram", "litre", "ml", "piece", "dozen"}));
}
