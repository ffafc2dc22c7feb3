// The vendor page and the restaurant side as a shop owner meets them: a product made on the
// spot while receiving, the linked products with their stock, the customer who is the same
// party, who else supplies a product; a restaurant's linked items, raw item form and preset
// picker, and receiving raw items with a vendor picked, quick-added and changed.
#include <QTextDocumentFragment>
#include "features/vendors/VendorFixture.h"
#include "features/vendors/ManageLinksSheet.h"
#include "support/gui/RowTexts.h"
#include "features/vendors/QuickAddProductSheet.h"
#include "features/vendors/RawItemsScreen.h"
#include "features/vendors/RawReceivePieces.h"
#include "features/vendors/ReceiveRawScreen.h"
#include "features/vendors/RestaurantLinks.h"
#include "features/vendors/VendorDetailScreen.h"
#include "features/vendors/VendorsHubScreen.h"
#include "ui/models/LiveListView.h"
#include "ui/widgets/ProductTypeSelector.h"
#include "ui/widgets/SearchablePickerField.h"

#include <QComboBox>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

using namespace zanvo;
using namespace zanvo::features;
using namespace zanvo::test;

namespace {

// Drives the vendor and raw item screens through their own widgets and accessors, then confirms
// the outcome both on screen and in the local store. Tests seed rows first, start the app as the
// owner and then navigate; settle() follows an action so that its effects have arrived before they
// are read. Plain shop tests use the vendor fixture directly, while the restaurant fixture
// switches the shop's business type and adds raw items on top of the same vendors and products.
// Sheets are looked up afresh after one closes.
class RestaurantScreens : public VendorScreens {
protected:
  // The shop row already exists, so its type is updated in place, and this must run before start()
  // for the app to come up as that kind of business.
  void restaurantShop(const char* type = "restaurant") {
    localStore().execute("UPDATE shops SET business_type = ? WHERE id = 'shop1'", {QString(type)});
    vendorShop();
    // Flour sits below its threshold, 2 against 5, while the chicken at 8 is above it, so a raw
    // item list has one low and one healthy row.
    insert("raw_items", {{"id", "r1"}, {"shop_id", "shop1"}, {"name", "Flour"}, {"unit", "kg"}, {"current_stock", 2.0},
                         {"unit_cost", 110.0}, {"low_stock_threshold", 5.0}, {"is_active", 1}});
    insert("raw_items", {{"id", "r2"}, {"shop_id", "shop1"}, {"name", "Chicken (Murgh)"}, {"unit", "kg"},
                         {"current_stock", 8.0}, {"unit_cost", 650.0}, {"low_stock_threshold", 5.0}, {"is_active", 1}});
    // Only flour is linked, and only to v1. Tests that need an unlinked raw item or a vendor
    // without links use r2 and v2.
    insert("raw_item_vendors", {{"id", "rl1"}, {"shop_id", "shop1"}, {"raw_item_id", "r1"}, {"vendor_id", "v1"}});
  }
  RawItemsList* rawList() const { return app->findChild<RawItemsList*>(); }
};

}  // namespace

