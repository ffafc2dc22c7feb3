// The reports screen as the owner meets it: the change pill, the missing-cost threshold, a
// period of refunds only, the range sheet's first look, the chart's empty state and pointer,
// cancelling the custom range, and the older-sales download (offline, failing, succeeding).
#include "ReportsFixture.h"

#include "features/reports/ArchiveDialogs.h"
#include "features/reports/ReportRangeSheet.h"
#include "features/reports/TrendChart.h"
#include "i18n/Strings.h"
#include "support/gui/LayoutCheck.h"
#include "support/gui/ScreenshotDir.h"
#include "ui/widgets/MissingCost.h"
#include "ui/widgets/Overlay.h"
#include "ui/widgets/ShareReceiptDialog.h"
#include "ui/widgets/Tappable.h"
#include "core/format/Format.h"
#include "core/reports/ReportCardRules.h"
#include "platform/db/ReadWorker.h"
#include "platform/errors/Errors.h"
#include "ui/theme/Icons.h"

#include <QCalendarWidget>
#include <QCloseEvent>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QJsonObject>
#include <QPushButton>
#include <QToolButton>
#include <atomic>
#include <future>

using namespace zanvo;
using namespace zanvo::features::reports;
using namespace zanvo::test;

namespace {

// Drives the screen through real mouse clicks and looks widgets up by object name. Values the
// screen takes in at open(), such as language, stored sales, online_ and synced_, are set before
// open() is called; after a click, settle() or waitForFigures() has to run before the result is
// read.
class Reports : public ReportsTest {
protected:
  // Builds the object name from the prefix, so segment("week") and click("period_week") reach the
  // same button.
  QPushButton* segment(const char* name) const { return find<QPushButton>(QString("period_") + name); }
  ReportRangeSheet* sheet() const { return screen()->openSheet(); }
  // Goes through the "custom" segment as the owner would. Opening the sheet does not change the
  // period yet: that waits for a range to be applied, and cancelling leaves the earlier one.
  void openSheet() {
    QTest::mouseClick(segment("custom"), Qt::LeftButton);
    settle();
    ASSERT_NE(sheet(), nullptr);
  }
  // Picks a range whose first day is `daysBack` before today and applies it.
  void applyRangeFrom(int daysBack) {
    // Moves the "From" day and leaves "To" where the sheet opened, which is today, so the range
    // counts both ends: 25 days back gives 26 days. What follows the click depends on the range:
    // one inside the local window applies at once, while 120 days back leads to the download
    // prompt or the offline dialog.
    openSheet();
    sheet()->pickFrom(QDate::currentDate().addDays(-daysBack));
    QTest::mouseClick(find<QPushButton>("rangeApply"), Qt::LeftButton);
    settle();
  }
  // Finds push buttons by name and fails with that name if there is none. Tool buttons such as
  // "exportCsv" are not QPushButtons and have to be clicked directly.
  void click(const QString& name) {
    auto* b = find<QPushButton>(name);
    ASSERT_NE(b, nullptr) << name.toStdString();
    QTest::mouseClick(b, Qt::LeftButton);
    settle();
  }
};

// The pill is the change relative to yesterday: (1125 - 1000) / 1000 gives +12.5% and (970 - 1000)
// / 1000 gives -3.0%. Each sign brings its own icon.
TEST_F(Reports, ChangePillAgainstYesterday) {
  struct Case {
    double today, yesterday;
    const char* pill;
    const char* icon;
  };
  for (const Case& k : {Case{1125, 1000, "+12.5%", "trending_up"}, Case{970, 1000, "-3.0%", "trending_down"}}) {
    SCOPED_TRACE(k.pill);
    // GoogleTest has already run SetUp once and runs TearDown after the body, so tearing down
    // first and setting up again keeps the pairs balanced. Each case then starts without the sales
    // of the case before it.
    TearDown();
    SetUp();
    // One minute past local midnight counts as today, while an hour before midnight is 23:00
    // yesterday. The two sales therefore fall on either side of the day boundary that the
    // comparison uses.
    sale("t", k.today, midnight().addSecs(60));
    sale("y", k.yesterday, midnight().addSecs(-3600));
    open();
    ASSERT_FALSE(screen()->loading());
    EXPECT_EQ(text("changeText"), k.pill);
    EXPECT_EQ(text("vsPrevious"), "vs Rs 1,000 previous");
    EXPECT_EQ(text("headlineRevenue"), formatPkr(k.today));
    QStringList icons;
    // The pill's text labels are QLabels too, so the cast keeps just the icon labels. Comparing
    // the whole list also catches a second icon left beside the right one.
    for (QLabel* l : find<QWidget>("changePill")->findChildren<QLabel*>())
      if (auto* icon = dynamic_cast<ui::IconLabel*>(l)) icons << icon->iconName();
    EXPECT_EQ(icons, QStringList{k.icon});
  }
}

// The limit is exclusive: exactly 0.50 of sales without a cost price stays silent and 0.51 brings
// the notice.
TEST_F(Reports, MissingCostNoticeOnlyAboveHalfARupee) {
  for (double uncosted : {0.5, 0.51}) {
    SCOPED_TRACE(uncosted);
    TearDown();
    SetUp();
    // The sale total is the sum of its two lines. The first line carries a cost snapshot and the
    // second has none, so just the second line's amount counts as missing its cost.
    sale("s", 100 + uncosted, midnight().addSecs(60));
    line("s", {{"quantity", 1}, {"line_total", 100}, {"cost_price_snapshot", 60}, {"product_name_snapshot", "Tea"}});
    line("s", {{"quantity", 1}, {"line_total", uncosted}, {"product_name_snapshot", "Matches"}});
    open();
    ASSERT_FALSE(screen()->loading());
    auto* notice = find<ui::MissingCostNotice>("missingCostNotice");
    // A notice that was never made and one that exists but is hidden both count as absent, so the
    // test does not depend on how the screen leaves it out.
    EXPECT_EQ(notice != nullptr && notice->isVisibleTo(screen()), uncosted > 0.5);
    if (uncosted > 0.5) {
      ASSERT_NE(notice, nullptr);
      // The amount is shown in whole rupees, so 0.51 reads as "Rs 1".
      EXPECT_TRUE(notice->text().startsWith("Rs 1 of sales have no cost price"));
    }
  }
}

// The refund outweighs the sale, 100 - 300 = -200. A margin on negative revenue would mean
// nothing, so it reads 0.0% and does not show a percentage worked out from the loss.
TEST_F(Reports, RefundsAboveSalesGiveNoMarginAndNoExport) {
  sale("s", 100, midnight().addSecs(60));
  sale("r", 300, midnight().addSecs(120), {{"is_return", 1}, {"original_sale_id", "s"}});
  open();
  ASSERT_FALSE(screen()->loading());
  EXPECT_EQ(text("headlineRevenue"), "Rs -200");
  EXPECT_EQ(text("statMargin"), "0.0%");
  EXPECT_FALSE(find<QToolButton>("exportCsv")->isEnabled());
  // A disabled button swallows clicks, so the method is called directly to prove that it refuses
  // by itself as well.
  screen()->exportCsv();  // refused: nothing opens
  settle();
  EXPECT_EQ(find<ui::ShareReceiptDialog>("shareReceiptDialog"), nullptr);
}

// The expected figures follow from one sale: two pieces at a cost of 300 make 600, which leaves
// 400 of the 1000 as gross profit. Nine hours after midnight puts the amount in the "09" row. The
// comma in the product name forces quotes around that field, and the empty fields after it keep
// the later columns in place.
TEST_F(Reports, ExportSharesTheShownFigures) {
  sale("s", 1000, midnight().addSecs(9 * 3600), {{"payment_method", "card"}});
  line("s", {{"quantity", 2}, {"line_total", 1000}, {"cost_price_snapshot", 300}, {"product_name_snapshot", "Tea, large"}});
  open();
  ASSERT_TRUE(find<QToolButton>("exportCsv")->isEnabled());
  QTest::mouseClick(find<QToolButton>("exportCsv"), Qt::LeftButton);
  settle();
  auto* dialog = find<ui::ShareReceiptDialog>("shareReceiptDialog");
  ASSERT_NE(dialog, nullptr);
  const QString csv = dialog->text();
  EXPECT_TRUE(csv.startsWith("Zanvo POS report\nPeriod,Today\nGenerated,"));
  EXPECT_TRUE(csv.contains("\nRevenue (net),1000.00\nCost,600.00\nGross profit,400.00\n"));
  EXPECT_TRUE(csv.contains("\nCard,1000.00\n"));
  EXPECT_TRUE(csv.contains("\n09,1000.00\n"));
  EXPECT_TRUE(csv.endsWith("\n1,\"Tea, large\",,2,,1000.00\n"));
  EXPECT_EQ(screen()->csvSubject(), "Zanvo POS - Today report");
}

// The file is offered under the report's subject in the screen's language (an Urdu period
// label stays Urdu), and holds the CSV as shared, line feeds only.
TEST_F(Reports, SaveAsWritesTheCsvWithLineFeedsOnly) {
  for (AppLanguage lang : {AppLanguage::english, AppLanguage::urdu}) {
    TearDown();
    SetUp();
    setLanguage(lang);
    sale("s", 1000, midnight().addSecs(60));
    open();
    QTemporaryDir dir;
    const QString target = dir.filePath("report.csv");
    QString offered;
    // Stands in for the system's file dialog, which would block the test. The chooser is static
    // and outlives this dialog, and the lambda refers to locals of this loop pass, so it is reset
    // right after saveAs(), before those locals go away.
    ui::ShareReceiptDialog::setFileChooser([&](QWidget*, const QString& suggested) {
      offered = suggested;
      return target;
    });
    screen()->exportCsv();
    settle();
    auto* dialog = find<ui::ShareReceiptDialog>("shareReceiptDialog");
    ASSERT_NE(dialog, nullptr);
    dialog->saveAs();
    ui::ShareReceiptDialog::setFileChooser({});
    // The label is read after setLanguage(), so the expected name is in the language of this pass.
    const QString expected = QStringLiteral("Zanvo POS - %1 report.csv").arg(reportPeriodLabel(ReportPeriod::today));
    EXPECT_EQ(QFileInfo(offered).fileName(), expected);
    EXPECT_EQ(QFileInfo(offered).fileName(), screen()->csvSubject() + ".csv");
    // An underscore would mean that characters of the Urdu label had been replaced to make a file
    // name.
    if (lang == AppLanguage::urdu) {
      EXPECT_FALSE(offered.contains(QLatin1Char('_'))) << offered.toStdString();
    }
    // Opened without QIODevice::Text on purpose: in text mode Qt turns CR LF into LF while
    // reading, and the check for '\r' below could then never fail.
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_EQ(bytes, screen()->csvText().toUtf8());
    EXPECT_FALSE(bytes.contains('\r'));
    EXPECT_TRUE(bytes.endsWith("\n"));
  }
}

// A save that fails is told in the user's language and leaves no file, partial or whole; the
// dialog stays open for another try.
TEST_F(Reports, AFailedSaveIsToldInTheUsersLanguageAndWritesNothing) {
  setLanguage(AppLanguage::urdu);
  sale("s", 1000, midnight().addSecs(60));
  open();
  QTemporaryDir dir;
  // The parent folder does not exist, so the file cannot be opened for writing. This brings about
  // the failure without relying on permissions, which differ between platforms and users.
  const QString target = dir.filePath("missing-folder/report.csv");
  ui::ShareReceiptDialog::setFileChooser([&](QWidget*, const QString&) { return target; });
  screen()->exportCsv();
  settle();
  auto* dialog = find<ui::ShareReceiptDialog>("shareReceiptDialog");
  ASSERT_NE(dialog, nullptr);
  dialog->saveAs();
  ui::ShareReceiptDialog::setFileChooser({});
  settle();
  EXPECT_FALSE(QFile::exists(target));
  // Lists hidden entries too, so a temporary file left behind by the save would be found, as would
  // a folder created on the way.
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
  EXPECT_NE(find<ui::ShareReceiptDialog>("shareReceiptDialog"), nullptr);
  const QString said = ui::SnackBarHost::instance()->currentText();
  // An empty reason gives the fixed start of the sentence, so the comparison does not depend on
  // the system's own error text. Both sides come from the current catalogue and would also agree
  // in English, hence the check for an Arabic-script letter.
  const QString failedPrefix = t().ui.share.saveFailed({.reason = QString()});
  EXPECT_TRUE(failedPrefix.contains(QChar(0x0641)));  // the Urdu catalogue's sentence
  EXPECT_TRUE(said.startsWith(failedPrefix)) << said.toStdString();
}

TEST_F(Reports, PlaceholdersUntilTheFirstSyncIsDone) {
  // open() copies this flag into the sync status it provides, so setting it afterwards would have
  // no effect. The stored sale shows that the placeholders depend on the first sync and not on an
  // empty database.
  synced_ = false;
  sale("s", 1000, midnight().addSecs(60));
  open();
  EXPECT_TRUE(screen()->loading());
  EXPECT_TRUE(shown("reportsSkeleton"));
  EXPECT_FALSE(shown("reportsContent"));
  EXPECT_FALSE(shown("headlineCard"));
}

// Both ends count, so the last thirty days run from 29 days before today up to today. The steps
// below share one sheet, and each starts from the span that the previous one left.
TEST_F(Reports, SheetWithNothingStoredOpensOnTheLastThirtyDays) {
  open();
  openSheet();
  EXPECT_EQ(sheet()->dayCountText(), "30 days");
  EXPECT_EQ(sheet()->selectedPreset(), 1);
  auto* chip = find<ui::AppChip>("rangePreset1");
  ASSERT_NE(chip, nullptr);
  EXPECT_TRUE(chip->selectedState());
  EXPECT_EQ(chip->text(), "Last 30 days");
  EXPECT_FALSE(find<ui::AppChip>("rangePreset0")->selectedState());
  EXPECT_TRUE(find<QPushButton>("rangeTo")->text().contains(reportRangeDayText(QDate::currentDate(), QDate::currentDate())));
  // The picker offers 1 January five years back to today and opens on the field's day.
  const QDate today = QDate::currentDate();
  // The argument chooses the field: true opens the picker on "From", here 29 days back, and false
  // opens it on "To".
  DatePickerDialog* picker = sheet()->openPicker(true);
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->calendar()->selectedDate(), today.addDays(-29));
  EXPECT_EQ(picker->calendar()->minimumDate(), QDate(today.year() - 5, 1, 1));
  EXPECT_EQ(picker->calendar()->maximumDate(), today);
  picker->choose(today.addDays(3));  // held to today
  settle();
  EXPECT_EQ(sheet()->span().from, today);
  EXPECT_EQ(sheet()->span().to, today);
  // Restores the thirty days, so that the unchanged count after the cancel below proves that
  // cancelling keeps the span.
  sheet()->pickFrom(today.addDays(-29));
  picker = sheet()->openPicker(false);
  picker->cancel();
  settle();
  EXPECT_EQ(sheet()->dayCountText(), "30 days");
  // A "From" day after "To" pulls "To" along.
  sheet()->pickFrom(QDate::currentDate());
  EXPECT_EQ(sheet()->dayCountText(), "1 days");
  // A one-day span matches no preset, so no chip may stay marked.
  EXPECT_EQ(sheet()->selectedPreset(), std::nullopt);
}

