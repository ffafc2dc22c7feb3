// The udhari screens through the real root view over a real database: the ledger with its
// program-wide filter and its two backs, the bill sheet, recording a payment, and the
// overview's totals and empty states.
#include "data/shared/Clock.h"
#include "core/format/Format.h"
#include "data/printing/PrintTransports.h"
#include "data/printing/PrinterPreferences.h"
#include "data/udhari/UdhariLedgerQueries.h"
#include "data/counter/SaleService.h"
#include "data/saleshistory/RefundWrites.h"
#include "ui/models/RowViews.h"
#include "data/saleshistory/SaleDetailQueries.h"
#include "data/udhari/UdhariOverviewQueries.h"
#include "features/counter/CounterFixture.h"
#include "features/udhari/CustomerLedgerScreen.h"
#include "features/udhari/RecordPaymentScreen.h"
#include "features/udhari/SaleBillSheet.h"
#include "features/udhari/UdhariOverviewScreen.h"
#include "support/TestUtil.h"
#include "support/gui/LayoutCheck.h"
#include "ui/models/LiveListView.h"
#include "ui/widgets/Overlay.h"
#include "support/gui/ScreenshotDir.h"

#include <QDir>
#include <map>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPromise>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolButton>
#include <QWheelEvent>

using namespace zanvo;
using namespace zanvo::features;
using namespace zanvo::test;

namespace {

// Times are stored as UTC text with milliseconds, such as 2025-03-31T12:00:00.000Z, so comparing
// two of them as text gives their order in time.
QString iso(const QDateTime& t) { return t.toUTC().toString(Qt::ISODateWithMs); }

// Common ground for the ledger, bill, payment and overview tests. Rows are put straight into the
// local database, then the app is started and driven by object names and router locations, with
// settle() after an action so that the screens have caught up before a check.
class UdhariTest : public CounterTest {
protected:
  void SetUp() override {
    CounterTest::SetUp();
    // The customer has a limit of 10,000 but no credit account yet; tests that need one call
    // addBalance, which makes "acc-c1".
    addCustomer("c1", "Bashir Ahmed", "03001234567", 10000);
  }
  // A movement on c1's account, `daysAgo` before now.
  static void movement(const QString& id, const QString& type, double amount, int daysAgo, QVariant saleId = {},
                       QVariant method = {}, QVariant description = {}) {
    // Writes the ledger row and nothing else. The account's current balance stays as it was, so a
    // test has to give addBalance a figure that agrees with its movements. The time comes from the
    // program's clock, which the screens can be compared against.
    insert("credit_transactions", {{"id", id}, {"shop_id", "shop1"}, {"credit_account_id", "acc-c1"},
                                   {"transaction_type", type}, {"amount", amount}, {"sale_id", saleId},
                                   {"payment_method", method}, {"description", description},
                                   {"occurred_at", iso(zanvo::clock().now().addDays(-daysAgo))}});
  }
  // A bare sale row without lines or a ledger entry. To reach its bill from the ledger, a test
  // also adds a movement that carries the sale's id.
  static void sale(const QString& id, int number, double total, const QString& method = "udhari", QVariant paid = 0) {
    insert("sales", {{"id", id}, {"shop_id", "shop1"}, {"customer_id", "c1"}, {"receipt_number", number},
                     {"subtotal", total}, {"discount_amount", 0}, {"total_amount", total}, {"amount_paid", paid},
                     {"payment_method", method}, {"is_return", 0}, {"sold_at", iso(zanvo::clock().now())},
                     {"created_at", iso(zanvo::clock().now())}});
  }
  void tap(const QString& name) {
    auto* w = app->findChild<QWidget*>(name);
    // A failed assertion here leaves this helper but not the calling test, so the name is printed
    // to show which tap went missing.
    ASSERT_NE(w, nullptr) << name.toStdString();
    QTest::mouseClick(w, Qt::LeftButton);
    settle();
  }
  QString text(const QString& name) const {
    auto* l = app->findChild<QLabel*>(name);
    return l ? l->text() : QStringLiteral("<none>");
  }
  // Looked up again on every call, because navigating can replace the screen and leave an old
  // pointer dangling.
  CustomerLedgerScreen* ledger() const { return find<CustomerLedgerScreen>("customerLedgerScreen"); }
  // Opens the ledger at `location` and the bill of its newest row; null when no sheet opened.
  SaleBillSheet* openNewestBill(const QString& location = "/udhari/c1") {
    // The app starts after the test has inserted its rows, so the ledger opens on complete data.
    start();
    go(location);
    // Row 0 is the newest movement. It has to belong to a sale for a bill to open.
    ledger()->openRow(0);
    settle();
    return app->findChild<SaleBillSheet*>();
  }
  QString location() const { return app->router().location(); }
  // Reads the filter from its provider rather than from the chips, so it can be checked even when
  // no ledger is on screen.
  LedgerQuery ledgerQuery() { return c->read(ledgerQueryProvider).state(); }
  void systemBack() {
    // Escape plays the part of the system's back; the app bar's own button is tapped as
    // "ledgerBack".
    QTest::keyClick(app.get(), Qt::Key_Escape);
    settle();
  }
};

}  // namespace

TEST_F(UdhariTest, NewestRowCarriesTheHeaderBalanceBeyond200Movements) {
  // Creates the account the movements hang on; its real balance is written once the loop has added
  // them up.
  addBalance("c1", 0);
  double balance = 0;
  for (int i = 0; i < 250; ++i) {
    // Two debits are followed by one credit: i = 0 and 1 are debits, i = 2 is a credit, and so on.
    const bool debit = i % 3 != 2;
    const double amount = 100 + i;
    balance += debit ? amount : -amount;
    // Ids and dates run the same way: t000 is 250 days old and t249, the newest, is one day old.
    // No two movements share a day, so the order is certain.
    movement(QString("t%1").arg(i, 3, 10, QChar('0')), debit ? "debit" : "credit", amount, 250 - i, {},
             debit ? QVariant() : QVariant("cash"));
  }
  // movement() leaves the account alone, so the sum is stored by hand to make header and rows
  // agree.
  localStore().execute("UPDATE credit_accounts SET current_balance = ? WHERE id = 'acc-c1'", {balance});
  start();
  go("/udhari/c1");
  ASSERT_NE(ledger(), nullptr);
  ASSERT_EQ(ledger()->shownRows().size(), 200u);  // the newest 200
  EXPECT_EQ(text("ledgerBalance"), formatPkr(balance));
  // Adding up just the 200 rows shown would miss the 50 oldest movements. The top row can match
  // the header only if its balance takes those into account.
  EXPECT_EQ(formatPkr(ledger()->shownRows().front().balanceAfter), formatPkr(balance));
}