TEST_F(VendorScreens, QuickAddMakesAProductThatShowsInTheGrid) {
  vendorShop();
  start("owner", {1280, 800});
  go("/vendors/v1/receive");
  receiveScreen()->quickAddButton()->click();
  settle();
  auto* sheet = app->findChild<QuickAddProductSheet*>();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->sizeLabelField()->text(), "Default");
  EXPECT_FALSE(sheet->save());  // every field empty: only the first reason
  EXPECT_EQ(sheet->errorLine()->text(), "Name is required.");
  sheet->nameField()->setText("Tapal Danedar");
  EXPECT_FALSE(sheet->save());
  EXPECT_EQ(sheet->errorLine()->text(), "Pick a category.");
  sheet->chooseCategory("Dairy");
  // A selling price of 0 is accepted; the save below succeeds with it.
  sheet->sellField()->setText("0");
  sheet->costField()->setText("180");
  shot("vendors-quick-add-1280x800");
  EXPECT_TRUE(sheet->save());
  settle();
  EXPECT_FALSE(app->findChild<QuickAddProductSheet*>());
  EXPECT_FALSE(app->findChild<ReceiveEntrySheet*>());  // no entry sheet opens by itself
  QStringList names;
  for (const auto& p : receiveScreen()->shownProducts()) names << p.name;
  // The new product joins the three linked ones in name order. It shows up here without any
  // linking step, because saving from a vendor's receive page links it as well.
  EXPECT_EQ(names, QStringList({"Basmati Rice", "Cooking Oil", "Loose Sugar", "Tapal Danedar"}));
  const Row p = localStore().get("SELECT * FROM products WHERE name = 'Tapal Danedar'");
  EXPECT_EQ(p.text("category_id"), "cat2");

  // A weighed product keeps its chosen unit.
  receiveScreen()->openQuickAdd();
  settle();
  // The first sheet is gone after its save, so the pointer has to be fetched again before use.
  sheet = app->findChild<QuickAddProductSheet*>();
  sheet->nameField()->setText("Mustard Oil");
  sheet->chooseCategory("Grocery");
  // The weight card is chosen before the unit box is touched, since the unit belongs to a product
  // sold by weight.
  QTest::mouseClick(sheet->typeSelector()->weightCard(), Qt::LeftButton);
  EXPECT_EQ(sheet->unitBox()->count(), 6);
  sheet->unitBox()->setCurrentText("litre");
  // No cost is typed this time, and the save still goes through.
  sheet->sellField()->setText("520");
  EXPECT_TRUE(sheet->save());
  settle();
  const Row oil = localStore().get("SELECT * FROM products WHERE name = 'Mustard Oil'");
  EXPECT_EQ(oil.text("weighed_unit"), "litre");
  // Exactly one link to v1: the quick add writes the supplier link together with the product, and
  // does not write it twice.
  EXPECT_EQ(rows("SELECT id FROM product_vendors WHERE product_id = ? AND vendor_id = 'v1'", {oil.text("id")}).size(), 1u);
}

TEST_F(VendorScreens, VendorPageShowsLinkedStockTheSamePartyAsCustomerAndOtherSuppliers) {
  vendorShop();
  addCustomer("c1", "Ali Traders", "03001234567");
  // The vendor_id on the customer row ties the two records together. v2 has no such customer,
  // which is why its card stays hidden at the end of this test.
  localStore().execute("UPDATE customers SET vendor_id = 'v1' WHERE id = 'c1'");
  addBalance("c1", 1200);
  // Gives rice a second supplier. The count for v1 below stays at three, because links held by
  // other vendors do not add to it.
  insert("product_vendors", {{"id", "l2-rice"}, {"shop_id", "shop1"}, {"product_id", "p-rice"}, {"vendor_id", "v2"}});
  start("owner", {1280, 800});
  go("/vendors/v1");
  auto* page = app->findChild<VendorDetailScreen*>();
  ASSERT_TRUE(page);
  ASSERT_EQ(page->linkedProducts().size(), 3u);
  EXPECT_FALSE(page->noProductsBox()->isVisible());
  EXPECT_TRUE(page->customerCard()->isVisible());
  EXPECT_EQ(page->customerOwes()->text(), "They owe you Rs 1,200");
  shot("vendors-detail-linked-1280x800");

  page->linksButton()->click();
  settle();
  auto* sheet = app->findChild<ManageLinksSheet*>();
  ASSERT_TRUE(sheet);
  QString riceAlso, milkAlso;
  QStringList riceShown, milkShown;
  QListView* view = sheet->list()->list();
  for (int i = 0; i < view->model()->rowCount(); ++i) {
    const QModelIndex index = view->model()->index(i, 0);
    // The tooltip is rich text, so it is reduced to plain text before it is compared.
    const QString tip = QTextDocumentFragment::fromHtml(index.data(Qt::ToolTipRole).toString()).toPlainText();
    // Rice is matched by its beginning because its row text may hold more than the name, while
    // milk, with no other supplier, must be its name exactly.
    if (index.data().toString().startsWith("Basmati Rice")) {
      riceAlso = tip;
      riceShown = rowTexts(view, i);
    }
    if (index.data().toString() == "Fresh Milk") {
      milkAlso = tip;
      milkShown = rowTexts(view, i);
    }
  }
  EXPECT_EQ(riceAlso, "Also supplied by Karachi Wholesale");
  // A missing milk row would leave this empty too; the check of its shown texts further down is
  // what proves the row was found.
  EXPECT_EQ(milkAlso, "");  // linked to no one else
  // The line under the name says it too; a row supplied by no one else has only its name.
  EXPECT_TRUE(riceShown.contains("Also supplied by Karachi Wholesale")) << riceShown.join(" | ").toStdString();
  EXPECT_EQ(milkShown, QStringList{"Fresh Milk"});
  ui::BottomSheet::closeWith(sheet);
  settle();

  page->openUdhari();
  settle();
  // The ledger's address carries the page it was opened from, which is what its back steps return
  // to.
  EXPECT_EQ(app->router().location(), "/udhari/c1?from=/vendors/v1");
  go("/vendors/v2");
  EXPECT_FALSE(app->findChild<VendorDetailScreen*>()->customerCard()->isVisible());
}

