// The stock overview, the refill sheet and the adjustment screen in the running program.
#include "data/dashboard/DashboardQueries.h"
#include "features/counter/ProductBrowser.h"
#include "features/stock/ProductDetailSheet.h"
#include "features/stock/RefillSheet.h"
#include "features/stock/StockAdjustScreen.h"
#include "features/stock/StockOverviewScreen.h"
#include "features/stock/StockScreenFixture.h"
#include "i18n/Strings.h"
#include "support/gui/LayoutCheck.h"
#include "support/gui/RowTexts.h"
#include "ui/models/LiveListView.h"
#include "ui/widgets/Skeleton.h"

#include "ui/widgets/StockProductCard.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

using namespace zanvo;
using namespace zanvo::features::stock;
using namespace zanvo::test;

namespace {
class StockScreens : public StockScreenTest {
protected:
  StockOverviewScreen* overview() const { return app->findChild<StockOverviewScreen*>(); }
  StockAdjustScreen* adjust() const { return app->findChild<StockAdjustScreen*>(); }
};
}  // namespace

// A big shop's catalogue is read and worked out once, on the read worker, and the screen keeps
// that snapshot as it is: it neither copies the product list nor reads the product and size
// lists on the UI thread (a screen that did keeps those providers alive, and copies from them).
TEST_F(StockScreens, OpeningStockCopiesNoListOnTheUiThread) {
  smallShop();
  start();
  go("/stock");
  auto* s = overview();
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->visibleRows().size(), 4u);
  EXPECT_FALSE(c->isAlive(productsProvider));
  EXPECT_FALSE(c->isAlive(variantsProvider));
  EXPECT_FALSE(c->isAlive(variantsByProductProvider));
  const auto& v = c->read(stockCatalogueProvider);
  ASSERT_TRUE(v.hasValue());
  EXPECT_EQ(s->catalogue().get(), v.value().get());
  EXPECT_EQ(&s->rows(), &v.value()->rows);
  // A change of stock comes as a new snapshot, taken as it is too.
  localStore().execute("UPDATE product_variants SET stock_quantity = 0 WHERE stock_quantity = 2");
  settle();
  const auto& after = c->read(stockCatalogueProvider);
  ASSERT_TRUE(after.hasValue());
  EXPECT_EQ(s->catalogue().get(), after.value().get());
  EXPECT_EQ(s->outCount(), 1);
  EXPECT_FALSE(c->isAlive(productsProvider));
}

TEST_F(StockScreens, OverviewCountsStayWhileSearchingAndTheGridBuildsNoWidgetPerCard) {
  smallShop();
  start();
  go("/stock");
  auto* s = overview();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->visibleRows().size(), 4u);
  EXPECT_EQ(s->lowCount(), 1);  // cooking oil at 2
  s->setSearch("milk");
  EXPECT_EQ(s->visibleRows().size(), 1u);
  EXPECT_EQ(s->lowCount(), 1);
  s->setSearch("");
  s->setSummaryOpen(true);
  EXPECT_EQ(s->summary().units, 24 + 8 + 30 + 2);
  // Cards are painted rows of one list view, not widgets.
  EXPECT_EQ(s->grid()->model()->rowCount(), 4);
  EXPECT_TRUE(s->findChildren<ui::StockProductCard*>().isEmpty());
  shot("stock-overview-1280x800");
  app->resize(800, 600);
  shot("stock-overview-800x600");
}