TEST_F(UdhariTest, PaymentsShowNegativeRunningSumsAndRangeChipsToggle) {
  // Agrees with the movements below: 1000 - 100 + 200 - 400 = 700.
  addBalance("c1", 700);
  movement("d1", "debit", 1000, 70);
  movement("p1", "credit", 100, 40, {}, "cash");
  movement("d2", "debit", 200, 0);
  movement("p2", "credit", 400, 0, {}, "card");
  start();
  go("/udhari/c1");
  tap("chipPayments");
  ASSERT_EQ(ledger()->shownRows().size(), 2u);
  // With payments alone shown, the running sum counts payments alone: -100 after p1, then -100 -
  // 400 = -500 after p2. The debits in between do not enter it.
  EXPECT_DOUBLE_EQ(ledger()->shownRows()[0].balanceAfter, -500);  // newest: the more negative
  EXPECT_DOUBLE_EQ(ledger()->shownRows()[1].balanceAfter, -100);
  EXPECT_EQ(text("ledgerCount"), "2 of 4");
  // The type filter is taken off first, so that the month is the one thing narrowing the rows
  // below.
  tap("chipAll");
  tap("chipThisMonth");
  EXPECT_EQ(ledgerQuery().range, LedgerRange::thisMonth);
  // d2 and p2 are dated now. p1 and d1 are 40 and 70 days old, and no month is longer than 31
  // days, so they fall outside whatever day the test runs on.
  EXPECT_EQ(ledger()->shownRows().size(), 2u);
  tap("chipThisMonth");  // tapped again: all
  EXPECT_EQ(ledgerQuery().range, LedgerRange::all);
  EXPECT_EQ(ledger()->shownRows().size(), 4u);
  // With no filter on, every row is shown and the "2 of 4" kind of count has nothing to say.
  EXPECT_FALSE(find<QWidget>("ledgerCount")->isVisible());
}

TEST_F(UdhariTest, FilterSurvivesSystemBackAndTheAppBarBackClearsIt) {
  addCustomer("c2", "Sana Ali", "03111234567");
  addBalance("c1", 300);
  movement("d1", "debit", 300, 1);
  start();
  go("/udhari/c1?from=/customers");
  // Sets two parts of the filter, the search text and the type, so that both can be seen to
  // survive or to be cleared.
  ledger()->search()->setText("300");
  tap("chipPurchases");
  systemBack();
  EXPECT_EQ(location(), "/customers");
  // Leaving by the system back changes the screen but not the filter, which lives outside the
  // ledger screen.
  EXPECT_EQ(ledgerQuery().type, LedgerType::purchases);
  go("/udhari/c2");
  ASSERT_NE(ledger(), nullptr);
  EXPECT_EQ(ledger()->search()->text(), "300");  // the next ledger opens filtered
  tap("ledgerBack");
  EXPECT_EQ(location(), "/udhari");
  // Compared as a whole with a default query, so a leftover search text, type or range would fail
  // here.
  EXPECT_EQ(ledgerQuery(), LedgerQuery{});
}

// The "from" part of a location is followed only for origins the ledger knows, such as /customers.
// Each of the two backs is tried with an origin it must ignore.
TEST_F(UdhariTest, AnOriginOutsideTheListSendsBothBacksToTheOverview) {
  start();
  go("/udhari/c1?from=/vendors/v1/payment");  // a vendor's screen, but not its page
  systemBack();
  EXPECT_EQ(location(), "/udhari");
  go("/udhari/c1?from=/settings");
  tap("ledgerBack");
  EXPECT_EQ(location(), "/udhari");
}

TEST_F(UdhariTest, HeaderShowsOverLimitAndNoLimitLineAtZero) {
  struct Case {
    // A null limit is stored as NULL, which must look the same as a limit of 0.
    QVariant limit;
    double balance;
    QString limitLine;  // empty: hidden
  };
  // The limit itself is still allowed: 10,000 owed against 10,000 shows the plain line, 12,000
  // shows the warning. A limit of 0 or NULL means there is no limit, so even 50,000 owed shows no
  // line.
  const Case cases[] = {
      {10000, 12000, "Exceeds credit limit of Rs 10,000"},
      {10000, 10000, "Credit limit: Rs 10,000"},
      {0, 50000, ""},
      {QVariant(), 50000, ""},
  };
  start();
  for (const auto& k : cases) {
    localStore().execute("UPDATE customers SET credit_limit = ? WHERE id = 'c1'", {k.limit});
    // The previous case's account goes first, as addBalance creates a new one for the same
    // customer.
    localStore().execute("DELETE FROM credit_accounts");
    addBalance("c1", k.balance);
    // Going by way of the overview leaves the ledger, so the next line opens it again with this
    // case's figures.
    go("/udhari");
    go("/udhari/c1");
    auto* line = find<QLabel>("ledgerLimit");
    // A hidden line may still hold text, so it counts as empty unless it is visible.
    EXPECT_EQ(line->isVisible() ? line->text() : QString(), k.limitLine) << k.limit.toString().toStdString();
  }
}

TEST_F(UdhariTest, BillItemDetailUsesTheProductUnit) {
  // The amount goes into quantityGrams whatever the unit is. For kg and litre it is read as
  // thousandths, so 1500 becomes 1.50 and 750 becomes 0.75; for piece and gram it is the count
  // itself.
  auto weighed = [](int amount, std::optional<QString> unit, double rate) {
    SaleLineDetail l;
    l.quantityGrams = amount;
    l.weighedUnit = unit;
    l.rateAtSale = rate;
    return l;
  };
  // A line sold by the piece sets quantity and unitPrice and leaves the weighed fields empty,
  // which is how the two kinds of line are told apart.
  SaleLineDetail pieces;
  pieces.quantity = 2;
  pieces.unitPrice = 220;
  struct Case {
    SaleLineDetail line;
    QString text;
  };
  const Case cases[] = {
      {weighed(1500, "kg", 200), "1.50 kg \u00d7 Rs 200"},
      {weighed(3, "piece", 50), "3 piece \u00d7 Rs 50"},
      {weighed(750, "litre", 300), "0.75 litre \u00d7 Rs 300"},
      {weighed(250, "gram", 2), "250 gram \u00d7 Rs 2"},
      {weighed(1250, std::nullopt, 400), "1.25 kg \u00d7 Rs 400"},  // the product is gone
      {pieces, "2 \u00d7 Rs 220"},
  };
  for (const auto& k : cases) EXPECT_EQ(billItemDetail(k.line), k.text);
}

