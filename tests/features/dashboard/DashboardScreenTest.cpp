// The home dashboard as the shop meets it: the layout switch at 840 px and the role rules, the
// profit card before and after the first expense, the missing-cost notice threshold, how refund
// and udhari rows read, the top-sellers strip, the loading state, the range picker, the day
// moving on at midnight, and a recent sale opening its detail with back returning home.
#include "DashboardFixture.h"

#include "data/dashboard/DashboardPeriod.h"
#include "features/dashboard/DashboardPanels.h"
#include "features/dashboard/PeriodFilter.h"
#include "features/dashboard/RangePickerDialog.h"

#include "core/periods/ReportPeriods.h"
#include "support/gui/LayoutCheck.h"

#include <QLabel>
#include <QMap>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QWheelEvent>

using namespace zanvo;
using namespace zanvo::features::dashboard;
using namespace zanvo::test;

namespace {

// Lookup helpers shared by the tests below. Both go through find() on each call, so they see the
// widget that exists at that moment and stay right after a TearDown and SetUp inside a test.
class Dashboard : public DashboardTest {
protected:
  // Visibility is judged relative to the screen, so only hiding the widget or something between it
  // and the screen counts. A widget that does not exist also gives false, so
  // EXPECT_FALSE(shown(...)) accepts both "hidden" and "never built".
  bool shown(const QString& name) const {
    auto* w = find<QWidget>(name);
    return w && w->isVisibleTo(screen());
  }
  MetricCard* card(const QString& name) const { return find<MetricCard>(name); }
};

// The widths 840 and 839 pin the switch to the exact pixel: at 840 an owner gets the floating
// button and the side-by-side blocks, one pixel less gives the hero card and stacked blocks. An
// accountant follows the same layout rule but gets neither way into a new sale.
TEST_F(Dashboard, WidthAndRoleDecideTheLayoutAndTheNewSaleEntries) {
  struct Case {
    const char* role;
    int width;
    bool sideBySide, fab, heroCard, expenses;
  };
  for (const Case& k : std::vector<Case>{{"owner", 840, true, true, false, true},
                                         {"owner", 839, false, false, true, true},
                                         {"admin", 1280, true, true, false, true},
                                         {"accountant", 1280, true, false, false, true},
                                         {"accountant", 800, false, false, false, true}}) {
    SCOPED_TRACE(std::string(k.role) + " at " + std::to_string(k.width));
    // gtest has already run SetUp for the first case and will run TearDown after the last, so each
    // turn closes the current app before building the next. This order keeps the calls paired and
    // gives each case its own store.
    TearDown();
    SetUp();
    open(k.role, QSize(k.width, 800));
    ASSERT_NE(screen(), nullptr);
    EXPECT_EQ(screen()->isWide(), k.width >= 840);
    auto* recent = find<QWidget>("dashRecentBlock");
    auto* low = find<QWidget>("dashLowStockBlock");
    // Side by side means the same top edge and the same height. Stacked means the recent sales
    // stand strictly above the low stock, so for each case exactly one of these two layouts is
    // accepted.
    EXPECT_EQ(recent->y() == low->y() && recent->height() == low->height(), k.sideBySide);
    EXPECT_EQ(recent->y() < low->y(), !k.sideBySide);
    EXPECT_EQ(shown("dashNewSaleFab"), k.fab);
    EXPECT_EQ(shown("dashNewSaleCard"), k.heroCard);
    EXPECT_EQ(shown("dashExpensesCard"), k.expenses);
  }
}

// The floating "New sale" button covers none of the scrolling cards, in any language or size:
// over them it hid the end of a row (a low-stock row's "Out" pill) until the page was scrolled.
TEST_F(Dashboard, TheFloatingButtonCoversNoCard) {
  for (const AppLanguage language : {AppLanguage::english, AppLanguage::urdu, AppLanguage::romanUrdu})
    for (const QSize size : {QSize(840, 600), QSize(1280, 800), QSize(1920, 1080)}) {
      SCOPED_TRACE(std::to_string(int(language)) + " at " + std::to_string(size.width()));
      TearDown();
      SetUp();
      setLanguage(language);
      open("owner", size);
      auto* fab = find<QWidget>("dashNewSaleFab");
      ASSERT_TRUE(fab->isVisibleTo(screen()));
      // The viewport is the fixed window the cards scroll through. Keeping the button clear of
      // that whole rectangle therefore holds for any scroll position, without having to test
      // individual cards. It is mapped to the screen's coordinates, which the button's geometry
      // must share for the comparison to mean anything.
      const QWidget* viewport = find<QScrollArea>("dashScroll")->viewport();
      const QRect cards(viewport->mapTo(screen(), QPoint(0, 0)), viewport->size());
      EXPECT_FALSE(cards.intersects(fab->geometry())) << "cards " << cards.bottom() << ", button top " << fab->y();
      EXPECT_LE(fab->geometry().bottom(), screen()->height());
    }
}

// One line sold for 1000 with a cost of 600 gives Rs 400. The test then adds an expense and checks
// that the wording changes with the shop's first expense, while the amount depends only on
// expenses inside the period.
TEST_F(Dashboard, ProfitIsGrossUntilTheFirstExpenseThenNetOfThePeriod) {
  sale("s1", 1000, midnight().addSecs(3600));
  line("s1", {{"product_variant_id", "v"}, {"quantity", 1}, {"line_total", 1000}, {"cost_price_snapshot", 600}});
  open();
  // The profit is delivered by the read worker, so the test waits for the number itself. Checking
  // the label and hint before it arrives could read a card that is not filled yet.
  ASSERT_TRUE(eventually([&] { return card("metricProfit")->value() == "Rs 400"; }))
      << card("metricProfit")->value().toStdString();
  EXPECT_EQ(card("metricProfit")->label(), "Gross profit");
  EXPECT_EQ(card("metricProfit")->hint(), "Expenses not counted");
  EXPECT_EQ(card("metricProfit")->value(), "Rs 400");
  EXPECT_EQ(card("metricProfit")->accessibleName(), "Gross profit, Rs 400");
  EXPECT_TRUE(shown("expensesPrompt"));

  // An expense 40 days back: the shop now records expenses, none fall in today.
  insert(
      "expenses",
      {{"id", "e1"}, {"shop_id", "shop1"}, {"amount", 5000}, {"expense_date", ymd(QDate::currentDate().addDays(-40))}});
  // The old expense flips the label to "Profit" and removes the hint and the prompt, but today's
  // expenses are still 0, so 400 - 0 stays Rs 400. Counting the 5000 regardless of its date would
  // give a loss of 4600.
  settle();
  EXPECT_EQ(card("metricProfit")->label(), "Profit");
  EXPECT_EQ(card("metricProfit")->hint(), "");
  EXPECT_EQ(card("metricProfit")->value(), "Rs 400");
  EXPECT_FALSE(shown("expensesPrompt"));
  EXPECT_EQ(find<QLabel>("expensesPeriod")->text(), "Rs 0");
}

// The line has no cost snapshot, so its line_total is the amount without a known cost. 0.5 is
// exactly on the threshold and shows no notice; 0.51 is over it and does.
TEST_F(Dashboard, MissingCostNoticeOnlyAboveHalfARupee) {
  sale("s1", 100, midnight().addSecs(3600));
  line("s1", {{"product_id", "p"}, {"quantity", 1}, {"line_total", 0.5}});
  open();
  // Waiting for the sales figure first proves that data has reached the screen. Without it the
  // absence check below would also pass on a page that had simply not loaded.
  ASSERT_TRUE(eventually([&] { return card("metricSales")->value() == "Rs 100"; }));
  EXPECT_EQ(find<QWidget>("dashMissingCost"), nullptr);
  // The change goes straight into the store while the page is open, so this also checks that the
  // notice appears on a live update and not just when the page is built.
  localStore().execute("UPDATE sale_items SET line_total = 0.51");
  ASSERT_TRUE(eventually([&] { return find<QWidget>("dashMissingCost") != nullptr; }));
  auto* notice = find<QWidget>("dashMissingCost");
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(notice->isVisibleTo(screen()));
}

// The three sales are a minute apart, at 60, 120 and 180 seconds after midnight, so the
// newest-first order is fixed and rows can be picked by index. The refund is stored as a positive
// 500 with is_return set; the minus sign comes from how the row is displayed.
TEST_F(Dashboard, RefundAndRefundedUdhariRowsRead) {
  sale("orig", 900, midnight().addSecs(60), {{"receipt_number", 14}});
  sale("ref", 500, midnight().addSecs(120), {{"receipt_number", 15}, {"is_return", 1}, {"original_sale_id", "orig"}});
  sale("udh", 700, midnight().addSecs(180),
       {{"receipt_number", 16}, {"payment_method", "udhari"}, {"refunded_at", stamp(QDateTime::currentDateTime())}});
  open();
  auto rows = find<QWidget>("dashRecentSales")->findChildren<ui::Tappable*>("recentSaleRow");
  ASSERT_EQ(rows.size(), 3);
  // Looks a part up inside one row, because the rows repeat the same object names and a search
  // over the whole panel could return another row's label.
  auto part = [](QWidget* row, const char* name) { return row->findChild<QWidget*>(name); };
  // Newest first: the udhari sale, the refund, the original.
  QWidget* udhari = rows[0];
  QWidget* refund = rows[1];
  EXPECT_EQ(part(refund, "recentSaleTitle")->property("text").toString(), "Refund #15");
  auto* refundAmount = static_cast<QLabel*>(part(refund, "recentSaleAmount"));
  EXPECT_EQ(refundAmount->text(), "-Rs 500");
  EXPECT_EQ(refundAmount->property("textColor").toString(), "error");
  EXPECT_FALSE(refundAmount->font().strikeOut());
  EXPECT_EQ(part(refund, "recentSaleIcon")->property("icon").toString(), "undo");

  auto* udhariAmount = static_cast<QLabel*>(part(udhari, "recentSaleAmount"));
  // A widget receives its style sheet font when it is polished. Forcing that here makes
  // strikeOut() report the final font even if the row has not been painted yet.
  udhariAmount->ensurePolished();
  refundAmount->ensurePolished();
  EXPECT_EQ(part(udhari, "recentSaleIcon")->property("icon").toString(), "account_balance_wallet");
  EXPECT_EQ(part(udhari, "recentSaleIcon")->property("tone").toString(), "warning");
  // A refunded udhari sale keeps its positive amount, struck through and muted, unlike the refund
  // row, which carries a minus sign and the error colour without a strike.
  EXPECT_TRUE(udhariAmount->font().strikeOut());
  EXPECT_EQ(udhariAmount->property("textColor").toString(), "muted");
  EXPECT_EQ(udhariAmount->text(), "Rs 700");
}

// Quantities follow min(i - 2, 5), so twelve entries hold -2, -1, 0, 1, 2, 3, 4 and then five
// times 5. Five rows are shown and 12 - 5 = 7 go into the line below. With exactly five entries
// nothing is left over, and with none the "fine" message replaces the list.
TEST_F(Dashboard, RunningOutShowsFiveRowsAndALineForTheRest) {
  struct Case {
    int entries;
    int rows;
    QString more;  // empty: no more-line
  };
  for (const Case& k : std::vector<Case>{{12, 5, "7 more running low"}, {5, 5, ""}, {0, 0, ""}}) {
    SCOPED_TRACE(k.entries);
    TearDown();
    SetUp();
    addProduct("p", "Tea");
    for (int i = 0; i < k.entries; ++i)
      addSize(QString("v%1").arg(i), "p", QString("Size %1").arg(i), 100, std::min(i - 2, 5));
    open();
    auto* panel = find<QWidget>("dashLowStock");
    ASSERT_TRUE(eventually([&] { return panel->findChildren<QWidget*>("lowStockRow").size() == k.rows; }));
    auto* more = panel->findChild<QLabel*>("lowStockMoreText");
    // A missing label is read as an empty string, so the cases with an empty "more" text require
    // the line to be absent or blank.
    EXPECT_EQ(more ? more->text() : QString(), k.more);
    EXPECT_EQ(panel->findChild<QWidget*>("lowStockFine") != nullptr, k.entries == 0);
    if (k.entries > 0) {
      // Lowest first: -2 is out of stock, and so is 0.
      auto pills = panel->findChildren<QLabel*>("lowStockPill");
      // Guards the indexes used below. The lowest five are -2, -1, 0, 1 and 2, so pills 0 to 2 are
      // out of stock and pill 3 is the first with something left.
      ASSERT_GE(pills.size(), 3);
      EXPECT_EQ(pills[0]->text(), "Out of stock");
      EXPECT_EQ(pills[2]->text(), "Out of stock");
      if (pills.size() > 3) {
        EXPECT_EQ(pills[3]->text(), "1 left");
      }
    }
  }
}

// Side by side, a single running-out row beside five recent sales keeps its own height at the
// top of its card (stretched to the taller block, its name and icon drifted apart).
TEST_F(Dashboard, AShortPanelKeepsItsRowsAtTheirHeight) {
  addProduct("p-tea", "Tea", "cat1");
  addSize("v-tea", "p-tea", "475 g", 300, 4);
  // Five recent sales against one running-out size make the neighbour much taller, which is the
  // situation where the short panel's row could be stretched.
  for (int i = 0; i < 5; ++i) sale(QString("s%1").arg(i), 100 + i, midnight().addSecs(60 + i));
  open("owner", QSize(1280, 800));
  ASSERT_TRUE(
      eventually([&] { return !find<QWidget>("dashRecentStack")->findChildren<QWidget*>("recentSaleRow").isEmpty(); }));
  settle();
  const auto rows = find<QWidget>("dashLowStock")->findChildren<QWidget*>("lowStockRow");
  ASSERT_EQ(rows.size(), 1);
  // One pixel of slack is allowed over the size hint, and the row must start within the top 16
  // pixels. The last check shows that the panel is more than twice the row's height, so there
  // really was spare space the row could have taken.
  EXPECT_LE(rows[0]->height(), rows[0]->sizeHint().height() + 1);
  EXPECT_LT(rows[0]->y(), 16);
  EXPECT_GT(find<QWidget>("dashLowStock")->height(), rows[0]->height() * 2);  // the card itself matches its neighbour
}

// The quantities run from 100 down to 71 without ties, all on one sale. Thirty candidates must
// give eight cards, counted both by the strip itself and by the card widgets really present, so a
// wrong counter or leftover widgets would show.
TEST_F(Dashboard, ThirtyTopSellersShowEightCards) {
  sale("s", 1, midnight().addSecs(60));
  for (int i = 0; i < 30; ++i)
    line("s", {{"product_variant_id", QString("v%1").arg(i)},
               {"product_name_snapshot", QString("Item %1").arg(i)},
               {"quantity", 100 - i}});
  open();
  auto* strip = find<TopSellersStrip>("dashTopSellers");
  EXPECT_EQ(strip->cardCount(), 8);
  EXPECT_EQ(strip->findChildren<QWidget*>("topSellerCard").size(), 8);
  EXPECT_FALSE(shown("dashTopSellersEmpty"));
}

// With synced false, open() neither marks the store nor waits for loading to end, which leaves the
// page in its placeholders. Page 1 of each stack is the placeholder and page 0 the real content.
TEST_F(Dashboard, BeforeTheFirstSyncOnlyTheFrameAndPlaceholdersShow) {
  open("owner", QSize(800, 600), /*synced=*/false);
  ASSERT_TRUE(screen()->isLoading());
  EXPECT_TRUE(shown("appBar"));
  EXPECT_TRUE(shown("dashGreetingSkeleton"));
  EXPECT_FALSE(shown("dashGreeting"));
  EXPECT_TRUE(shown("dashNewSaleCard"));
  EXPECT_TRUE(shown("topSellersHeader"));
  EXPECT_TRUE(shown("recentSalesHeader"));
  EXPECT_TRUE(shown("lowStockHeader"));
  EXPECT_FALSE(shown("dashPeriodFilter"));
  EXPECT_FALSE(shown("dashExpensesCard"));
  EXPECT_EQ(find<QStackedWidget>("dashMetricsStack")->currentIndex(), 1);
  EXPECT_EQ(find<QStackedWidget>("dashRecentStack")->currentIndex(), 1);
  EXPECT_EQ(find<QStackedWidget>("dashLowStockStack")->currentIndex(), 1);

  // The sync is marked while the screen is already open: it has to leave the loading state by
  // itself, without being reopened.
  localStore().markSynced(QDateTime::currentDateTimeUtc());
  EXPECT_TRUE(eventually([&] { return !screen()->isLoading(); }));
  settle();
  EXPECT_TRUE(shown("dashPeriodFilter"));
}

// The home is painted with its frame and figures first; the expenses card, the top sellers and
// the two lists follow on later turns, each once and in its place below the figures.
TEST_F(Dashboard, PaintsItsFiguresBeforeTheListsThenFillsInBelowThem) {
  // An application-wide event filter that records whether the screen was complete when its first
  // paint event arrived. Once seen is set later paints are ignored, and returning false lets every
  // event go on to its receiver. The flag starts as true, so it turns false only through a real
  // observation.
  struct FirstPaint : QObject {
    DashboardScreen* seen = nullptr;
    bool builtAtFirstPaint = true;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Paint && !seen)
        if (auto* d = qobject_cast<DashboardScreen*>(o)) {
          seen = d;
          builtAtFirstPaint = d->isBuilt();
        }
      return false;
    }
  } probe;
  // Installed before open(), because the screen is created and first painted in there. A filter
  // added afterwards would miss the paint this test is about.
  qApp->installEventFilter(&probe);
  open("owner", QSize(1280, 800));
  qApp->removeEventFilter(&probe);
  ASSERT_NE(probe.seen, nullptr);
  EXPECT_FALSE(probe.builtAtFirstPaint);
  ASSERT_TRUE(screen()->isBuilt());
  // Each widget must exist exactly once, which catches a later turn building a block again, and
  // must start lower than the one before it. Starting from -1 lets the first one sit at y = 0.
  const char* order[] = {"dashMetricsStack", "dashExpensesCard", "topSellersHeader", "dashRecentBlock"};
  int above = -1;
  for (const char* name : order) {
    SCOPED_TRACE(name);
    const auto all = screen()->findChildren<QWidget*>(name);
    ASSERT_EQ(all.size(), 1);
    // The widgets may have different parents, so their own y values cannot be compared. Mapping
    // each origin to the screen puts them on one scale.
    const int y = all.front()->mapTo(screen(), QPoint()).y();
    EXPECT_GT(y, above);
    above = y;
  }
  EXPECT_EQ(screen()->findChildren<QWidget*>("dashLowStockBlock").size(), 1);
  const QStringList problems = zanvo::testing::layoutProblems(app.get());
  EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
}

