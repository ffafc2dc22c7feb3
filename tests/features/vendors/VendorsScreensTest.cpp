// The vendors area as a shop owner meets it: receiving goods into the cart and completing
// them unpaid, the slip with its payment, the vendor list's payables, paying a vendor, the
// cart kept or emptied by the two ways back, the narrow footer; screenshots and the layout
// check in three languages.
#include "data/vendors/ReceivingCart.h"
#include "features/vendors/ManageLinksSheet.h"
#include "features/vendors/QuickAddProductSheet.h"
#include "features/vendors/ReceiveCartScreen.h"
#include "features/vendors/ReceiveEntrySheet.h"
#include "features/vendors/ReceiveRawScreen.h"
#include "features/vendors/ReceivingSlipScreen.h"
#include "features/vendors/RecordVendorPaymentScreen.h"
#include "features/vendors/VendorDetailScreen.h"
#include "features/vendors/VendorFixture.h"
#include "features/vendors/VendorsHubScreen.h"
#include "features/vendors/VendorsScreen.h"
#include "i18n/Strings.h"
#include "support/gui/LayoutCheck.h"
#include "support/gui/RowTexts.h"
#include "ui/models/LiveListView.h"
#include "ui/widgets/ReceiptPaperView.h"
#include "ui/widgets/Tappable.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>

#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QToolButton>
#include <algorithm>

using namespace zanvo;
using namespace zanvo::features;
using namespace zanvo::test;

// Follows one debt from start to end: 9,000 received unpaid, 1,000 paid from the slip, and the
// remaining 8,000 paid from the vendor's payment page. Each step reads the state the one before it
// stored, so the order matters.
TEST_F(VendorScreens, UnpaidReceivingShowsItsSlipAPartPaymentAndThePayables) {
  vendorShop();
  start("owner", {1280, 800});
  go("/vendors/v1/receive");
  ASSERT_TRUE(receiveScreen());
  // A wide window has the cart pane beside the products, so the footer stays hidden, even with an
  // empty cart.
  EXPECT_TRUE(receiveScreen()->pane()->isVisible());
  EXPECT_FALSE(receiveScreen()->footer()->isVisible());
  addPackLine();
  addSizeLine();
  ASSERT_EQ(rcart().state().itemCount(), 2);
  EXPECT_EQ(receiveScreen()->pane()->totalLabel()->text(), "Rs 9,000");
  shot("vendors-receive-cart-1280x800");

  // Unpaid has to be chosen before completing, because the cart starts out as paid and a paid slip
  // would leave nothing owed for the rest of the test.
  receiveScreen()->pane()->unpaidButton()->click();
  receiveScreen()->pane()->completeButton()->click();
  settle();
  // Completing empties the cart and opens the slip, so the same goods cannot be received twice by
  // completing again.
  EXPECT_TRUE(rcart().state().isEmpty());
  ASSERT_TRUE(app->findChild<ReceivingSlipScreen*>());
  EXPECT_TRUE(paperText().contains("Slip # | 1")) << paperText().toStdString();
  EXPECT_TRUE(paperText().contains("UNPAID"));
  auto* pay = app->findChild<ReceivingSlipScreen*>()->payButton();
  EXPECT_TRUE(pay->isVisible());
  shot("vendors-slip-unpaid-1280x800");

  // 1,000 of 9,000 is paid, so the slip turns from UNPAID to PARTIAL with 8,000 remaining.
  app->findChild<ReceivingSlipScreen*>()->recordPayment(QStringLiteral("1000"));
  settle();
  EXPECT_TRUE(paperText().contains("PARTIAL")) << paperText().toStdString();
  EXPECT_TRUE(paperText().contains("Remaining | Rs 8,000")) << paperText().toStdString();

  go("/vendors");
  auto* list = app->findChild<VendorsScreen*>();
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->payablesCard()->isVisible());
  EXPECT_EQ(find<QLabel>("vendorsPayablesCount")->text(), "1 vendor to pay");
  EXPECT_EQ(find<QLabel>("vendorsPayablesTotal")->text(), "Rs 8,000");
  // The list is captured by reference because the pointer is set again after the second visit to
  // the page; a captured copy would still point at the first visit's screen.
  const auto badges = [&list](const QString& vendorId) {
    QStringList texts;
    for (const Vendor& v : list->shownVendors())
      if (v.id == vendorId)
        for (const auto& pill : list->rowView(v).pills) texts << pill.text;
    return texts;
  };
  EXPECT_EQ(badges("v1"), QStringList{"You owe Rs 8,000"});
  EXPECT_EQ(badges("v2"), QStringList{});  // owed nothing: no badge
  shot("vendors-list-1280x800");

  go("/vendors/v1/payment");
  auto* payment = app->findChild<RecordVendorPaymentScreen*>();
  ASSERT_TRUE(payment);
  // The field opens with the whole debt filled in, written with two decimals.
  EXPECT_EQ(payment->amountField()->text(), "8000.00");
  EXPECT_TRUE(payment->saveButton()->isEnabled());
  // The smallest step above the debt is already too much. The button is disabled by then, so
  // save() is called directly to reach the screen's own check and its message.
  payment->amountField()->setText("8000.01");
  EXPECT_FALSE(payment->saveButton()->isEnabled());
  payment->save();
  EXPECT_EQ(payment->errorLine()->text(), "Cannot exceed the amount owed (Rs 8,000).");
  payment->amountField()->setText("8000");
  shot("vendors-payment-1280x800");
  payment->save();
  settle();
  // 1,000 and 8,000 together cover the 9,000, so the receipt itself becomes paid, not just the
  // vendor's balance.
  EXPECT_EQ(rows("SELECT id FROM stock_receipts WHERE payment_status = 'paid'").size(), 1u);
  go("/vendors");
  // The screen is looked up again after the navigation, and the badges lambda then reads this new
  // pointer.
  list = app->findChild<VendorsScreen*>();
  EXPECT_FALSE(list->payablesCard()->isVisible());
  EXPECT_EQ(badges("v1"), QStringList{});
}