TEST_F(UdhariTest, BillShowsDealRowsBeforeItemRowsWithTheirComponents) {
  // The three rows of the bill add up to this: 250 + 600 + 210 = 1,060.
  addBalance("c1", 1060);
  sale("s1", 42, 1060);
  // Two deals (inserted newest first, shown oldest first) and one plain line; the deals'
  // components are not item rows of their own.
  insert("sale_deals", {{"id", "sd2"}, {"shop_id", "shop1"}, {"sale_id", "s1"}, {"deal_name_snapshot", "Family Pack"},
                        {"quantity", 2}, {"unit_price", 300}, {"line_total", 600}, {"created_at", "2025-01-01T10:00:02Z"}});
  // Its created_at is one second before that of sd2, so it has to come first although it is
  // inserted second.
  insert("sale_deals", {{"id", "sd1"}, {"shop_id", "shop1"}, {"sale_id", "s1"}, {"deal_name_snapshot", "Chai Combo"},
                        {"quantity", 1}, {"unit_price", 250}, {"line_total", 250}, {"created_at", "2025-01-01T10:00:01Z"}});
  // The deal id decides where an item goes: with one it is listed under that deal, with a null one
  // it is a row of its own. The unit price is worked out from the total, such as 100 / 2 = 50 for
  // the rusks.
  auto item = [](const QString& id, QVariant deal, const QString& name, QVariant label, int qty, double total, const char* at) {
    insert("sale_items", {{"id", id}, {"shop_id", "shop1"}, {"sale_id", "s1"}, {"sale_deal_id", deal},
                          {"product_name_snapshot", name}, {"variant_label_snapshot", label}, {"quantity", qty},
                          {"unit_price", total / qty}, {"line_total", total}, {"created_at", QString::fromLatin1(at)}});
  };
  item("i1", "sd1", "Tea", "250 g", 1, 150, "2025-01-01T10:00:01Z");
  item("i2", "sd1", "Rusk", QVariant(), 2, 100, "2025-01-01T10:00:01Z");
  // The quantity covers both packs together, so "Milk (1 L) x 4" is shown as stored and is not
  // multiplied by the deal's 2.
  item("i3", "sd2", "Milk", "1 L", 4, 600, "2025-01-01T10:00:02Z");
  item("i4", QVariant(), "Eggs", "Dozen", 1, 210, "2025-01-01T10:00:03Z");
  movement("d1", "debit", 1060, 0, "s1");
  auto* bill = openNewestBill();
  ASSERT_NE(bill, nullptr);
  ASSERT_TRUE(bill->loaded());
  struct Row {
    QString kind, name;
    QStringList under;
    QString amount;
  };
  std::vector<Row> rows;  // in the order the sheet shows them, as painted
  auto* view = bill->findChild<QListView*>("billLines");
  ASSERT_NE(view, nullptr);
  // The loop uses one index for the view's rows and for lines(), so the two must be equally long.
  ASSERT_EQ(view->model()->rowCount(), int(bill->lines().size()));
  for (int r = 0; r < view->model()->rowCount(); ++r) {
    const BillLine& line = bill->lines()[size_t(r)];
    const QRect rect = view->visualRect(view->model()->index(r, 0));
    // Rows are painted by a delegate and have no labels to read. The same layout function, given
    // the row's real rectangle, font and direction, yields the texts and their places.
    const auto l = BillLineDelegate::layout(rect, line, view->font(), view->layoutDirection());
    // The height the layout needs has to be the height the view gave the row, or text would be cut
    // or a gap left.
    EXPECT_EQ(l.height, rect.height());
    rows.push_back({line.deal ? "billDeal" : "billItem", l.nameLines.join(' '), l.underLines, line.amount});
  }
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].kind, "billDeal");
  EXPECT_EQ(rows[0].name, "Chai Combo");  // sold once: no quantity
  EXPECT_EQ(rows[0].under, (QStringList{"\u00b7 Tea (250 g) x 1", "\u00b7 Rusk x 2"}));
  EXPECT_EQ(rows[0].amount, "Rs 250");
  EXPECT_EQ(rows[1].kind, "billDeal");
  EXPECT_EQ(rows[1].name, "Family Pack \u00d7 2");
  EXPECT_EQ(rows[1].under, (QStringList{"\u00b7 Milk (1 L) x 4"}));
  EXPECT_EQ(rows[1].amount, "Rs 600");
  EXPECT_EQ(rows[2].kind, "billItem");
  EXPECT_EQ(rows[2].name, "Eggs (Dozen)");
  // A plain item shows quantity and price in the line below its name, where a deal shows its
  // components.
  EXPECT_EQ(rows[2].under, (QStringList{"1 \u00d7 Rs 210"}));
  EXPECT_EQ(text("billTotal"), "Rs 1,060");
}

// A long bill: a name too long for one line wraps and its row grows to hold it; the lines
// never scroll on their own, the totals follow the last line in the one scrolling column.
TEST_F(UdhariTest, LongBillGrowsWrappedRowsAndScrollsTheTotalsWithTheLines) {
  addBalance("c1", 3000);
  // Thirty lines of Rs 100 each make 3,000.
  sale("s1", 43, 3000);
  const QString longName = "Imported Extra Virgin Olive Oil Family Size Bottle With A Free Measuring Cup And Recipe Booklet";
  // Ids and seconds are padded to two digits, so their order as text is the order of i and the
  // long name lands in row 3.
  for (int i = 0; i < 30; ++i)
    insert("sale_items", {{"id", QString("i%1").arg(i, 2, 10, QChar('0'))}, {"shop_id", "shop1"}, {"sale_id", "s1"},
                          {"product_name_snapshot", i == 3 ? longName : QString("Item %1").arg(i)}, {"quantity", 1},
                          {"unit_price", 100}, {"line_total", 100},
                          {"created_at", QString("2025-01-01T10:00:%1Z").arg(i, 2, 10, QChar('0'))}});
  movement("d1", "debit", 3000, 0, "s1");
  auto* bill = openNewestBill();
  ASSERT_NE(bill, nullptr);
  ASSERT_TRUE(bill->loaded());
  auto* view = bill->findChild<QListView*>("billLines");
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->model()->rowCount(), 30);
  EXPECT_EQ(view->verticalScrollBar()->maximum(), 0);  // every line laid out at full height
  // QRect::bottom() is the last row of pixels inside, so starting at -1 makes the first line begin
  // at 0 and each later one directly below its neighbour.
  int bottom = -1, tallest = 0, plain = 0;
  for (int r = 0; r < 30; ++r) {
    const QRect rect = view->visualRect(view->model()->index(r, 0));
    EXPECT_EQ(rect.top(), bottom + 1) << r;  // one under the other, nothing overlapping or skipped
    bottom = rect.bottom();
    const auto l = BillLineDelegate::layout(rect, bill->lines()[size_t(r)], view->font(), view->layoutDirection());
    EXPECT_LE(l.under.bottom(), rect.bottom()) << r;  // nothing painted past the row
    // The wrapped pieces joined again must give the full name, so nothing was dropped or
    // shortened. Runs of spaces are collapsed on both sides, because wrapping may leave one at a
    // break.
    EXPECT_EQ(l.nameLines.join(' ').simplified(), bill->lines()[size_t(r)].name.simplified()) << r;
    if (r == 3) {
      EXPECT_GE(l.nameLines.size(), 2);
      tallest = rect.height();
    } else {
      plain = rect.height();
    }
  }
  EXPECT_GT(tallest, plain);
  // The list is exactly as tall as its rows: the last pixel row is numbered from 0, hence the + 1.
  EXPECT_EQ(view->height(), bottom + 1);

  auto* total = bill->findChild<QLabel*>("billTotal");
  ASSERT_NE(total, nullptr);
  EXPECT_EQ(total->text(), "Rs 3,000");
  QScrollArea* scroll = nullptr;
  // Climbs from the list to the nearest scroll area around it, the one that moves the lines and
  // the totals together.
  for (QWidget* w = view->parentWidget(); w && !scroll; w = w->parentWidget()) scroll = qobject_cast<QScrollArea*>(w);
  ASSERT_NE(scroll, nullptr);
  ASSERT_TRUE(scroll->widget()->isAncestorOf(total));
  // Both points are mapped into the scrolled content, so the comparison holds wherever the column
  // is scrolled to.
  EXPECT_GT(total->mapTo(scroll->widget(), QPoint()).y(), view->mapTo(scroll->widget(), QPoint(0, bottom)).y());
}