// Follows one filter through three visits to the picker: a cancelled pick changes nothing, an
// accepted one sets period and range, and switching to another period keeps the range for the next
// visit.
TEST_F(Dashboard, PickerCancelsCleanlyAndPreselectsTheHeldRange) {
  open();
  PeriodFilter* filter = screen()->periodFilter();
  const QString todayCaption = filter->caption();

  RangePickerDialog* dialog = filter->pickRange();
  ASSERT_NE(dialog, nullptr);
  // The calendar starts on 1 January three years before the current year and ends today, so future
  // days are out of range.
  EXPECT_EQ(dialog->calendar()->minimumDate(), QDate(QDate::currentDate().year() - 3, 1, 1));
  EXPECT_EQ(dialog->calendar()->maximumDate(), QDate::currentDate());
  // One day is clicked and the dialog rejected. The half-made choice must not leak: the period
  // stays today, no custom range is held and the caption is unchanged.
  dialog->clickDay(QDate::currentDate().addDays(-3));
  dialog->reject();
  settle();
  EXPECT_EQ(c->read(dashPeriodProvider).state(), DashPeriod::today);
  EXPECT_FALSE(c->read(dashCustomRangeProvider).state().has_value());
  EXPECT_EQ(filter->caption(), todayCaption);

  const QDate from = QDate::currentDate().addDays(-10), to = QDate::currentDate().addDays(-4);
  dialog = filter->pickRange();
  dialog->clickDay(from);
  dialog->clickDay(to);
  dialog->accept();
  settle();
  EXPECT_EQ(c->read(dashPeriodProvider).state(), DashPeriod::custom);
  EXPECT_EQ(c->read(dashRangeProvider), (DayRange{ymd(from), ymd(to)}));
  // The chip shows the caption kept in its own left-to-right order (isolated) on any page.
  EXPECT_EQ(filter->chips()[4]->text(), QChar(0x2066) + filter->caption() + QChar(0x2069));

  // Leaving the custom period does not discard its range. The dialog opened next starts with the
  // same two days, and rejecting it leaves the period on the week.
  filter->chips()[2]->click();  // "7 days"
  settle();
  EXPECT_EQ(c->read(dashPeriodProvider).state(), DashPeriod::week);
  dialog = filter->pickRange();
  EXPECT_EQ(dialog->range(), (DashCustomRange{from, to}));
  dialog->reject();
  settle();
  EXPECT_EQ(c->read(dashPeriodProvider).state(), DashPeriod::week);
}