TEST_F(VendorScreens, AddVendorSheetRefusesABlankNameAndKeepsWhatWasTyped) {
  vendorShop();
  start("owner", {1280, 800});
  go("/vendors");
  app->findChild<VendorsScreen*>()->showAddSheet();
  settle();
  auto* sheet = app->findChild<VendorSheet*>();
  ASSERT_TRUE(sheet);
  // Counted before the refused save, so the check does not depend on how many vendors the fixture
  // adds.
  const size_t before = rows("SELECT id FROM vendors").size();
  sheet->nameField()->setText("   ");
  sheet->contactField()->setText("Bilal");
  sheet->phoneField()->setText("0300-765 4321");
  sheet->saveButton()->click();
  settle();
  EXPECT_EQ(sheet->errorLine()->text(), "Vendor name is required.");
  EXPECT_TRUE(sheet->errorLine()->isVisible());
  EXPECT_EQ(rows("SELECT id FROM vendors").size(), before);
  EXPECT_EQ(sheet->contactField()->text(), "Bilal");
  EXPECT_EQ(sheet->phoneField()->text(), "0300-765 4321");
  shot("vendors-add-sheet-error-1280x800");
  // The same sheet is saved again with only the name changed, so the contact and phone stored
  // below are the ones typed before the refusal. The name loses its outer spaces and the phone its
  // dash and space.
  sheet->nameField()->setText("  Lahore Foods ");
  sheet->saveButton()->click();
  settle();
  // A successful save closes the sheet, and after settling it is gone from the widget tree, unlike
  // after the refusal above.
  EXPECT_FALSE(app->findChild<VendorSheet*>());
  const Rows added = rows("SELECT name, contact_person, phone FROM vendors WHERE name = 'Lahore Foods'");
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added.front().text("contact_person"), "Bilal");
  EXPECT_EQ(added.front().text("phone"), "03007654321");
}