TEST_F(VendorScreens, BothBacksFromTheLedgerOpenedOnAVendorPageReturnToThatPage) {
  vendorShop();
  addCustomer("c1", "Ali Traders", "03001234567");
  localStore().execute("UPDATE customers SET vendor_id = 'v1' WHERE id = 'c1'");
  addBalance("c1", 1200);
  start("owner", {1280, 800});
  // Begins by going to the vendor page, so each use starts from the same place whatever the
  // previous round left open.
  const auto openLedger = [this] {
    go("/vendors/v1");
    ASSERT_TRUE(app->findChild<VendorDetailScreen*>());
    find<QPushButton>("vendorOpenUdhari")->click();
    settle();
    EXPECT_EQ(app->router().location(), "/udhari/c1?from=/vendors/v1");
  };
  openLedger();
  pressKey(Qt::Key_Left, Qt::AltModifier);  // the shell's system back
  settle();
  EXPECT_EQ(app->router().location(), "/vendors/v1");
  EXPECT_TRUE(app->findChild<VendorDetailScreen*>());

  openLedger();
  find<QToolButton>("ledgerBack")->click();
  settle();
  EXPECT_EQ(app->router().location(), "/vendors/v1");

  // Through the ledger's payment screen and back, the ledger still knows where it came from.
  openLedger();
  find<QPushButton>("recordPayment")->click();
  settle();
  // The origin is handed on to the payment screen's address. If it were dropped here, the way back
  // would reach a ledger that no longer knows its vendor page.
  EXPECT_EQ(app->router().location(), "/udhari/c1/payment?from=/vendors/v1");
  find<QToolButton>("paymentBack")->click();
  settle();
  EXPECT_EQ(app->router().location(), "/udhari/c1?from=/vendors/v1");
  pressKey(Qt::Key_Left, Qt::AltModifier);
  settle();
  EXPECT_EQ(app->router().location(), "/vendors/v1");
}

TEST_F(VendorScreens, VendorWithoutLinksShowsTheEmptyBox) {
  vendorShop();
  start("owner", {800, 600});
  go("/vendors/v2");
  auto* page = app->findChild<VendorDetailScreen*>();
  ASSERT_TRUE(page);
  EXPECT_TRUE(page->noProductsBox()->isVisible());
  EXPECT_FALSE(page->customerCard()->isVisible());
  shot("vendors-detail-empty-800x600");
}