// Whether all of `w` can be seen: inside every scrolling viewport it sits in, and the window.
static bool wholeOnScreen(QWidget* w) {
  // Everything is compared in window coordinates, the one system shared by the widget and all the
  // viewports around it.
  const QRect inWindow(w->mapTo(w->window(), QPoint()), w->size());
  if (!w->window()->rect().contains(inWindow)) return false;
  for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
    // The abstract base covers list views as well as plain scroll areas; ancestors that do not
    // scroll are passed over.
    auto* area = qobject_cast<QAbstractScrollArea*>(p);
    if (!area) continue;
    // The viewport is measured, not the area, since frames and scroll bars take up room where
    // nothing of the content shows.
    const QRect port(area->viewport()->mapTo(w->window(), QPoint()), area->viewport()->size());
    if (!port.contains(inWindow)) return false;
  }
  return true;
}

// A bill too long for the sheet: the total starts below what is shown, and turning the wheel
// over the lines brings it into view.
TEST_F(UdhariTest, ALongBillScrollsWithTheWheelToItsTotal) {
  addBalance("c1", 4000);
  // Forty lines of Rs 100 make the total of 4,000 and more rows than the sheet can show at once.
  sale("s1", 44, 4000);
  for (int i = 0; i < 40; ++i)
    insert("sale_items", {{"id", QString("i%1").arg(i, 2, 10, QChar('0'))}, {"shop_id", "shop1"}, {"sale_id", "s1"},
                          {"product_name_snapshot", QString("Item %1").arg(i)}, {"quantity", 1}, {"unit_price", 100},
                          {"line_total", 100}, {"created_at", QString("2025-01-01T10:00:%1Z").arg(i, 2, 10, QChar('0'))}});
  movement("d1", "debit", 4000, 0, "s1");
  auto* bill = openNewestBill();
  ASSERT_NE(bill, nullptr);
  ASSERT_TRUE(bill->loaded());
  auto* view = bill->findChild<QListView*>("billLines");
  auto* total = bill->findChild<QLabel*>("billTotal");
  ASSERT_NE(view, nullptr);
  ASSERT_NE(total, nullptr);
  EXPECT_EQ(total->text(), "Rs 4,000");
  // If the total were visible from the start, the loop below would not run and the test would
  // prove nothing about the wheel.
  ASSERT_FALSE(wholeOnScreen(total)) << "the bill should be longer than the sheet";
  // The limit of 200 turns ends the test with a failure, rather than a hang, when the wheel does
  // not move the column.
  for (int turn = 0; turn < 200 && !wholeOnScreen(total); ++turn) {
    // Over the middle of what shows of the lines, as the window system delivers a turn: to the
    // widget there, then up through its parents until one takes it (a sent event would stop at
    // the first).
    QWidget* under = view->viewport();
    // The visible region leaves out what the surrounding areas clip, so its centre is a point
    // where a mouse could really be. The view's own rectangle is much taller than the part that
    // shows.
    const QRect shown = under->visibleRegion().boundingRect();
    ASSERT_FALSE(shown.isEmpty()) << "the lines scrolled out of sight before the total came in";
    QPoint at = shown.center();
    for (QWidget* w = under; w; w = w->parentWidget()) {
      // An angle of -120 is one ordinary notch of a wheel, turned down.
      QWheelEvent wheel(QPointF(at), QPointF(w->mapToGlobal(at)), QPoint(), QPoint(0, -120), Qt::NoButton,
                        Qt::NoModifier, Qt::NoScrollPhase, false);
      // Qt events start out accepted. Clearing the flag first means that finding it set afterwards
      // shows a widget took the turn.
      wheel.ignore();
      QApplication::sendEvent(w, &wheel);
      if (wheel.isAccepted() || w->isWindow()) break;
      // The position is relative to the receiving widget, so it is converted before the parent
      // gets its turn.
      at = w->mapToParent(at);
    }
    settle(1);
  }
  EXPECT_TRUE(wholeOnScreen(total)) << "the total never came into view";
}

// Whether any dark pixel (the text's ink; the label paints no background of its own) touches
// the label's left or right edge: ink that reaches the edge was cut there.
bool inkAtAnEdge(QLabel* label) {
  // Grabs the label by itself, so column 0 and the last column are its own edges and nothing from
  // its neighbours is in the picture.
  const QImage img = label->grab().toImage();
  // A pixel counts as ink when it is both fairly opaque and dark. Unpainted pixels are transparent
  // and drop out by their alpha, and the faint fringe of smoothed letters does not count either.
  for (int x : {0, img.width() - 1})
    for (int y = 0; y < img.height(); ++y)
      if (const QRgb px = img.pixel(x, y); qAlpha(px) > 100 && qGray(px) < 160) return true;
  return false;
}

// The bill with a wrapped name, goods by weight and an udhari split lays out cleanly in each
// language.
class UdhariBillLanguages : public UdhariTest, public ::testing::WithParamInterface<AppLanguage::Value> {};

TEST_P(UdhariBillLanguages, BillSheetLaysOutCleanly) {
  const AppLanguage language = GetParam();
  // Set before the app starts, so the screens are built in this language from the beginning.
  setLanguage(language);
  addBalance("c1", 900);
  // Of 1,200 in all, 300 was paid, which leaves the 900 used for the account and for the movement.
  // Having both parts gives the bill its paid and udhari lines.
  sale("s1", 45, 1200, "udhari", 300);
  insert("sale_items", {{"id", "i1"}, {"shop_id", "shop1"}, {"sale_id", "s1"},
                        {"product_name_snapshot", "Imported Extra Virgin Olive Oil Family Size Bottle With Cup"},
                        {"quantity", 2}, {"unit_price", 450}, {"line_total", 900}, {"created_at", "2025-01-01T10:00:00Z"}});
  // Sold by weight: 1,500 g at Rs 200 a kg is Rs 300, which with the 900 above gives the sale's
  // total.
  insert("sale_items", {{"id", "i2"}, {"shop_id", "shop1"}, {"sale_id", "s1"}, {"product_name_snapshot", "Loose Sugar"},
                        {"quantity_grams", 1500}, {"rate_at_sale", 200}, {"line_total", 300},
                        {"created_at", "2025-01-01T10:00:01Z"}});
  movement("d1", "debit", 900, 0, "s1");
  auto* bill = openNewestBill();
  ASSERT_NE(bill, nullptr);
  ASSERT_TRUE(bill->loaded());
  EXPECT_EQ(bill->findChild<QListView*>("billLines")->model()->rowCount(), 2);
  const QStringList problems = zanvo::testing::layoutProblems(app.get());
  EXPECT_TRUE(problems.isEmpty()) << problems.join("\n").toStdString();
  // Large Nastaliq ("بل", "کل") reaches past the start of its text: the title and the totals'
  // keys keep room for it rather than cut the letters.
  std::vector<QLabel*> edgeLabels{bill->findChild<QLabel*>("billTitle")};
  // The keys have no names of their own to look up. They are reached through the parent of each
  // named value, and the value itself is left out of the check.
  for (const char* value : {"billTotal", "billOnUdhari"})
    for (QLabel* l : bill->findChild<QLabel*>(value)->parentWidget()->findChildren<QLabel*>())
      if (l->objectName() != value) edgeLabels.push_back(l);
  for (QLabel* l : edgeLabels) EXPECT_FALSE(inkAtAnEdge(l)) << l->text().toStdString() << " is cut at an edge";
  // The picture is for people to look at; no check depends on it.
  app->grab().save(zanvo::test::screenshotDir() + "/udhari-bill-" + language.code() + "-1280x800.png");
}