// The cart outlives the receive screen, so leaving by system back and opening another vendor shows
// the same line. The app bar's back is the one that throws the cart away.
TEST_F(VendorScreens, AppBarBackEmptiesTheCartSystemBackKeepsIt) {
  vendorShop();
  start("owner", {1280, 800});
  go("/vendors/v1");
  // Pushed on top of the vendor's page, so that system back has a page to return to.
  app->router().push("/vendors/v1/receive");
  settle();
  addSizeLine();
  ASSERT_EQ(rcart().state().itemCount(), 1);
  pressKey(Qt::Key_Left, Qt::AltModifier);  // the shell's system back
  EXPECT_EQ(rcart().state().itemCount(), 1);
  go("/vendors/v2/receive");
  EXPECT_EQ(receiveScreen()->pane()->totalLabel()->text(), "Rs 6,000");  // the cart holds no vendor
  receiveScreen()->findChild<QToolButton*>("pageBack")->click();
  settle();
  EXPECT_TRUE(rcart().state().isEmpty());
  EXPECT_EQ(app->router().location(), "/vendors/v2");
}

// At 800 wide the side pane is hidden and the footer takes its place, but only once the cart holds
// something. The cart itself then opens as a sheet.
TEST_F(VendorScreens, NarrowWindowShowsTheFooterAndTheCartSheet) {
  vendorShop();
  start("owner", {800, 600});
  go("/vendors/v1/receive");
  EXPECT_FALSE(receiveScreen()->pane()->isVisible());
  EXPECT_FALSE(receiveScreen()->footer()->isVisible());
  addSizeLine();
  EXPECT_TRUE(receiveScreen()->footer()->isVisible());
  EXPECT_EQ(find<QLabel>("receiveFooterCount")->text(), "1 item");
  shot("vendors-receive-footer-800x600");
  receiveScreen()->openCartSheet();
  settle();
  // Looked up by object name because the side pane has the same type and still exists while
  // hidden; a search by type alone could return that one.
  auto* sheetPane = app->findChild<ReceivingCartPane*>("receiveCartSheetPane");
  ASSERT_TRUE(sheetPane);
  // Paid is the starting choice, which is why tests that need a debt click the unpaid button
  // first.
  EXPECT_TRUE(sheetPane->paidButton()->isChecked());
  shot("vendors-receive-sheet-800x600");
}

// A refused add returns false, shows a message and puts nothing in the cart. The sheet stays open
// with its fields as typed, so one mistake can be corrected without entering the rest again.
TEST_F(VendorScreens, EntrySheetRefusesBadInputAndKeepsWhatWasTyped) {
  vendorShop();
  start("owner", {1280, 800});
  go("/vendors/v1/receive");
  auto* sheet = openEntry("p-rice");
  ASSERT_TRUE(sheet);
  sheet->qtyField()->setText("0");
  sheet->costField()->setText("12");
  EXPECT_FALSE(sheet->add());
  EXPECT_EQ(snackText(), "Enter a quantity.");
  sheet->qtyField()->setText("3");
  // Every character here is one the field accepts, so typing alone cannot rule this text out; it
  // is refused when the line is added.
  sheet->costField()->setText("1.2.3");
  EXPECT_FALSE(sheet->add());
  EXPECT_EQ(snackText(), "Enter a valid cost.");
  EXPECT_EQ(sheet->qtyField()->text(), "3");
  EXPECT_TRUE(rcart().state().isEmpty());
  sheet->costField()->clear();
  // Real key presses are used because the filter under test acts on typing. Of "4a,b-5" only the 4
  // and the 5 remain.
  QTest::keyClicks(sheet->costField(), "4a,b-5");  // only digits and points get in
  EXPECT_EQ(sheet->costField()->text(), "45");
  ui::BottomSheet::closeWith(sheet);
  settle();
  auto* pack = openEntry("p-sugar");
  pack->selectPack(25);
  pack->qtyField()->setText("2");
  pack->costField()->setText("3000");
  pack->sellField()->setText("150");
  // The cost is for one pack: 3,000 / 25 is 120 a unit. Sold at 150 that leaves 30, and 30 / 150
  // is 20%, so the margin is a share of the selling price, not of the cost. The quantity of 2
  // plays no part.
  EXPECT_EQ(pack->marginLine()->text(), "Margin: 20%");
  shot("vendors-entry-pack-1280x800");
}