// Typed into the search box letter by letter: the grid follows each key by removing and
// inserting rows (no reset), a search that finds nothing says so with the text typed (not that
// the catalogue is empty), and the chips' counts stay as they were.
TEST_F(StockScreens, SearchTypedIntoTheBoxFollowsEachKeyAndSaysWhenNothingMatches) {
  smallShop();
  start();
  go("/stock");
  auto* s = overview();
  ASSERT_NE(s, nullptr);
  auto* box = s->findChild<QLineEdit*>("stockSearch");
  ASSERT_NE(box, nullptr);
  auto* grid = s->findChild<QListView*>("stockGrid");
  ASSERT_NE(grid, nullptr);
  QSignalSpy resets(grid->model(), &QAbstractItemModel::modelReset);
  auto shownNames = [&] {
    QStringList out;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
      out << s->rows().name(grid->model()->data(grid->model()->index(r, 0), Qt::UserRole).toInt()).toString();
    return out;
  };
  auto* noMatches = s->findChild<QLabel*>("noMatches");
  ASSERT_NE(noMatches, nullptr);
  auto* showAll = s->findChild<QPushButton*>("noMatchesShowAll");
  ASSERT_NE(showAll, nullptr);
  const QString lowChip = s->findChild<QPushButton*>("filterLow")->text();

  struct Step {
    QString keys;       // typed after the text before
    QStringList shown;  // the grid's cards, in order
    bool saysNoMatch;
  };
  const std::vector<Step> steps{
      {"c", {"Cooking Oil"}, false},
      {"o", {"Cooking Oil"}, false},
      {"z", {}, true},
  };
  box->setFocus();
  for (const Step& step : steps) {
    QTest::keyClicks(box, step.keys);
    settle();
    EXPECT_EQ(shownNames(), step.shown) << box->text().toStdString();
    EXPECT_EQ(noMatches->isVisible(), step.saysNoMatch) << box->text().toStdString();
    EXPECT_EQ(s->findChild<QPushButton*>("filterLow")->text(), lowChip);
  }
  EXPECT_EQ(noMatches->text(), t().ui.noProductMatches({.query = "coz"}));
  EXPECT_FALSE(showAll->isVisible());  // the filter is All already
  // The empty catalogue's panel is not what a search without matches shows.
  for (auto* label : s->findChildren<QLabel*>())
    if (label->text() == t().stock.noProductsYet) {
      EXPECT_FALSE(label->isVisible());
    }
  // Back to every product, key by key.
  for (int i = 0; i < 3; ++i) QTest::keyClick(box, Qt::Key_Backspace);
  settle();
  EXPECT_EQ(shownNames().size(), 4);
  EXPECT_EQ(resets.count(), 0);
  // Under "Running out" a search without matches says the same, and offers All.
  s->findChild<QPushButton*>("filterLow")->click();
  QTest::keyClicks(box, "zz");
  settle();
  EXPECT_TRUE(noMatches->isVisible());
  EXPECT_EQ(noMatches->text(), t().ui.noProductMatches({.query = "zz"}));
  EXPECT_TRUE(showAll->isVisible());
}

TEST_F(StockScreens, NoMatchLayoutInEveryLanguage) {
  sweep(
      "stock-no-match", [this] { smallShop(); }, "/stock",
      [this] {
        auto* box = overview()->findChild<QLineEdit*>("stockSearch");
        box->setFocus();
        QTest::keyClicks(box, "zzz");
        settle();
        auto* noMatches = overview()->findChild<QLabel*>("noMatches");
        ASSERT_TRUE(noMatches->isVisible());
        // The label takes its direction from the first strong letter: in Urdu the sentence
        // reads right to left although the searched word opens it.
        EXPECT_EQ(noMatches->text().isRightToLeft(), t().locale() == AppLocale::ur) << noMatches->text().toStdString();
      });
}

TEST_F(StockScreens, RefillAddsToTheChosenSize) {
  smallShop();
  start();
  go("/stock");
  const Product p = Product::fromRow(localStore().get("SELECT * FROM products WHERE id = 'p-rice'"));
  std::vector<ProductVariant> sizes;
  for (const auto& r : rows("SELECT * FROM product_variants WHERE product_id = 'p-rice' ORDER BY display_order"))
    sizes.push_back(ProductVariant::fromRow(r));
  auto* sheet = showRefillStockSheet(*c, p, sizes);
  ASSERT_NE(sheet, nullptr);
  EXPECT_FALSE(sheet->saveButton()->isEnabled());
  sheet->chooseSize(1);
  sheet->quantity()->setText("5");
  EXPECT_EQ(sheet->current() + sheet->adding(), 13);
  shot("stock-refill-sheet");
  EXPECT_TRUE(sheet->save());
  settle();
  auto m = localStore().get("SELECT * FROM stock_movements");
  EXPECT_EQ(m.text("movement_type"), "adjustment_increase");
  EXPECT_EQ(m.integer("balance_after", 0), 13);
  EXPECT_EQ(m.text("notes"), t().stock.refillReason);
  EXPECT_EQ(snackText(), t().stock.refillDone);
}