INSTANTIATE_TEST_SUITE_P(Languages, UdhariBillLanguages,
                         ::testing::Values(AppLanguage::english, AppLanguage::urdu, AppLanguage::romanUrdu));

TEST_F(UdhariTest, BillPrintsWithoutAPrinterAndStillCountsTheCopy) {
  addBalance("c1", 650);
  sale("s1", 41, 650);
  // This line comes to 300 while the sale says 650, so the amount checked below cannot be the sum
  // of the lines.
  insert("sale_items", {{"id", "i1"}, {"shop_id", "shop1"}, {"sale_id", "s1"}, {"product_name_snapshot", "Loose Sugar"},
                        {"quantity_grams", 1500}, {"rate_at_sale", 200}, {"line_total", 300}, {"created_at", "2025-01-01T00:00:00Z"}});
  movement("d1", "debit", 650, 0, "s1");
  auto* bill = openNewestBill();
  ASSERT_NE(bill, nullptr);
  ASSERT_TRUE(bill->loaded());
  EXPECT_EQ(text("billTitle"), "Bill #41");
  EXPECT_EQ(text("billOnUdhari"), "Rs 650");
  EXPECT_EQ(app->findChild<QLabel*>("billPaid"), nullptr);  // nothing paid: no Paid line
  EXPECT_FALSE(find<QLabel>("billPrintPill")->isVisible());
  // The spy is attached before the tap, so a print that finishes during the click is recorded too.
  QSignalSpy printed(bill, &SaleBillSheet::printed);
  tap("billPrint");
  // wait() sees only signals that come after it is called, so the count is looked at first.
  // Otherwise a quick print would use up the three seconds and fail.
  ASSERT_TRUE(printed.count() > 0 || printed.wait(3000));
  settle();
  EXPECT_EQ(localStore().get("SELECT COUNT(*) AS n FROM sale_prints WHERE sale_id = 's1'").integer("n"), 1);
  // The number is one more than the copies recorded: a single row in sale_prints shows as ×2, and
  // with no rows the pill was hidden.
  EXPECT_EQ(text("billPrintPill"), "\u00d72");
  EXPECT_FALSE(snackText().isEmpty());  // the user was told there is no printer
}

// Nothing printed, nothing counted: a print that broke before a byte was sent leaves the count
// alone. A copy sent while the sheet was closed is counted when the printer answers.
TEST_F(UdhariTest, BillCountsOnlyWhatWasSentAndAlsoAfterTheSheetClosed) {
  addBalance("c1", 650);
  sale("s1", 41, 650);
  movement("d1", "debit", 650, 0, "s1");
  // A saved serial printer sends the print through writeSerial, the one transport replaced below.
  saveWinPrinter(WinPrinter{WinPrinterKind::serial, "ttyUSB0", "ttyUSB0 (USB cable)", 9600});
  // Shared between the test and the transport, so the promise outlives whichever lets go of it
  // first.
  auto answer = std::make_shared<QPromise<SerialWriteResult>>();
  bool broken = true;
  PrintTransports transports = systemPrintTransports();
  // While broken is set, the write fails at once. Afterwards it returns a future that stays open
  // until the test answers, which leaves time to close the sheet in between.
  transports.writeSerial = [&broken, answer](const QString&, const QByteArray&, int) {
    if (broken)
      return QtFuture::makeExceptionalFuture<SerialWriteResult>(std::make_exception_ptr(std::runtime_error("worker broke")));
    answer->start();
    return answer->future();
  };
  setPrintTransports(transports);
  // The transports are global, so they are put back even when an assertion ends the test early.
  // Being declared after broken, this is destroyed before it, and the replacement never outlives
  // the variable it refers to.
  struct Restore {
    ~Restore() { setPrintTransports(systemPrintTransports()); }
  } restore;
  const auto copies = [] { return localStore().get("SELECT COUNT(*) AS n FROM sale_prints WHERE sale_id = 's1'").integer("n"); };

  auto* bill = openNewestBill();
  ASSERT_NE(bill, nullptr);
  QSignalSpy printed(bill, &SaleBillSheet::printed);
  tap("billPrint");
  ASSERT_TRUE(waitUntil([&] { return printed.count() > 0; }, 60000));
  settle();
  // The signal has already arrived here, so the zero is the outcome of a finished attempt and not
  // of one still running.
  EXPECT_EQ(copies(), 0);
  EXPECT_FALSE(snackText().isEmpty());  // the failure is told

  broken = false;
  tap("billPrint");
  // The print is under way at this point: its future has been handed out but has no result yet.
  ui::BottomSheet::closeWith(bill);
  settle();
  // The sheet must really be gone, or the last check would merely repeat the case of an open one.
  ASSERT_EQ(app->findChild<SaleBillSheet*>(), nullptr);
  SerialWriteResult r;
  r.written = 10;
  // Finishing the promise is the printer's answer. The copy has to be counted by something that
  // does not need the sheet any more.
  answer->addResult(r);
  answer->finish();
  // Waited for, as the count may be written some time after the answer is given.
  EXPECT_TRUE(waitUntil([&] { return copies() == 1; }, 60000));
}

TEST_F(UdhariTest, FullDetailsReturnsToTheLedgerWithItsOrigin) {
  addBalance("c1", 650);
  sale("s1", 41, 650);
  movement("d1", "debit", 650, 0, "s1");
  ASSERT_NE(openNewestBill("/udhari/c1?from=/customers"), nullptr);
  tap("billFullDetails");
  // The ledger's whole location, with its own origin, becomes the origin of the detail page. Each
  // back then removes one layer: first to the ledger with from=/customers, then to /customers.
  EXPECT_EQ(location(), "/sale/s1/detail?from=/udhari/c1?from=/customers");
  // The sheet closes on the way, so it does not lie over the detail page or reappear on return.
  EXPECT_EQ(app->findChild<SaleBillSheet*>(), nullptr);
  systemBack();
  EXPECT_EQ(location(), "/udhari/c1?from=/customers");
  tap("ledgerBack");
  EXPECT_EQ(location(), "/customers");
}

