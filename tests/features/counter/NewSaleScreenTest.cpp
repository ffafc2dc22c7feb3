// The new-sale screen driven as a cashier drives it: a scanner's bursts, the search field,
// the grid, the weight sheet, the size picker and the cart's steppers and quantity prompt,
// with bad input refused in words and nothing lost from the cart.
#include "features/counter/CartPane.h"
#include "features/counter/ProductBrowser.h"
#include "features/counter/VariantPickerSheet.h"
#include "features/counter/WeightEntrySheet.h"
#include "features/counter/CounterFixture.h"
#include "ui/widgets/Keypad.h"
#include "ui/widgets/ModalOverlay.h"
#include "ui/widgets/ScanCapture.h"

#include <QGlyphRun>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QToolButton>

using namespace zanvo;
using namespace zanvo::features;
using namespace zanvo::test;

namespace {

// Drives the counter screen of a small seeded shop and checks what comes out both in the cart's
// state and in the widgets. openCounter() must run before the other helpers, since they need the
// sale screen. scan() sends keys through the scan capture, piecesOf() reads the cart behind the
// screen, and shown() reads what the cart pane displays, so a test can tell a wrong cart from a
// stale row.
class NewSaleTest : public CounterTest {
protected:
  // Returns void because the ASSERT_ macros can only be used in functions without a return value.
  // The shop is filled before start(), and the default window is wide enough for the cart pane
  // beside the grid; pass a smaller size for the footer layout.
  void openCounter(const QString& role = "owner", QSize size = {1280, 800}) {
    smallShop();
    start(role, size);
    go("/sale/new");
    ASSERT_NE(saleScreen(), nullptr);
    settle();
  }
  // Types like a scanner: each key 5 ms after the one before, then Enter.
  void scan(const QString& code) {
    // Keys go to whichever widget has the focus, so the capture is focused first; after a click on
    // a row or the search field the burst could otherwise land there.
    saleScreen()->scanCapture()->setFocus();
    typeKeys(code, 5);
    pressKey(Qt::Key_Return);
  }
  qint64 piecesOf(const QString& sizeId) {
    // Gives the quantity of the first line with this size and does not add up several lines. Lines
    // without a variant are skipped, and 0 means either no such line or a line without a piece
    // count, so check cartState().items where that difference matters.
    for (const auto& i : cartState().items)
      if (i.variant && i.variant->id == sizeId) return i.quantity.value_or(0);
    return 0;
  }
  // What a row of `pane` shows: the stepper's number, the quantity and line total, the pane's total.
  static QString shown(CartPane* pane, QWidget* row) {
    // Joins three labels so that one comparison catches a row updated only in part: two pieces of
    // milk at Rs 220 read "2 | 2 · Rs 440 | Rs 440". The row must be one of this pane's, or the
    // total belongs to another list.
    return row->findChild<QPushButton*>("qtyValue")->text() + " | " + row->findChild<QLabel*>("cartRowDetail")->text() +
           " | " + pane->findChild<QLabel*>("cartTotal")->text();
  }
};

}  // namespace

TEST_F(NewSaleTest, ThirteenDigitsFiveMsApartThenEnterAddASize) {
  openCounter();
  scan("8964000123458");
  EXPECT_EQ(piecesOf("v-rice1"), 1);
  EXPECT_EQ(snackText(), "Added Basmati Rice");
  // A repeated scan raises the quantity of the existing line: two pieces, but still one item.
  scan("8964000123458");
  EXPECT_EQ(piecesOf("v-rice1"), 2);
  EXPECT_EQ(cartState().items.size(), 1u);
}

TEST_F(NewSaleTest, SlowTypingShortCodesAndUnknownCodes) {
  openCounter();
  // Keys 200 ms apart never make a code.
  saleScreen()->scanCapture()->setFocus();
  typeKeys("8964000123458", 200);
  pressKey(Qt::Key_Return);
  EXPECT_TRUE(cartState().isEmpty());
  // Three characters or fewer are ignored; the search field looks them up.
  scan("123");
  EXPECT_TRUE(cartState().isEmpty());
  // Ignored here means silently, with no message at all, unlike the unknown code below, which is
  // long enough to be looked up and is named in the answer.
  EXPECT_EQ(snackText(), "");
  scan("4006381333931");
  EXPECT_EQ(snackText(), "No product found for that barcode · 4006381333931");
  EXPECT_TRUE(cartState().isEmpty());
}

