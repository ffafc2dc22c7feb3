/*
 * Checks the rules for picking starter products: a search turns the template list and the shop's
 * own products into a view, ticks are applied through that view, and a newly typed product is
 * merged in. A view holds positions rather than products, so it must be used with the same lists
 * it was built from. Template ticks live in a set of ids, while an own product carries its own
 * chosen flag, and functions that change the selection therefore take both or say which one they
 * touch.
 */
#include "core/onboarding/StarterRules.h"

#include <gtest/gtest.h>

using namespace zanvo;
using namespace zanvo::onboarding;

namespace {

GlobalProductTemplate tpl(QString id, QString category, QString name, std::optional<QString> brand = std::nullopt) {
  GlobalProductTemplate t;
  t.id = std::move(id);
  t.businessTypeId = "general_store";
  t.categoryName = std::move(category);
  t.name = std::move(name);
  t.brand = std::move(brand);
  return t;
}

// Expected indexes below depend on this order: Dairy sits at 0 and 2, Grocery at 1 and 4, Care at
// 3. Inserting or moving an entry shifts them.
std::vector<GlobalProductTemplate> catalogue() {
  return {tpl("milk", "Dairy", "milk", "Nestle"), tpl("rice", "Grocery", "Basmati Rice"), tpl("yog", "Dairy", "Yogurt"),
          tpl("soap", "Care", "Soap"), tpl("sugar", "Grocery", "Sugar")};
}

TEST(StarterRules, GroupsFollowFirstAppearanceAndSearchOrder) {
  const auto t = catalogue();
  const auto all = starterView(t, {}, "   ");  // blank search is no search
  EXPECT_FALSE(all.searching);
  ASSERT_EQ(all.groups.size(), 3u);
  EXPECT_EQ(all.groups[0].category, "Dairy");
  // Milk (0) and Yogurt (2) share a group although rice stands between them, so a group need not
  // be a consecutive run.
  EXPECT_EQ(all.groups[0].templates, (std::vector<int>{0, 2}));
  EXPECT_EQ(all.groups[1].templates, (std::vector<int>{1, 4}));
  EXPECT_EQ(all.groups[2].category, "Care");

  // The query is trimmed before use. Positions in templates and own count separately: 1 is Basmati
  // Rice in the catalogue, 0 is Rice flour in the own list.
  const auto rice = starterView(t, {{"Rice flour", 90}}, " rice ");
  EXPECT_TRUE(rice.searching);
  EXPECT_EQ(rice.query, "rice");
  EXPECT_EQ(rice.templates, (std::vector<int>{1}));
  EXPECT_EQ(rice.own, (std::vector<int>{0}));
  const auto nestle = starterView(t, {}, "nestle");  // the brand is part of what is searched
  EXPECT_EQ(nestle.templates, (std::vector<int>{0}));
  EXPECT_TRUE(starterView(t, {}, "zzzzqqq").empty());
}

TEST(StarterRules, SubtitleTable) {
  auto t = tpl("a", "c", "n");
  EXPECT_EQ(templateSubtitle(t), "You set the price");
  t.variants.resize(1);
  EXPECT_EQ(templateSubtitle(t), "1 size");
  t.variants.resize(3);
  EXPECT_EQ(templateSubtitle(t), "3 sizes");
  // The three variants are still set here, so being weighed takes precedence over the size count.
  // Without a rate the line names just the unit.
  t.isWeighed = true;
  EXPECT_EQ(templateSubtitle(t), "Sold by kg");
  t.weighedUnit = "g";
  // The rate is shown in whole rupees: 249.6 becomes 250.
  t.defaultRatePerUnit = 249.6;
  EXPECT_EQ(templateSubtitle(t), "Rs 250 per g");
}

TEST(StarterRules, ButtonLabelAndCounts) {
  EXPECT_EQ(continueLabel(0), "Continue without products");
  EXPECT_EQ(continueLabel(1), "Add 1 product");
  EXPECT_EQ(continueLabel(12), "Add 12 products");
  std::vector<CustomProduct> own{{"A", 1, {}, true, false}, {"B", 1, {}, false, false}};
  // Two ticked ids plus one own product with chosen set (A, not B) make 3. No template list is
  // passed, so the ids are counted without being looked up.
  EXPECT_EQ(chosenCount({"x", "y"}, own), 3);
  EXPECT_EQ(selectedCountLine(3, 7), "3 of 7 selected");
}

TEST(StarterRules, SelectMatchesTouchesOnlyWhatIsShown) {
  const auto t = catalogue();
  QSet<QString> ticked;
  std::vector<CustomProduct> own{{"Daal", 100, {}, false, false}, {"Rice flour", 90, {}, false, false}};
  const auto rice = starterView(t, own, "rice");
  EXPECT_TRUE(canSelectShown(rice, t, ticked, own));
  EXPECT_FALSE(canUnselectShown(rice, t, ticked, own));
  // Updates both selections in place. Daal is in the own list but not in the view, so its flag
  // must stay false.
  setShown(rice, true, t, ticked, own);
  EXPECT_EQ(ticked, QSet<QString>({"rice"}));
  EXPECT_FALSE(own[0].chosen);
  EXPECT_TRUE(own[1].chosen);
  EXPECT_FALSE(canSelectShown(rice, t, ticked, own));
  EXPECT_TRUE(canUnselectShown(rice, t, ticked, own));
  EXPECT_FALSE(canSelectShown(starterView(t, own, "zzzzqqq"), t, ticked, own));  // nothing shown

  // A category's All ticks only its shown templates; once all are ticked it reads None.
  const auto dairy = starterView(t, {}, "yogurt").groups.at(0);
  // The group holds Yogurt alone, because the search hid milk. Being fully ticked is judged on
  // that one template.
  EXPECT_FALSE(groupAllTicked(dairy, t, ticked));
  // Ticks the group when it is not fully ticked, otherwise unticks it. The earlier rice tick
  // belongs to another category and survives both calls.
  toggleGroup(dairy, t, ticked);
  EXPECT_EQ(ticked, QSet<QString>({"rice", "yog"}));
  EXPECT_TRUE(groupAllTicked(dairy, t, ticked));
  toggleGroup(dairy, t, ticked);
  EXPECT_EQ(ticked, QSet<QString>({"rice"}));
}

TEST(StarterRules, TickedIdsFollowTheFullListHiddenOnesIncluded) {
  const auto t = catalogue();
  // A QSet has no order, so the order comes from the template list: sugar is passed first but
  // returned last. An id with no template is dropped.
  EXPECT_EQ(tickedInListOrder(t, {"sugar", "milk", "unknown"}), QStringList({"milk", "sugar"}));
  EXPECT_EQ(templateCategoryNames(t), QStringList({"Dairy", "Grocery", "Care"}));
}

TEST(StarterRules, MergeOfAnAddedProduct) {
  const std::vector<GlobalProductTemplate> t = {tpl("t-milk", "Dairy", "milk", "Nestle"),
                                                tpl("t-urdu", "Dairy", QString::fromUtf8("دودھ"))};
  struct Case {
    const char* what;
    std::vector<CustomProduct> own;
    QString added;
    MergeOutcome::Kind kind;
    // A position in the template list for tickedTemplate, and in the own list for the other two
    // kinds.
    int index;
  } cases[] = {
      {"Milk ticks template milk (bare name, not the title)", {}, "Milk", MergeOutcome::tickedTemplate, 0},
      {"Doodh ticks own Dooodh", {{"Chai", 1, {}, false, false}, {"Dooodh", 5, {}, false, false}}, "Doodh",
       MergeOutcome::choseOwn, 1},
      {"an Urdu name is added, not swallowed by the Urdu template",
       {{QString::fromUtf8("چینی"), 1, {}, false, false}}, QString::fromUtf8("آٹا"), MergeOutcome::added, 0},
      {"the same Urdu name twice ticks the first entry",
       {{QString::fromUtf8("آٹا"), 1, {}, false, false}}, QString::fromUtf8(" آٹا "), MergeOutcome::choseOwn, 0},
      {"a new name goes on top", {{"Chai", 1, {}, false, false}}, "Bread", MergeOutcome::added, 0},
  };
  for (const auto& c : cases) {
    // The merge changes this copy, leaving c.own as the state before the call to compare with.
    auto own = c.own;
    QSet<QString> ticked;
    // The price 99 occurs nowhere in the table, so an existing entry whose price was overwritten
    // would show.
    const CustomProduct added{c.added, 99, QString("Dairy"), true, false};
    const auto r = mergeOwnProduct(t, own, ticked, added);
    EXPECT_EQ(r.kind, c.kind) << c.what;
    EXPECT_EQ(r.index, c.index) << c.what;
    switch (c.kind) {
      case MergeOutcome::tickedTemplate:
        EXPECT_EQ(ticked, QSet<QString>({t[size_t(c.index)].id})) << c.what;
        EXPECT_EQ(own.size(), c.own.size()) << c.what;
        break;
      case MergeOutcome::choseOwn:
        EXPECT_TRUE(own[size_t(c.index)].chosen) << c.what;
        EXPECT_EQ(own[size_t(c.index)].price, c.own[size_t(c.index)].price) << c.what;  // keeps its price
        EXPECT_EQ(own.size(), c.own.size()) << c.what;
        break;
      case MergeOutcome::added:
        // Must be fatal: front() on an empty vector is undefined.
        ASSERT_EQ(own.size(), c.own.size() + 1) << c.what;
        // Insertion at the front moves each existing own product down by one, so own positions in
        // a view built earlier no longer fit.
        EXPECT_EQ(own.front(), added) << c.what;
        EXPECT_TRUE(ticked.isEmpty()) << c.what;
        break;
    }
  }
}

TEST(StarterRules, OwnSheetMessages) {
  // The length is taken after trimming: " A " counts as one character and is refused, while two
  // are enough.
  EXPECT_EQ(ownNameError(" A ").value_or(""), "Enter the product name");
  EXPECT_FALSE(ownNameError("Ab"));
  struct Case {
    const char* price;
    // nullptr means the price is accepted. Zero and exactly 10000000 pass, so both limits are
    // inclusive.
    const char* expected;
  } cases[] = {{"", "Enter a valid price"},        {"abc", "Enter a valid price"}, {"-1", "Enter a valid price"},
               {"0", nullptr},                     {"10000000", nullptr},          {"10000000.01", "That price is too high"},
               {" 12.5 ", nullptr}};
  for (const auto& c : cases) {
    const auto e = ownPriceError(c.price);
    if (c.expected) EXPECT_EQ(e.value_or(""), c.expected) << c.price;
    else EXPECT_FALSE(e) << c.price;
  }
}

}  // namespace
