// The counter's screens rendered offscreen as a shop sees them, written as PNG files into the
// build folder's screenshots/ to be looked at, and put through the layout check (cut lines,
// cut labels and buttons, children outside their parent) in each language and size.
#include "features/checkout/SaleCompleteOverlay.h"
#include "features/checkout/UdhariAmountSheet.h"
#include "features/counter/CartPane.h"
#include "features/counter/CounterFixture.h"
#include "features/counter/ProductBrowser.h"
#include "features/counter/VariantPickerSheet.h"
#include "features/counter/WeightEntrySheet.h"
#include "support/gui/CheckedShot.h"
#include "support/gui/LayoutCheck.h"
#include "support/gui/UrduFigures.h"
#include "ui/widgets/CustomerPickerSheet.h"

#include <QDir>
#include <QFontInfo>
#include <QLabel>
#include <QRegularExpression>
#include <algorithm>
#include <optional>

using namespace zanvo;
using namespace zanvo::features;
using namespace zanvo::test;

namespace {

// Each test seeds one stocked shop, opens the counter over it, drives the screens through their
// own methods, clicks or keys, and takes a picture at each stage worth seeing. The seeding comes
// first, then the language, then the start of the app, and the cart is filled only once the sale
// screen is open. Every picture goes through one helper that lets the app settle and clears the
// snack bar, so tests need no settling of their own just before it. Figures in Urdu, the side on
// which Latin names start and the cart sheet's row count are asserted beside the pictures.
class SaleShots : public CounterTest {
protected:
  // A kiryana shop of some size: categories, sizes, weighed goods, deals, customers.
  void shop() {
    insert("categories", {{"id", "cat3"}, {"shop_id", "shop1"}, {"name", "Beverages"}, {"display_order", 3}});
    insert("categories", {{"id", "cat4"}, {"shop_id", "shop1"}, {"name", "Snacks & biscuits"}, {"display_order", 4}});
    insert("categories", {{"id", "cat5"}, {"shop_id", "shop1"}, {"name", "Cleaning"}, {"display_order", 5}});
    struct P {
      const char* id;
      const char* name;
      const char* cat;
      const char* brand;
      std::vector<std::tuple<const char*, double, int>> sizes;
    };
    // Order matters here: barcodes are numbered by running through the sizes from top to bottom,
    // so a size inserted in the middle shifts the code of each one after it and changes what
    // fillCart() scans. A null brand is stored as a null value, as for Pepsi and Surf Excel.
    const std::vector<P> products = {
        {"p1", "Basmati Rice Super Kernel", "cat1", "Guard", {{"5 kg", 1650, 24}, {"1 kg", 350, 8}}},
        {"p2", "Cooking Oil", "cat1", "Dalda", {{"1 L", 560, 3}, {"5 L", 2650, 12}}},
        {"p3", "Tapal Danedar", "cat3", "Tapal", {{"190 g", 480, 15}, {"95 g", 250, 0}}},
        {"p4", "Olpers Milk", "cat2", "Olpers", {{"1 L", 290, 40}}},
        {"p5", "Pepsi", "cat3", nullptr, {{"1.5 L", 180, 30}, {"500 ml", 90, 48}}},
        {"p6", "Lays Masala", "cat4", "Lays", {{"Family", 150, 20}}},
        {"p7", "Surf Excel", "cat5", nullptr, {{"1 kg", 720, 9}}},
        {"p8", "Sooper Biscuits", "cat4", "Peek Freans", {{"Ticky pack", 60, 100}}},
        {"p9", "National Salt", "cat1", "National", {{"800 g", 75, 50}}},
        {"p10", "Shan Biryani Masala", "cat1", "Shan", {{"50 g", 140, 22}}},
        {"p11", "Nestle Water", "cat3", "Nestle", {{"1.5 L", 100, 60}}},
        {"p12", "Colgate Toothpaste", "cat5", "Colgate", {{"Large", 330, 10}}},
    };
    // Counts sizes across all products, not within one. Rice takes 8964000000001 and
    // 8964000000002, so Cooking Oil's 1 L gets 8964000000003.
    int n = 0;
    for (const P& p : products) {
      addProduct(p.id, p.name, p.cat, {}, true, p.brand ? QVariant(p.brand) : QVariant());
      // Restarts for each product and forms the size's id: the first size of p4 is "p4-0", the id
      // the deal items below refer to. The increment follows the call, so the id and the display
      // order agree.
      int order = 0;
      for (const auto& [label, price, stock] : p.sizes)
        addSize(QString(p.id) + "-" + QString::number(order), p.id, label, price, stock,
                QString::number(8964000000000 + ++n), order),
            ++order;
    }
    addWeighed("w1", "Loose Sugar", "kg", 165, 12500, "2000000000017");
    addWeighed("w2", "Daal Chana", "kg", 320, 8000);
    // The deal costs 700 where its parts cost 2 x 290 + 480 = 1060 apart.
    insert("deals", {{"id", "d1"}, {"shop_id", "shop1"}, {"name", "Breakfast deal"}, {"price", 700}, {"is_active", 1}});
    insert("deal_items",
           {{"id", "di1"}, {"shop_id", "shop1"}, {"deal_id", "d1"}, {"product_variant_id", "p4-0"}, {"quantity", 2}});
    insert("deal_items",
           {{"id", "di2"}, {"shop_id", "shop1"}, {"deal_id", "d1"}, {"product_variant_id", "p3-0"}, {"quantity", 1}});
    insert("deals", {{"id", "d2"}, {"shop_id", "shop1"}, {"name", "Party pack"}, {"price", 1000}, {"is_active", 1}});
    addCustomer("c1", "Bashir Ahmed", "03001234567", 10000);
    // The 9200 owed lies close under the 10000 given for the same customer, so the 500 put on
    // credit in the checkout test brings it to 9700.
    addBalance("c1", 9200);
  }
  // The counter at 1280x800 over the shop above, signed in as `role`, in `language` when given.
  void openCounter(const char* role = "owner", std::optional<AppLanguage> language = std::nullopt) {
    shop();
    // Set before the app starts, so the first build of the screens is already in this language.
    // Without a value the fixture's language stays as it is.
    if (language) setLanguage(*language);
    start(role, {1280, 800});
    go("/sale/new");
  }
  void fillCart() {
    // By the numbering in shop() these are rice 5 kg, oil 1 L twice, Tapal 95 g (stock 0), milk,
    // Lays, Surf Excel and salt.
    for (const char* code : {"8964000000001", "8964000000003", "8964000000003", "8964000000006", "8964000000007",
                             "8964000000010", "8964000000011", "8964000000013"})
      saleScreen()->addScannedBarcode(code);
    const auto& cat = *saleScreen()->catalogue();
    // The index is dereferenced without a check, so w1 must already be in the loaded catalogue:
    // shop() has to run before the screen opens.
    cart().addWeighed(cat.product(*cat.indexOf("w1")), 750);
    // Written out by hand to match the rows of d1 in shop(): the same price, sizes and quantities.
    // A change to the deal there has to be made here too.
    Deal deal{"d1", "Breakfast deal", 700, 2};
    cart().addDeal(deal, {DealComponent{"p4-0", "Olpers Milk", QString("1 L"), 290, 2},
                          DealComponent{"p3-0", "Tapal Danedar", QString("190 g"), 480, 1}});
    settle();
  }
  void shot(const QString& name) {
    settle();
    // Cleared after settling, since pending work may still raise a bar, and a bar left up would
    // hide part of the picture.
    ui::SnackBarHost::instance()->clear();
    checkedShot(app.get(), name);
  }
};

}  // namespace

