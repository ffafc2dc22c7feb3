// The home dashboard rendered offscreen as a shop sees it, written as PNG files into the build
// folder's screenshots/ to be looked at, and put through the layout check in each language at
// 1280x800 and 800x600: a busy shop, the loading state, an empty shop and the range picker.
#include "DashboardFixture.h"

#include "features/dashboard/PeriodFilter.h"
#include "features/dashboard/RangePickerDialog.h"
#include "core/periods/ReportPeriods.h"
#include "support/gui/LayoutCheck.h"
#include "ui/theme/Theme.h"
#include "support/gui/ScreenshotDir.h"

#include <QDir>

using namespace zanvo;
using namespace zanvo::features::dashboard;
using namespace zanvo::test;

namespace {

// Renders real pages to images and checks their layout. A test fills the store, opens the page and
// calls sizes(), which resizes the window and hands each size to shot().
class DashboardShots : public DashboardTest {
protected:
  // A shot that fails part-way leaves no dark theme behind for the next test.
  void TearDown() override {
    if (ui::isDarkTheme()) ui::applyAppTheme(ui::ThemeMode::light);
    DashboardTest::TearDown();
  }
  // Fills the store so that the panels have rows to show. It writes to the current store, so it
  // must follow SetUp, and the tests call it before open(). Eight sizes with stock from -2 to 4
  // exceed the five visible running-out rows, so the line for the rest appears too.
  void busyShop() {
    addProduct("p-rice", "Basmati Rice Super Kernel", "cat1");
    addSize("v-rice5", "p-rice", "5 kg", 1650, 2);
    addSize("v-rice1", "p-rice", "1 kg", 350, 0);
    addProduct("p-milk", "Fresh Milk", "cat2");
    addSize("v-milk", "p-milk", "1 L", 220, 4);
    addProduct("p-oil", "Dalda Cooking Oil", "cat1");
    addSize("v-oil", "p-oil", "1 L", 560, -2);
    addWeighed("p-sugar", "Loose Sugar", "kg", 200, 1500);
    // The loose sugar has 1500 g in stock, which this threshold of 2000 g puts on the low side,
    // adding an entry measured by weight.
    localStore().execute("UPDATE products SET low_stock_threshold_grams = 2000 WHERE id = 'p-sugar'");
    for (int i = 0; i < 4; ++i) {
      addProduct(QString("p-x%1").arg(i), QString("Biscuit pack %1").arg(i + 1), "cat1");
      addSize(QString("v-x%1").arg(i), QString("p-x%1").arg(i), "Family", 120, i + 1);
    }
    const QDateTime m = midnight();
    const struct {
      const char* product;
      const char* variant;
      const char* label;
      int qty;
      double price;
    } items[] = {{"Basmati Rice Super Kernel", "v-rice5", "5 kg", 2, 1650}, {"Fresh Milk", "v-milk", "1 L", 6, 220},
                 {"Dalda Cooking Oil", "v-oil", "1 L", 3, 560},          {"Biscuit pack 1", "v-x0", "Family", 9, 120},
                 {"Biscuit pack 2", "v-x1", "Family", 5, 120},           {"Biscuit pack 3", "v-x2", "Family", 4, 120}};
    int n = 0;
    // n is raised while the id is built, so s1 is at 02:00 and s6 at 07:00, in the order of the
    // table. The fourth sale is on udhari and the third line has a cost of 0; the others cost 80%
    // of their price, such as 1320 for 1650. The six sales total Rs 8460.
    for (const auto& it : items) {
      const QString id = QString("s%1").arg(++n);
      sale(id, it.qty * it.price, m.addSecs(3600 * (n + 1)), n == 4 ? QVariantMap{{"payment_method", "udhari"}} : QVariantMap{});
      line(id, {{"product_variant_id", it.variant}, {"product_name_snapshot", it.product}, {"variant_label_snapshot", it.label},
                {"quantity", it.qty}, {"line_total", it.qty * it.price}, {"cost_price_snapshot", n == 3 ? 0 : it.price * 0.8},
                {"created_at", stamp(m.addSecs(3600 * (n + 1)))}});
    }
    // Two hours before midnight belongs to yesterday, so this sale is outside today's figures. The
    // refund after it returns two of the six milks of s2: 2 x 220 = 440.
    sale("y1", 4200, m.addSecs(-7200));
    sale("r1", 440, m.addSecs(3600 * 9), {{"is_return", 1}, {"original_sale_id", "s2"}, {"receipt_number", 102}});
    line("r1", {{"product_variant_id", "v-milk"}, {"product_name_snapshot", "Fresh Milk"}, {"quantity", 2}, {"line_total", 440}});
    insert("expenses", {{"id", "e1"}, {"shop_id", "shop1"}, {"amount", 1200}, {"expense_date", ymd(QDate::currentDate())}});
    // The large expense is dated yesterday, so of the two only the 1200 falls in today's period.
    insert("expenses", {{"id", "e2"}, {"shop_id", "shop1"}, {"amount", 45000}, {"expense_date", ymd(QDate::currentDate().addDays(-1))}});
  }
  // Saves one image and runs the strict layout check on the same widget, the whole app unless
  // another is given. A failed ASSERT leaves only this function, so the calling test goes on with
  // its next shot.
  void shot(const QString& name, QWidget* what = nullptr) {
    settle();
    QTest::qWait(250);  // the page's fade-in
    settle();
    QWidget* target = what ? what : app.get();
    const QImage img = target->grab().toImage();
    ASSERT_FALSE(img.isNull());
    EXPECT_TRUE(img.save(screenshotDir() + "/" + name + ".png")) << name.toStdString();
    const QStringList problems = zanvo::testing::layoutProblems(target, zanvo::testing::LayoutCheckOptions::strict());
    EXPECT_TRUE(problems.isEmpty()) << name.toStdString() << ":\n" << problems.join("\n").toStdString();
  }
  // Resizes the open window instead of opening a new one, so the same page passes from the wide
  // layout at 1280 to the narrow one at 800. The size ends up in the file name, as in
  // dashboard-en-1280x800.
  void sizes(const QString& tag) {
    for (QSize size : {QSize(1280, 800), QSize(800, 600)}) {
      app->resize(size);
      settle();
      shot(QStringLiteral("dashboard-%1-%2x%3").arg(tag).arg(size.width()).arg(size.height()));
    }
  }
};

TEST_F(DashboardShots, BusyShopInEachLanguage) {
  for (auto [lang, tag] : std::vector<std::pair<AppLanguage, QString>>{
           {AppLanguage::english, "en"}, {AppLanguage::urdu, "ur"}, {AppLanguage::romanUrdu, "ur_Latn"}}) {
    SCOPED_TRACE(tag.toStdString());
    TearDown();
    SetUp();
    busyShop();
    setLanguage(lang);
    open();
    sizes(tag);
  }
}

// The dark theme: the busy shop in English and Urdu, the loading state and an empty shop.
TEST_F(DashboardShots, DarkTheme) {
  for (auto [lang, tag] : std::vector<std::pair<AppLanguage, QString>>{{AppLanguage::english, "en"},
                                                                       {AppLanguage::urdu, "ur"}}) {
    SCOPED_TRACE(tag.toStdString());
    TearDown();
    SetUp();
    busyShop();
    setLanguage(lang);
    open();
    // The theme is set through the provider of the current container, so it has to come after
    // SetUp. It goes back to light before the next round, because the theme is shared by the whole
    // process and would outlast this window.
    c->read(ui::themeModeProvider).set(ui::ThemeMode::dark);
    sizes("dark-" + tag);
    c->read(ui::themeModeProvider).set(ui::ThemeMode::light);
  }
  TearDown();
  SetUp();
  // Without the sync mark the page stays in its placeholders. The later open() in this test marks
  // the sync but adds no rows, which gives the empty shop instead.
  open("owner", QSize(1280, 800), /*synced=*/false);
  c->read(ui::themeModeProvider).set(ui::ThemeMode::dark);
  shot("dashboard-dark-loading-1280x800");
  c->read(ui::themeModeProvider).set(ui::ThemeMode::light);
  TearDown();
  SetUp();
  open();
  c->read(ui::themeModeProvider).set(ui::ThemeMode::dark);
  sizes("dark-empty");
  c->read(ui::themeModeProvider).set(ui::ThemeMode::light);
}

TEST_F(DashboardShots, LoadingEmptyAndPicker) {
  for (auto [lang, tag] : std::vector<std::pair<AppLanguage, QString>>{
           {AppLanguage::english, "en"}, {AppLanguage::urdu, "ur"}, {AppLanguage::romanUrdu, "ur_Latn"}}) {
    SCOPED_TRACE(tag.toStdString());
    TearDown();
    SetUp();
    setLanguage(lang);
    open("owner", QSize(1280, 800), /*synced=*/false);
    sizes("loading-" + tag);
    // A marked store would no longer show the loading state, so the empty shop gets its own fresh
    // app, and the language has to be set again for it.
    TearDown();
    SetUp();
    setLanguage(lang);
    open();
    sizes("empty-" + tag);
    for (QSize size : {QSize(1280, 800), QSize(800, 600)}) {
      app->resize(size);
      settle();
      RangePickerDialog* dialog = screen()->periodFilter()->pickRange();
      // Nine to two days back is a span of eight days. The open dialog is captured by itself
      // first; accepting it then applies the span, and the second shot shows the page with the
      // custom period.
      dialog->clickDay(QDate::currentDate().addDays(-9));
      dialog->clickDay(QDate::currentDate().addDays(-2));
      shot(QStringLiteral("dashboard-picker-%1-%2x%3").arg(tag).arg(size.width()).arg(size.height()), dialog);
      dialog->accept();
      shot(QStringLiteral("dashboard-custom-%1-%2x%3").arg(tag).arg(size.width()).arg(size.height()));
    }
  }
}

}  // namespace