TEST_F(NewSaleTest, ABarcodeOfTwoHundredCharactersIsRefusedInWords) {
  openCounter();
  scan("8964000123458");
  const QString huge = QString("7").repeated(200);
  scan(huge);
  EXPECT_TRUE(snackText().startsWith("No product found for that barcode · 7777"));
  // The fixed words take 36 characters, so the message with the whole code would be 236 long. The
  // limit of 120 holds only if the code is shortened for display.
  EXPECT_LT(snackText().size(), 120);
  EXPECT_EQ(piecesOf("v-rice1"), 1);  // nothing lost
  // The same code submitted from the search field.
  auto* field = saleScreen()->browser()->searchField();
  field->setText(huge);
  QTest::keyClick(field, Qt::Key_Return);
  settle();
  EXPECT_TRUE(snackText().startsWith("No product found"));
  // The field is emptied even though the lookup failed, so the next code does not get appended to
  // the refused one.
  EXPECT_TRUE(field->text().isEmpty());
  EXPECT_EQ(cartState().items.size(), 1u);
}

TEST_F(NewSaleTest, BarcodePathTable) {
  openCounter();
  // A product's own barcode with one size adds it; a weighed product's opens the weight sheet.
  saleScreen()->addScannedBarcode("5000000000011");
  // This is the milk product's own barcode, not that of its size. The duplicate check further down
  // uses the size's barcode and so expects the count to go from 1 to 2.
  EXPECT_EQ(piecesOf("v-milk"), 1);
  saleScreen()->addScannedBarcode("2000000000017");
  settle();
  EXPECT_NE(app->findChild<WeightEntrySheet*>(), nullptr);
  ui::BottomSheet::closeWith(app->findChild<WeightEntrySheet*>());
  settle();
  // A size barcode wins over another product's own barcode.
  addProduct("p-dup", "Aaa Duplicate", "cat1", "8964000999990");
  addSize("v-dup", "p-dup", "Small", 10, 5);
  settle();
  saleScreen()->addScannedBarcode("8964000999990");
  EXPECT_EQ(piecesOf("v-milk"), 2);
  EXPECT_EQ(piecesOf("v-dup"), 0);
}

TEST_F(NewSaleTest, SevenFiveZeroOnAKgProductShowsSevenFiftyGramsAndRs150) {
  openCounter();
  auto* browser = saleScreen()->browser();
  browser->searchField()->setText("loose");
  settle();
  // The search must leave exactly one row, because Return in the grid then has only the loose
  // sugar to open.
  ASSERT_EQ(browser->model()->rowCount(), 1);
  browser->focusGrid();
  pressKey(Qt::Key_Return);
  auto* sheet = app->findChild<WeightEntrySheet*>();
  ASSERT_NE(sheet, nullptr);
  for (const char* k : {"7", "5", "0"}) QTest::mouseClick(sheet->findChild<QPushButton*>(QString("key_") + k), Qt::LeftButton);
  settle();
  // The digits are read as grams although the product is sold by the kilogram. Rs 150 for 750 g
  // comes from a rate of Rs 200 per kg: 200 × 750 / 1000.
  EXPECT_EQ(sheet->findChild<QLabel*>("weightQuantity")->text(), "750 g");
  EXPECT_EQ(sheet->findChild<QLabel*>("weightTotal")->text(), "Rs 150");
  auto* add = sheet->findChild<QPushButton*>("weightAdd");
  EXPECT_EQ(add->text(), "Add to cart - Rs 150");
  EXPECT_TRUE(add->isEnabled());
  EXPECT_EQ(sheet->stockLine(), "In stock: 5 kg");
  QTest::mouseClick(add, Qt::LeftButton);
  settle();
  ASSERT_EQ(cartState().items.size(), 1u);
  // The cart keeps the weight in whole grams, not as a fraction of a kilogram. Adding also closes
  // the sheet, which the next check relies on.
  EXPECT_EQ(cartState().items[0].quantityGrams, 750);
  EXPECT_EQ(app->findChild<WeightEntrySheet*>(), nullptr);
}