TEST_F(VendorScreens, BakeryOpensRawItemsOnItsTab) {
  // The business type is changed before the app starts, so the hub is built with its tabs.
  localStore().execute("UPDATE shops SET business_type = 'bakery' WHERE id = 'shop1'");
  // The stock of 2 lies under the threshold of 5, so the screenshots show an item that is running
  // low.
  insert("raw_items", {{"id", "r1"},
                       {"shop_id", "shop1"},
                       {"name", "Flour"},
                       {"unit", "kg"},
                       {"current_stock", 2.0},
                       {"unit_cost", 120.0},
                       {"low_stock_threshold", 5.0},
                       {"is_active", 1}});
  start("owner", {1280, 800});
  go("/raw-items");
  auto* hub = app->findChild<VendorsHubScreen*>();
  ASSERT_TRUE(hub);
  ASSERT_TRUE(hub->hasTabs());
  // The route alone selects the second tab; nothing has been clicked yet.
  EXPECT_EQ(hub->currentTab(), 1);
  EXPECT_TRUE(hub->tabChip(1)->selectedState());
  EXPECT_FALSE(hub->tabChip(0)->selectedState());
  shot("vendors-raw-items-1280x800");
  ui::applyAppTheme(ui::ThemeMode::dark);
  settle();
  shot("vendors-raw-items-dark-1280x800");
  // The theme belongs to the whole application, so it is put back before the test goes on.
  ui::applyAppTheme(ui::ThemeMode::light);
  settle();
  hub->tabChip(0)->click();
  EXPECT_EQ(hub->currentTab(), 0);
  EXPECT_TRUE(hub->tabChip(0)->selectedState());
  EXPECT_FALSE(hub->tabChip(1)->selectedState());
  EXPECT_TRUE(app->findChild<VendorsScreen*>()->isVisible());
}

// The steps build on each other: the empty cart is shot before a line is added, the slip needs
// that line, and the payment page needs the slip to be unpaid.
TEST_F(VendorScreens, LayoutInEveryLanguage) {
  inEveryLanguageAndSize([this] { vendorShop(); },
                         [this](const QString& look, QSize size) {
                           go("/vendors");
                           shot("vendors-list-" + look);
                           go("/vendors/v1/receive");
                           shot("vendors-receive-empty-" + look);
                           addSizeLine();
                           shot("vendors-receive-" + look);
                           if (look.startsWith("ur-")) {
                             // The line's margin in Urdu, and the line reading from the right with it.
                             const QWidget* line = app->findChild<QWidget*>("receiveCartLine");
                             ASSERT_NE(line, nullptr);
                             QStringList texts;
                             for (const QLabel* l : line->findChildren<QLabel*>()) texts << l->text();
                             const QString all = texts.join(" | ");
                             EXPECT_FALSE(all.contains("margin", Qt::CaseInsensitive)) << all.toStdString();
                             // The size line is recognised by its multiplication sign, and Qt must
                             // judge its text as reading from the right.
                             EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const QString& t) {
                               return t.contains(" × ") && t.isRightToLeft();
                             })) << all.toStdString();
                           }
                           receiveScreen()->openQuickAdd();
                           settle();
                           shot("vendors-quick-add-" + look);
                           ui::BottomSheet::closeWith(app->findChild<QuickAddProductSheet*>());
                           settle();
                           // Below 840 there is no visible side pane, so the purchase is completed
                           // from the cart sheet; at 840 and above the pane's own buttons are
                           // used. Both branches choose unpaid, which leaves a debt for the
                           // payment page.
                           if (size.width() < 840) {
                             receiveScreen()->openCartSheet();
                             settle();
                             app->findChild<ReceivingCartPane*>("receiveCartSheetPane")->unpaidButton()->click();
                             app->findChild<ReceivingCartPane*>("receiveCartSheetPane")->completeButton()->click();
                           } else {
                             receiveScreen()->pane()->unpaidButton()->click();
                             receiveScreen()->pane()->completeButton()->click();
                           }
                           settle();
                           // A failed ASSERT leaves only this callback, not the whole test, but it
                           // does keep the lines after it from using a screen that is not there.
                           ASSERT_TRUE(app->findChild<ReceivingSlipScreen*>());
                           shot("vendors-slip-" + look);
                           go("/vendors/v1/payment");
                           shot("vendors-payment-" + look);
                           go("/vendors/v1");
                           shot("vendors-detail-" + look);
                           go("/vendors/v2");  // the rows of v1's products name v1 under them
                           app->findChild<VendorDetailScreen*>()->linksButton()->click();
                           settle();
                           ASSERT_TRUE(app->findChild<ManageLinksSheet*>());
                           shot("vendors-links-" + look);
                         });
}