// On an Urdu page the sheet's day count ("30 دن", digits first) starts at the reading start.
TEST_F(Reports, SheetDayCountStartsAtTheUrduReadingStart) {
  setLanguage(AppLanguage::urdu);
  open();
  openSheet();
  auto* count = find<QLabel>("rangeDayCount");
  ASSERT_NE(count, nullptr);
  // U+2066 is the left-to-right isolate put before the digits so that they keep their order inside
  // the Urdu line. The text alone does not show where the line is drawn, so the next check looks
  // at the painted ink: reading starts at the right.
  EXPECT_TRUE(count->text().startsWith(QChar(0x2066) + QString("30"))) << count->text().toStdString();
  EXPECT_TRUE(zanvo::testing::inkInRightHalf(count));
}

TEST_F(Reports, CustomThenCancelKeepsThePeriod) {
  open();
  // Week is chosen first because today is the default: a cancel that reset the period would go
  // unnoticed otherwise.
  click("period_week");
  EXPECT_EQ(screen()->period(), ReportPeriod::week);
  openSheet();
  click("rangeCancel");
  EXPECT_EQ(sheet(), nullptr);
  EXPECT_EQ(screen()->period(), ReportPeriod::week);
  EXPECT_TRUE(segment("week")->property("selected").toBool());
  EXPECT_FALSE(segment("custom")->property("selected").toBool());
  EXPECT_FALSE(shown("rangeChip"));
}