TEST_F(UdhariTest, PayingReturnsToTheLedgerWithTheSnack) {
  addBalance("c1", 1200);
  start();
  go("/udhari/c1?from=/customers");
  tap("recordPayment");
  // The payment page carries the origin along, which is how the ledger gets it back after saving.
  EXPECT_EQ(location(), "/udhari/c1/payment?from=/customers");
  auto* screen = find<RecordPaymentScreen>("recordPaymentScreen");
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->amountField()->text(), "1200.00");  // filled once with what is owed
  // The chip replaces the filled-in amount instead of adding to it.
  tap("chip500");
  EXPECT_EQ(screen->amountField()->text(), "500");
  tap("method_easypaisa");
  tap("savePayment");
  EXPECT_EQ(snackText(), "Payment recorded \u00b7 Rs 500");
  EXPECT_EQ(location(), "/udhari/c1?from=/customers");
  // The test inserted no movements, so the one row in the table is the payment just saved.
  const Row paid = localStore().get("SELECT * FROM credit_transactions");
  EXPECT_EQ(paid.text("payment_method"), "easypaisa");
  // No note was typed, and the description falls back to "Payment".
  EXPECT_EQ(paid.text("description"), "Payment");
  // 1200 - 500 = 700: saving lowers the account's balance along with writing the ledger row.
  EXPECT_DOUBLE_EQ(localStore().get("SELECT current_balance FROM credit_accounts").real("current_balance"), 700);
}

TEST_F(UdhariTest, PaymentAmountTakesAtMostTwoDecimalsAndNothingOwedKeepsTheButtonOff) {
  addBalance("c1", 1000);
  start();
  go("/udhari/c1/payment");
  auto* screen = find<RecordPaymentScreen>("recordPaymentScreen");
  auto* field = screen->amountField();
  field->clear();
  field->setFocus();
  // Sent key by key, because the limit on decimals acts on typing.
  QTest::keyClicks(field, "999.999");
  EXPECT_EQ(field->text(), "999.99");  // the third decimal is refused as it is typed
  auto* save = find<QPushButton>("savePayment");
  EXPECT_TRUE(save->isEnabled());
  // One paisa above the 1,000 owed is already too much.
  field->setText("1000.01");
  EXPECT_FALSE(save->isEnabled());
  // Changed behind the open screen, which has to follow the database without being opened again.
  localStore().execute("UPDATE credit_accounts SET current_balance = 0");
  settle();
  field->setText("10");
  EXPECT_FALSE(save->isEnabled());  // nothing owed: off whatever is typed
  EXPECT_FALSE(find<QWidget>("chipFull")->isVisible());
}

TEST_F(UdhariTest, TotalsCountADeletedCustomersAccountTheListLeavesOut) {
  addCustomer("c2", "Gone Customer", "03211234567");
  addBalance("c1", 500);
  addBalance("c2", 300);
  // The customer is only marked as deleted. The row and its account with Rs 300 stay in the
  // database.
  localStore().execute("UPDATE customers SET deleted_at = '2025-01-01T00:00:00Z' WHERE id = 'c2'");
  start();
  go("/udhari");
  auto* screen = find<UdhariOverviewScreen>("udhariOverviewScreen");
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->model()->rowCount(), 1);
  // 500 + 300 = 800 from two accounts, while the list above holds one row.
  EXPECT_EQ(text("udhariTotal"), "Rs 800");
  EXPECT_EQ(text("udhariCount"), "from 2 customer(s)");
  // A search narrows the list, never the totals.
  find<QLineEdit>("udhariSearch")->setText("zzz");
  settle();
  EXPECT_EQ(screen->model()->rowCount(), 0);
  EXPECT_EQ(text("udhariTotal"), "Rs 800");
  EXPECT_EQ(text("udhariEmptyTitle"), "No customers match \"zzz\"");
  // A tap goes to the ledger with no origin.
  find<QLineEdit>("udhariSearch")->clear();
  settle();
  // With the search cleared the list is back to its single row, c1.
  screen->openRow(0);
  settle();
  EXPECT_EQ(location(), "/udhari/c1");
}

TEST_F(UdhariTest, EmptyStatesAndClearResetsTheSortToo) {
  struct Case {
    const char* chip;
    const char* title;
  };
  // No customer has an account in this test, so each filter comes up empty and shows its own
  // wording.
  const Case cases[] = {{"filterOverdue", "Nothing overdue"}, {"filterOverLimit", "Nobody over limit"},
                        {"filterAll", "No udhari pending"}};
  start();
  go("/udhari");
  auto* screen = find<UdhariOverviewScreen>("udhariOverviewScreen");
  // Moves the sort away from its default; without this the final comparison could not tell whether
  // clearing resets it.
  screen->chooseSort(UdhariSort::nameAsc);
  for (const auto& k : cases) {
    tap(k.chip);
    EXPECT_EQ(text("udhariEmptyTitle"), k.title);
  }
  tap("filterOverdue");
  tap("udhariClearFilters");
  // Equal to a default query as a whole, so the sort has to be back as well as the filter.
  EXPECT_EQ(c->read(udhariQueryProvider).state(), UdhariQuery{});
}

TEST_F(UdhariTest, SortMenuFollowsTheShownOrder) {
  start();
  go("/udhari");
  auto* menu = find<QMenu>("udhariSortMenu");
  ASSERT_NE(menu, nullptr);
  QStringList texts;
  // The texts are gathered in menu order, so a moved entry fails as surely as a renamed one.
  for (QAction* a : menu->actions()) texts << a->text();
  EXPECT_EQ(texts, (QStringList{"Highest amount", "Oldest debt", "Recent activity", "Name (A - Z)"}));
}

// Needs neither the app nor a database: the card is worked out from a customer and a time passed
// in.
TEST(UdhariCard, ActivityLineAndLimitNote) {
  // A fixed moment keeps the day counts below the same on every run.
  const QDateTime now = QDateTime::fromString("2025-03-31T12:00:00Z", Qt::ISODate);
  // Without a number of days the last activity stays unset, which is a different case from
  // activity today.
  auto debtor = [&](double balance, double limit, std::optional<int> daysAgo) {
    UdhariCustomer c{"c1", "Bashir", "03001234567", limit, balance, std::nullopt};
    if (daysAgo) c.lastActivityAt = now.addDays(-*daysAgo);
    return c;
  };
  struct Case {
    const char* what;
    UdhariCustomer c;
    QString activityStart;
    ui::Tone activityTone;
    QString note;
    ui::Tone noteTone, amountTone;
  };
  using ui::Tone;
  // The cases sit on both sides of each boundary. 30 days is overdue and 29 is not; 1,000 owed
  // against a limit of 1,000 is within it and 1,001 is over. A limit of 0 gives no note at all.
  const Case cases[] = {
      {"30 days: overdue line", debtor(500, 0, 30), "30 days overdue", Tone::error, "", Tone::muted, Tone::warning},
      {"29 days: last activity", debtor(500, 0, 29), "Last activity: ", Tone::muted, "", Tone::muted, Tone::warning},
      {"no activity", debtor(500, 0, std::nullopt), "No activity yet", Tone::muted, "", Tone::muted, Tone::warning},
      {"at the limit: not over", debtor(1000, 1000, 1), "Last activity: ", Tone::muted, "of Rs 1,000", Tone::muted,
       Tone::warning},
      {"over the limit", debtor(1001, 1000, 1), "Last activity: ", Tone::muted, "Over limit", Tone::error, Tone::error},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    const ui::RowView v = udhariCardView(k.c, now);
    EXPECT_EQ(v.title, "Bashir");
    EXPECT_EQ(v.subtitle, "03001234567");  // the phone alone; the activity has its own line
    // Only the start is compared, because the last-activity line goes on with a wording of the
    // date.
    EXPECT_TRUE(v.footnote.startsWith(k.activityStart)) << v.footnote.toStdString();
    EXPECT_EQ(v.footnoteTone, k.activityTone);
    EXPECT_TRUE(v.pills.empty());
    EXPECT_EQ(v.amountNote, k.note);
    EXPECT_EQ(v.amountNoteTone, k.noteTone);
    EXPECT_EQ(v.amountTone, k.amountTone);
  }
}