// Each tick is written to the database as it is made, with no save step, so the test checks both
// the stored link and the model's check state after every change.
TEST_F(VendorScreens, LinkSheetTicksLinkAtOnceAndAScanNarrowsTheList) {
  vendorShop();
  start("owner", {1280, 800});
  go("/vendors/v2");
  app->findChild<VendorDetailScreen*>()->linksButton()->click();
  settle();
  auto* sheet = app->findChild<ManageLinksSheet*>();
  ASSERT_TRUE(sheet);
  sheet->onScan("8964000999990");  // the milk size's barcode
  settle();
  QListView* view = sheet->list()->list();
  // The scanned barcode belongs to a size, yet the row found is its product, the thing that gets
  // linked.
  ASSERT_EQ(view->model()->rowCount(), 1);
  EXPECT_EQ(rowTexts(view, 0), QStringList{"Fresh Milk"});
  EXPECT_EQ(view->model()->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
  // A click on the row's text is not a tick; a click on the tick links at once.
  const QModelIndex milk = view->model()->index(0, 0);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(milk).center());
  settle();
  EXPECT_TRUE(rows("SELECT id FROM product_vendors WHERE vendor_id = 'v2'").empty());
  QStyleOptionViewItem tick;
  // The tick box is drawn by the style and is no widget of its own, so its place has to be asked
  // for. initFrom fills the option with the view's own rectangle, so the row's rectangle must be
  // set after it.
  tick.initFrom(view);
  tick.widget = view;
  tick.rect = view->visualRect(milk);
  tick.font = view->font();
  // The style lays out the box together with the text, so the option must announce both; without
  // the check indicator there would be no box to locate.
  tick.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
  tick.text = milk.data().toString();
  const QRect box = view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &tick, view);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, box.center());
  settle();
  EXPECT_EQ(rows("SELECT id FROM product_vendors WHERE vendor_id = 'v2' AND product_id = 'p-milk'").size(), 1u);
  EXPECT_EQ(view->model()->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
  shot("vendors-links-1280x800");
  // Space on the current row takes the tick off again.
  view->setFocus();
  // The key acts on the current index, and clicking is not relied on to have set it.
  view->setCurrentIndex(view->model()->index(0, 0));
  QTest::keyClick(view, Qt::Key_Space);
  settle();
  EXPECT_TRUE(rows("SELECT id FROM product_vendors WHERE vendor_id = 'v2'").empty());
  EXPECT_EQ(view->model()->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
  // A search that finds nothing says so.
  sheet->searchField()->setText("no such product");
  settle();
  EXPECT_EQ(sheet->list()->shown(), ui::LiveListView::Shown::empty);
  auto* none = sheet->list()->findChild<QLabel*>("listEmpty");
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->text(), t().vendors.noProductsFound);
}