// On an Urdu page the month still reads as the Gregorian calendar does: left to right, in the
// Latin face, with the picked span written the same way.
TEST_F(Dashboard, PickerMonthReadsLeftToRightOnAnUrduPage) {
  setLanguage(AppLanguage::urdu);
  open();
  ASSERT_EQ(screen()->layoutDirection(), Qt::RightToLeft);
  // The range caption ("15 دسمبر") starts where the page's lines start.
  EXPECT_TRUE(zanvo::testing::inkInRightHalf(find<QLabel>("dashRangeCaption")));
  RangePickerDialog* dialog = screen()->periodFilter()->pickRange();
  ASSERT_NE(dialog, nullptr);
  dialog->clickDay(QDate::currentDate().addDays(-3));
  dialog->clickDay(QDate::currentDate());
  settle();
  EXPECT_EQ(dialog->calendar()->layoutDirection(), Qt::LeftToRight);
  // QFontInfo reports the font actually in use after matching, while the widget's own font would
  // only repeat the family asked for, so a fallback to another face fails here.
  EXPECT_EQ(QFontInfo(dialog->calendar()->font()).family(), QStringLiteral("Inter"));
  auto* summary = dialog->findChild<QLabel*>("rangeSummary");
  ASSERT_NE(summary, nullptr);
  EXPECT_EQ(summary->layoutDirection(), Qt::LeftToRight);
  EXPECT_EQ(QFontInfo(summary->font()).family(), QStringLiteral("Inter"));
  EXPECT_TRUE(zanvo::testing::inkInRightHalf(summary));  // at the reading start of the Urdu dialog
  dialog->reject();
}