TEST_F(NewSaleTest, WeightSheetRefusesMoreThanTheStockLeft) {
  openCounter();
  const auto& cat = *saleScreen()->catalogue();
  const Product sugar = cat.product(*cat.indexOf("p-sugar"));
  // addWeighed() gives something that tests true when it refuses, so ASSERT_FALSE means the line
  // went in. With 4,600 g of the 5 kg in the cart, 400 g are left for the sheet to offer.
  ASSERT_FALSE(cart().addWeighed(sugar, 4600));
  auto* sheet = showWeightEntrySheet(*c, sugar, {});
  ASSERT_NE(sheet, nullptr);
  for (const char* k : {"5", "0", "0"}) sheet->press(k);
  EXPECT_EQ(sheet->stockLine(), "Only 400 g of Loose Sugar in stock. Receive stock first.");
  EXPECT_FALSE(sheet->canAdd());
  // Three backspaces take back the three digits of 500, so the next entry is 400 and not 500400.
  // Exactly the remaining 400 g is still allowed; the limit is inclusive.
  sheet->press(ui::kBackspaceKey);
  sheet->press(ui::kBackspaceKey);
  sheet->press(ui::kBackspaceKey);
  for (const char* k : {"4", "0", "0"}) sheet->press(k);
  EXPECT_TRUE(sheet->canAdd());
  // A ninth digit is ignored.
  for (int i = 0; i < 10; ++i) sheet->press("9");
  // The entry already holds 400, so only five of the ten nines fit and the rest are dropped.
  EXPECT_EQ(sheet->entry().text().size(), 8);
  ui::BottomSheet::closeWith(sheet);
  settle();
}

// Where the label draws each character of `part` of its text, left to right on the screen,
// laid out as the label lays it out (its font and direction, one line).
static QList<qreal> drawnAt(const QLabel* label, const QString& part) {
  const QString text = label->text();
  const qsizetype from = text.indexOf(part);
  // An empty list stands for failure, here and for glyphs that cannot be placed. The caller's
  // check on the number of positions turns it into a failed test.
  if (from < 0) return {};
  QTextLayout layout(text, label->font());
  QTextOption option;
  // The direction has to come from the label: the same text laid out left to right would give a
  // different order of number and unit.
  option.setTextDirection(label->layoutDirection());
  layout.setTextOption(option);
  layout.beginLayout();
  // The width is far beyond any label's, so the sentence stays on one line and the x positions can
  // be compared with each other. Their absolute values mean nothing for the real label.
  layout.createLine().setLineWidth(100000);
  layout.endLayout();
  QList<qreal> xs;
  for (qsizetype i = from; i < from + part.size(); ++i) {
    // Spaces give no position, so "5 kg" yields three values, for 5, k and g.
    if (part[i - from].isSpace()) continue;
    const QList<QGlyphRun> runs = layout.glyphRuns(int(i), 1);
    if (runs.size() != 1 || runs[0].positions().isEmpty()) return {};
    xs << runs[0].positions().front().x();
  }
  return xs;
}

// On an Urdu screen the weight sheet's stock line draws the amount in its own order: "5 kg",
// the figure left of its unit, not "kg 5" at the far end of the sentence.
TEST_F(NewSaleTest, UrduWeightSheetDrawsTheStockAmountInItsOwnOrder) {
  // The language is chosen before the counter opens, so the screen and the sheet are built in it.
  setLanguage(AppLanguage::urdu);
  openCounter();
  const auto& cat = *saleScreen()->catalogue();
  auto* sheet = showWeightEntrySheet(*c, cat.product(*cat.indexOf("p-sugar")), {});
  ASSERT_NE(sheet, nullptr);
  settle();
  auto* stock = sheet->findChild<QLabel*>("weightStock");
  ASSERT_NE(stock, nullptr);
  // Without this the order check would prove nothing, since a left-to-right label draws "5 kg"
  // correctly anyway.
  ASSERT_EQ(stock->layoutDirection(), Qt::RightToLeft);
  const QList<qreal> xs = drawnAt(stock, "5 kg");
  ASSERT_EQ(xs.size(), 3) << stock->text().toStdString();
  EXPECT_TRUE(xs[0] < xs[1] && xs[1] < xs[2])
      << stock->text().toStdString() << ": 5 at " << xs[0] << ", k at " << xs[1] << ", g at " << xs[2];
  ui::BottomSheet::closeWith(sheet);
  settle();
}