TEST_F(Reports, CustomRangeInsideTheWindowAppliesAtOnce) {
  // Twenty days back lies inside the 26-day range but outside today, so Rs 700 can appear only
  // once the custom range is in force.
  sale("old", 700, midnight().addDays(-20).addSecs(3600));
  open();
  applyRangeFrom(25);
  waitForFigures();
  EXPECT_EQ(screen()->period(), ReportPeriod::custom);
  EXPECT_TRUE(shown("rangeChip"));
  const QDate today = QDate::currentDate();
  QString range = text("rangeText");
  // The label wraps its text in direction isolates (U+2066 and U+2069), which are invisible but
  // would break the comparison with the plain text.
  range.remove(QChar(0x2066)).remove(QChar(0x2069));
  EXPECT_EQ(range, reportRangeText(today.addDays(-25), today, today));
  EXPECT_EQ(text("headlineRevenue"), "Rs 700");
  // The chart has a bucket for each day, with both ends counted: 25 days back through today makes
  // 26, including the days without sales.
  EXPECT_EQ(screen()->chart()->bars()->buckets().size(), 26u);
}

// With no sales the readout carries a message where the peak would be, and the bars are hidden, so
// there is nothing for the pointer to pick.
TEST_F(Reports, AllZeroChartSaysSoAndTakesNoPointer) {
  open();
  ASSERT_FALSE(screen()->loading());
  TrendChart* chart = screen()->chart();
  EXPECT_EQ(chart->readout(), "No sales in this period");
  EXPECT_FALSE(chart->barsShown());
  EXPECT_FALSE(chart->bars()->isVisibleTo(screen()));
  EXPECT_TRUE(shown("trendEmptyIcon"));
}