// The span under the chips names its months in the page's language; Roman Urdu keeps "Dec".
TEST_F(Dashboard, RangeCaptionNamesTheMonthInThePagesLanguage) {
  const QRegularExpression latinLetter(QStringLiteral("[A-Za-z]"));
  for (const auto& [language, latin] : {std::pair{AppLanguage::urdu, false}, std::pair{AppLanguage::romanUrdu, true}}) {
    SCOPED_TRACE(int(language));
    TearDown();
    SetUp();
    setLanguage(language);
    open();
    // The day is read from the provider that the range is built on, so the expected numbers come
    // from the same "today" as the caption.
    const QDate today = c->read(dashTodayProvider).state();
    c->read(dashPeriodProvider).set(DashPeriod::week);
    settle();
    const QString caption = screen()->periodFilter()->caption();
    // The week holds today and the six days before it: with today on the 20th the caption starts
    // with "14 ". The space after the number matters, since a bare "1" would also match the start
    // of "14".
    EXPECT_TRUE(caption.startsWith(QString::number(today.addDays(-6).day()) + ' ')) << caption.toStdString();
    EXPECT_TRUE(caption.contains(QStringLiteral(" - ") + QString::number(today.day()) + ' ')) << caption.toStdString();
    EXPECT_EQ(caption.contains(latinLetter), latin) << caption.toStdString();
    EXPECT_EQ(caption.isRightToLeft(), !latin);
    EXPECT_TRUE(zanvo::testing::inkInRightHalf(find<QLabel>("dashRangeCaption")) == !latin);
  }
}

