// The deals list and its form sheet in the running program.
#include "features/stock/DealFormSheet.h"
#include "features/stock/DealsScreen.h"
#include "features/stock/StockScreenFixture.h"
#include "features/stock/StockWidgets.h"
#include "i18n/Strings.h"
#include "ui/models/LiveListModel.h"
#include "ui/models/LiveListView.h"

#include <QLineEdit>
#include <QListView>
#include <QPushButton>

using namespace zanvo;
using namespace zanvo::features::stock;
using namespace zanvo::test;

namespace {
// Drives the deals screen through its own objects: a test seeds the shop, starts the program,
// opens the form with openForm(), fills its fields and adds sizes through openPicker() followed by
// pick(). Results are then read twice, from the widgets and from the tables deals and deal_items,
// so a form that looks right but stores something else still fails. The seeding has to come before
// start(), and settle() has to follow a save or delete before the list is read.
class DealsTest : public StockScreenTest {
protected:
  DealsScreen* screen() const { return app->findChild<DealsScreen*>(); }
  DealFormSheet* form() const { return app->findChild<DealFormSheet*>(); }
  // Stores one deal at 499.5 with four of v-milk and one of v-oil. smallShop() goes first because
  // the items refer to its sizes.
  void combo() {
    smallShop();
    insert("deals", {{"id", "d1"}, {"shop_id", "shop1"}, {"name", "Family Combo"}, {"price", 499.5}, {"is_active", 1}});
    insert("deal_items", {{"id", "i1"}, {"shop_id", "shop1"}, {"deal_id", "d1"}, {"product_variant_id", "v-milk"},
                          {"quantity", 4}});
    insert("deal_items", {{"id", "i2"}, {"shop_id", "shop1"}, {"deal_id", "d1"}, {"product_variant_id", "v-oil"},
                          {"quantity", 1}});
  }
  // Picks the candidate with `label` in the open size picker.
  void pick(const QString& label) {
    // The form's openPicker() has to be called first; settling here lets the picker's list appear
    // before it is looked up.
    settle();
    auto* list = app->findChild<ui::LiveListView*>("dealPickerList");
    ASSERT_NE(list, nullptr);
    // The cast is unchecked, so the list named dealPickerList must keep a model of DealLine rows;
    // with another row type this would be undefined behaviour.
    auto* model = static_cast<ui::LiveListModel<DealLine>*>(list->list()->model());
    for (int i = 0; i < int(model->rows().size()); ++i)
      if (model->at(i).label == label) {
        // Emitting the signal stands in for a tap without needing the row to be scrolled into
        // view. The function returns right after it, so the loop does not go on over rows that the
        // tap may have changed.
        emit list->rowTapped(i);
        settle();
        return;
      }
    FAIL() << "no candidate " << label.toStdString();
  }
};
}  // namespace

// Covers a new deal from the empty list to the stored rows, including the trimming of the name: "
// Breakfast " is stored as "Breakfast".
TEST_F(DealsTest, ASizePickedTwiceIsOneLineOfTwoAndTheDealIsCreated) {
  smallShop();
  start();
  go("/deals");
  auto* s = screen();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->list()->shown(), ui::LiveListView::Shown::empty);
  auto* f = s->openForm(std::nullopt);
  ASSERT_NE(f, nullptr);
  f->nameField()->edit()->setText("  Breakfast ");
  f->priceField()->edit()->setText("2000");
  for (const char* label : {"Basmati Rice (5 kg)", "Fresh Milk (1 L)", "Basmati Rice (5 kg)"}) {
    f->openPicker();
    pick(label);
  }
  ASSERT_EQ(f->lines().size(), 2u);
  EXPECT_EQ(f->lines()[0].qty, 2);
  EXPECT_EQ(f->lines()[1].qty, 1);
  shot("deal-form-new");
  EXPECT_TRUE(f->save());
  settle();
  EXPECT_EQ(form(), nullptr);  // the sheet closed
  EXPECT_EQ(snackText(), t().common.feedback.saved);
  const auto deal = localStore().get("SELECT id, name, price FROM deals");
  EXPECT_EQ(deal.text("name"), "Breakfast");
  EXPECT_DOUBLE_EQ(deal.real("price"), 2000);
  EXPECT_EQ(rows("SELECT quantity FROM deal_items ORDER BY quantity DESC").size(), 2u);
  ASSERT_EQ(s->model()->rows().size(), 1u);
  // The count is of lines, not pieces: two rice and one milk are three pieces but give 2.
  EXPECT_EQ(s->model()->at(0).itemCount, 2);
  EXPECT_EQ(dealItemCountText(1), "1 item");
  EXPECT_EQ(dealItemCountText(3), "3 items");
}

