/*
 * Drives the category form sheet against a store seeded with one category, and on its own the pair
 * of cards that choose between selling by size and by weight. The fixture opens a sheet and
 * gathers the answers of its callback in one list, so a test can tell the outcomes apart: a
 * refused save adds nothing, a finished save adds the category's id and a dismissal adds an empty
 * optional. Saved rows are then read back from the local store.
 */
#include "support/RepoFixture.h"
#include "data/stock/CatalogueQueries.h"
#include "i18n/Strings.h"
#include "ui/widgets/CategoryFormSheet.h"
#include "ui/widgets/Overlay.h"
#include "ui/widgets/ProductTypeSelector.h"
#include "ui/widgets/Tappable.h"

#include <QLineEdit>
#include <QTest>

using namespace zanvo;
using namespace zanvo::test;
using namespace zanvo::ui;

namespace {
class CategorySheetTest : public RepoFixture {
protected:
  void SetUp() override {
    RepoFixture::SetUp();
    window_.resize(900, 700);
    window_.show();
    setOverlayRoot(&window_);
    insert("categories", {{"id", "c1"}, {"shop_id", "shop1"}, {"name", "Dairy"}, {"icon_key", "bakery"},
                          {"display_order", 1}});
  }
  void TearDown() override {
    // The overlay root points at a window owned by this fixture, so it is cleared before that
    // window is destroyed.
    setOverlayRoot(nullptr);
    RepoFixture::TearDown();
  }
  // Opens the sheet in `cx` (the live categories are listened to, as the screens do).
  CategoryFormSheet* open(state::ProviderContainer& cx, std::optional<Category> category) {
    sub_ = cx.listen(categoriesProvider, [] {});
    pump();
    return openCategoryFormSheet(cx, std::move(category), [this](std::optional<QString> id) {
      results_.push_back(id);
    });
  }
  QWidget window_;
  state::Subscription sub_;
  std::vector<std::optional<QString>> results_;
};
}  // namespace

TEST_F(CategorySheetTest, NewCategoryNamedLikeAnotherInAnyCaseIsRefused) {
  auto& cx = container();
  auto* sheet = open(cx, std::nullopt);
  ASSERT_TRUE(sheet);
  sheet->nameField()->setText("  dairy ");
  EXPECT_FALSE(sheet->save());
  // The message quotes the name as typed but trimmed: "  dairy " is reported as "dairy", not as
  // the stored "Dairy".
  EXPECT_EQ(sheet->errorText(), t().stock.categoryExists({.name = "dairy"}));
  EXPECT_EQ(rows("SELECT id FROM categories").size(), 1u);
  EXPECT_TRUE(results_.empty());

  // A blank name is stopped by the field's own check.
  sheet->nameField()->setText("   ");
  EXPECT_FALSE(sheet->save());

  sheet->nameField()->setText(" Bakery ");
  // The sheet that refused twice still saves once the name is free, so a refusal must leave it
  // open and usable.
  EXPECT_TRUE(sheet->save());
  ASSERT_EQ(results_.size(), 1u);
  ASSERT_TRUE(results_[0].has_value());
  auto row = localStore().get("SELECT * FROM categories WHERE id = ?", {*results_[0]});
  EXPECT_EQ(row.text("name"), "Bakery");
  // Neither the icon nor the order was set in the sheet, so these are the values a new category
  // starts with.
  EXPECT_EQ(row.text("icon_key"), "misc");
  EXPECT_EQ(row.integer("display_order", 0), 900);
}

TEST_F(CategorySheetTest, RenamingOnlyTheCapitalsPassesAndKeepsAnUnknownIconKey) {
  auto& cx = container();
  // This carries the seeded row's id, so "DAIRY" matches only the category being edited, which
  // must not count as a duplicate.
  Category dairy{"c1", "Dairy", QString("bakery"), false};
  auto* sheet = open(cx, dairy);
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->iconKey(), "bakery");
  sheet->nameField()->setText("DAIRY");
  EXPECT_TRUE(sheet->save());
  ASSERT_EQ(results_.size(), 1u);
  EXPECT_EQ(results_[0].value_or(""), "c1");
  auto row = localStore().get("SELECT * FROM categories WHERE id = 'c1'");
  EXPECT_EQ(row.text("name"), "DAIRY");
  EXPECT_EQ(row.text("icon_key"), "bakery");
}

TEST_F(CategorySheetTest, DismissingGivesNone) {
  auto& cx = container();
  auto* sheet = open(cx, std::nullopt);
  ASSERT_TRUE(sheet);
  // A choice made before dismissal must neither be saved nor turn the answer into an id.
  sheet->chooseIcon("dairy");
  BottomSheet::closeWith(sheet);
  // The answer comes when the sheet's close has run: waited for, not timed.
  ASSERT_TRUE(waitUntil([&] { return !results_.empty(); }));
  // Running what is still queued after the first answer would expose a second one.
  drainEvents();
  ASSERT_EQ(results_.size(), 1u);
  EXPECT_FALSE(results_[0].has_value());
  EXPECT_EQ(rows("SELECT id FROM categories").size(), 1u);
}

TEST(ProductTypeSelector, CardsReportTheChoiceAndStackWhenNarrow) {
  std::vector<bool> changes;
  ProductTypeSelector selector(false, [&](bool w) { changes.push_back(w); }, "Sold in sizes / packs", "Sold by weight");
  selector.resize(700, 120);
  selector.show();
  EXPECT_TRUE(selector.sideBySide());
  QTest::mouseClick(selector.weightCard(), Qt::LeftButton);
  EXPECT_EQ(changes, std::vector<bool>({true}));
  EXPECT_TRUE(selector.soldByWeight());
  // At 700 wide the cards sat side by side; 519 is narrow enough to stack them, and the next click
  // shows that a stacked card still reports.
  selector.resize(519, 200);
  EXPECT_FALSE(selector.sideBySide());
  QTest::mouseClick(selector.sizesCard(), Qt::LeftButton);
  EXPECT_EQ(changes, std::vector<bool>({true, false}));
}