// The location after the tap is what counts. The owner's taps move to the linked page, while the
// accountant's tap on the same "seeAll" as the owner's leaves the location at /home.
TEST_F(Dashboard, LinksOpenOverHomeAndTheGuardKeepsAnAccountantThere) {
  struct Case {
    const char* role;
    const char* widget;  // tapped
    const char* parent;  // where it stands
    QString location;    // after the tap
  };
  for (const Case& k : std::vector<Case>{{"owner", "metricSales", "dashMetrics", "/sales"},
                                         {"owner", "metricProfit", "dashMetrics", "/reports"},
                                         {"owner", "seeAll", "topSellersHeader", "/stock"},
                                         {"owner", "dashExpensesCard", "dashBody", "/expenses"},
                                         {"accountant", "seeAll", "topSellersHeader", "/home"}}) {
    SCOPED_TRACE(std::string(k.role) + " taps " + k.widget + " in " + k.parent);
    TearDown();
    SetUp();
    open(k.role);
    // Searching inside the named parent first picks the right "seeAll" even if other headers use
    // the same name. The wider search is the fallback for a widget that is not below that parent.
    QWidget* target = find<QWidget>(k.parent)->findChild<QWidget*>(k.widget);
    if (!target) target = find<QWidget>(k.widget);
    ASSERT_NE(target, nullptr);
    QTest::mouseClick(target, Qt::LeftButton);
    settle();
    EXPECT_EQ(app->router().location(), k.location);
  }
}

