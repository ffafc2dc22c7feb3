// Renders the main screens offscreen, in the light and the dark theme, and writes them as PNG
// files into the build folder's screenshots/ so their look can be checked by eye; a theme switch
// with a page open restyles that page in place and keeps what was typed.
#include "support/TestUtil.h"
#include "support/gui/AppFixture.h"
#include "ui/router/Router.h"
#include "ui/shell/AppShell.h"
#include "ui/sync/SyncFeed.h"
#include "ui/sync/SyncWidgets.h"
#include "ui/widgets/Overlay.h"
#include "data/shared/AppSchema.h"
#include "data/shared/Store.h"
#include "features/search/GlobalSearchSheet.h"
#include "ui/widgets/StockProductCard.h"
#include "ui/widgets/Tappable.h"
#include "ui/theme/Theme.h"
#include "support/gui/ScreenshotDir.h"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace zanvo;
using namespace zanvo::features;
using zanvo::test::Fixture;
using zanvo::test::makeApp;
using zanvo::test::screenshotDir;

namespace {

// Runs eight rounds of event handling with a 30 ms wait after each, so a call takes at least 240
// ms. That gives relayouts, animations and queued updates time to finish before a test reads
// widget state or takes a picture. It waits for time and not for a condition, so a result of
// unknown duration needs waitUntil instead.
void settle() {
  for (int i = 0; i < 8; ++i) {
    QCoreApplication::processEvents();
    QTest::qWait(30);
  }
}

constexpr ui::ThemeMode kModes[] = {ui::ThemeMode::light, ui::ThemeMode::dark};

// Light shots keep their plain names; dark ones end in "-dark".
QString themed(const QString& name, ui::ThemeMode mode) {
  // For example "login" becomes "login-dark" in the dark round. Without the suffix the second
  // round would overwrite the first round's file.
  return mode == ui::ThemeMode::dark ? name + "-dark" : name;
}

// Share of pixels differing by more than a few levels in any channel.
double differingShare(const QImage& a, const QImage& b) {
  // Images of different sizes count as wholly different. The early return also keeps the loops
  // below, which run over a's size, from reading outside b.
  if (a.size() != b.size()) return 1.0;
  qint64 differing = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
      // A channel may be off by up to 8 levels, so 100 against 108 is equal and 100 against 109 is
      // not. A pixel is counted once, however many of its channels differ.
      if (std::abs(p.red() - q.red()) > 8 || std::abs(p.green() - q.green()) > 8 || std::abs(p.blue() - q.blue()) > 8)
        ++differing;
    }
  return double(differing) / (double(a.width()) * a.height());
}

// The picture comes from the widget's own rendering, so only the widget and its children are in
// it. The ASSERT leaves this helper alone: the calling test carries on after a failed grab, though
// it is still marked as failed.
void save(QWidget* w, const QString& name) {
  const QImage img = w->grab().toImage();
  ASSERT_FALSE(img.isNull());
  EXPECT_TRUE(img.save(screenshotDir() + "/" + name + ".png")) << name.toStdString();
}

}  // namespace

TEST(Screenshots, LoginScreen) {
  for (ui::ThemeMode mode : kModes) {
    // With false as its first argument the fixture's app starts at /login; with true, as in the
    // shell tests, it starts at /home. The app is declared after its fixture, so it is destroyed
    // first at the end of each round.
    Fixture f(false, AppLanguage::english, "owner", mode);
    auto app = makeApp(f, {1280, 800});
    EXPECT_EQ(app->router().location(), "/login");
    save(app.get(), themed("login", mode));
  }
}

TEST(Screenshots, ShellWideAndNarrow) {
  for (ui::ThemeMode mode : kModes) {
    Fixture f(true, AppLanguage::english, "owner", mode);
    auto app = makeApp(f, {1280, 800});
    EXPECT_EQ(app->router().location(), "/home");
    ASSERT_NE(app->shell(), nullptr);
    EXPECT_TRUE(app->shell()->wideLayout());
    EXPECT_TRUE(app->shell()->visibleLabels().contains("Home"));
    save(app.get(), themed("shell-1280x800", mode));
    // The same window is shrunk rather than built again, so this also covers the change from the
    // wide to the narrow layout. The layout is read only after settling, once the resize has been
    // handled.
    app->resize(800, 600);
    settle();
    EXPECT_FALSE(app->shell()->wideLayout());
    save(app.get(), themed("shell-800x600", mode));
    app->shell()->openDrawer();
    settle();
    save(app.get(), themed("shell-800x600-drawer", mode));
    app->shell()->closeDrawer();
  }
}