TEST_F(NewSaleTest, SizePickerListsByDisplayOrderAndAddsOnePiece) {
  openCounter();
  auto* browser = saleScreen()->browser();
  browser->searchField()->setText("basm");
  settle();
  ASSERT_EQ(browser->model()->rowCount(), 1);
  browser->focusGrid();
  pressKey(Qt::Key_Return);
  auto* picker = app->findChild<VariantPickerSheet*>();
  ASSERT_NE(picker, nullptr);
  ASSERT_EQ(picker->sizes().size(), 2u);
  EXPECT_EQ(picker->sizes()[0].sizeLabel, "5 kg");
  // The size's number key chooses it.
  pressKey(Qt::Key_2);
  // The number keys follow the listed order, counted from one. The 5 kg size is listed first, so 2
  // takes the second size, v-rice1, and the picker closes by itself.
  EXPECT_EQ(piecesOf("v-rice1"), 1);
  EXPECT_EQ(app->findChild<VariantPickerSheet*>(), nullptr);
}

TEST_F(NewSaleTest, StepperAndQuantityPromptRefuseBadInputAndKeepTheCart) {
  openCounter();
  saleScreen()->addScannedBarcode("8964000999990");
  saleScreen()->addScannedBarcode("8964000999990");
  settle();
  ASSERT_EQ(piecesOf("v-milk"), 2);
  auto* row = saleScreen()->cartPane()->rowFor(cartState().items[0].lineId);
  ASSERT_NE(row, nullptr);
  auto* value = row->findChild<QPushButton*>("qtyValue");
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->text(), "2");
  struct Case {
    const char* typed;
    const char* message;
  };
  // A null message means the wording is left open, but some visible text is still required. The
  // last entry is beyond the range of a 32-bit integer, so it must be refused and not wrap round
  // to a small number.
  const Case bad[] = {
      {"abc", "Enter the quantity in digits."},
      {"-3", nullptr},
      {"2.5", nullptr},
      {"99999999999", nullptr},
  };
  for (const Case& k : bad) {
    QTest::mouseClick(value, Qt::LeftButton);
    settle();
    auto* field = app->findChild<QLineEdit*>("quantityField");
    ASSERT_NE(field, nullptr) << k.typed;
    field->setText(k.typed);
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    auto* error = app->findChild<QLabel*>("quantityError");
    ASSERT_NE(error, nullptr) << k.typed;
    EXPECT_TRUE(error->isVisible()) << k.typed;
    EXPECT_FALSE(error->text().isEmpty()) << k.typed;
    if (k.message) {
      EXPECT_EQ(error->text(), k.message);
    }
    EXPECT_EQ(piecesOf("v-milk"), 2) << k.typed;
    // A refused entry leaves the prompt open, so Esc closes it before the next case clicks the
    // number again.
    QTest::keyClick(field, Qt::Key_Escape);
    settle();
    EXPECT_EQ(app->findChild<QLineEdit*>("quantityField"), nullptr) << k.typed;
  }
  // A quantity above the stock is refused by the cart with its sentence.
  QTest::mouseClick(value, Qt::LeftButton);
  settle();
  auto* field = app->findChild<QLineEdit*>("quantityField");
  // One more than the 30 in stock. It is a valid number, so the refusal comes as a snack and not
  // in the prompt's own error label.
  field->setText("31");
  QTest::keyClick(field, Qt::Key_Return);
  settle();
  EXPECT_EQ(piecesOf("v-milk"), 2);
  EXPECT_EQ(snackText(), "Only 30 of Fresh Milk (1 L) in stock. Receive stock first.");
  // 0 removes the line.
  QTest::mouseClick(value, Qt::LeftButton);
  settle();
  // The field is looked up again because a closed prompt takes its field with it, and the old
  // pointer must not be reused.
  field = app->findChild<QLineEdit*>("quantityField");
  field->setText("0");
  QTest::keyClick(field, Qt::Key_Return);
  settle();
  EXPECT_TRUE(cartState().isEmpty());
}

TEST_F(NewSaleTest, NarrowWindowShowsTheFooterOnlyWithACart) {
  openCounter("owner", {800, 600});
  EXPECT_FALSE(saleScreen()->wideLayout());
  auto* footer = find<QWidget>("cartFooter");
  ASSERT_NE(footer, nullptr);
  // The footer is there from the start and merely hidden, so the check is on its visibility and
  // not on whether it can be found.
  EXPECT_FALSE(footer->isVisible());
  saleScreen()->addScannedBarcode("8964000999990");
  settle();
  EXPECT_TRUE(footer->isVisible());
  EXPECT_EQ(footer->findChild<QLabel*>("footerTotal")->text(), "Rs 220");
  EXPECT_EQ(footer->findChild<QLabel*>("cartBadge")->text(), "1");
}