TEST_F(StockScreens, WriteOffWithANoteAndTheRefusals) {
  smallShop();
  start();
  go("/stock");
  app->router().push("/stock/adjust");
  settle();
  auto* a = adjust();
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(a->save());
  EXPECT_EQ(a->errorText(), "Select a product or variant first.");
  a->chooseProduct("p-rice");
  a->quantity()->setText("5");
  EXPECT_FALSE(a->save());  // sold in sizes: a size must be chosen
  EXPECT_EQ(a->errorText(), t().stock.pickSizeFirst);
  EXPECT_EQ(rows("SELECT id FROM stock_movements").size(), 0u);
  a->chooseSize("v-rice5");
  a->notes()->setPlainText("box torn");
  shot("stock-adjust");
  EXPECT_TRUE(a->save());
  settle();
  auto m = localStore().get("SELECT * FROM stock_movements");
  EXPECT_EQ(m.integer("quantity_delta", 0), -5);
  EXPECT_EQ(m.text("notes"), "Damaged - box torn");
  EXPECT_EQ(m.text("movement_type"), "adjustment_decrease");
  EXPECT_EQ(snackText(), "Stock adjusted by -5.");
  EXPECT_EQ(localStore().get("SELECT stock_quantity FROM product_variants WHERE id = 'v-rice5'").integer("stock_quantity", 0), 19);
}

// The adjustment's product picker is a list of painted rows: a click on a row, or Enter on
// the current row, chooses that product and closes the sheet.
TEST_F(StockScreens, PickerRowChoosesItsProductByClickAndByEnter) {
  smallShop();
  start();
  go("/stock");
  app->router().push("/stock/adjust");
  settle();
  auto* a = adjust();
  ASSERT_NE(a, nullptr);
  const struct {
    const char* id;
    bool byKey;
  } cases[] = {{"p-oil", false}, {"p-milk", true}};
  for (const auto& c : cases) {
    a->openPicker();
    QTest::qWait(300);  // the sheet slides in
    settle();
    auto* list = find<ui::LiveListView>("adjustPickerList");
    ASSERT_NE(list, nullptr);
    QListView* view = list->list();
    const int row = rowOfKey(view, c.id, ui::LiveListModelBase::KeyRole);
    ASSERT_GE(row, 0) << c.id;
    EXPECT_EQ(rowTexts(view, row).value(0), view->model()->index(row, 0).data().toString());
    const QModelIndex index = view->model()->index(row, 0);
    if (c.byKey) {
      view->setFocus();
      view->setCurrentIndex(index);
      QTest::keyClick(view, Qt::Key_Return);
    } else {
      QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    }
    settle();
    EXPECT_EQ(a->productId(), std::optional<QString>(c.id)) << c.id;
    EXPECT_EQ(a->sizeId(), std::nullopt);
    QTest::qWait(300);
    settle();
    EXPECT_EQ(find<ui::LiveListView>("adjustPickerList"), nullptr) << "the sheet stays open after " << c.id;
  }
  // The chosen product's sizes are offered.
  EXPECT_NE(find<QPushButton>("size_v-milk"), nullptr);
}