// Raw items and product sizes are received on one slip. Raw items keep fractions in their stock,
// while sizes are counted in whole pieces, and the numbers below are chosen to show the
// difference.
TEST_F(VendorScreens, BakeryReceivesRawItemsAndSizesFromTheVendorPage) {
  localStore().execute("UPDATE shops SET business_type = 'bakery' WHERE id = 'shop1'");
  vendorShop();
  insert("raw_items", {{"id", "r1"},
                       {"shop_id", "shop1"},
                       {"name", "Flour"},
                       {"unit", "kg"},
                       {"current_stock", 2.0},
                       {"unit_cost", 110.0},
                       {"is_active", 1}});
  // This link ties the flour to the vendor; the flour is then the first line offered and a size of
  // rice the second.
  insert("raw_item_vendors", {{"id", "rl1"}, {"shop_id", "shop1"}, {"raw_item_id", "r1"}, {"vendor_id", "v1"}});
  start("owner", {1280, 800});
  go("/vendors/v1");
  find<ui::Tappable>("vendorReceiveBanner")->setFocus();
  app->router().push("/raw-items/receive", {{"vendorId", "v1"}, {"vendorName", "Ali Traders"}});
  settle();
  auto* screen = app->findChild<ReceiveRawScreen*>();
  ASSERT_TRUE(screen);
  // An ASSERT, because the second entry is read by index just below.
  ASSERT_GE(screen->offered().size(), 2u);
  EXPECT_EQ(screen->vendorLabel()->text(), "Ali Traders");
  EXPECT_EQ(screen->offered()[1].name, "Basmati Rice (5 kg)");
  screen->answer(0, "2.5", "120");
  screen->answer(1, "0.4", "85");  // rounds to no pieces: nothing to receive
  EXPECT_EQ(screen->lineCount(), 1);
  // 0.5 rounds up to one piece, so the line now counts. The total is 2.5 x 120 = 300 plus 1 x 85,
  // which makes 385; the cost is charged for the rounded piece, not for half of one.
  screen->answer(1, "0.5", "85");
  EXPECT_EQ(screen->lineCount(), 2);
  EXPECT_EQ(screen->totalLabel()->text(), "Rs 385");
  shot("vendors-receive-raw-1280x800");
  screen->unpaidButton()->click();
  screen->completeButton()->click();
  settle();
  EXPECT_EQ(snackText(), "Received - slip #1");
  EXPECT_EQ(app->router().location(), "/vendors");  // opened from a vendor: back to the vendors
  // The 2 kg in stock before and the 2.5 kg received make 4.5, stored without rounding.
  EXPECT_DOUBLE_EQ(localStore().get("SELECT current_stock FROM raw_items WHERE id = 'r1'").real("current_stock"), 4.5);
  EXPECT_EQ(rows("SELECT quantity FROM stock_receipt_items").front().integer("quantity"), 1);
  // Both lines were received unpaid on one slip, so there is one credit entry for the slip, not
  // one for each line.
  EXPECT_EQ(rows("SELECT id FROM credit_transactions").size(), 1u);
}

TEST_F(VendorScreens, RawItemSheetAddsAnItemAndRefusesABlankName) {
  localStore().execute("UPDATE shops SET business_type = 'restaurant' WHERE id = 'shop1'");
  start("owner", {1280, 800});
  go("/raw-items");
  // No raw item has been inserted, so the page is empty and offers its own add button.
  find<QPushButton>("rawItemsEmptyAdd")->click();
  settle();
  auto* sheet = app->findChild<RawItemSheet*>();
  ASSERT_TRUE(sheet);
  sheet->nameField()->setText("   ");
  EXPECT_FALSE(sheet->save());
  EXPECT_EQ(sheet->errorLine()->text(), "Name is required.");
  sheet->nameField()->setText("Cooking oil");
  sheet->selectUnit("litre");
  sheet->lowField()->setText("5");
  sheet->costField()->setText("480");
  // The opening amount becomes the item's current stock. At 2.5 against a low level of 5 the new
  // item is already low, which the screenshot at the end shows.
  sheet->openingField()->setText("2.5");
  EXPECT_TRUE(sheet->save());
  settle();
  const Row r = localStore().get("SELECT * FROM raw_items");
  EXPECT_EQ(r.text("name"), "Cooking oil");
  EXPECT_EQ(r.text("unit"), "litre");
  EXPECT_DOUBLE_EQ(r.real("current_stock"), 2.5);
  EXPECT_DOUBLE_EQ(r.real("unit_cost"), 480);
  shot("vendors-raw-items-low-1280x800");
}