TEST_F(NewSaleTest, LeavingAsksOnlyWithACartAndASalespersonHasNoBackArrow) {
  openCounter();
  saleScreen()->addScannedBarcode("8964000999990");
  settle();
  // This Esc reaches the screen and raises the question; the next one reaches the question itself.
  // The location is checked after both, as neither may leave the counter.
  pressKey(Qt::Key_Escape);
  EXPECT_EQ(app->router().location(), "/sale/new");
  auto* stay = find<QPushButton>("confirmNo");
  ASSERT_NE(stay, nullptr);
  EXPECT_EQ(stay->text(), "Stay");
  EXPECT_EQ(find<QLabel>("confirmBody")->text(), "You have 1 item(s) in the cart. Going back will discard them.");
  pressKey(Qt::Key_Escape);  // Esc answers no
  EXPECT_EQ(app->router().location(), "/sale/new");
  EXPECT_FALSE(cartState().isEmpty());
  // Now the question is answered with yes, which discards the cart and goes home. Both effects are
  // checked, since leaving with a filled cart would carry it into the next sale.
  saleScreen()->leave();
  settle();
  QTest::mouseClick(find<QPushButton>("confirmYes"), Qt::LeftButton);
  settle();
  EXPECT_EQ(app->router().location(), "/home");
  EXPECT_TRUE(cartState().isEmpty());
}

TEST_F(NewSaleTest, SalespersonTitleBar) {
  openCounter("salesperson");
  EXPECT_EQ(app->router().location(), "/sale/new");
  EXPECT_FALSE(find<QToolButton>("saleBack")->isVisible());
  EXPECT_EQ(find<QLabel>("saleHello")->text(), "Hello, Ali");
  EXPECT_TRUE(find<QToolButton>("saleLock")->isVisible());
  // The cart is empty, so no question could be holding the salesperson here; Esc simply has
  // nowhere to go for this role.
  pressKey(Qt::Key_Escape);
  EXPECT_EQ(app->router().location(), "/sale/new");
}

TEST_F(NewSaleTest, KeyboardStepsTheLastLineAndFocusesTheSearch) {
  openCounter();
  scan("8964000999990");
  saleScreen()->scanCapture()->setFocus();
  // The clock moves on so that the first plus is not taken as part of the burst just scanned. The
  // keys that follow are 500 ms apart for the same reason: they must count as shortcuts, giving 1
  // + 2 = 3 pieces and then 2.
  clock.advanceMs(500);
  typeKeys("+", 500);
  typeKeys("+", 500);
  EXPECT_EQ(piecesOf("v-milk"), 3);
  typeKeys("-", 500);
  EXPECT_EQ(piecesOf("v-milk"), 2);
  typeKeys("/", 500);
  EXPECT_EQ(QApplication::focusWidget(), saleScreen()->browser()->searchField());
  // Typing in the search field filters at once; Esc empties it.
  typeKeys("milk", 500);
  settle();
  EXPECT_EQ(saleScreen()->browser()->model()->rowCount(), 1);
  // With text in the search field, Esc is used up by clearing it. Two pieces are still in the
  // cart, and the screen stays where it is.
  pressKey(Qt::Key_Escape);
  EXPECT_TRUE(saleScreen()->browser()->searchField()->text().isEmpty());
  EXPECT_EQ(app->router().location(), "/sale/new");
}