TEST_F(UdhariTest, OverviewTotalsScrollAwayWhileTheFilterBarSticks) {
  // Thirty debtors make the list several times longer than the window, so there is enough to
  // scroll.
  for (int i = 0; i < 30; ++i) {
    const QString id = QStringLiteral("d%1").arg(i);
    addCustomer(id, QStringLiteral("Debtor %1").arg(i), QStringLiteral("0300%1").arg(1000000 + i));
    addBalance(id, 100 + i);
  }
  start();
  go("/udhari");
  auto* scroll = find<QScrollArea>("udhariScroll");
  auto* bar = find<QWidget>("udhariFilterBar");
  auto* totals = find<QWidget>("udhariTotals");
  ASSERT_TRUE(scroll && bar && totals);
  // Gives a widget's top relative to the visible part of the scroll area: 0 is its upper edge and
  // a negative value lies above it. Subtracting the viewport's offset removes the area's frame.
  auto topIn = [scroll](QWidget* w) { return w->mapTo(scroll, QPoint(0, 0)).y() - scroll->viewport()->y(); };
  // At the top the card is shown and the bar sits under it.
  EXPECT_EQ(topIn(totals), 0);
  EXPECT_GE(topIn(bar), totals->height());
  // There must be enough travel to push the whole totals card out of sight, or the checks after
  // scrolling would mean nothing.
  ASSERT_GT(scroll->verticalScrollBar()->maximum(), totals->height() * 2);
  scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
  settle();
  // Scrolled: the card has gone up with the cards, the bar stays at the top over them.
  EXPECT_LT(topIn(totals) + totals->height(), 0);
  EXPECT_EQ(topIn(bar), 0);
  EXPECT_TRUE(bar->isVisible());
  const QStringList problems = zanvo::testing::layoutProblems(app.get());
  EXPECT_TRUE(problems.isEmpty()) << problems.join("\n").toStdString();
  const QString shots = zanvo::test::screenshotDir();
  app->grab().save(shots + "/udhari-overview-scrolled-en-1280x800.png");
}

// The rows box follows the rows shown: after a search narrows six rows to two and is cleared,
// all six show again inside the box (none cut off where nothing scrolls to them).
TEST_F(UdhariTest, ClearingASearchGivesTheRowsBoxItsHeightBack) {
  // Six debits of Rs 200 make the 1,200.
  addBalance("c1", 1200);
  // The two newest movements are the rice bags and the other four are tea, so a search for rice
  // leaves two of six.
  for (int i = 0; i < 6; ++i)
    movement(QString("d%1").arg(i), "debit", 200, i, {}, {}, i < 2 ? "Rice bag" : "Tea");
  start();
  go("/udhari/c1");
  ASSERT_NE(ledger(), nullptr);
  auto* rows = find<QWidget>("ledgerRows");
  ASSERT_NE(rows, nullptr);
  // Three parents up from the rows is the stack that holds the ledger's body. The cast gives null
  // if that nesting changes, and the next line then stops the test.
  auto* body = qobject_cast<QStackedWidget*>(rows->parentWidget()->parentWidget()->parentWidget());
  ASSERT_NE(body, nullptr);
  // Checks the rows in two steps: each one inside the list's viewport, then the list inside the
  // box around it. A list that is tall enough could still be cut off by a box that stayed small.
  auto allRowsShow = [&](int expected) {
    QListView* view = qobject_cast<ui::LiveListView*>(rows)->list();
    EXPECT_EQ(view->model()->rowCount(), expected);
    for (int r = 0; r < view->model()->rowCount(); ++r) {
      const QRect rect = view->visualRect(view->model()->index(r, 0));
      EXPECT_TRUE(view->viewport()->rect().contains(rect)) << "row " << r << " of " << expected;
    }
    // The list lies wholly inside the box that holds it.
    const QRect inBody(rows->mapTo(body, QPoint()), rows->size());
    EXPECT_LE(inBody.bottom(), body->height()) << expected;
  };
  allRowsShow(6);
  // Typed in lower case although the notes say "Rice bag": the search does not mind case.
  QTest::keyClicks(ledger()->search(), "rice");
  settle();
  ASSERT_EQ(ledger()->shownRows().size(), 2u);
  allRowsShow(2);
  // Cleared with keys as a user would do it, so the change takes the same path as typing.
  ledger()->search()->selectAll();
  QTest::keyClick(ledger()->search(), Qt::Key_Backspace);
  settle();
  ASSERT_EQ(ledger()->shownRows().size(), 6u);
  allRowsShow(6);
}

namespace {

// A udhari sale of Rs 500 with Rs 300 paid, then its Rs 135.60 line refunded: 40 % of that
// (Rs 54.24) comes off the account, which leaves Rs 145.76 owing, shown as "Rs 146".
class PartPaidRefund : public UdhariTest {
protected:
  void SetUp() override {
    UdhariTest::SetUp();
    addProduct("p-oil", "Cooking Oil");
    addSize("v-oil", "p-oil", "1 L", 135.60, 10);
    addProduct("p-ghee", "Desi Ghee");
    addSize("v-ghee", "p-ghee", "1 kg", 364.40, 10);
    // The cart takes whole product and size records, so they are read back from the database as
    // the program itself would see them.
    const auto product = [](const QString& id) { return Product::fromRow(localStore().get("SELECT * FROM products WHERE id = ?", {id})); };
    const auto size = [](const QString& id) {
      return ProductVariant::fromRow(localStore().get("SELECT * FROM product_variants WHERE id = ?", {id}));
    };
    // 135.60 + 364.40 = 500, the total of the sale.
    CartState cart;
    cart.items.push_back(CartItem{"l1", product("p-oil"), size("v-oil"), 1, std::nullopt, 135.60});
    cart.items.push_back(CartItem{"l2", product("p-ghee"), size("v-ghee"), 1, std::nullopt, 364.40});
    // Paying 300 of the 500 puts 200 on the account, which is 40 % of the sale and thus the share
    // of a refund that goes back to udhari.
    const CompletedSale sold = recordSale(localStore(), SaleActor{"shop1", "u1"}, cart,
                                          SaleRequest{QStringLiteral("c1"), std::nullopt, QStringLiteral("udhari"), 300, 0});
    soldReceipt = sold.receiptNumber;
    // The refund works on the sale as stored, so its detail is read again after the sale is
    // recorded.
    const auto detail = readSaleDetail(sold.saleId);
    processRefund(false, {detail->lines.at(0)}, *detail, "damaged", QString(), "shop1", "u1");
  }
  double balance() { return localStore().get("SELECT current_balance FROM credit_accounts").real("current_balance"); }
  qint64 soldReceipt = 0;
};

}  // namespace