TEST_F(SaleShots, NewSaleWideWithACartAndNarrowWithTheFooter) {
  openCounter();
  fillCart();
  shot("sale-new-1280x800");
  app->resize(800, 600);
  shot("sale-new-800x600");
  // Where the cards are narrowest: five columns beside the cart on a small window; the chips'
  // row with its scroll buttons on the smallest one.
  for (const QSize size : {QSize(860, 600), QSize(640, 600)}) {
    app->resize(size);
    // The size is part of the name, so one picture does not overwrite another.
    shot(QString("sale-new-%1x%2").arg(size.width()).arg(size.height()));
  }
}

TEST_F(SaleShots, WeightSheet) {
  openCounter();
  const auto& cat = *saleScreen()->catalogue();
  auto* sheet = showWeightEntrySheet(*c, cat.product(*cat.indexOf("w1")), {});
  // The keys go in digit by digit and make 750, the same amount fillCart() adds for this product.
  for (const char* k : {"7", "5", "0"}) sheet->press(k);
  shot("sale-weight-sheet");
  app->resize(800, 600);
  shot("sale-weight-sheet-800x600");
}

TEST_F(SaleShots, CheckoutWithUdhariAndTheCreditPanel) {
  openCounter();
  fillCart();
  saleScreen()->openCheckout();
  settle();
  auto* checkout = checkoutScreen();
  ASSERT_NE(checkout, nullptr);
  // Choosing udhari with no customer picked yet brings up the customer picker, and picking one
  // leads on to the amount sheet. Each sheet is looked up only after settling.
  checkout->selectMethod("udhari");
  settle();
  auto* picker = app->findChild<ui::CustomerPickerSheet*>();
  ASSERT_NE(picker, nullptr);
  shot("checkout-customer-picker");
  picker->pick(picker->rows()[0].customer);
  settle();
  auto* sheet = app->findChild<UdhariAmountSheet*>();
  ASSERT_NE(sheet, nullptr);
  // The custom preset comes before the keys, so that 5, 0, 0 is entered as an amount of 500.
  sheet->choose(UdhariPreset::custom);
  for (const char* k : {"5", "0", "0"}) sheet->press(k);
  shot("checkout-udhari-sheet");
  sheet->confirm();
  settle();
  shot("checkout-udhari-1280x800");
  app->resize(800, 600);
  shot("checkout-udhari-800x600");
}