TEST_F(NewSaleTest, GridColumnsFollowTheWindow) {
  smallShop();
  // The extra products make sure that the first eight cells exist at each width; the number is
  // padded to two digits, as in "Extra 07".
  for (int i = 0; i < 30; ++i) {
    addProduct(QString("px%1").arg(i), QString("Extra %1").arg(i, 2, 10, QChar('0')));
    addSize(QString("vx%1").arg(i), QString("px%1").arg(i), "One", 10, 5);
  }
  struct Case {
    QSize window;
    int columns;
  };
  for (const Case& k : {Case{{1280, 800}, 5}, Case{{800, 600}, 4}, Case{{560, 700}, 2}}) {
    // The app starts only for the first size. The later ones resize the same window, so the grid
    // must also work out its columns again while open.
    if (!app) {
      start("owner", k.window);
      go("/sale/new");
    }
    app->resize(k.window);
    settle();
    auto* grid = saleScreen()->browser()->grid();
    // Cells in one column share an x, so the number of different values is the number of columns.
    // With five columns, cells 5 to 7 repeat the x of cells 0 to 2. Eight cells suffice only while
    // no case expects more than eight columns.
    QSet<int> xs;
    for (int r = 0; r < 8; ++r) xs.insert(grid->visualRect(grid->model()->index(r, 0)).x());
    EXPECT_EQ(xs.size(), k.columns) << k.window.width() << " viewport " << grid->viewport()->width() << " cell "
                                    << grid->gridSize().width();
  }
}

TEST_F(NewSaleTest, PlusAndASecondScanUpdateTheRowInPlaceAndANewLineGetsARowBelow) {
  openCounter();
  auto* pane = saleScreen()->cartPane();
  scan("8964000999990");
  settle();
  ASSERT_EQ(cartState().items.size(), 1u);
  const QString milk = cartState().items[0].lineId;
  // A QPointer turns null when its widget is destroyed. Comparing it with rowFor() after a change
  // therefore shows whether the row was updated in place or replaced by a new one.
  QPointer<QWidget> row = pane->rowFor(milk);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(shown(pane, row), "1 | 1 · Rs 220 | Rs 220");

  QTest::mouseClick(row->findChild<QToolButton*>("qtyPlus"), Qt::LeftButton);
  settle();
  ASSERT_EQ(piecesOf("v-milk"), 2);
  EXPECT_EQ(cartState().items[0].lineTotal(), 440);
  EXPECT_EQ(pane->rowFor(milk), row.data());
  EXPECT_EQ(shown(pane, row), "2 | 2 · Rs 440 | Rs 440");

  scan("8964000999990");
  settle();
  ASSERT_EQ(piecesOf("v-milk"), 3);
  EXPECT_EQ(cartState().items[0].lineTotal(), 660);
  EXPECT_EQ(pane->rowFor(milk), row.data());
  EXPECT_EQ(shown(pane, row), "3 | 3 · Rs 660 | Rs 660");

  // Another product: a row of its own below, the first one untouched.
  scan("8964000123458");
  settle();
  ASSERT_EQ(cartState().items.size(), 2u);
  const QString rice = cartState().items[1].lineId;
  QPointer<QWidget> riceRow = pane->rowFor(rice);
  ASSERT_NE(riceRow, nullptr);
  EXPECT_EQ(pane->rowFor(milk), row.data());
  // Both positions are mapped into the pane, so they can be compared whatever widgets lie between.
  EXPECT_LT(row->mapTo(pane, QPoint()).y(), riceRow->mapTo(pane, QPoint()).y());
  // The last figure belongs to the whole pane: 3 × 220 + 350 = 1,010. It is therefore the same for
  // the milk row, whose own amount stays at Rs 660.
  EXPECT_EQ(shown(pane, riceRow), "1 | 1 · Rs 350 | Rs 1,010");
  EXPECT_EQ(shown(pane, row), "3 | 3 · Rs 660 | Rs 1,010");

  // Minus at one piece removes the line and its row; the other row stays.
  QTest::mouseClick(riceRow->findChild<QToolButton*>("qtyMinus"), Qt::LeftButton);
  settle();
  ASSERT_EQ(cartState().items.size(), 1u);
  EXPECT_EQ(pane->rowFor(rice), nullptr);
  // The row must really be destroyed, not just forgotten by the pane, or it could stay visible in
  // the list.
  EXPECT_TRUE(riceRow.isNull());
  EXPECT_EQ(pane->rowFor(milk), row.data());
  EXPECT_EQ(shown(pane, row), "3 | 3 · Rs 660 | Rs 660");
}