TEST(Screenshots, ShellUrduRightToLeft) {
  Fixture f(true, AppLanguage::urdu);
  auto app = makeApp(f, {1280, 800});
  EXPECT_EQ(app->layoutDirection(), Qt::RightToLeft);
  save(app.get(), "shell-urdu-1280x800");
  app->resize(800, 600);
  settle();
  app->shell()->openDrawer();
  settle();
  save(app.get(), "shell-urdu-800x600-drawer");
  // Locale and layout direction belong to the whole process, not to the fixture. Left as they are
  // here, they would carry over into tests that run later in the same process.
  LocaleSettings::instance().setLocale(AppLocale::en);
  QApplication::setLayoutDirection(Qt::LeftToRight);
}

TEST(Screenshots, OfflineBannerAndDiagnostics) {
  for (ui::ThemeMode mode : kModes) {
    Fixture f(true, AppLanguage::english, "owner", mode);
    // Only hasSynced is set and the other fields keep their defaults; this is the state in which
    // the banner is expected to show.
    SyncStatus offline;
    offline.hasSynced = true;
    // The feed is filled before the app is built, so the shell's first layout already has the
    // offline status and the diagnostics sheet has its entries when it opens.
    f.feed.setStatus(offline);
    f.feed.setDroppedWrites({{"sales", "3f2a-91c0", "23505", "duplicate key value violates unique constraint"},
                             {"sale_items", "77ab-1d20", "23514", "new row violates check constraint"}});
    f.feed.setLastUploadIssues(QString("SKIPPED \u00b7 put sales/3f2a-91c0 \u2192 23505: duplicate key value"));
    f.feed.pendingUploadQueue = [] {
      return std::vector<PendingUploadOp>{{12, "PUT", "sales", "3f2a-91c0", {"shop_id", "total_amount", "sold_at"}},
                                          {12, "PUT", "sale_items", "77ab-1d20", {"sale_id", "quantity"}},
                                          {13, "PATCH", "products", "aa10-22bc", {"current_stock_grams"}}};
    };
    auto app = makeApp(f, {1280, 800});
    auto* banner = app->findChild<ui::OfflineBanner*>();
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->text(), "You're offline - changes will sync when reconnected.");
    save(app.get(), themed("offline-banner", mode));
    ui::SyncDiagnosticsSheet::open(f.feed);
    settle();
    save(app.get(), themed("diagnostics-sheet", mode));
  }
}

TEST(Screenshots, GlobalSearchSheet) {
  QTemporaryDir dir;
  // The store is opened and filled once, outside the theme loop, so both rounds search the same
  // rows.
  setLocalStore(LocalStore::open(dir.filePath("pos_app.db"), appSchema()));
  LocalStore& db = localStore();
  for (const auto& [id, name, brand] : {std::tuple{"p1", "Basmati Rice 5kg", "Guard"}, {"p2", "Basil Seeds", ""},
                                        {"p3", "Super Basmati Loose", "Falak"}}) {
    // An empty brand is stored as NULL, not as an empty string, so "Basil Seeds" is a product with
    // no brand at all.
    db.execute("INSERT INTO products(id, shop_id, category_id, name, brand, is_weighed, is_active, track_stock) "
               "VALUES (?, 's1', 'c1', ?, ?, 0, 1, 1)",
               {id, name, QString(brand).isEmpty() ? QVariant() : QVariant(brand)});
  }
  db.execute("INSERT INTO product_variants(id, shop_id, product_id, size_label, selling_price, stock_quantity, is_active) "
             "VALUES ('v1', 's1', 'p1', '5 kg', 1650, 24, 1), ('v2', 's1', 'p1', '1 kg', 350, 8, 1)");
  db.execute("INSERT INTO customers(id, shop_id, name, phone, customer_type, business_name, credit_limit) VALUES "
             "('c1', 's1', 'Bashir Ahmed', '03004567890', 'individual', NULL, 0),"
             "('c2', 's1', 'Rashid Khan', '03211234567', 'shop', 'Basra Kiryana', 0)");
  db.execute("INSERT INTO credit_accounts(id, shop_id, counterparty_type, counterparty_id, direction, current_balance) "
             "VALUES ('a1', 's1', 'customer', 'c1', 'receivable', 2450)");
  db.execute("INSERT INTO vendors(id, shop_id, name, phone) VALUES ('v1', 's1', 'Bashir Traders', '0423556677')");

  for (ui::ThemeMode mode : kModes) {
    Fixture f(true, AppLanguage::english, "owner", mode);
    // Every row inserted above has shop_id 's1', so the current shop is fixed to the same id. The
    // override is in place before makeApp, ahead of anything in the app that reads the provider.
    f.container.overrideWith(currentShopIdProvider,
                             std::function<void(state::Ref&, state::StreamSink<std::optional<QString>>)>(
                                 [](state::Ref&, auto sink) { sink.data(QString("s1")); }));
    auto app = makeApp(f, {1280, 800});
    auto* entry = app->findChild<ui::Tappable*>("sidebarSearch");
    ASSERT_NE(entry, nullptr);
    QTest::mouseClick(entry, Qt::LeftButton);
    settle();
    auto* sheet = app->findChild<features::GlobalSearchSheet*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->hintText(), "Keep typing to search");
    save(app.get(), themed("search-sheet-empty", mode));
    // "bas" should give six hits: the products Basmati Rice 5kg, Basil Seeds and Super Basmati
    // Loose (a match inside the name), the customer Bashir Ahmed, the customer Rashid Khan through
    // his business name Basra Kiryana, and the vendor Bashir Traders. The two sizes of the first
    // product must not add hits of their own.
    QTest::keyClicks(sheet->field(), "bas");
    // The pause after typing, then the query: however long a busy machine takes for either.
    EXPECT_TRUE(test::waitUntil([&] { return sheet->hits().size() == 6u; }));
    settle();
    // Checked again after settling, so a result that arrives late and changes the list is noticed
    // before the picture is taken.
    EXPECT_EQ(sheet->hits().size(), 6u);
    save(app.get(), themed("search-sheet-results", mode));
  }
  // Lets go of the process-wide store while the temporary folder holding its file still exists;
  // the folder is removed when the test returns.
  setLocalStore(nullptr);
}