TEST_F(StockScreens, AdjustEntryAndTheJumpBackToTheTop) {
  for (int i = 0; i < 80; ++i) {
    addProduct(QString("p%1").arg(i), QString("Product %1").arg(i, 2, 10, QChar('0')));
    addSize(QString("v%1").arg(i), QString("p%1").arg(i), "1 L", 100, 20);
  }
  start();
  go("/stock");
  auto* s = overview();
  ASSERT_NE(s, nullptr);
  auto* bar = s->grid()->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 700);
  EXPECT_FALSE(s->backToTopShown());
  bar->setValue(600);
  EXPECT_FALSE(s->backToTopShown());
  bar->setValue(601);
  EXPECT_TRUE(s->backToTopShown());
  shot("stock-overview-scrolled");
  s->backToTop();
  QTest::qWait(500);  // the scroll eases back over 350 ms
  EXPECT_EQ(bar->value(), 0);
  EXPECT_FALSE(s->backToTopShown());
  auto* adjust = s->findChild<QToolButton*>("stockAdjust");
  ASSERT_NE(adjust, nullptr);
  adjust->click();
  settle();
  EXPECT_EQ(app->router().location(), "/stock/adjust");
  ASSERT_NE(this->adjust(), nullptr);
}

TEST_F(StockScreens, OverviewAndAdjustmentLayoutInEveryLanguage) {
  sweep("stock-overview", [this] { smallShop(); }, "/stock", [this] { overview()->setSummaryOpen(true); });
  sweep("stock-adjust", [this] { smallShop(); }, "/stock/adjust", [this] {
    adjust()->chooseProduct("p-rice");
    adjust()->chooseSize("v-rice5");
  });
  sweep("stock-adjust-picker", [this] { smallShop(); }, "/stock/adjust", [this] { adjust()->openPicker(); });
}

// The product form and the adjustment page wear the program's page frame: its bar with the
// title, and a back arrow that, like Esc, leaves for the stock list, in either reading direction.
TEST_F(StockScreens, FormPagesHaveThePageFrameAndLeaveByBackOrEsc) {
  struct Case {
    AppLanguage language;
    const char* route;
    QString (*title)();
    bool esc;
  };
  const Case cases[] = {
      {AppLanguage::english, "/stock/new", [] { return t().stock.newProduct; }, false},
      {AppLanguage::english, "/stock/adjust", [] { return t().stock.adjustStock; }, true},
      {AppLanguage::urdu, "/stock/new", [] { return t().stock.newProduct; }, true},
      {AppLanguage::urdu, "/stock/adjust", [] { return t().stock.adjustStock; }, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(QString("%1 %2 %3").arg(k.language.code(), k.route, k.esc ? "esc" : "back").toStdString());
    app.reset();
    settle();
    localStore().execute("DELETE FROM users WHERE id = 'u1'");  // signed in again below
    setLanguage(k.language);
    start();
    c->read(languageProvider).set(k.language);  // the window follows, as when the user picks it
    settle();
    go("/stock");
    go(k.route);
    QWidget* page = app->currentView() ? app->currentView()->findChild<QWidget*>("appBar") : nullptr;
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->findChild<QLabel*>("pageTitle")->text(), k.title());
    EXPECT_EQ(app->findChildren<QWidget*>("pageBar").size(), 0);
    auto* back = page->findChild<QToolButton*>("pageBack");
    ASSERT_NE(back, nullptr);
    // The arrow points to the reading start.
    const QPoint backAt = back->mapTo(page, QPoint(0, 0));
    if (k.language == AppLanguage::urdu) {
      EXPECT_GT(backAt.x(), page->width() / 2);
    } else {
      EXPECT_LT(backAt.x(), page->width() / 2);
    }
    if (k.esc) QTest::keyClick(app->focusWidget() ? app->focusWidget() : app.get(), Qt::Key_Escape);
    else back->click();
    settle();
    EXPECT_EQ(app->router().location(), "/stock");
  }
}