TEST_F(NewSaleTest, ANewLineScrollsIntoViewAndDealsStayOnTop) {
  openCounter();
  auto* pane = saleScreen()->cartPane();
  const auto& cat = *saleScreen()->catalogue();
  const Product sugar = cat.product(*cat.indexOf("p-sugar"));
  // Twelve weighings of 100 g take 1,200 g of the 5 kg, so stock refuses none of them. The test
  // needs them as separate rows to overflow the list, which the scroll bar check confirms.
  for (int i = 0; i < 12; ++i) ASSERT_FALSE(cart().addWeighed(sugar, 100));
  settle();
  auto* scroll = pane->findChild<QScrollArea*>("cartList");
  ASSERT_NE(scroll, nullptr);
  ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0) << "the rows must not fit for this test";
  // The whole row must lie inside the viewport; one cut off at the edge does not count as in view.
  auto inView = [&](QWidget* r) {
    const QRect rect(r->mapTo(scroll->viewport(), QPoint()), r->size());
    return scroll->viewport()->rect().contains(rect);
  };
  // Back to the top first, so that the row added at the bottom starts out of view and can only
  // pass if the list scrolls to it.
  scroll->verticalScrollBar()->setValue(0);
  settle();
  scan("8964000999990");
  settle();
  QWidget* milkRow = pane->rowFor(cartState().items.back().lineId);
  ASSERT_NE(milkRow, nullptr);
  EXPECT_TRUE(inView(milkRow));
  // A deal line goes above every item line, whatever was added first.
  const Deal deal{"d-x", "Tea deal", 400, 1};
  ASSERT_FALSE(cart().addDeal(deal, {DealComponent{"v-milk", "Fresh Milk", QString("1 L"), 220, 1}}));
  settle();
  QWidget* dealRow = pane->rowFor(cartState().deals[0].lineId);
  ASSERT_NE(dealRow, nullptr);
  EXPECT_EQ(dealRow->objectName(), "dealRow");
  // The list was last scrolled down to the milk, so it has to move back up to show the deal.
  EXPECT_TRUE(inView(dealRow));
  // Walking down from the deal row, each item must lie strictly lower than the one before. This
  // checks at once that the deal is on top and that the items keep the cart's order.
  int lastY = dealRow->mapTo(pane, QPoint()).y();
  for (const auto& item : cartState().items) {
    QWidget* r = pane->rowFor(item.lineId);
    ASSERT_NE(r, nullptr);
    EXPECT_GT(r->mapTo(pane, QPoint()).y(), lastY);
    lastY = r->mapTo(pane, QPoint()).y();
  }
  // The deal was added last but does not become the last line; that stays the final item.
  EXPECT_EQ(pane->lastLineId(), cartState().items.back().lineId);
}

TEST_F(NewSaleTest, TheNarrowCartSheetsRowsFollowTheCart) {
  openCounter("owner", {800, 600});
  ASSERT_FALSE(saleScreen()->wideLayout());
  scan("8964000999990");
  settle();
  const QString milk = cartState().items[0].lineId;
  QTest::mouseClick(find<QWidget>("cartSummary"), Qt::LeftButton);
  settle();
  auto* sheet = find<QWidget>("cartSheet");
  ASSERT_NE(sheet, nullptr);
  // The pane is searched for inside the sheet, so that the rows tested are the sheet's own.
  auto* pane = sheet->findChild<CartPane*>();
  ASSERT_NE(pane, nullptr);
  QPointer<QWidget> row = pane->rowFor(milk);
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(row->isVisible());
  QTest::mouseClick(row->findChild<QToolButton*>("qtyPlus"), Qt::LeftButton);
  settle();
  EXPECT_EQ(piecesOf("v-milk"), 2);
  EXPECT_EQ(pane->rowFor(milk), row.data());
  EXPECT_EQ(shown(pane, row), "2 | 2 · Rs 440 | Rs 440");
  // The footer under the sheet must follow the same change, since both show the one cart.
  EXPECT_EQ(find<QLabel>("footerTotal")->text(), "Rs 440");
  // The stepper's number opens the prompt; 0 empties the cart, and the sheet's list with it.
  QTest::mouseClick(row->findChild<QPushButton*>("qtyValue"), Qt::LeftButton);
  settle();
  auto* field = app->findChild<QLineEdit*>("quantityField");
  ASSERT_NE(field, nullptr);
  field->setText("0");
  QTest::keyClick(field, Qt::Key_Return);
  settle();
  EXPECT_TRUE(cartState().isEmpty());
  // The sheet's row is destroyed along with the line, so no stepper is left for something no
  // longer in the cart.
  EXPECT_TRUE(row.isNull());
}
