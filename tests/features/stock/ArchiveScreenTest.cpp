// The archive of removed products in the running program.
#include "data/stock/CatalogueQueries.h"
#include "features/stock/ArchiveScreen.h"
#include "features/stock/StockScreenFixture.h"
#include "i18n/Strings.h"
#include "support/gui/RowTexts.h"
#include "ui/models/LiveListView.h"

#include <QListView>
#include <QPushButton>
#include <QTest>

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
  QListView* view() const { return screen()->grid()->list(); }
  int rowOf(const QString& id) const { return rowOfKey(view(), id, ui::LiveListModelBase::KeyRole); }
  ArchiveCardDelegate::Layout layoutOf(int row) const {
    return screen()->delegate()->layout(view()->visualRect(view()->model()->index(row, 0)), ArchiveCardDelegate::layoutWidth(view()),
                                        screen()->model()->at(row), view()->font(), view()->layoutDirection());
  }
  void tapCard(const QString& id) {
    const int row = rowOf(id);
    ASSERT_GE(row, 0) << id.toStdString();
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, layoutOf(row).card.center());
    settle();
  }
  // Every card lies inside the grid, none over another, and the cards of one line of the grid
  // share their top; returns the number of cards on the first line.
  int checkCards() {
    settle();
    const QRect area = view()->viewport()->rect();
    std::vector<QRect> cards;
    for (int r = 0; r < view()->model()->rowCount(); ++r) cards.push_back(layoutOf(r).card);
    int firstLine = 0;
    for (size_t i = 0; i < cards.size(); ++i) {
      EXPECT_TRUE(area.contains(cards[i])) << "card " << i << " leaves the grid";
      for (size_t j = i + 1; j < cards.size(); ++j) EXPECT_FALSE(cards[i].intersects(cards[j])) << i << " and " << j;
      if (cards[i].top() == cards[0].top()) ++firstLine;
    }
    return firstLine;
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
  EXPECT_EQ(checkCards(), 2);          // both cards side by side
  app->resize(800, 600);
  settle();
  EXPECT_EQ(screen()->columns(), 2);
  EXPECT_EQ(checkCards(), 2);
  app->resize(600, 600);
  settle();
  EXPECT_EQ(screen()->columns(), 1);
  EXPECT_EQ(checkCards(), 1);  // one under the other
}

// A card is what the user taps: it shows the product, its brand, the day it was archived and
// "Restore"; tapping it asks first, and bringing it back takes it off the grid.
TEST_F(ArchiveTest, TappingACardAsksThenBringsItBack) {
  archived();
  start();
  go("/stock/archive");
  ASSERT_NE(screen(), nullptr);
  settle();
  ASSERT_EQ(view()->model()->rowCount(), 2);
  EXPECT_EQ(rowTexts(view(), rowOf("p-pepsi")), (QStringList{"inventory_2", "Pepsi", "PepsiCo", "Removed 20 Feb", "undo", t().stock.restore}));
  tapCard("p-pepsi");
  answer(false);
  EXPECT_EQ(view()->model()->rowCount(), 2);
  EXPECT_FALSE(localStore().get("SELECT deleted_at FROM products WHERE id = 'p-pepsi'").isNull("deleted_at"));
  tapCard("p-pepsi");
  answer(true);
  EXPECT_EQ(snackText(), t().stock.restored);
  EXPECT_TRUE(localStore().get("SELECT deleted_at FROM products WHERE id = 'p-pepsi'").isNull("deleted_at"));
  ASSERT_EQ(view()->model()->rowCount(), 1);
  EXPECT_EQ(rowOf("p-rice"), 0);
  // Enter on the current card asks too.
  view()->setFocus();
  view()->setCurrentIndex(view()->model()->index(0, 0));
  QTest::keyClick(view(), Qt::Key_Return);
  settle();
  ASSERT_NE(app->findChild<QPushButton*>("confirmNo"), nullptr);
  answer(false);
  EXPECT_EQ(view()->model()->rowCount(), 1);
}

TEST_F(ArchiveTest, LayoutInEveryLanguage) {
  sweep("archive", [this] { archived(); }, "/stock/archive");
}