TEST(Screenshots, StockProductCards) {
  for (ui::ThemeMode mode : kModes) {
    Fixture f(true, AppLanguage::english);
    // No app window is made in this test, so the theme is applied directly, after the fixture and
    // before any card is created.
    ui::applyAppTheme(mode);
    auto variant = [](QString id, QString label, qint64 stock, std::optional<qint64> threshold = std::nullopt) {
      ProductVariant v;
      v.id = id;
      v.productId = "p";
      v.sizeLabel = label;
      v.stockQuantity = stock;
      v.lowStockThreshold = threshold;
      v.sellingPrice = 100;
      return v;
    };
    auto product = [](QString name, std::optional<QString> brand, bool weighed = false) {
      Product p;
      p.id = "p";
      p.categoryId = "c";
      p.name = name;
      p.brand = brand;
      p.isWeighed = weighed;
      return p;
    };
    Category grocery{"c", "Rice & grains", QString("rice"), false};
    // Weighed products keep their stock in grams on the product itself and are listed below with
    // no variants: 12500 is 12.5 kg of sugar, while the milk has run out.
    Product sugar = product("Loose Sugar", std::nullopt, true);
    sugar.currentStockGrams = 12500;
    sugar.currentRatePerUnit = 165;
    sugar.weighedUnit = "kg";
    Product milk = product("Fresh Milk", QString("Nestle"), true);
    milk.currentStockGrams = 0;
    milk.currentRatePerUnit = 220;
    milk.weighedUnit = "litre";
    struct Item {
      Product p;
      std::vector<ProductVariant> v;
    };
    // The items cover different stock states: one size in stock and one out, a low count beside a
    // size with its own threshold, every size out, weighed goods with and without stock, and a
    // product with neither brand nor sizes. The second loop below picks from this list by index,
    // so its order matters.
    const std::vector<Item> items = {
        {product("Basmati Rice Super Kernel Extra Long", QString("Guard")),
         {variant("a", "5 kg", 24), variant("b", "1 kg", 0)}},
        {product("Cooking Oil", QString("Dalda")), {variant("c", "1 L", 3), variant("d", "5 L", 12, 2)}},
        {product("Tapal Danedar", QString("Tapal")), {variant("e", "190 g", 0), variant("f", "95 g", 0)}},
        {sugar, {}},
        {milk, {}},
        {product("Surf Excel", std::nullopt), {}},
    };
    auto page = std::make_unique<QWidget>();
    page->setObjectName("page");
    // Lets a style sheet background be painted on this bare QWidget, so the cards are shown
    // against the themed page.
    page->setAttribute(Qt::WA_StyledBackground);
    auto* grid = new QGridLayout(page.get());
    grid->setContentsMargins(24, 24, 24, 24);
    grid->setSpacing(12);
    for (int i = 0; i < int(items.size()); ++i) {
      ui::StockProductCardOptions o;
      o.showAddStock = true;
      o.onTap = [] {};
      o.onAddStock = [](const Product&, const std::vector<ProductVariant>&) {};
      auto* card = new ui::StockProductCard(items[size_t(i)].p, items[size_t(i)].v, grocery, o, page.get());
      card->setFixedHeight(150);
      // Fills rows 0 and 1 from the left, three to a row: item 4 goes to row 1, column 1.
      grid->addWidget(card, i / 3, i % 3);
    }
    for (int i = 0; i < 3; ++i) {
      ui::StockProductCardOptions o;
      o.gridLayout = true;
      o.showStatus = false;
      o.onTap = [] {};
      o.priceLabel = QString(i == 0 ? "Rs 1,650" : i == 1 ? "Rs 165 / kg" : "Rs 480");
      // The third row reuses items 0, 3 and 2, in that order, to go with the price labels above:
      // the middle card is the loose sugar, whose rate of 165 matches "Rs 165 / kg".
      const Item& it = items[size_t(i == 1 ? 3 : i == 0 ? 0 : 2)];
      auto* card = new ui::StockProductCard(it.p, it.v, grocery, o, page.get());
      card->setFixedHeight(190);
      grid->addWidget(card, 2, i);
    }
    // The height is the sum of the fixed parts: 48 for the margins, 300 for two rows of 150, 190
    // for the last row and 24 for two gaps, 562 in all. A change to a card height or the spacing
    // has to be made here too.
    page->resize(900, 24 * 2 + 150 * 2 + 190 + 12 * 2);
    page->show();
    settle();
    save(page.get(), themed("stock-product-cards", mode));
  }
  // The theme applies to the whole process, so the dark round must not be left in force for later
  // tests.
  ui::applyAppTheme(ui::ThemeMode::light);
}