// At 800 pixels wide the eight cards do not fit, which the check on the bar's maximum confirms.
// Without any overflow the bar could not move and the test would say nothing about the wheel.
TEST_F(Dashboard, TheWheelScrollsTheTopSellersSideways) {
  sale("s", 1, midnight().addSecs(60));
  for (int i = 0; i < 8; ++i) line("s", {{"product_variant_id", QString("v%1").arg(i)}, {"quantity", 10 - i}});
  open("owner", QSize(800, 600));
  auto* strip = find<TopSellersStrip>("dashTopSellers");
  ASSERT_TRUE(eventually([&] { return strip->cardCount() == 8; }));
  settle();
  QScrollBar* bar = strip->scroller()->horizontalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  const int before = bar->value();
  QWidget* viewport = strip->scroller()->viewport();
  // One notch of an ordinary mouse wheel, turned down: the angle delta is -120 vertically and 0
  // horizontally. The strip has to turn this vertical movement into a sideways one, so the bar's
  // value must grow.
  QWheelEvent wheel(QPointF(20, 20), viewport->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(viewport, &wheel);
  EXPECT_GT(bar->value(), before);
}

TEST_F(Dashboard, TodayMovesOnAtLocalMidnight) {
  // 23:59:58 in Karachi on 1 March (18:59:58 UTC).
  clock_->set(QDateTime(QDate(2025, 3, 1), QTime(18, 59, 58), Qt::UTC));
  open();
  EXPECT_EQ(c->read(dashRangeProvider), (DayRange{"2025-03-01", "2025-03-01"}));
  // From 23:59:58 there are two seconds left in the local day, so the timer may have at most 2000
  // ms to run.
  EXPECT_EQ(screen()->midnightTimer()->remainingTime() <= 2000, true);
  clock_->set(QDateTime(QDate(2025, 3, 1), QTime(19, 0, 1), Qt::UTC));
  // Setting the test clock to 00:00:01 on 2 March in Karachi does not make a real QTimer fire, so
  // the day check is called directly. The range and the caption must then both move to the new
  // day.
  screen()->dayMayHaveChanged();
  settle();
  EXPECT_EQ(c->read(dashRangeProvider), (DayRange{"2025-03-02", "2025-03-02"}));
  EXPECT_EQ(screen()->periodFilter()->caption(), "2 Mar");
}

// The detail's location carries from=/home, and the test checks that popping the router really
// ends on the home page.
TEST_F(Dashboard, RecentSaleOpensItsDetailAndBackReturnsHome) {
  sale("abc", 250, midnight().addSecs(60));
  open();
  auto rows = find<QWidget>("dashRecentSales")->findChildren<ui::Tappable*>("recentSaleRow");
  ASSERT_EQ(rows.size(), 1);
  QTest::mouseClick(rows[0], Qt::LeftButton);
  settle();
  EXPECT_EQ(app->router().location(), "/sale/abc/detail?from=/home");
  app->router().pop();
  settle();
  EXPECT_EQ(app->router().location(), "/home");
}

// Figures the store cannot read leave their panels on the empty states, with the page out of
// its placeholders and usable; each failing figure is reported once, also when later commits
// touch its tables.
TEST_F(Dashboard, FailingFiguresShowTheirEmptyStatesAndAreReportedOnce) {
  // Counts reports by provider name. The observer is set before open() so that the failures of the
  // very first reads are counted too.
  QMap<QString, int> reported;
  c->setFailureObserver([&](const QString& provider, std::exception_ptr, const QString&) { ++reported[provider]; });
  for (const char* table : {"sale_items", "product_variants", "products"})
    localStore().execute(QStringLiteral("DROP TABLE %1").arg(QLatin1String(table)));
  localStore().execute("ALTER TABLE sales RENAME TO sales_moved");
  open();
  // The map's size is the number of different providers that failed, so this waits for four
  // separate figures and not for four reports of the same one.
  EXPECT_TRUE(eventually([&] { return reported.size() >= 4; }));
  settle();
  ASSERT_FALSE(screen()->isLoading());
  // Page 0 is the real content, not the placeholder: the failed figures end as zeros in the four
  // metric cards instead of leaving the page loading.
  EXPECT_EQ(find<QStackedWidget>("dashMetricsStack")->currentIndex(), 0);
  QStringList values;
  for (QLabel* l : find<QWidget>("dashMetrics")->findChildren<QLabel*>("metricValue")) values << l->text();
  EXPECT_EQ(values, (QStringList{"Rs 0", "0", "0", "Rs 0"}));
  EXPECT_TRUE(shown("recentEmpty"));
  EXPECT_TRUE(shown("dashTopSellersEmpty"));
  EXPECT_TRUE(shown("lowStockFine"));
  EXPECT_TRUE(shown("dashPeriodFilter"));

  // The period chips still switch, and a commit to a table the figures watch reports nothing new.
  QTest::mouseClick(find<QWidget>("periodWeek"), Qt::LeftButton);
  localStore().execute(
      "INSERT INTO expenses (id, shop_id, amount, expense_date) VALUES ('e1', 'shop1', 10, '2026-01-01')");
  // That nothing new is reported cannot be waited for as a condition, so the test gives the reads
  // a fixed time to run again before it checks that each count is still 1.
  QTest::qWait(400);
  settle();
  for (auto it = reported.cbegin(); it != reported.cend(); ++it) EXPECT_EQ(it.value(), 1) << it.key().toStdString();
  EXPECT_TRUE(reported.contains("recentSalesProvider")) << reported.keys().join(", ").toStdString();
  EXPECT_TRUE(reported.contains("lowStockItemsProvider")) << reported.keys().join(", ").toStdString();
  EXPECT_TRUE(reported.contains("topSellersProvider")) << reported.keys().join(", ").toStdString();
}

}  // namespace
