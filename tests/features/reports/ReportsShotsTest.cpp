// The reports screen rendered offscreen as a shop sees it, written as PNG files into the build
// folder's screenshots/ to be looked at, and put through the layout check in each language at
// 1280x800 and 800x600: today with a hovered bar, a custom range, the range sheet, the
// download prompt and its progress, and an empty period.
#include "ReportsFixture.h"

#include "features/reports/ArchiveDialogs.h"
#include "features/reports/ReportRangeSheet.h"
#include "features/reports/TrendChart.h"
#include "i18n/Strings.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ModalOverlay.h"
#include "support/gui/CheckedShot.h"

#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QPushButton>

using namespace zanvo;
using namespace zanvo::features::reports;
using namespace zanvo::test;

namespace {

// Fills a shop's store, opens the reports screen on it and walks through its states, saving a
// picture at each stop. The language tests share one walk: shop writes the rows, open builds the
// window, and everything steps through the periods, the sheet and the archive dialogs. The dark
// and empty tests rebuild the fixture between passes. Steps start from what the one before left on
// screen, so overlays, scroll position and period must be put back in the order written.
class ReportsShots : public ReportsTest {
protected:
  // A shot that fails part-way leaves no dark theme behind for the next test.
  void TearDown() override {
    if (ui::isDarkTheme()) ui::applyAppTheme(ui::ThemeMode::light);
    ReportsTest::TearDown();
  }
  // A grocery's day and month: cash, card, udhari and easypaisa sales, a refund, a weighed
  // product, a product without a cost price, a deal, an expense.
  void shop() {
    const QDateTime m = midnight();
    int n = 0;
    // Writes one sale with a single line carrying its whole total. Ids follow call order (s1, s2,
    // ...), and the id is returned so a refund can point at it.
    auto sell = [&](double total, const QDateTime& at, const QString& method, const QString& product,
                    const QVariant& size, double qty, QVariant grams, QVariant cost) {
      const QString id = QString("s%1").arg(++n);
      sale(id, total, at, {{"payment_method", method}});
      line(id, {{"quantity", qty}, {"quantity_grams", grams}, {"line_total", total}, {"cost_price_snapshot", cost},
                {"product_name_snapshot", product}, {"variant_label_snapshot", size}});
      return id;
    };
    const QDateTime now = QDateTime::currentDateTime();
    // Keeps the sales in hours already past: at 10:15 this is 10, so i = 10 wraps back to hour 0.
    // The floor of 1 prevents a modulo by zero in the first hour after midnight.
    const int hoursToday = std::max(1, int(m.secsTo(now) / 3600));
    for (int i = 0; i < 14; ++i) {
      const QDateTime at = m.addSecs(qint64(i % hoursToday) * 3600 + 60 + i);
      // The first match wins, so i = 0 is card though it also divides by 5 and 7; 5 and 10 are
      // udhari, 7 is easypaisa. Every third sale is weighed: quantity 0, grams set, no size. The
      // cost is missing at i = 5 and 11, both Loose Sugar.
      sell(450 + 130 * (i % 5), at, i % 4 == 0 ? "card" : i % 5 == 0 ? "udhari" : i % 7 == 0 ? "easypaisa" : "cash",
           i % 3 == 0 ? "Tapal Danedar Tea" : i % 3 == 1 ? "Basmati Rice" : "Loose Sugar",
           i % 3 == 2 ? QVariant() : QVariant(i % 3 == 0 ? "950 g" : "5 kg"), i % 3 == 2 ? 0 : 1 + i % 2,
           i % 3 == 2 ? QVariant(1500) : QVariant(), i % 6 == 5 ? QVariant() : QVariant(300.0));
    }
    // One sale on each of the 27 days before today. The remainder makes uneven but repeatable
    // totals: day 7 gives 900 + 2359 = 3259, day 8 drops to 900 + 296 = 1196.
    for (int d = 1; d < 28; ++d)
      sell(900 + (d * 337) % 2400, m.addDays(-d).addSecs(11 * 3600), d % 3 ? "cash" : "card", "Dalda Cooking Oil",
           "1 L", 2, QVariant(), 420);
    const QString refunded = sell(800, m.addSecs(120), "cash", "Shan Biryani Masala", QVariant(), 4, QVariant(), 150);
    // A partial refund, 200 of the 800, a minute after its sale. The amount is stored positive;
    // is_return marks the direction.
    sale("ref1", 200, m.addSecs(180), {{"is_return", 1}, {"original_sale_id", refunded}});
    // Hangs on s1, so the loop of today's sales has to stay the first caller of sell.
    insert("sale_deals", {{"id", "d1"}, {"shop_id", "shop1"}, {"sale_id", "s1"}, {"deal_name_snapshot", "Chai Combo"},
                          {"quantity", 3}, {"line_total", 1350}});
    insert("expenses", {{"id", "e1"}, {"shop_id", "shop1"}, {"amount", 2500}, {"expense_date", ymd(QDate::currentDate())},
                        {"created_by", "u1"}, {"created_at", now.toUTC().toString(Qt::ISODate)}});
  }
  void closeOverlays() {
    for (auto* o : app->findChildren<ui::ModalOverlay*>()) o->close();
    for (auto* s : app->findChildren<ui::BottomSheet*>()) s->close();
    settle();
  }
  // One window is resized for both passes, not reopened. The tag and size end each file name, as
  // in reports-month-ur-800x600, so languages don't overwrite each other's pictures.
  void everything(const QString& tag) {
    for (QSize size : {QSize(1280, 800), QSize(800, 600)}) {
      const QString sz = QStringLiteral("-%1x%2").arg(size.width()).arg(size.height());
      app->resize(size);
      go("/reports");
      // Picked explicitly because the pass for the previous size ended on the custom range.
      screen()->findChild<QPushButton*>("period_today")->click();
      waitForFigures();
      TrendBars* bars = screen()->chart()->bars();
      bars->window()->activateWindow();
      // The third hour of the day, which has sales.
      const QPoint third(int(bars->width() * 2.5 / 24), 40);
      auto* scroll = screen()->findChild<QScrollArea*>("pageScroll");
      ASSERT_NE(scroll, nullptr);
      scroll->ensureWidgetVisible(screen()->chart(), 0, 8);
      settle();
      // The button is held down while the picture is taken, so the bar is caught in its pointed-at
      // state. The point is the middle of the third of 24 equal slots: at a width of 960 it is 960
      // * 2.5 / 24 = 100, between 80 and 120.
      QTest::mousePress(bars, Qt::LeftButton, {}, third);
      shot("reports-today-hover-" + tag + sz);
      QTest::mouseRelease(bars, Qt::LeftButton, {}, third);
      scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
      shot("reports-today-lists-" + tag + sz);
      scroll->verticalScrollBar()->setValue(0);
      screen()->findChild<QPushButton*>("period_month")->click();
      waitForFigures();
      shot("reports-month-" + tag + sz);
      screen()->pickRange();
      shot("reports-sheet-" + tag + sz);
      ASSERT_NE(screen()->openSheet(), nullptr);
      screen()->openSheet()->openPicker(true);
      shot("reports-picker-" + tag + sz);
      closeOverlays();
      // Ten days counting both ends, put straight into the provider so that no calendar has to be
      // clicked; rangeApply then confirms it.
      c->read(customReportRangeProvider).set(toDateRange({QDate::currentDate().addDays(-9), QDate::currentDate()}));
      screen()->pickRange();
      screen()->openSheet()->findChild<QPushButton*>("rangeApply")->click();
      waitForFigures();
      shot("reports-custom-" + tag + sz);
      auto* progress = ArchiveProgressDialog::open();
      progress->setProgress({1000, 4210});
      shot("reports-progress-" + tag + sz);
      progress->finish();
      settle();
      askArchiveDownload({});
      shot("reports-prompt-" + tag + sz);
      closeOverlays();
      showArchiveOffline({});
      shot("reports-offline-" + tag + sz);
      closeOverlays();
      // Drops the range set above, so the next size does not begin with it.
      c->invalidate(customReportRangeProvider);
    }
  }
};

TEST_F(ReportsShots, English) {
  shop();
  open();
  everything("en");
}

TEST_F(ReportsShots, Urdu) {
  shop();
  setLanguage(AppLanguage::urdu);
  open();
  everything("ur");
}

TEST_F(ReportsShots, RomanUrdu) {
  shop();
  setLanguage(AppLanguage::romanUrdu);
  open();
  everything("ur_Latn");
}

// The dark theme: the busy day and month, the lists and an empty period, in English and Urdu.
TEST_F(ReportsShots, DarkTheme) {
  for (auto [lang, tag] : std::vector<std::pair<AppLanguage, QString>>{{AppLanguage::english, "en"},
                                                                       {AppLanguage::urdu, "ur"}}) {
    SCOPED_TRACE(tag.toStdString());
    // The framework has already run SetUp and will run TearDown at the end, so this order keeps
    // the calls paired. Each language needs a fresh store because shop writes the same ids every
    // time.
    TearDown();
    SetUp();
    shop();
    setLanguage(lang);
    open();
    c->read(ui::themeModeProvider).set(ui::ThemeMode::dark);
    for (QSize size : {QSize(1280, 800), QSize(800, 600)}) {
      const QString sz = QStringLiteral("-%1x%2").arg(size.width()).arg(size.height());
      app->resize(size);
      go("/reports");
      waitForFigures();
      auto* scroll = screen()->findChild<QScrollArea*>("pageScroll");
      ASSERT_NE(scroll, nullptr);
      shot("reports-dark-today-" + tag + sz);
      scroll->ensureWidgetVisible(screen()->chart(), 0, 8);
      TrendBars* bars = screen()->chart()->bars();
      const QPoint third(int(bars->width() * 2.5 / 24), 40);
      QTest::mousePress(bars, Qt::LeftButton, {}, third);
      shot("reports-dark-chart-" + tag + sz);
      QTest::mouseRelease(bars, Qt::LeftButton, {}, third);
      scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
      shot("reports-dark-lists-" + tag + sz);
      scroll->verticalScrollBar()->setValue(0);
      screen()->findChild<QPushButton*>("period_month")->click();
      waitForFigures();
      shot("reports-dark-month-" + tag + sz);
      // The next size takes its today picture without picking a period, so today has to be
      // restored here.
      screen()->findChild<QPushButton*>("period_today")->click();
      waitForFigures();
    }
    c->read(ui::themeModeProvider).set(ui::ThemeMode::light);
  }
  // The placeholders before the first sync and an empty period.
  for (bool synced : {false, true}) {
    TearDown();
    SetUp();
    // Set between SetUp and open, so the window comes up with the flag in place. shop is not
    // called, so neither picture has sales.
    synced_ = synced;
    open({800, 600});
    c->read(ui::themeModeProvider).set(ui::ThemeMode::dark);
    shot(synced ? "reports-dark-empty-en-800x600" : "reports-dark-loading-en-800x600");
    c->read(ui::themeModeProvider).set(ui::ThemeMode::light);
  }
}

// Twelve pictures, each from its own fixture, since the language and the sync flag are set before
// open.
TEST_F(ReportsShots, EmptyPeriodAndPlaceholders) {
  for (auto [lang, tag] : std::vector<std::pair<AppLanguage, QString>>{
           {AppLanguage::english, "en"}, {AppLanguage::urdu, "ur"}, {AppLanguage::romanUrdu, "ur_Latn"}}) {
    for (bool synced : {true, false}) {
      for (QSize size : {QSize(1280, 800), QSize(800, 600)}) {
        TearDown();
        SetUp();
        setLanguage(lang);
        synced_ = synced;
        open(size);
        shot(QStringLiteral("reports-%1-%2-%3x%4")
                 .arg(synced ? "empty" : "loading", tag)
                 .arg(size.width())
                 .arg(size.height()));
      }
    }
  }
}

}  // namespace