// Switching the theme with a page open restyles that page in place: the same widgets stay,
// what was typed stays, and the page then looks as it does when opened in the new theme.
TEST(Screenshots, ThemeSwitchWhileAPageIsOpen) {
  Fixture f(false, AppLanguage::english);
  auto app = makeApp(f, {1280, 800});
  ASSERT_EQ(app->router().location(), "/login");
  QWidget* page = app->currentView();
  auto* field = app->findChild<QLineEdit*>("loginIdentifier");
  ASSERT_NE(field, nullptr);
  QTest::keyClicks(field, "03001234567");
  QLabel* secondary = nullptr;
  // There is no break, so the last matching label is kept. Any label marked secondary will do, as
  // it only serves to check that colour after each switch.
  for (auto* l : app->findChildren<QLabel*>())
    if (l->property("textColor") == QVariant("secondary")) secondary = l;
  ASSERT_NE(secondary, nullptr);
  // The app starts in light, so each step is a real change. Going back to dark shows that a second
  // switch works as well as the first, and it leaves the page dark for the picture after the loop.
  for (ui::ThemeMode mode : {ui::ThemeMode::dark, ui::ThemeMode::light, ui::ThemeMode::dark}) {
    f.container.read(ui::themeModeProvider).set(mode);
    settle();
    const auto colours = mode == ui::ThemeMode::dark ? ui::AppColorExtension::dark() : ui::AppColorExtension::light();
    EXPECT_EQ(app->currentView(), page);
    // The pointers are compared before the old one is used again. If the page had been rebuilt,
    // the test would stop here instead of reading a deleted field.
    ASSERT_EQ(app->findChild<QLineEdit*>("loginIdentifier"), field);
    EXPECT_EQ(field->text(), "03001234567");
    EXPECT_EQ(field->palette().color(QPalette::Text), colours.text);
    EXPECT_EQ(secondary->palette().color(secondary->foregroundRole()), colours.textSecondary);
    // A point close to the window's corner, where nothing but the page background is drawn, so the
    // colour can be compared exactly.
    EXPECT_EQ(app->grab().toImage().pixelColor(4, 4), colours.background);
  }
  save(app.get(), "login-switched-dark");

  // The shell with a page: after light -> dark it matches the shell opened in dark.
  Fixture light(true, AppLanguage::english);
  auto switched = makeApp(light, {1280, 800});
  ui::AppShell* shell = switched->shell();
  ASSERT_NE(shell, nullptr);
  // A page without placeholders: their pulse would differ between the two pictures.
  switched->router().go("/settings");
  settle();
  light.container.read(ui::themeModeProvider).set(ui::ThemeMode::dark);
  settle();
  EXPECT_EQ(switched->shell(), shell);
  const QImage afterSwitch = switched->grab().toImage();
  afterSwitch.save(screenshotDir() + "/shell-1280x800-switched-dark.png");
  // The picture is already held in afterSwitch, which does not depend on the window. The switched
  // app is closed before the dark fixture is set up, so the two shells never exist together.
  switched.reset();
  Fixture dark(true, AppLanguage::english, "owner", ui::ThemeMode::dark);
  auto fresh = makeApp(dark, {1280, 800});
  fresh->router().go("/settings");
  settle();
  // At 1280x800 and a scale of 1 there are 1,024,000 pixels, so fewer than 2,048 may differ. That
  // leaves room for small drawing differences but not for a panel that kept its light colours.
  EXPECT_LT(differingShare(afterSwitch, fresh->grab().toImage()), 0.002);
}