TEST_F(SaleShots, SaleCompleteOverlay) {
  openCounter();
  fillCart();
  saleScreen()->openCheckout();
  settle();
  checkoutScreen()->completeSale();
  settle();
  // Checked before the picture, which would otherwise show the checkout screen under the overlay's
  // name.
  ASSERT_NE(app->findChild<SaleCompleteOverlay*>(), nullptr);
  shot("checkout-sale-complete");
}

TEST_F(SaleShots, NewSaleInUrduAndRomanUrdu) {
  openCounter("owner", AppLanguage::urdu);
  fillCart();
  EXPECT_EQ(app->layoutDirection(), Qt::RightToLeft);
  shot("sale-new-urdu-1280x800");
  app->resize(800, 600);
  shot("sale-new-urdu-800x600");
  for (const QSize size : {QSize(860, 600), QSize(640, 600)}) {
    app->resize(size);
    shot(QString("sale-new-urdu-%1x%2").arg(size.width()).arg(size.height()));
  }
  // The loop above leaves the window 640 wide; without this the checkout picture would not have
  // the size in its name.
  app->resize(800, 600);
  settle();
  // The list is joined and compared with an empty text, so a failure prints the offending figures
  // rather than a bare false.
  EXPECT_EQ(zanvo::testing::figuresInTheUrduFace(app.get()).join(", ").toStdString(), "") << "new sale";
  saleScreen()->openCheckout();
  settle();
  shot("checkout-urdu-800x600");
  EXPECT_EQ(zanvo::testing::figuresInTheUrduFace(app.get()).join(", ").toStdString(), "") << "checkout";
  checkoutScreen()->completeSale();
  // No settling is needed after completing the sale, because shot() does it first; the figures
  // check below relies on that as well.
  shot("checkout-sale-complete-urdu");
  EXPECT_EQ(zanvo::testing::figuresInTheUrduFace(app.get()).join(", ").toStdString(), "") << "sale complete";
}

