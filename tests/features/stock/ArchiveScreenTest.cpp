// The archive of removed products in the running program.
#include "data/repositories/CatalogueRepository.h"
#include "features/stock/ArchiveScreen.h"
#include "features/stock/StockScreenFixture.h"
#include "i18n/Strings.h"

#include <QPushButton>

using namespace zanvo;
using namespace zanvo::features::stock;
using namespace zanvo::test;

namespace {
class ArchiveTest : public StockScreenTest {
protected:
  ArchiveScreen* screen() const { return app->findChild<ArchiveScreen*>(); }
  // Pepsi had its 250ml size removed before the product itself went to the archive.
  void archived() {
    addProduct("p-pepsi", "Pepsi", "cat1", {}, true, "PepsiCo");
    addSize("v-15", "p-pepsi", "1.5L", 180, 10);
    addSize("v-250", "p-pepsi", "250ml", 60, 3);
    addProduct("p-rice", "Basmati Rice", "cat1", {}, true, "Guard");
    addSize("v-rice", "p-rice", "5 kg", 1650, 4);
    clock_->set(utc("2025-02-01T08:00:00.000Z"));
    localStore().execute("UPDATE product_variants SET deleted_at = '2025-02-01T08:00:00.000Z', is_active = 0 "
                         "WHERE id = 'v-250'");
    clock_->set(utc("2025-02-20T08:00:00.000Z"));
    softDeleteProduct("p-pepsi");
    clock_->set(utc("2025-02-25T08:00:00.000Z"));
    softDeleteProduct("p-rice");
  }
};
}  // namespace

TEST_F(ArchiveTest, NothingArchivedShowsOnlyTheEmptyView) {
  start();
  go("/stock/archive");
  ASSERT_NE(screen(), nullptr);
  EXPECT_TRUE(screen()->showsEmptyArchive());
}

TEST_F(ArchiveTest, AProductWhoseSizeWasRemovedBeforeComesBackWithoutIt) {
  archived();
  start();
  go("/stock/archive");
  auto* s = screen();
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->shownRows().size(), 2u);
  EXPECT_EQ(s->shownRows()[0].name, "Basmati Rice");  // newest removal first
  s->setSearch("  pepsico ");
  ASSERT_EQ(s->shownRows().size(), 1u);
  s->setSearch("");
  s->restore("p-pepsi");
  answer(false);  // cancel leaves it archived, no snack bar
  EXPECT_EQ(s->shownRows().size(), 2u);
  EXPECT_EQ(snackText(), "");
  s->restore("p-pepsi");
  answer(true);
  EXPECT_EQ(snackText(), t().stock.restored);
  ASSERT_EQ(s->shownRows().size(), 1u);
  EXPECT_EQ(s->shownRows()[0].id, "p-rice");
  const auto sizes = rows("SELECT id, deleted_at FROM product_variants WHERE product_id = 'p-pepsi' ORDER BY id");
  ASSERT_EQ(sizes.size(), 2u);
  EXPECT_TRUE(sizes[0].isNull("deleted_at"));    // 1.5L, archived with the product
  EXPECT_FALSE(sizes[1].isNull("deleted_at"));   // 250ml stays removed
  EXPECT_TRUE(localStore().get("SELECT deleted_at FROM products WHERE id = 'p-pepsi'").isNull("deleted_at"));
}

TEST_F(ArchiveTest, ColumnsFollowTheWidth) {
  archived();
  start();
  go("/stock/archive");
  ASSERT_NE(screen(), nullptr);
  settle();
  EXPECT_EQ(screen()->columns(), 3);  // about 1000 px of grid beside the window's edges
  app->resize(800, 600);
  settle();
  EXPECT_EQ(screen()->columns(), 2);
}

TEST_F(ArchiveTest, LayoutInEveryLanguage) {
  sweep("archive", [this] { archived(); }, "/stock/archive");
}