// The cashier takes the Rs 146 the screen shows: Save takes it and settles the exact balance.
// Whenever Save is off, the line under the amount says why.
TEST_F(PartPaidRefund, TheDueAsShownSettlesItAndAGreySaveSaysWhy) {
  // Confirms the fixture's arithmetic before the screen is involved, so a failure here points at
  // the sale or the refund and not at the payment.
  ASSERT_DOUBLE_EQ(balance(), 145.76);
  start();
  go("/udhari/c1/payment");
  auto* screen = find<RecordPaymentScreen>("recordPaymentScreen");
  ASSERT_NE(screen, nullptr);
  // Rounded to whole rupees this is 24 paisa more than is owed, which is why typing it needs an
  // allowance.
  EXPECT_EQ(text("paymentOwes"), "Rs 146");
  auto* field = screen->amountField();
  auto* save = find<QPushButton>("savePayment");
  auto* why = find<QLabel>("paymentSaveHint");
  ASSERT_NE(why, nullptr);
  struct Case {
    const char* typed;
    bool enabled;
    const char* reason;
  };
  // The good amount comes last on purpose: it is still in the field when Save is clicked after the
  // loop. 147 is beyond what rounding explains, and an empty field counts as no amount.
  const Case cases[] = {
      {"147", false, "Cannot exceed outstanding balance (Rs 146)."},
      {"", false, "Enter an amount greater than 0."},
      {"146", true, ""},
  };
  for (const Case& k : cases) {
    // The field opens filled with the amount due, so it is emptied before the case's text is
    // typed.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, k.typed);
    settle();
    EXPECT_EQ(save->isEnabled(), k.enabled) << k.typed;
    // The hint and the button are opposites: one shows exactly when the other is off.
    EXPECT_EQ(why->isVisible(), !k.enabled) << k.typed;
    if (!k.enabled) {
      EXPECT_EQ(why->text(), k.reason) << k.typed;
    }
  }
  QTest::mouseClick(save, Qt::LeftButton);
  settle();
  EXPECT_EQ(location(), "/udhari/c1");
  EXPECT_EQ(balance(), 0.0);  // settled to the paisa, not Rs -0.24 in hand
  // The ledger records what was owed, 145.76, not the 146 typed, so the account and its rows still
  // add up.
  EXPECT_DOUBLE_EQ(
      localStore().get("SELECT amount FROM credit_transactions WHERE description = 'Payment'").real("amount"), 145.76);
}

class PartPaidRefundLanguages : public PartPaidRefund, public ::testing::WithParamInterface<AppLanguage::Value> {};

// In each language and at both sizes: the why under a cleared amount is the catalogue's text,
// the payment screen and the ledger with the refund's row lay out whole; shots to look at.
TEST_P(PartPaidRefundLanguages, TheWhyAndTheRefundRowInEachLanguage) {
  const AppLanguage language = GetParam();
  // Keyed by language code. at() throws for a code that is not listed, so a language added to the
  // suite needs its text here too.
  const std::map<QString, QString> why{{"en", "Enter an amount greater than 0."},
                                       {"ur-Latn", "0 se zyada raqam darj karein."},
                                       {"ur", QString::fromUtf8("0 \u0633\u06d2 \u0632\u06cc\u0627\u062f\u06c1 \u0631\u0642\u0645 "
                                                                "\u062f\u0631\u062c \u06a9\u0631\u06cc\u06ba\u06d4")}};
  setLanguage(language);
  for (const QSize size : {QSize(1280, 800), QSize(800, 600)}) {
    const QString at = QString("%1-%2x%3").arg(language.code()).arg(size.width()).arg(size.height());
    // The app of the previous round is taken down first, so each size starts a new window over the
    // same database.
    app.reset();
    settle();
    localStore().execute("DELETE FROM users WHERE id = 'u1'");
    start("owner", size);
    go("/udhari/c1/payment");
    auto* field = find<RecordPaymentScreen>("recordPaymentScreen")->amountField();
    // Emptying the filled-in amount turns Save off and brings up the hint to be checked.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    settle();
    EXPECT_EQ(find<QLabel>("paymentSaveHint")->text(), why.at(language.code())) << at.toStdString();
    QStringList problems = zanvo::testing::layoutProblems(app.get());
    EXPECT_TRUE(problems.isEmpty()) << at.toStdString() << ":\n" << problems.join("\n").toStdString();
    QTest::qWait(250);
    app->grab().save(zanvo::test::screenshotDir() + "/udhari-payment-why-" + at + ".png");
    go("/udhari/c1");
    QTest::qWait(250);
    settle();
    problems = zanvo::testing::layoutProblems(app.get());
    EXPECT_TRUE(problems.isEmpty()) << at.toStdString() << ":\n" << problems.join("\n").toStdString();
    app->grab().save(zanvo::test::screenshotDir() + "/udhari-ledger-refund-" + at + ".png");
  }
}

// Each of the three languages runs the test once, and each run goes through both window sizes.
INSTANTIATE_TEST_SUITE_P(Languages, PartPaidRefundLanguages,
                         ::testing::Values(AppLanguage::english, AppLanguage::urdu, AppLanguage::romanUrdu));

// The credit a udhari refund gives back is the refund it is, not a cash payment.
TEST_F(PartPaidRefund, TheLedgerNamesTheRefundsCreditAsARefund) {
  start();
  go("/udhari/c1");
  const auto& rows = ledger()->shownRows();
  // One row for the sale and one for the refund: the Rs 300 paid at the time of sale has no row of
  // its own.
  ASSERT_EQ(rows.size(), 2u);
  const ui::RowView refund = ui::ledgerRowView(rows[0], zanvo::clock().now());
  EXPECT_EQ(refund.title, QString("Refund of Sale #%1").arg(soldReceipt));
  EXPECT_FALSE(refund.title.contains("cash"));
  // The 54.24 is shown in whole rupees, with the true minus sign U+2212 in front and not a hyphen.
  EXPECT_EQ(refund.amount, "\u2212Rs 54");
  // The older row is the sale itself; both titles give the same receipt number, which ties the
  // refund to it.
  EXPECT_EQ(ui::ledgerRowView(rows[1], zanvo::clock().now()).title, QString("Sale #%1").arg(soldReceipt));
}