TEST_F(Reports, PressAtTheRightEdgePicksTheLastHourAndReleaseGoesBack) {
  // A minute past midnight falls in hour 0, so that hour holds the peak and the other hours of the
  // day read Rs 0. The first and last bars can thus be told apart by their amounts.
  sale("s", 3450, midnight().addSecs(60));
  open();
  TrendChart* chart = screen()->chart();
  ASSERT_TRUE(chart->barsShown());
  EXPECT_EQ(chart->readout(), "Peak: Rs 3,450");
  TrendBars* bars = chart->bars();
  // x = width() is one pixel past the widget's last column. Dividing that position by the bar
  // width would give index 24, so the result has to be held to 23, the last hour.
  QTest::mousePress(bars, Qt::LeftButton, {}, QPoint(bars->width(), 20));
  EXPECT_EQ(bars->hovered(), 23);
  EXPECT_EQ(chart->readout(), QString::fromUtf8("23:00  \u00B7  Rs 0"));
  // Dragging left of the area holds the first hour.
  QMouseEvent move(QEvent::MouseMove, QPointF(-40, 20), bars->mapToGlobal(QPointF(-40, 20)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  // The event is built by hand because QTest::mouseMove has no argument for a held button. A drag
  // has NoButton as the button that changed and the left button among those held, and sending it
  // straight to the bars lets the position lie outside them.
  QApplication::sendEvent(bars, &move);
  EXPECT_EQ(chart->readout(), QString::fromUtf8("00:00  \u00B7  Rs 3,450"));
  QTest::mouseRelease(bars, Qt::LeftButton, {}, QPoint(0, 20));
  EXPECT_EQ(bars->hovered(), std::nullopt);
  EXPECT_EQ(chart->readout(), "Peak: Rs 3,450");
}

TEST_F(Reports, OfflineOlderRangeShowsTheDialogAndKeepsThePeriod) {
  // Set before open(), which copies it into the sync status. A range 120 days back needs sales
  // from the server, so without a connection the choice ends in a dialog and no download is
  // offered.
  online_ = false;
  open();
  applyRangeFrom(120);
  ASSERT_TRUE(shown("archiveOfflineDialog") || find<QWidget>("archiveOfflineDialog"));
  EXPECT_EQ(text("archiveOfflineTitle"), "This report needs the internet");
  click("archiveOfflineClose");
  EXPECT_EQ(find<QWidget>("archiveOfflineDialog"), nullptr);
  EXPECT_EQ(screen()->period(), ReportPeriod::today);
  // The range must stay unset as well as the period; otherwise the provider would hold a range
  // that the screen does not show.
  EXPECT_FALSE(c->read(customReportRangeProvider).state().has_value());
}

// The backend as the archive download meets it: sales and lines of a table page by page,
// held until released, or failing.
struct ArchiveServer {
  // The flags are read while a request runs, so a test can set held, start a download, look at the
  // screen and then clear held to let the waiting request go on.
  QJsonArray sales, items;
  bool fail = false;
  bool held = false;
  int selects = 0;
  // The table and query are taken by value because the coroutine can be suspended while held, and
  // references to the caller's arguments might no longer be valid when it resumes.
  QCoro::Task<QJsonArray> select(QString table, Query q) {
    // Counted before the hold and the failure, so requests that wait or fail are included.
    ++selects;
    while (held) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    if (fail) throw DataApiError("server failed", "500");
    const QJsonArray& all = table == "sales" ? sales : items;
    QJsonArray page;
    // Serves the rows from the offset up to the limit, or fewer at the end. With one stored sale,
    // offset 0 returns that row and offset 1000 returns an empty page, so a caller that pages
    // onwards reaches an end.
    const int from = q.offset.value_or(0);
    for (int i = from; i < all.size() && i < from + q.limit.value_or(1000); ++i) page.append(all[i]);
    co_return page;
  }
};

class ReportsArchive : public Reports {
protected:
  // Marks the backend as configured and online, then sends its selects to server_. The lambda
  // reads server_ at each call, so a test may fill in rows or set flags after this has run.
  void SetUp() override {
    Reports::SetUp();
    backend_->configured = true;
    backend_->offline = false;
    backend_->onSelect = [this](QString table, Query q) { return server_.select(table, q); };
  }
  ArchiveServer server_;
};

// A failed download has to leave no trace: the progress dialog closes, the period and range stay
// as they were and no coverage row is written. A coverage row would make the next pick of this
// range skip the prompt and report on sales that were never fetched.
TEST_F(ReportsArchive, FailingDownloadSaysSoKeepsThePeriodAndAsksAgain) {
  server_.fail = true;
  open();
  applyRangeFrom(120);
  ASSERT_NE(find<QWidget>("archivePrompt"), nullptr);
  EXPECT_EQ(text("archivePromptTitle"), "Download older reports?");
  click("archiveDownload");
  waitForFigures();
  EXPECT_EQ(snackText(), "Could not download the older sales");
  EXPECT_EQ(find<QWidget>("archiveProgressDialog"), nullptr);
  EXPECT_EQ(screen()->period(), ReportPeriod::today);
  EXPECT_FALSE(c->read(customReportRangeProvider).state().has_value());
  EXPECT_EQ(rows("SELECT * FROM archive_coverage").size(), 0u);
  // Nothing was stored as covered: the next pick asks again.
  applyRangeFrom(120);
  EXPECT_NE(find<QWidget>("archivePrompt"), nullptr);
  click("archiveCancel");
  EXPECT_EQ(screen()->period(), ReportPeriod::today);
}

// The failure is told in the user's language, and no span is recorded as covered.
TEST_F(ReportsArchive, FailingDownloadIsToldInUrdu) {
  server_.fail = true;
  setLanguage(AppLanguage::urdu);
  open();
  applyRangeFrom(120);
  click("archiveDownload");
  waitForFigures();
  // Comparing with the current catalogue alone would also pass in English, so the next line looks
  // for a letter that occurs in Urdu but not in English.
  EXPECT_EQ(snackText(), t().reports.archiveFailed);
  EXPECT_TRUE(snackText().contains(QChar(0x0688))) << snackText().toStdString();  // the Urdu sentence
  EXPECT_EQ(rows("SELECT * FROM archive_coverage").size(), 0u);
  EXPECT_EQ(screen()->period(), ReportPeriod::today);
}

// The progress line appears with the first sales and groups its counts in threes.
TEST_F(Reports, ProgressLineCountsInGroupsOfThree) {
  // Drives the dialog directly, without a download, so each count can be set exactly. Zero sales
  // and zero items give an empty line, and numbers below a thousand get no separator.
  open();
  auto* dialog = ArchiveProgressDialog::open();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->progressText(), QString());
  dialog->setProgress({0, 0});
  EXPECT_EQ(dialog->progressText(), QString());
  dialog->setProgress({1000, 4210});
  EXPECT_EQ(dialog->progressText(), "1,000 sales, 4,210 items");
  dialog->setProgress({12, 34});
  EXPECT_EQ(dialog->progressText(), "12 sales, 34 items");
  // Closed through finish(), as the dialog does not close on Esc or a click beside it.
  dialog->finish();
  settle();
}

TEST_F(ReportsArchive, DownloadShowsProgressIgnoresEscThenReportsTheOlderSales) {
  // A hundred days back lies inside the 120-day range asked for below. The sale also carries a
  // column that the local table is not expected to have, so the download must cope with server
  // fields it does not store.
  const QString oldDay = stamp(midnight().addDays(-100).addSecs(3600));
  server_.sales.append(QJsonObject{{"id", "old1"}, {"shop_id", "shop1"}, {"total_amount", 2500}, {"is_return", false},
                                   {"payment_method", "cash"}, {"sold_at", oldDay}, {"receipt_number", 7},
                                   {"server_only_column", "dropped"}});
  server_.items.append(QJsonObject{{"id", "oldline1"}, {"shop_id", "shop1"}, {"sale_id", "old1"}, {"quantity", 5},
                                   {"line_total", 2500}, {"product_name_snapshot", "Rice"}, {"created_at", oldDay}});
  // Keeps the first request waiting, so the progress dialog is still up while the test tries to
  // close it in three ways.
  server_.held = true;
  open();
  applyRangeFrom(120);
  click("archiveDownload");
  auto* dialog = find<ArchiveProgressDialog>("archiveProgressDialog");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(text("archiveWorking"), "Downloading older sales...");
  // The key goes to the focused widget, as a real key press would, or to the window if nothing has
  // the focus.
  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : app.get(), Qt::Key_Escape);
  settle();
  EXPECT_NE(find<QWidget>("archiveProgressDialog"), nullptr) << "Esc closed the progress dialog";
  QTest::mouseClick(app.get(), Qt::LeftButton, {}, QPoint(5, 5));  // beside the dialog
  settle();
  EXPECT_NE(find<QWidget>("archiveProgressDialog"), nullptr) << "a click outside closed the progress dialog";
  // A QCloseEvent starts out accepted, so finding it not accepted afterwards proves that it was
  // refused during the download. Sending the event directly keeps it at hand for that check.
  QCloseEvent close;
  QApplication::sendEvent(app.get(), &close);
  settle();
  EXPECT_FALSE(close.isAccepted());
  EXPECT_TRUE(app->isVisible());
  EXPECT_NE(find<QWidget>("archiveProgressDialog"), nullptr) << "the window's close button closed the dialog";
  server_.held = false;
  waitForFigures();
  EXPECT_EQ(find<QWidget>("archiveProgressDialog"), nullptr);
  EXPECT_EQ(screen()->period(), ReportPeriod::custom);
  ASSERT_TRUE(c->read(customReportRangeProvider).state().has_value());
  // The range has just changed, so its figures still have to be read from the local store; the
  // first wait covered the download itself.
  waitForFigures();
  EXPECT_EQ(text("headlineRevenue"), "Rs 2,500");
  EXPECT_EQ(text("kpiItems"), "5");
  // Stored and covered: a second pick of the same range asks nothing.
  const int selects = server_.selects;
  applyRangeFrom(120);
  EXPECT_EQ(find<QWidget>("archivePrompt"), nullptr);
  EXPECT_EQ(server_.selects, selects);
  EXPECT_EQ(screen()->period(), ReportPeriod::custom);
}

}  // namespace