TEST_F(RestaurantScreens, LinkedItemsBlockAndItsSheet) {
  restaurantShop();
  // Turned off before the app starts, so that the sheet can be checked for leaving this product
  // out.
  localStore().execute("UPDATE products SET track_stock = 0 WHERE id = 'p-oil'");
  start("owner", {1280, 800});
  go("/vendors/v2");
  auto* page = app->findChild<VendorDetailScreen*>();
  ASSERT_TRUE(page);
  // A restaurant gets the combined block of raw items and products in place of the plain links
  // button.
  EXPECT_FALSE(page->linksButton()->isVisible());
  auto* block = page->restaurantLinks();
  ASSERT_TRUE(block->isVisible());
  EXPECT_TRUE(block->emptyLine()->isVisible());
  block->openSheet();
  settle();
  auto* sheet = app->findChild<RestaurantLinksSheet*>();
  ASSERT_TRUE(sheet);
  // rowOf() gives the row in the sheet's list, or -1 for an id that is not offered.
  EXPECT_LT(sheet->rowOf("r2"), sheet->rowOf("p-rice"));  // raw items first
  EXPECT_EQ(sheet->rowOf("p-oil"), -1);                    // does not track stock: not offered
  // Ticking a row saves at once; there is no save button to press. The raw item lands in
  // raw_item_vendors and the product in product_vendors, one row each.
  sheet->list()->item(sheet->rowOf("r2"))->setCheckState(Qt::Checked);
  sheet->list()->item(sheet->rowOf("p-rice"))->setCheckState(Qt::Checked);
  settle();
  EXPECT_EQ(rows("SELECT id FROM raw_item_vendors WHERE vendor_id = 'v2'").size(), 1u);
  EXPECT_EQ(rows("SELECT id FROM product_vendors WHERE vendor_id = 'v2'").size(), 1u);
  shot("vendors-restaurant-links-sheet-1280x800");
  ui::BottomSheet::closeWith(sheet);
  settle();
  ASSERT_EQ(block->rows().size(), 2u);
  // The last value tells the kinds apart: true for the raw item, false for the product. Raw items
  // keep their place ahead of products here as well.
  EXPECT_EQ(block->rows()[0], (LinkedItemRow{"r2", "Chicken (Murgh)", true}));
  EXPECT_EQ(block->rows()[1], (LinkedItemRow{"p-rice", "Basmati Rice", false}));
  EXPECT_FALSE(block->emptyLine()->isVisible());
  shot("vendors-restaurant-detail-1280x800");
}

TEST_F(RestaurantScreens, RawItemEditsAndArchives) {
  restaurantShop();
  start("owner", {1280, 800});
  go("/raw-items");
  ASSERT_TRUE(rawList());
  // This copy is read before the row is changed, so the same unit and cost are then set on it by
  // hand to keep the form and the store in agreement.
  RawItem flour = RawItem::fromRow(localStore().get("SELECT * FROM raw_items WHERE id = 'r1'"));
  flour.unit = "bori";  // a unit outside the chips stays unless a chip is tapped
  localStore().execute("UPDATE raw_items SET unit = 'bori', unit_cost = 0 WHERE id = 'r1'");
  flour.unitCost = 0;
  auto* sheet = rawList()->openForm(flour);
  settle();
  // Editing an existing item offers no opening stock field.
  EXPECT_FALSE(sheet->openingField());
  EXPECT_EQ(sheet->costField()->text(), "");  // a cost of 0 shows empty
  EXPECT_EQ(sheet->lowField()->text(), "5");
  sheet->nameField()->setText("Flour (Atta)");
  // Not a number, so the save is refused and the sheet stays open for the correction. The low
  // stock field shares its message with the cost field.
  sheet->lowField()->setText("1.2.3");
  EXPECT_FALSE(sheet->save());
  EXPECT_EQ(sheet->errorLine()->text(), "Enter a valid cost.");
  sheet->lowField()->setText("0.5");
  EXPECT_TRUE(sheet->save());
  settle();
  Row r = localStore().get("SELECT * FROM raw_items WHERE id = 'r1'");
  EXPECT_EQ(r.text("name"), "Flour (Atta)");
  EXPECT_EQ(r.text("unit"), "bori");
  EXPECT_DOUBLE_EQ(r.real("low_stock_threshold"), 0.5);
  EXPECT_DOUBLE_EQ(r.real("current_stock"), 2.0);  // an edit never changes the stock

  sheet = rawList()->openForm(RawItem::fromRow(r));
  settle();
  // Whole numbers show without decimals and others with two: 5 came up as "5" earlier, and 0.5
  // comes up as "0.50".
  EXPECT_EQ(sheet->lowField()->text(), "0.50");
  sheet->deleteButton()->click();
  settle();
  // Deleting stamps deleted_at and keeps the row, so the item can still be read by its id.
  EXPECT_FALSE(localStore().get("SELECT deleted_at FROM raw_items WHERE id = 'r1'").value("deleted_at").isNull());
  EXPECT_FALSE(app->findChild<RawItemSheet*>());
}