// The product list is read on the store's read worker. Until it arrives, the Stock screen and
// the counter's grid show their skeletons: never "no products yet" or "no products match" for
// a shop that has products. The worker is held by a job of the test's own meanwhile.
TEST_F(StockScreens, ProductsShowLoadingUntilTheListArrivesNeverAnEmptyCatalogue) {
  smallShop();
  start();
  c->read(lowStockItemsProvider);  // a worker query: the store's shared read worker now exists
  settle();
  ReadWorkerGate gate(localStore());
  ASSERT_TRUE(gate.found());
  auto turns = [] {
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
  };
  auto shows = [this](const QString& text) {
    for (auto* l : app->findChildren<QLabel*>())
      if (l->isVisible() && l->text() == text) return true;
    return false;
  };

  // The first screenful comes on a worker of its own: held too, so nothing at all has come.
  c->read(stockCatalogueHeadProvider);
  settle();
  ReadWorkerGate headGate(localStore(), kStockCatalogueHeadLane);
  ASSERT_TRUE(headGate.found());

  app->router().go("/stock");
  turns();
  ASSERT_NE(overview(), nullptr);
  EXPECT_FALSE(shows(t().stock.noProductsYet));
  EXPECT_FALSE(find<QListView>("stockGrid")->isVisible());
  EXPECT_TRUE(overview()->findChild<ui::SkeletonGrid*>()->isVisible());

  app->router().go("/sale/new");
  turns();
  ASSERT_NE(saleScreen(), nullptr);
  EXPECT_EQ(saleScreen()->browser()->shownPage(), 0);  // the skeleton cards
  EXPECT_FALSE(shows(t().sale.noProductsMatch));

  gate.open();
  headGate.open();
  ASSERT_TRUE(awaitReadWorkers());
  settle();
  EXPECT_EQ(saleScreen()->browser()->shownPage(), 2);  // the grid
  EXPECT_EQ(find<QListView>("productGrid")->model()->rowCount(), 4);
  go("/stock");
  EXPECT_TRUE(find<QListView>("stockGrid")->isVisible());
  EXPECT_EQ(overview()->visibleRows().size(), 4u);
}

// While a large shop's whole list is still being read, its first screenful fills the grid. Until
// the whole list has come nothing is judged on that part: the chips show no counts, the summary
// says it is loading, a search waits on the skeleton instead of saying nothing matches, and a code
// scanned is looked up once the whole list is there (not "no product has this code").
TEST_F(StockScreens, FirstScreenfulShowsUntilTheWholeListComesAndNothingIsJudgedOnIt) {
  smallShop();
  start();
  c->read(lowStockItemsProvider);  // a worker query: the store's shared read worker now exists
  settle();
  ReadWorkerGate gate(localStore());
  ASSERT_TRUE(gate.found());
  app->router().go("/stock");
  auto* s = overview();
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return s->catalogue()->partial && s->grid()->isVisible(); }, 10000));
  auto* grid = find<QListView>("stockGrid");
  EXPECT_EQ(grid->model()->rowCount(), 4);
  EXPECT_EQ(find<QPushButton>("filterLow")->text(), t().stock.filterLow);
  EXPECT_EQ(find<QLabel>("summaryLine")->text(), t().common.loading);
  s->setSummaryOpen(true);
  shot("stock-overview-first-screenful-1280x800");
  s->setSummaryOpen(false);

  auto* search = find<QLineEdit>("stockSearch");
  QTest::mouseClick(search, Qt::LeftButton);
  QTest::keyClicks(search, "zzz");
  EXPECT_FALSE(find<QLabel>("noMatches")->isVisible());
  EXPECT_TRUE(s->findChild<ui::SkeletonGrid*>()->isVisible());
  QTest::keyClick(search, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(search, "8964000999990");  // the milk's size
  QTest::keyClick(search, Qt::Key_Return);
  QTest::qWait(50);
  EXPECT_EQ(app->findChild<QPushButton*>("confirmYes"), nullptr);
  EXPECT_EQ(app->findChild<ProductDetailSheet*>(), nullptr);

  gate.open();
  ASSERT_TRUE(awaitReadWorkers());
  settle();
  EXPECT_FALSE(s->catalogue()->partial);
  EXPECT_EQ(find<QPushButton>("filterLow")->text(), t().stock.filterLow + "  1");
  EXPECT_NE(find<QLabel>("summaryLine")->text(), t().common.loading);
  EXPECT_EQ(grid->model()->rowCount(), 4);
  auto* sheet = app->findChild<ProductDetailSheet*>();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(app->findChild<QPushButton*>("confirmYes"), nullptr);
}
