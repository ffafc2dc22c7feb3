// The categories screen: placeholders on the first load, counts of active products, the
// in-use refusal decided by the store's own count, archiving with its question, and the
// buttons a system category gets.
#include "data/stock/CatalogueQueries.h"
#include "features/counter/CounterFixture.h"
#include "features/settings/CategoriesScreen.h"
#include "ui/widgets/CategoryFormSheet.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

using namespace zanvo;
using namespace zanvo::features;
using namespace zanvo::test;

namespace {
// The shared fixture already supplies two categories, cat1 "Grocery" and cat2 "Dairy", so the row
// counts below start from 2.
class CategoriesScreenTest : public CounterTest {
protected:
  void open() {
    start();
    go("/settings/categories");
  }
  CategoriesScreen* screen() const { return app->findChild<CategoriesScreen*>(); }
  QWidget* row(const QString& id) const { return find<QWidget>("category_" + id); }
  // The button is searched for inside the row because every row uses the same object names. A
  // failed ASSERT leaves only this helper, so the calling test still runs on.
  void tapIn(const QString& id, const char* button) {
    auto* b = row(id)->findChild<QToolButton*>(button);
    ASSERT_NE(b, nullptr) << button;
    QTest::mouseClick(b, Qt::LeftButton);
    settle();
  }
  // Reads the column from the store instead of the screen, so a row that merely vanished from the
  // list would not pass for an archived one. The tests take an invalid value to mean not archived.
  static QVariant deletedAt(const QString& id) {
    return localStore().get("SELECT deleted_at FROM categories WHERE id = ?", {id}).value("deleted_at");
  }
};
}  // namespace

TEST_F(CategoriesScreenTest, TheFirstLoadShowsPlaceholdersNotTheEmptyText) {
  // This replacement never sends a list, which holds the screen in its first load. It must be in
  // place before open() starts the app.
  c->overrideWith(categoriesProvider, std::function<void(state::Ref&, state::StreamSink<std::vector<Category>>)>(
                                          [](state::Ref&, state::StreamSink<std::vector<Category>>) {}));
  open();
  ASSERT_NE(screen(), nullptr);
  EXPECT_TRUE(screen()->isShowingPlaceholder());
  // isVisibleTo() asks about visibility relative to the screen, so the answer does not depend on
  // the window itself being shown.
  EXPECT_FALSE(find<QWidget>("categoriesEmpty")->isVisibleTo(screen()));
}

TEST_F(CategoriesScreenTest, CountsAreActiveProductsAndAUsedCategoryIsRefusedWithoutADialog) {
  addProduct("p1", "Rice", "cat1");
  addProduct("p2", "Daal", "cat1");
  // Inactive on purpose: cat2's label leaves this product out and says 0, while the refusal counts
  // it and says 1.
  insert("products", {{"id", "p3"}, {"shop_id", "shop1"}, {"category_id", "cat2"}, {"name", "Old milk"}, {"is_active", 0}});
  open();
  ASSERT_EQ(screen()->rowCount(), 2);
  EXPECT_EQ(row("cat1")->findChild<QLabel*>("categoryCount")->text(), "2 product(s)");
  EXPECT_EQ(row("cat2")->findChild<QLabel*>("categoryCount")->text(), "0 product(s)");
  // The label and the refusal agree here, since both products in cat1 are active: 2 in each.
  tapIn("cat1", "archiveCategory");
  EXPECT_EQ(find<QWidget>("confirmDialog"), nullptr);
  EXPECT_EQ(snackText(), "Move or delete the 2 product(s) in \"Grocery\" first.");
  // Only an inactive product: the row says 0, but the store would refuse, so the refusal
  // comes now with the real number instead of a general error after the question.
  tapIn("cat2", "archiveCategory");
  EXPECT_EQ(find<QWidget>("confirmDialog"), nullptr);
  EXPECT_EQ(snackText(), "Move or delete the 1 product(s) in \"Dairy\" first.");
  EXPECT_FALSE(deletedAt("cat2").isValid());
}

TEST_F(CategoriesScreenTest, ArchivingAsksFirstAndTheRowLeaves) {
  // With the next insert this makes four rows: the fixture's two, one ordinary category and one
  // system category.
  insert("categories", {{"id", "cat3"}, {"shop_id", "shop1"}, {"name", "Toys"}, {"display_order", 3}, {"is_system", 0}});
  insert("categories", {{"id", "sys"}, {"shop_id", "shop1"}, {"name", "General"}, {"display_order", 0}, {"is_system", 1}});
  open();
  ASSERT_EQ(screen()->rowCount(), 4);
  EXPECT_NE(row("sys")->findChild<QToolButton*>("renameCategory"), nullptr);
  // A system category can be renamed, but its row has no archive button at all.
  EXPECT_EQ(row("sys")->findChild<QToolButton*>("archiveCategory"), nullptr);
  tapIn("cat3", "archiveCategory");
  ASSERT_NE(find<QWidget>("confirmDialog"), nullptr);
  EXPECT_EQ(find<QLabel>("confirmTitle")->text(), "Archive \"Toys\"?");
  // Declining must leave both the store and the list untouched, and the same row must be able to
  // ask again, which the second tap below proves.
  QTest::mouseClick(find<QWidget>("confirmNo"), Qt::LeftButton);
  settle();
  EXPECT_FALSE(deletedAt("cat3").isValid());
  EXPECT_EQ(screen()->rowCount(), 4);
  tapIn("cat3", "archiveCategory");
  QTest::mouseClick(find<QWidget>("confirmYes"), Qt::LeftButton);
  settle();
  EXPECT_TRUE(deletedAt("cat3").isValid());
  EXPECT_EQ(snackText(), "Category archived");
  EXPECT_EQ(screen()->rowCount(), 3);
  EXPECT_EQ(row("cat3"), nullptr);
}

TEST_F(CategoriesScreenTest, NewAndRenameGoThroughTheCategorySheet) {
  open();
  QTest::mouseClick(find<QWidget>("newCategory"), Qt::LeftButton);
  settle();
  auto* sheet = app->findChild<ui::CategoryFormSheet*>();
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(sheet->nameField()->text().isEmpty());
  sheet->nameField()->setText("Toys");
  // Saves by calling the sheet directly instead of clicking its button. The assertion stops the
  // test if the name was not accepted.
  ASSERT_TRUE(sheet->save());
  settle();
  EXPECT_EQ(screen()->rowCount(), 3);  // the new row arrives through the live list
  tapIn("cat1", "renameCategory");
  // Searched for again, because the pointer from the first sheet may no longer be valid. The
  // prefilled "Grocery" below shows that this is the rename sheet and not the empty one.
  sheet = app->findChild<ui::CategoryFormSheet*>();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->nameField()->text(), "Grocery");
}