// The slip is opened in the light theme and the theme is changed while it is showing, so this also
// covers a repaint of paper already on screen.
TEST_F(VendorScreens, SlipInTheDarkThemeIsStillWhitePaper) {
  vendorShop();
  start("owner", {1280, 800});
  go("/vendors/v1/receive");
  addPackLine();
  receiveScreen()->pane()->completeButton()->click();  // paid
  settle();
  ASSERT_TRUE(app->findChild<ReceivingSlipScreen*>());
  ui::applyAppTheme(ui::ThemeMode::dark);
  settle();
  auto* paper = app->findChild<ReceivingSlipScreen*>()->paper();
  const QImage img = paper->grab().toImage();
  // Sampled close to the left edge and halfway down, where the background should show rather than
  // print.
  EXPECT_EQ(img.pixelColor(4, img.height() / 2), QColor(Qt::white));  // the paper, not the theme
  EXPECT_EQ(paper->rowLines("TOTAL"), 1);
  shot("vendors-slip-dark-1280x800");
  go("/vendors/v1");
  shot("vendors-detail-dark-1280x800");
  // Put back for the tests that run after this one, since the theme is shared by the whole
  // application.
  ui::applyAppTheme(ui::ThemeMode::light);
}

// On an Urdu screen the line naming a product's other suppliers sits under the name, at the
// reading start (the right), beside its truck icon.
TEST_F(VendorScreens, OtherSuppliersLineStartsAtTheRightInUrdu) {
  vendorShop();
  // The language is chosen before the app starts, so the sheet is built in Urdu from the
  // beginning.
  setLanguage(AppLanguage::urdu);
  start("owner", {1280, 800});
  go("/vendors/v2");
  app->findChild<VendorDetailScreen*>()->linksButton()->click();
  settle();
  auto* sheet = app->findChild<ManageLinksSheet*>();
  ASSERT_TRUE(sheet);
  QListView* view = sheet->list()->list();
  // The row is found by the product's key, so the test does not depend on how the list is sorted.
  const int row = rowOfKey(view, "p-rice", ui::LiveListModelBase::KeyRole);
  ASSERT_GE(row, 0);
  // Makes sure the model has a suppliers text for this row; without it the pixel search below
  // would be looking for a line that was never due.
  ASSERT_FALSE(view->model()->index(row, 0).data(LinkListModel::AlsoSuppliedRole).toString().isEmpty());
  const QRect r = view->visualRect(view->model()->index(row, 0));
  const QImage img = view->viewport()->grab().toImage();
  // The row's bottom left corner serves as the background colour. It is taken from the picture
  // itself, so no theme colour is written into the test.
  const QColor bg = img.pixelColor(r.left() + 1, r.bottom() - 1);
  // The bounds start inside out: while nothing is found, maxX stays -1 and minX stays at the right
  // edge. That minX alone would pass the final check, so maxX is tested first.
  int minX = r.right(), maxX = -1;
  // Only the lowest 35% of the row is searched, which keeps the product's name out of the result.
  // In a row 60 pixels high that is the last 21 pixel lines before the bottom one.
  for (int y = r.bottom() - r.height() * 35 / 100; y < r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const QColor p = img.pixelColor(x, y);
      // The three channel differences are added up, so faint shading does not count as text: 30 in
      // each channel makes 90 and is ignored, 31 in each makes 93 and counts.
      if (std::abs(p.red() - bg.red()) + std::abs(p.green() - bg.green()) + std::abs(p.blue() - bg.blue()) > 90) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
      }
    }
  ASSERT_GE(maxX, 0) << "no line under the name";
  // minX is the leftmost marked pixel, so the whole line, icon included, has to lie in the right
  // half of the row.
  EXPECT_GT(minX, r.center().x()) << "the line's text starts on the left";
}