namespace {

// Holds the store's worker of the report lists: every job queued there after it waits until
// the gate opens (at the latest when it goes out of scope, so a failing test leaves no worker
// waiting).
class ListsGate : public ReadWorkerGate {
public:
  // Names the lane of the report lists, so work on the other lanes, such as the headline figures,
  // goes on while this gate holds.
  ListsGate() : ReadWorkerGate(localStore(), kReportListsLane) {}
};

// While the period's best sellers are still being worked out, the card shows placeholder rows,
// not "no products", and the figures beside it are already there; then the list replaces them.
TEST_F(Reports, TopProductsShowBusyWhileTheirListIsWorkedOut) {
  for (AppLanguage lang : {AppLanguage::english, AppLanguage::urdu, AppLanguage::romanUrdu}) {
    SCOPED_TRACE(int(lang));
    TearDown();
    SetUp();
    setLanguage(lang);
    // Two days back is within the week period but not within today, so switching to week needs a
    // new product list and raises the revenue from 300 to 1000.
    sale("m", 700, midnight().addDays(-2).addSecs(3600));
    line("m", {{"quantity", 2}, {"line_total", 700}, {"product_name_snapshot", "Basmati Rice"}});
    sale("t", 300, midnight().addSecs(60));
    line("t", {{"quantity", 1}, {"line_total", 300}, {"product_name_snapshot", "Tea"}});
    open();
    ASSERT_FALSE(screen()->loading());
    ASSERT_TRUE(shown("topProductsCard"));
    EXPECT_FALSE(shown("topProductsBusy"));

    ListsGate gate;
    // The worker must be stopped here before the period changes. If the click came first, the list
    // could be worked out before the gate took hold, and the busy state would never be seen.
    ASSERT_TRUE(waitUntil([&] { return gate.holding(); }));
    click("period_week");
    // Waits for the new total, 700 + 300, and not just for the end of loading, which could still
    // be true of today's figures right after the click.
    ASSERT_TRUE(waitUntil([&] { return !screen()->loading() && text("headlineRevenue") == formatPkr(1000); }));
    EXPECT_TRUE(shown("topProductsBusy"));
    EXPECT_FALSE(shown("topProductsEmpty"));
    EXPECT_FALSE(shown("topProductsCard"));
    EXPECT_EQ(zanvo::testing::layoutProblems(screen()), QStringList());
    screen()->window()->grab().save(zanvo::test::screenshotDir() + "/reports-top-products-busy-" +
                                    QString::number(int(lang)) + ".png");

    gate.open();
    ASSERT_TRUE(waitUntil([&] { return shown("topProductsCard"); }));
    EXPECT_FALSE(shown("topProductsBusy"));
    QStringList names;
    for (QLabel* l : find<QWidget>("topProductsCard")->findChildren<QLabel*>("productName")) names << l->text();
    // Best seller first: Basmati Rice with 700 comes before Tea with 300.
    EXPECT_EQ(names, QStringList({"Basmati Rice", "Tea"}));
  }
}

// The profit runs on a connection of its own and may come in before the summary, the
// comparison and the trend: the page stays on its skeleton until all four are in, never showing
// the profit beside an empty payment card or a change against nothing.
TEST_F(Reports, ThePageWaitsForEveryFigureNotOnlyTheProfit) {
  sale("t", 1125, midnight().addSecs(60));
  open();
  ASSERT_FALSE(screen()->loading());
  // The starting point: one payment amount is on show for today, so its absence further down comes
  // from the reload and not from missing data.
  ASSERT_EQ(find<QWidget>("paymentCard")->findChildren<QLabel*>("paymentAmount").size(), 1);

  // Without a lane name the gate takes the store's default worker, which here holds back the
  // summary, the comparison and the trend. It has to be holding before the click, so that their
  // new queries queue up behind it.
  ReadWorkerGate figures(localStore());
  ASSERT_TRUE(figures.found());
  ASSERT_TRUE(waitUntil([&] { return figures.holding(); }));
  click("period_week");
  {
    // Everything queued on the profit's connection has run; its value is delivered.
    ReadWorkerGate profit(localStore(), kReportProfitLane);
    // This gate is queued after the profit query, so once it holds, that query has finished.
    // Leaving the block releases the lane again, while the outer gate stays closed.
    ASSERT_TRUE(profit.found());
    ASSERT_TRUE(waitUntil([&] { return profit.holding(); }));
  }
  // Gives the finished profit ample time to reach the screen, so that a page still loading
  // afterwards is really waiting for the other figures.
  waitForFigures();
  EXPECT_TRUE(screen()->loading());
  EXPECT_TRUE(shown("reportsSkeleton"));
  EXPECT_FALSE(shown("headlineRevenue"));
  EXPECT_FALSE(shown("paymentCard"));

  figures.open();
  ASSERT_TRUE(waitUntil([&] { return !screen()->loading(); }));
  settle();
  // The sale from today is the only one stored, so the week shows the same Rs 1,125, and the
  // payment card must show that amount once.
  EXPECT_EQ(text("headlineRevenue"), formatPkr(1125));
  QStringList amounts;
  for (QLabel* l : find<QWidget>("paymentCard")->findChildren<QLabel*>("paymentAmount")) amounts << l->text();
  EXPECT_EQ(amounts, QStringList{formatPkr(1125)});
}

}  // namespace