TEST_F(RestaurantScreens, PresetPickerAddsThreeAndMarksWhatIsThere) {
  restaurantShop("bakery");
  // Spaces around the name and lower case are deliberate: the picker must still recognise this as
  // its "Maida" preset.
  localStore().execute("UPDATE raw_items SET name = '  maida ' WHERE id = 'r1'");
  start("owner", {1280, 800});
  go("/raw-items");
  auto* picker = rawList()->openPicker();
  settle();
  ASSERT_TRUE(picker);
  QPushButton* maida = picker->chip("Maida");
  ASSERT_TRUE(maida);
  EXPECT_EQ(maida->text(), "Maida - Added");
  EXPECT_FALSE(maida->isEnabled());
  // With nothing chosen there is nothing to add; the preset already in the shop does not count as
  // a choice.
  EXPECT_FALSE(picker->addButton()->isEnabled());
  picker->chip("Eggs (Anday)")->click();
  picker->chip("Suji")->click();
  picker->chip("Suji")->click();  // twice: not selected
  picker->chip("Vanilla essence")->click();
  picker->chip("Candles")->click();
  // Five taps leave three presets chosen: eggs, vanilla essence and candles, the two on Suji
  // cancelling out.
  EXPECT_EQ(picker->addButton()->text(), "Add 3 items");
  shot("vendors-preset-picker-1280x800");
  EXPECT_TRUE(picker->add());
  settle();
  EXPECT_EQ(snackText(), "Saved");
  // Rows added together may share a created_at, so rowid settles the order by insertion.
  const Rows added = rows("SELECT * FROM raw_items WHERE id NOT IN ('r1', 'r2') ORDER BY created_at, rowid");
  ASSERT_EQ(added.size(), 3u);
  EXPECT_EQ(added[0].text("name"), "Eggs (Anday)");
  EXPECT_EQ(added[0].text("unit"), "piece");
  EXPECT_DOUBLE_EQ(added[0].real("low_stock_threshold"), 60);
  EXPECT_EQ(added[1].text("name"), "Vanilla essence");
  EXPECT_EQ(added[2].text("name"), "Candles");
  // A preset brings a name, a unit and a threshold, but never stock or cost; those start at zero.
  for (const Row& row : added) {
    EXPECT_DOUBLE_EQ(row.real("current_stock"), 0);
    EXPECT_DOUBLE_EQ(row.real("unit_cost"), 0);
  }
}

