// Scans that arrive wherever the focus happened to be left, typed as a scanner types them
// (keys into the focused widget, 5 ms apart): after opening New Sale from another page, and
// after closing the header's menu, a sheet or a question with Esc. And Esc, the desktop's
// back, never quits.
#include "features/counter/CounterFixture.h"
#include "features/counter/ProductBrowser.h"
#include "i18n/Strings.h"
#include "ui/shell/AppShell.h"
#include "ui/widgets/ModalOverlay.h"
#include "ui/widgets/ScanCapture.h"

#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <functional>

using namespace zanvo;
using namespace zanvo::test;

namespace {

class CounterFocusTest : public CounterTest {
protected:
  // Types like a scanner into whatever has the focus, then Enter.
  void scanIntoFocus(const QString& code) {
    typeKeys(code, 5);
    pressKey(Qt::Key_Return);
  }
  qint64 piecesOf(const QString& sizeId) {
    for (const auto& i : cartState().items)
      if (i.variant && i.variant->id == sizeId) return i.quantity.value_or(0);
    return 0;
  }
};

}  // namespace

TEST_F(CounterFocusTest, TheFirstScanAfterOpeningNewSaleFromAnotherPageIsCaught) {
  smallShop();
  start("owner");
  go("/stock");
  // The sidebar's New Sale button is clicked, as a cashier opens the counter.
  auto* entry = find<QWidget>("newSaleButton");
  ASSERT_NE(entry, nullptr);
  QTest::mouseClick(entry, Qt::LeftButton);
  settle();
  ASSERT_NE(saleScreen(), nullptr);
  scanIntoFocus("8964000123458");
  EXPECT_EQ(piecesOf("v-rice1"), 1);
}

// The same from other pages and by other ways in: the dashboard's New Sale button, the sidebar's.
TEST_F(CounterFocusTest, TheFirstScanIsCaughtWhicheverWayTheCounterWasOpened) {
  smallShop();
  start("owner");
  struct Case {
    const char* from;
    const char* entry;
  };
  const Case cases[] = {{"/home", "dashNewSaleFab"}, {"/sales", "newSaleButton"}, {"/customers", "newSaleButton"}};
  qint64 expected = 0;
  for (const Case& c : cases) {
    go(c.from);
    ASSERT_EQ(saleScreen(), nullptr) << c.from;
    auto* entry = find<QWidget>(c.entry);
    ASSERT_TRUE(entry && entry->isVisible()) << c.from << " " << c.entry;
    QTest::mouseClick(entry, Qt::LeftButton);
    settle();
    ASSERT_NE(saleScreen(), nullptr) << c.from;
    scanIntoFocus("8964000123458");
    EXPECT_EQ(piecesOf("v-rice1"), ++expected) << c.from << " " << c.entry;
  }
}

// A sheet or a question over the counter closed with Esc: the next scan is caught and the Esc
// did not leave the counter.
TEST_F(CounterFocusTest, AScanRightAfterClosingASheetOrQuestionWithEscIsCaught) {
  smallShop();
  start("owner");
  go("/sale/new");
  ASSERT_NE(saleScreen(), nullptr);
  struct Case {
    const char* name;
    std::function<void()> open;
  };
  const Case cases[] = {
      {"weight sheet", [&] { saleScreen()->addScannedBarcode("2000000000017"); }},
      {"size picker",
       [&] {
         saleScreen()->browser()->searchField()->setText("basm");
         settle();
         saleScreen()->browser()->focusGrid();
         pressKey(Qt::Key_Return);
       }},
      {"clear-cart question", [&] { saleScreen()->askClearCart(); }},
  };
  qint64 expected = 0;
  for (const Case& c : cases) {
    c.open();
    settle();
    ASSERT_TRUE(ui::modalOpen()) << c.name;
    pressKey(Qt::Key_Escape);
    ASSERT_FALSE(ui::modalOpen()) << c.name;
    scanIntoFocus("8964000123458");
    EXPECT_EQ(piecesOf("v-rice1"), ++expected) << c.name;
    EXPECT_EQ(app->router().location(), "/sale/new") << c.name;
  }
}

TEST_F(CounterFocusTest, AScanRightAfterClosingTheMenuWithEscIsCaught) {
  smallShop();
  start("owner");
  go("/sale/new");
  ASSERT_NE(saleScreen(), nullptr);
  auto* more = find<QToolButton>("saleMore");
  ASSERT_NE(more, nullptr);
  more->setFocus();
  QMenu* menu = more->menu();
  ASSERT_NE(menu, nullptr);
  QTimer::singleShot(0, menu, [menu] { QTest::keyClick(menu, Qt::Key_Escape); });
  more->showMenu();
  settle();
  EXPECT_FALSE(menu->isVisible());
  scanIntoFocus("8964000123458");
  EXPECT_EQ(piecesOf("v-rice1"), 1);
  // The Esc that closed the menu did not leave the counter.
  EXPECT_EQ(app->router().location(), "/sale/new");
}

// Two Esc presses at "/home" with a cart in progress: nothing quits, no exit hint. The exit
// step stays for Alt+Left (and the mouse's back button).
TEST_F(CounterFocusTest, EscNeverTakesTheExitStep) {
  smallShop();
  start("owner");
  go("/sale/new");
  saleScreen()->addScannedBarcode("8964000123458");
  settle();
  ASSERT_FALSE(cartState().isEmpty());
  go("/home");
  ASSERT_EQ(app->router().location(), "/home");
  pressKey(Qt::Key_Escape);
  pressKey(Qt::Key_Escape);
  EXPECT_NE(snackText(), QString(t().common.pressBackAgainToExit));
  EXPECT_FALSE(cartState().isEmpty());
  EXPECT_EQ(app->router().location(), "/home");
  pressKey(Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(snackText(), QString(t().common.pressBackAgainToExit));
}