TEST_F(DealsTest, ABlankOrUnreadablePriceIsRefusedUnderThePriceAndKeepsEverything) {
  smallShop();
  start();
  go("/deals");
  auto* f = screen()->openForm(std::nullopt);
  ASSERT_NE(f, nullptr);
  // An empty form reports the missing name and the missing items in the same attempt, not one
  // after the other.
  EXPECT_FALSE(f->save());  // nothing filled in
  EXPECT_EQ(f->nameField()->error(), t().stock.requiredField);
  EXPECT_EQ(f->itemsError(), t().deals.addItemsFirst);
  f->nameField()->edit()->setText("Combo");
  f->openPicker();
  pick("Fresh Milk (1 L)");
  // The name and the item are valid by now, so the price alone can cause the refusal. Both an
  // empty text and one that is no number must leave the typed name and the picked line in place.
  for (const QString& price : {QString(""), QString("1..2")}) {
    f->priceField()->edit()->setText(price);
    EXPECT_FALSE(f->save());
    EXPECT_EQ(f->priceField()->error(), t().stock.enterANumber);
    EXPECT_EQ(f->nameField()->edit()->text(), "Combo");
    EXPECT_EQ(f->lines().size(), 1u);
  }
  EXPECT_TRUE(rows("SELECT id FROM deals").empty());
  f->priceField()->edit()->setText("0");  // a typed 0 saves as typed
  EXPECT_TRUE(f->save());
  EXPECT_DOUBLE_EQ(localStore().get("SELECT price FROM deals").real("price", -1), 0);
}

TEST_F(DealsTest, EditingLoadsTheStoredItemsOnceAndRewritesTheItemRows) {
  combo();
  start();
  go("/deals");
  auto* s = screen();
  ASSERT_EQ(s->model()->rows().size(), 1u);
  // Opened with a row of the list instead of nullopt, the form edits that deal; settle() gives the
  // stored items time to arrive before lines() is read.
  auto* f = s->openForm(s->model()->at(0));
  settle();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->priceField()->edit()->text(), "499.50");
  ASSERT_EQ(f->lines().size(), 2u);  // by lower-cased product name
  EXPECT_EQ(f->lines()[0].label, "Cooking Oil (1 L)");
  EXPECT_EQ(f->lines()[1].qty, 4);
  shot("deal-form-edit");
  // A change of a stored item elsewhere does not reach the open form.
  localStore().execute("UPDATE deal_items SET quantity = 9 WHERE id = 'i1'");
  settle();
  EXPECT_EQ(f->lines()[1].qty, 4);
  f->removeLine(0);
  f->openPicker();
  pick("Basmati Rice (1 kg)");
  EXPECT_TRUE(f->save());
  settle();
  // The query does not filter on deleted_at, so two rows mean that the oil's row is really gone
  // and not just marked.
  const auto items = rows("SELECT product_variant_id, quantity FROM deal_items WHERE deal_id = 'd1' "
                          "ORDER BY product_variant_id");
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].text("product_variant_id"), "v-milk");
  // The form's 4 wins over the 9 written while it was open, because saving stores what the form
  // holds.
  EXPECT_EQ(items[0].integer("quantity", 0), 4);
  EXPECT_EQ(items[1].text("product_variant_id"), "v-rice1");
  EXPECT_EQ(s->model()->at(0).itemCount, 2);
}

// Removal only marks the deal by setting deleted_at, which is enough to take it off the list; the
// rows in deal_items are left untouched.
TEST_F(DealsTest, DeleteTakesTheDealOffTheListAtOnce) {
  combo();
  start();
  go("/deals");
  auto* s = screen();
  auto* f = s->openForm(s->model()->at(0));
  ASSERT_NE(f, nullptr);
  f->remove();
  settle();
  EXPECT_EQ(form(), nullptr);
  EXPECT_TRUE(s->model()->rows().empty());
  EXPECT_FALSE(localStore().get("SELECT deleted_at FROM deals WHERE id = 'd1'").isNull("deleted_at"));
  EXPECT_EQ(rows("SELECT id FROM deal_items").size(), 2u);  // its items stay
}

TEST_F(DealsTest, LayoutInEveryLanguage) {
  sweep("deals", [this] { combo(); }, "/deals");
  // The second sweep goes one step further on the same page and opens the form for the stored
  // deal, so the sheet is covered as well as the list.
  sweep("deals-form", [this] { combo(); }, "/deals", [this] {
    screen()->openForm(screen()->model()->at(0));
    settle();
  });
}