TEST_F(RestaurantScreens, ReceiveRawPicksAVendorQuickAddsOneAndChangesKeepingTheLines) {
  restaurantShop();
  // Flour now has two suppliers, so it can be received from either vendor.
  insert("raw_item_vendors", {{"id", "rl2"}, {"shop_id", "shop1"}, {"raw_item_id", "r1"}, {"vendor_id", "v2"}});
  start("owner", {1280, 800});
  go("/raw-items/receive");
  auto* screen = app->findChild<ReceiveRawScreen*>();
  ASSERT_TRUE(screen);
  ASSERT_TRUE(screen->picker()->isVisible());
  shot("vendors-receive-raw-picker-1280x800");
  int ali = -1;
  // Finds the vendor by id rather than trusting its place in the list.
  for (size_t i = 0; i < screen->picker()->vendors().size(); ++i)
    if (screen->picker()->vendors()[i].id == "v1") ali = int(i);
  screen->picker()->pick(ali);
  settle();
  EXPECT_EQ(screen->vendorLabel()->text(), "Ali Traders");
  // The dialog opens with what the line holds; a raw item's own cost fills an empty line.
  auto* dialog = static_cast<QtyCostDialog*>(screen->ask(0));
  settle();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->qtyField()->text(), "");
  // Flour's stored unit cost of 110 is offered while the line is still empty.
  EXPECT_EQ(dialog->costField()->text(), "110");
  dialog->qtyField()->setText("2.5");
  dialog->costField()->setText("120");
  dialog->accept();
  settle();
  ASSERT_EQ(screen->lineCount(), 1);
  // Asked again for the same item, the dialog shows the line's own 2.5 and 120 instead of the
  // item's stored cost. Cancelling leaves that line as it was.
  dialog = static_cast<QtyCostDialog*>(screen->ask(0));
  settle();
  EXPECT_EQ(dialog->qtyField()->text(), "2.50");
  EXPECT_EQ(dialog->costField()->text(), "120");
  dialog->cancel();
  settle();
  EXPECT_EQ(screen->lineCount(), 1);

  screen->changeButton()->click();
  settle();
  EXPECT_TRUE(screen->picker()->isVisible());
  screen->picker()->quickAdd("   ");
  EXPECT_EQ(rows("SELECT id FROM vendors").size(), 2u);  // a blank name makes nothing
  // The name is trimmed before it is saved, and the new vendor becomes the chosen one straight
  // away, with no second pick.
  screen->picker()->quickAdd("  Madina Poultry ");
  settle();
  EXPECT_EQ(screen->vendorLabel()->text(), "Madina Poultry");
  EXPECT_EQ(screen->lineCount(), 1);  // the lines stay with the new vendor
  screen->completeButton()->click();
  settle();
  EXPECT_EQ(snackText(), "Received - slip #1");
  // Joining from the receipt proves it was booked to the vendor chosen last, not to Ali Traders,
  // who was picked when the line was entered.
  EXPECT_EQ(localStore().get("SELECT v.name FROM stock_receipts r JOIN vendors v ON v.id = r.vendor_id").text("name"),
            "Madina Poultry");
  EXPECT_EQ(app->router().location(), "/raw-items");  // opened without a vendor
}

TEST_F(RestaurantScreens, RestaurantScreensInEveryLanguageAndSize) {
  // The seeding is passed as a function because the fixture is torn down and set up again for each
  // pair of language and size, which leaves no rows from the pair before.
  inEveryLanguageAndSize([this] { restaurantShop(); }, [this](const QString& look, QSize size) {
    go("/vendors");
    shot("restaurant-vendors-" + look);
    go("/raw-items");
    shot("restaurant-raw-items-" + look);
    go("/vendors/v1");
    shot("restaurant-detail-" + look);
    // Passing the vendor along opens the screen with its vendor already chosen, so the picker step
    // of the previous test is not needed.
    app->router().push("/raw-items/receive", {{"vendorId", "v1"}, {"vendorName", "Ali Traders"}});
    settle();
    auto* screen = app->findChild<ReceiveRawScreen*>();
    ASSERT_TRUE(screen);
    // Fills the first line directly with a quantity and a cost, without going through the dialog.
    screen->answer(0, "2.5", "120");
    // Footer and cart pane are alternatives that swap at a width of 840: the 800 wide window shows
    // the footer, and the 1280 wide one the pane.
    EXPECT_EQ(screen->footer()->isVisible(), size.width() < 840);
    EXPECT_EQ(screen->cartPane()->isVisible(), size.width() >= 840);
    shot("restaurant-receive-raw-" + look);
    // The grid takes the height the strip and the footer leave: two whole rows of cards even
    // at 800x600 in Urdu, whose lines are the tallest.
    const QListView* grid = screen->grid()->list();
    // gridSize() is the height of one cell with its spacing, so the visible area must hold at
    // least two of them.
    EXPECT_GE(grid->viewport()->height(), 2 * grid->gridSize().height()) << look.toStdString();
  });
}