// The size sheet of a product with a Latin name on an Urdu screen, on a small window: the name
// and the sizes start at the reading side, whole.
TEST_F(SaleShots, SizeSheetWithLatinNamesInUrdu) {
  openCounter("owner", AppLanguage::urdu);
  app->resize(800, 600);
  settle();
  for (const char* name : {"Pepsi", "Basmati Rice Super Kernel"}) {
    auto* browser = saleScreen()->browser();
    // Five letters are enough to single out one product: "Pepsi" stays whole and the rice becomes
    // "Basma", which also ends up in the picture's name in lower case.
    browser->searchField()->setText(QString::fromLatin1(name).left(5));
    settle();
    ASSERT_EQ(browser->model()->rowCount(), 1) << name;
    // Return has to reach the grid and its one card, not the search field that was just filled.
    // Both products have two sizes, so there is a choice to show.
    browser->focusGrid();
    pressKey(Qt::Key_Return);
    auto* picker = app->findChild<VariantPickerSheet*>();
    ASSERT_NE(picker, nullptr) << name;
    shot(QString("size-sheet-urdu-%1-800x600").arg(QString::fromLatin1(name).left(5).toLower()));
    auto* title = picker->findChild<QLabel*>("sizeSheetTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(zanvo::testing::inkInRightHalf(title)) << name;
    for (QLabel* size : picker->findChildren<QLabel*>("sizeLabel")) {
      EXPECT_TRUE(zanvo::testing::inkInRightHalf(size)) << size->text().toStdString();
    }
    pressKey(Qt::Key_Escape);
    settle();
    // The sheet must be gone before the next round, or findChild could return the old product's
    // sheet.
    ASSERT_EQ(app->findChild<VariantPickerSheet*>(), nullptr) << name;
  }
}

TEST_F(SaleShots, NewSaleAsSalespersonInRomanUrdu) {
  openCounter("salesperson", AppLanguage::romanUrdu);
  fillCart();
  shot("sale-new-roman-urdu-salesperson");
}

// The parameter serves twice, as the choice of language and as the end of the picture's name.
class CartSheetShots : public SaleShots, public ::testing::WithParamInterface<const char*> {};

// The narrow layouts' cart sheet over a cart of several lines (a deal, sizes, a weighed line).
TEST_P(CartSheetShots, NarrowCartSheet) {
  const QString language = GetParam();
  // A text other than "urdu" or "romanUrdu" falls through to English, so a new language needs its
  // own branch here as well as a value in the list below.
  const AppLanguage lang = language == "urdu"        ? AppLanguage::urdu
                           : language == "romanUrdu" ? AppLanguage::romanUrdu
                                                     : AppLanguage::english;
  openCounter("owner", lang);
  app->resize(800, 600);
  fillCart();
  // The summary is clicked at 800x600, after the resize, since it belongs to the narrow layout.
  QTest::mouseClick(app->findChild<QWidget*>("cartSummary"), Qt::LeftButton);
  settle();
  auto* sheet = app->findChild<QWidget*>("cartSheet");
  ASSERT_NE(sheet, nullptr);
  auto* pane = sheet->findChild<CartPane*>();
  ASSERT_NE(pane, nullptr);
  // Ties the sheet's rows to the cart's own count, so a line left out of the sheet fails even if
  // the picture looks right.
  EXPECT_EQ(pane->lines().rowCount(), cartState().itemCount());
  shot("sale-cart-sheet-" + language);
}

INSTANTIATE_TEST_SUITE_P(Languages, CartSheetShots, ::testing::Values("english", "urdu", "romanUrdu"));
