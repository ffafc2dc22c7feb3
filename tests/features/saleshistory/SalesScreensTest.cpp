// The sales history, the sale detail and the refund and exchange sheet over a real store:
// search after a pause in typing, paging by 50, the bar by refund block, a refund from the
// detail to its own receipt, an exchange landing on a new sale with the credit, and typed
// amounts the sheet refuses. Screenshots in the three languages.
#include "data/counter/CartController.h"
#include "data/saleshistory/SalesHistoryQueries.h"
#include "features/saleshistory/SalesFiltersSheet.h"
#include "features/saleshistory/SalesFixture.h"
#include "ui/models/LiveListModel.h"
#include "ui/models/RowViews.h"
#include "ui/widgets/IconTextButton.h"

#include <QCalendarWidget>
#include <QFrame>
#include <QLineEdit>
#include <QListView>
#include <QRegularExpression>
#include <QToolButton>

using namespace zanvo;
using namespace zanvo::features;
using namespace zanvo::test;

namespace {

// Seeds sales and reaches into the running app for the tests below. The lookups go through the app
// each time they are called, so they follow a restart or a change of screen instead of keeping a
// pointer to a widget that has gone.
class SalesScreens : public SalesTest {
protected:
  // Sales 1..n, one minute apart, the newest last; every seventh on udhari.
  void manySales(int n) {
    // Sale i is sold i minutes after this moment, so of 120 sales number 120 falls at 07:00Z and
    // is the newest.
    const QDateTime base = QDateTime::fromString("2025-02-20T05:00:00Z", Qt::ISODate);
    localStore().writeTransaction([&](SqlExecutor&) {
      for (int i = 1; i <= n; ++i) {
        // The total grows with the receipt number, so sorting by newest and by highest both put
        // the last sale first. With n = 120 the udhari sales are 7, 14 and so on up to 119, which
        // makes 17.
        addSale({.id = QString("h%1").arg(i),
                 .receipt = i,
                 .subtotal = 100.0 * i,
                 .total = 100.0 * i,
                 .method = i % 7 == 0 ? "udhari" : "cash",
                 .soldAt = base.addSecs(60 * i).toString(Qt::ISODateWithMs)});
      }
    });
  }
  // Dereferences the history screen unchecked, so the app must already be on /sales.
  ui::LiveListModel<SaleHistoryEntry>* historyModel() const { return screen<SalesHistoryScreen>()->model(); }
  // Null while no refund sheet is open, which is why the tests assert on it before using it.
  RefundSheet* sheet() const { return app->findChild<RefundSheet*>(); }
  // A refund is a row of the sales table itself, told apart by is_return, so this count leaves the
  // original sales out.
  int refunds() { return localStore().get("SELECT COUNT(*) AS n FROM sales WHERE is_return = 1").integer("n"); }
};

}  // namespace

// The two search settings and the page limit live in providers, so the test checks those as well
// as the rows: the query must change only after 250 ms of quiet, and a new query must start again
// at one page.
TEST_F(SalesScreens, HistorySearchWaitsForThePauseAndPagesByFifty) {
  manySales(120);
  start("owner");
  go("/sales");
  ASSERT_NE(screen<SalesHistoryScreen>(), nullptr);
  EXPECT_EQ(historyModel()->rowCount(), 50);
  EXPECT_EQ(historyModel()->at(0).receiptNumber, 120);
  // Loading more raises the limit from 50 to 100 and the model then holds both pages together, not
  // the second page alone.
  screen<SalesHistoryScreen>()->loadMore();
  settle();
  EXPECT_EQ(historyModel()->rowCount(), 100);
  EXPECT_EQ(c->read(salesLimitProvider).state(), 100);

  auto* search = find<QLineEdit>("salesSearch");
  search->setText("1");
  clock.advanceMs(100);
  search->setText("11");
  // This is 349 ms after the first text but only 249 ms after the second. A timer that the second
  // keystroke did not restart would have fired by now and failed the next check.
  clock.advanceMs(249);
  settle();
  EXPECT_EQ(c->read(salesQueryProvider).state(), "");  // still typing
  clock.advanceMs(1);
  settle();
  EXPECT_EQ(c->read(salesQueryProvider).state(), "11");
  // The limit was 100 before the search, so 50 here shows that the new query reset it.
  EXPECT_EQ(c->read(salesLimitProvider).state(), 50);
  QList<int> numbers;
  for (const auto& r : historyModel()->rows()) numbers << r.receiptNumber;
  // Among receipts 1 to 120 only 11 and 110 to 119 contain the typed digits, and they come newest
  // first.
  EXPECT_EQ(numbers, (QList<int>{119, 118, 117, 116, 115, 114, 113, 112, 111, 110, 11}));

  search->setText("zzz");
  clock.advanceMs(250);
  settle();
  EXPECT_EQ(historyModel()->rowCount(), 0);
  EXPECT_EQ(find<QLabel>("salesEmptyTitle")->text(), "No results for \"zzz\"");
  // With no rows there is nothing to export, so the button goes away and must return once the list
  // fills again.
  EXPECT_FALSE(find<QToolButton>("salesExport")->isVisible());
  // Clearing the field is an edit like the others and takes effect only after the same pause.
  search->clear();
  clock.advanceMs(250);
  settle();
  EXPECT_EQ(historyModel()->rowCount(), 50);
  EXPECT_TRUE(find<QToolButton>("salesExport")->isVisible());
}

TEST_F(SalesScreens, AFilterChangeGoesBackToTheFirstPage) {
  manySales(120);
  start("owner");
  go("/sales");
  // Sets the limit as if two more pages had been loaded, so that a reset to 50 can be seen.
  c->read(salesLimitProvider).set(150);
  settle();
  auto* filters = openSalesFiltersSheet(*c);
  ASSERT_NE(filters, nullptr);
  // The sort buttons are named after the number of their enum value, so the name is built from
  // SalesSort and not written out.
  filters->findChild<QPushButton*>(QString("sort_%1").arg(int(SalesSort::highest)))->click();
  settle();
  EXPECT_EQ(c->read(salesLimitProvider).state(), 50);
  EXPECT_TRUE(c->read(salesFiltersActiveProvider));
  // Sale 120 is also the one with the highest total, at Rs 12,000, so it stays on top under the
  // new order.
  EXPECT_EQ(historyModel()->at(0).receiptNumber, 120);
  auto* payment = filters->findChild<QComboBox*>("filterPayment");
  QStringList offered;
  for (int i = 0; i < payment->count(); ++i) offered << payment->itemText(i);
  // The order matters as well as the contents, since the next step picks udhari by its index, 4.
  EXPECT_EQ(offered, (QStringList{"All payments", "cash", "card", "easypaisa", "udhari"}));
  payment->setCurrentIndex(4);
  settle();
  // 120 sales hold 17 multiples of seven, fewer than a page, so the count is that of the filter
  // and not of the limit.
  EXPECT_EQ(historyModel()->rowCount(), 17);
  // isVisibleTo asks whether the field would show if the sheet did, so the answer does not depend
  // on the sheet itself being on screen.
  EXPECT_FALSE(filters->findChild<QWidget*>("filterStaff")->isVisibleTo(filters));  // only the owner works here
  shot("sales-history-filters");
  // Drops the sort and the payment choice together, so the list is back to a full first page and
  // no filter counts as active.
  filters->clearFilters();
  settle();
  EXPECT_FALSE(c->read(salesFiltersActiveProvider));
  EXPECT_EQ(historyModel()->rowCount(), 50);
}

// Each case opens one sale as one role and compares which of the two buttons exist and which
// explanation is shown. The cases differ in role, payment method and age of the sale, the three
// things that the expected results turn on.
TEST_F(SalesScreens, TheDetailBarFollowsTheRefundBlock) {
  soapSale();
  addSale({.id = "s2", .receipt = 42, .subtotal = 500, .total = 500, .method = "udhari", .soldAt = nowText()});
  addPieces("s2", "j1", "Rice", 1, 500);
  // The fixed date in February makes this an older sale, which the salesperson case needs for its
  // refusal.
  addSale({.id = "s3", .receipt = 43, .subtotal = 100, .total = 100, .soldAt = "2025-02-27T08:00:00.000Z"});
  addPieces("s3", "k1", "Salt", 1, 100);
  struct Case {
    const char* role;
    const char* sale;
    bool refund, exchange;
    QString blockText;
  };
  const Case cases[] = {
      {"owner", "s1", true, true, ""},
      {"owner", "s2", true, false, ""},  // udhari: no exchange
      {"salesperson", "s3", false, false, "Staff can refund only today's sales. Ask the owner."},
      {"accountant", "s1", false, false, ""},
  };
  // The loop variable hides the fixture's own c, so the provider container cannot be reached by
  // that name inside the loop.
  for (const auto& c : cases) {
    // The app is started afresh for each case because the role is given at the start.
    restart(c.role);
    go(QString("/sale/%1/detail?from=/sales").arg(c.sale));
    const QString what = QString("%1 %2").arg(c.role, c.sale);
    // An action that is not allowed must have no button to find, which is stricter than a disabled
    // one.
    EXPECT_EQ(find<QWidget>("detailRefund") != nullptr, c.refund) << what.toStdString();
    EXPECT_EQ(find<QWidget>("detailExchange") != nullptr, c.exchange) << what.toStdString();
    auto* block = find<QLabel>("detailBlockText");
    // A missing label counts as an empty text, so cases that expect no explanation pass without
    // the label being there. The accountant is such a case: no buttons and no reason given.
    EXPECT_EQ(block ? block->text() : QString(), c.blockText) << what.toStdString();
  }
  // The last case's detail is still open here. Back must lead to the path given in its from
  // parameter.
  find<QToolButton>("detailBack")->click();
  settle();
  EXPECT_EQ(app->router().location(), "/sales");
}

TEST_F(SalesScreens, ARefundFromTheDetailEndsOnItsOwnReceipt) {
  soapSale();
  start("owner");
  go("/sale/s1/detail?from=/sales");
  EXPECT_EQ(find<QLabel>("detailTitle")->text(), "Sale #41");
  find<QPushButton>("detailRefund")->click();
  settle();
  ASSERT_NE(sheet(), nullptr);
  // The sheet opens with everything chosen: the whole line, worth Rs 270 to the customer.
  EXPECT_EQ(find<QLabel>("refundTotal")->text(), "Refund Rs 270");
  EXPECT_EQ(find<QLabel>("refundCount")->text(), "1 of 1 item(s)");
  EXPECT_FALSE(find<QPushButton>("refundSubmit")->isEnabled());  // no reason yet
  find<QToolButton>("refundLineMinus")->click();
  find<QToolButton>("refundLineMinus")->click();
  // Two steps down from three pieces leave one, and the button stops there, so a chosen line
  // cannot be stepped down to nothing.
  EXPECT_FALSE(find<QToolButton>("refundLineMinus")->isEnabled());
  EXPECT_EQ(find<QLabel>("refundLineAmount")->text(), "Rs 100");
  // One piece is a third of Rs 270. The line itself reads Rs 100, because it leaves out the
  // reduction on the sale that the refund total takes into account.
  EXPECT_EQ(find<QLabel>("refundTotal")->text(), "Refund Rs 90");
  // The other reasons are enough by themselves, but this one also needs a note before the refund
  // can be sent.
  find<QPushButton>("reason_other")->click();
  EXPECT_FALSE(find<QPushButton>("refundSubmit")->isEnabled());
  // Spaces alone do not count as a note.
  find<QLineEdit>("refundNote")->setText("   ");
  EXPECT_FALSE(find<QPushButton>("refundSubmit")->isEnabled());
  find<QLineEdit>("refundNote")->setText("Box was torn");
  EXPECT_TRUE(find<QPushButton>("refundSubmit")->isEnabled());
  shot("refund-sheet");
  find<QPushButton>("refundSubmit")->click();
  settle();
  EXPECT_EQ(refunds(), 1);
  // The refund's id is made when it is saved, so it has to be read back before the receipt's
  // address can be checked. The count just above makes this the only row that matches.
  const auto refund = localStore().get("SELECT * FROM sales WHERE is_return = 1");
  EXPECT_EQ(app->router().location(), "/sale/" + refund.text("id") + "/receipt");
  EXPECT_EQ(snackText(), "Refunded Rs 90");
  EXPECT_EQ(refund.text("refund_reason_note"), "Box was torn");
  // The stored total is positive. The minus sign seen on the detail further down belongs to the
  // display.
  EXPECT_DOUBLE_EQ(refund.real("total_amount"), 90);
  // The plain text of the slip puts a bar between label and value, so the check ties the number 41
  // to its label.
  EXPECT_TRUE(screen<ReceiptScreen>()->paper()->plainText().contains("Refund of Sale # | 41"));

  // The sale now shows it was partly refunded, and the refund itself offers nothing more.
  go("/sale/s1/detail");
  EXPECT_EQ(find<QLabel>("detailRefundState")->text(), "Partially refunded - some items returned");
  go("/sale/" + refund.text("id") + "/detail");
  EXPECT_EQ(find<QLabel>("detailReason")->text(), "Other: Box was torn");
  // A refund cannot be refunded again, so its own detail has no such button.
  EXPECT_EQ(find<QWidget>("detailRefund"), nullptr);
  EXPECT_EQ(find<QLabel>("detailAmount")->text(), "-Rs 90");
}

TEST_F(SalesScreens, AnExchangeLandsOnANewSaleWithTheCredit) {
  soapSale();
  start("owner");
  go("/sale/s1/detail");
  find<QPushButton>("detailExchange")->click();
  settle();
  ASSERT_NE(sheet(), nullptr);
  // The exchange uses the same sheet and the same submit button as a refund, with another caption.
  // The caption is read through content(), as the button is an IconTextButton.
  EXPECT_EQ(find<ui::IconTextButton>("refundSubmit")->content(), "Next: choose new items");
  find<QPushButton>("reason_changed_mind")->click();
  find<QPushButton>("refundSubmit")->click();
  settle();
  EXPECT_EQ(app->router().location(), "/sale/new");
  // Stops the test here if there is no exchange, since the next lines dereference the optional.
  ASSERT_TRUE(cartState().exchange.has_value());
  // The sale was receipt 41, so the refund half of the exchange takes the next number.
  EXPECT_EQ(cartState().exchange->refundReceiptNumber, 42);
  // No line was changed in the sheet, so the full Rs 270 is carried to the new sale as credit.
  EXPECT_DOUBLE_EQ(cartState().exchange->amount, 270);
  // The money stays in the shop as credit, so the message of a plain refund would be wrong here.
  EXPECT_NE(snackText(), "Refunded Rs 270");
}

TEST_F(SalesScreens, TheReturnEditorRefusesLettersAndKeepsWithinTheLine) {
  addSale({.id = "s1", .receipt = 41, .subtotal = 300, .total = 300, .soldAt = nowText()});
  // The line points at this product, which is marked as weighed and sold by the kg. The editor
  // accordingly works in kg, while the sheet's choice is kept in grams.
  insert("products", {{"id", "p-sugar"},
                      {"shop_id", "shop1"},
                      {"name", "Loose Sugar"},
                      {"is_weighed", 1},
                      {"weighed_unit", "kg"},
                      {"is_active", 1}});
  // 1500 g at Rs 200 a kg makes the Rs 300 of the sale.
  addGrams("s1", "g1", "p-sugar", "Loose Sugar", 1500, 200, 300);
  start("owner");
  go("/sale/s1/detail");
  find<QPushButton>("detailRefund")->click();
  settle();
  ASSERT_NE(sheet(), nullptr);
  QWidget* editor = sheet()->editAmount("g1");
  ASSERT_NE(editor, nullptr);
  auto* field = editor->findChild<QLineEdit*>("refundAmountField");
  EXPECT_EQ(field->text(), "1.5");
  // Letters, zero and a negative amount are each refused in the same way: the editor stays open
  // for another try and the choice keeps its 1500 g.
  for (const char* bad : {"abc", "0", "-2"}) {
    field->setText(bad);
    editor->findChild<QPushButton*>("refundAmountSave")->click();
    settle();
    EXPECT_TRUE(editor->isVisible()) << bad;
    EXPECT_EQ(sheet()->choice().grams.value("g1"), 1500) << bad;
  }
  field->setText("1");
  editor->findChild<QPushButton*>("refundAmountSave")->click();
  settle();
  // 1 kg is taken over as 1000 g, two thirds of the line, so the refund falls from Rs 300 to Rs
  // 200.
  EXPECT_EQ(sheet()->choice().grams.value("g1"), 1000);
  EXPECT_EQ(find<QLabel>("refundTotal")->text(), "Refund Rs 200");
  EXPECT_EQ(refunds(), 0);  // nothing is written before the button
}

TEST_F(SalesScreens, Screenshots) {
  manySales(30);
  soapSale();
  // A refund of s1 for Rs 90 gives the history a return row and leaves s1 partly refunded, so that
  // the pictures show those states too.
  addSale({.id = "r1",
           .receipt = 57,
           .subtotal = 100,
           .total = 90,
           .soldAt = nowText(),
           .isReturn = true,
           .originalSaleId = "s1",
           .reason = "damaged"});
  for (const auto& [lang, suffix] : {std::pair{AppLanguage::english, "en"}, std::pair{AppLanguage::urdu, "ur"},
                                     std::pair{AppLanguage::romanUrdu, "ur_Latn"}}) {
    for (const QSize size : {QSize(1280, 800), QSize(800, 600)}) {
      // The language is set before the restart, so the screens are built in it from the beginning.
      setLanguage(lang);
      restart("owner", size);
      // The width alone tells the two sizes apart in the file names.
      const QString tag = QString("%1-%2").arg(suffix).arg(size.width());
      go("/sales");
      shot("sales-history-" + tag);
      go("/sale/s1/detail?from=/sales");
      shot("sale-detail-" + tag);
      {  // the bottom buttons span the column of the card above them (a scroll bar's width aside)
        auto* header = app->findChild<QFrame*>("detailHeader");
        // Both the card and the buttons are mapped to the app window, because their own positions
        // are relative to different parents.
        const QRect card(header->mapTo(app.get(), QPoint()), header->size());
        // Urdu runs right to left and mirrors the bar, so the exchange button is the leftmost one
        // there.
        auto* leftButton = find<QPushButton>(lang == AppLanguage::urdu ? "detailExchange" : "detailRefund");
        auto* rightButton = find<QPushButton>(lang == AppLanguage::urdu ? "detailRefund" : "detailExchange");
        const int left = leftButton->mapTo(app.get(), QPoint()).x();
        const int right = rightButton->mapTo(app.get(), QPoint(rightButton->width(), 0)).x();
        EXPECT_LE(std::abs(left - card.left()), 12) << tag.toStdString();
        // The right edge is left plus width, since QRect::right() lies one pixel short of it.
        EXPECT_LE(std::abs(right - (card.left() + card.width())), 12) << tag.toStdString();
      }
      // A Latin product name on an Urdu screen still starts on the reading side: a label with room
      // to spare keeps its text there.
      for (QLabel* l : app->findChild<QWidget*>("detailLine")->findChildren<QLabel*>()) {
        // A label nearly filled by its text has ink in both halves and proves nothing, so only
        // those with at least 40 pixels to spare are checked.
        if (l->width() < l->sizeHint().width() + 40) continue;
        // Roman Urdu is written in Latin letters from left to right, so it is expected to behave
        // like English.
        EXPECT_EQ(zanvo::testing::inkInRightHalf(l), lang == AppLanguage::urdu)
            << tag.toStdString() << " " << l->text().toStdString();
      }
      find<QPushButton>("detailRefund")->click();
      settle();
      shot("refund-sheet-" + tag);
      // The reasons to pick and the count of lines picked read in Urdu on an Urdu screen.
      if (lang == AppLanguage::urdu)
        for (QWidget* w : sheet()->findChildren<QWidget*>()) {
          // The object name decides the cast below: the reasons are buttons, and refundCount is a
          // label.
          const bool reason = w->objectName().startsWith("reason_");
          if (!reason && w->objectName() != "refundCount") continue;
          const QString text = reason ? static_cast<QPushButton*>(w)->text() : static_cast<QLabel*>(w)->text();
          EXPECT_FALSE(text.contains(QRegularExpression("[A-Za-z]")))
              << w->objectName().toStdString() << " " << text.toStdString();
        }
      for (QLabel* l : app->findChild<QWidget*>("refundLine")->findChildren<QLabel*>()) {
        if (l->width() < l->sizeHint().width() + 40) continue;
        EXPECT_EQ(zanvo::testing::inkInRightHalf(l), lang == AppLanguage::urdu)
            << tag.toStdString() << " " << l->text().toStdString();
      }
    }
  }
}

// The payment pill shows the method's stored code in every language, as the history's method
// filter and the receipt do, and the header still lays out around the longest one.
TEST_F(SalesScreens, TheDetailPillShowsTheStoredMethodCodeInEveryLanguage) {
  const QStringList methods{"cash", "card", "easypaisa", "bank_transfer", "udhari"};
  for (int i = 0; i < methods.size(); ++i) {
    SaleRow sale;
    // The method code doubles as the sale's id, so the address of each detail can be built from
    // the code alone.
    sale.id = sale.method = methods[i];
    sale.receipt = 60 + i;
    sale.subtotal = sale.total = 100;
    sale.soldAt = nowText();
    addSale(sale);
  }
  for (AppLanguage lang : {AppLanguage::urdu, AppLanguage::romanUrdu, AppLanguage::english}) {
    setLanguage(lang);
    restart("owner");
    for (const QString& method : methods) {
      go("/sale/" + method + "/detail?from=/sales");
      auto* pill = find<QLabel>("detailMethod");
      ASSERT_NE(pill, nullptr) << method.toStdString();
      // The expected text is the same string in all three languages, so a translated pill would
      // fail in at least one of them.
      EXPECT_EQ(pill->text(), method) << int(lang);
    }
    const QStringList problems =
        zanvo::testing::layoutProblems(app.get(), zanvo::testing::LayoutCheckOptions::strict());
    EXPECT_TRUE(problems.isEmpty()) << int(lang) << ":\n" << problems.join("\n").toStdString();
  }
}

namespace {

// "Rs 1,445" -> 1445.
double shownAmount(const QString& text) {
  // The currency and the thousands comma are dropped, and so is a decimal point: "Rs 17.50" would
  // come out as 1750. It therefore suits only amounts in whole rupees. Text without digits gives
  // 0.
  QString digits;
  for (QChar ch : text)
    if (ch.isDigit() || ch == QLatin1Char('-')) digits += ch;
  return digits.toDouble();
}

}  // namespace

// A deal is part of the subtotal, so the detail lists its block as the receipt does: the rows
// shown add up to the subtotal shown, in every language, and lay out.
TEST_F(SalesScreens, TheDetailListsDealsSoTheRowsAddUpToTheSubtotal) {
  // The subtotal is the deal at Rs 500 plus three Surf Excel at 315, which is 945. Together they
  // make 1445.
  addSale({.id = "s5", .receipt = 77, .subtotal = 1445, .total = 1445, .soldAt = nowText()});
  insert("sale_deals", {{"id", "d1"},
                        {"shop_id", "shop1"},
                        {"sale_id", "s5"},
                        {"deal_name_snapshot", "Chai Combo"},
                        {"quantity", 2},
                        {"unit_price", 250},
                        {"line_total", 500}});
  // The last argument ties this piece and the next to the deal. At their own prices they would
  // come to 300 + 220 = 520, but the customer pays the deal's 500.
  addPieces("s5", "i1", "Tapal Danedar", 2, 150, "d1");
  addPieces("s5", "i2", "Rusk", 2, 110, "d1");
  addPieces("s5", "i3", "Surf Excel", 3, 315);
  for (AppLanguage lang : {AppLanguage::english, AppLanguage::urdu, AppLanguage::romanUrdu}) {
    for (const QSize size : {QSize(1280, 800), QSize(800, 600)}) {
      setLanguage(lang);
      restart("owner", size);
      go("/sale/s5/detail?from=/sales");
      settle();
      const std::string tag = lang.code().toStdString() + " " + std::to_string(size.width());
      const auto deals = app->findChildren<QLabel*>("detailDealAmount");
      ASSERT_EQ(deals.size(), 1) << tag;
      EXPECT_EQ(find<QLabel>("detailDealName")->text(), "Chai Combo \u00d7 2") << tag;
      double listed = shownAmount(deals[0]->text());
      EXPECT_EQ(listed, 500) << tag;
      // Adds the rows outside the deal. If the deal's own pieces carried amounts under this name,
      // 520 would be added on top and the sum would be 1965.
      for (auto* l : app->findChildren<QLabel*>("detailLineAmount")) listed += shownAmount(l->text());
      const auto totals = app->findChild<QWidget*>("detailLines")->findChildren<QLabel*>("detailTotalValue");
      ASSERT_FALSE(totals.isEmpty()) << tag;
      // Compares the screen with itself first, then with the known figure, so a wrong row and a
      // wrong subtotal cannot cancel each other out.
      EXPECT_EQ(listed, shownAmount(totals.front()->text())) << tag;  // the subtotal
      EXPECT_EQ(listed, 1445) << tag;
      const QStringList problems =
          zanvo::testing::layoutProblems(app.get(), zanvo::testing::LayoutCheckOptions::strict());
      EXPECT_TRUE(problems.isEmpty()) << tag << ":\n" << problems.join("\n").toStdString();
    }
  }
}

// A refund of a part-paid udhari sale goes back partly on the account (its share of what was
// owed) and partly in cash. The message, the slip, the history row and the detail show both
// parts as the ledger row has them.
TEST_F(SalesScreens, APartPaidUdhariRefundShowsTheAccountAndTheCashParts) {
  addCustomer("c1", "Bashir Ahmed", "03001234567");
  // The balance owed is what the sale below leaves unpaid, 320 - 250.
  addBalance("c1", 70);
  // Rs 320 on udhari, Rs 250 paid: 70/320 of any refund comes off the account.
  addSale({.id = "u1",
           .receipt = 50,
           .subtotal = 320,
           .total = 320,
           .method = "udhari",
           .soldAt = nowText(),
           .customer = "c1",
           .paid = 250});
  addPieces("u1", "i1", "Chai Patti", 4, 80);
  start("owner");
  go("/sale/u1/detail?from=/sales");
  find<QPushButton>("detailRefund")->click();
  settle();
  ASSERT_NE(sheet(), nullptr);
  // Takes the line from four pieces to one, worth Rs 80.
  for (int i = 0; i < 3; ++i) find<QToolButton>("refundLineMinus")->click();
  EXPECT_EQ(find<QLabel>("refundTotal")->text(), "Refund Rs 80");
  find<QPushButton>("reason_damaged")->click();
  find<QPushButton>("refundSubmit")->click();
  settle();
  ASSERT_EQ(refunds(), 1);
  const auto refund = localStore().get("SELECT * FROM sales WHERE is_return = 1");
  const QString refundId = refund.text("id");
  // The account's share is 80 × 70 / 320 = 17.50, which leaves 62.50 to hand back in cash. The
  // ledger holds the amount as a positive number.
  EXPECT_DOUBLE_EQ(
      localStore().get("SELECT amount FROM credit_transactions WHERE sale_id = ?", {refundId}).real("amount"), 17.5);
  EXPECT_EQ(snackText(), "Refunded Rs 80: udhari account -Rs 17.50, cash back Rs 62.50");
  ASSERT_EQ(app->router().location(), "/sale/" + refundId + "/receipt");
  const QString slip = screen<ReceiptScreen>()->paper()->plainText();
  EXPECT_TRUE(slip.contains("Udhari account | -Rs 17.50")) << slip.toStdString();
  EXPECT_TRUE(slip.contains("Cash back | Rs 62.50")) << slip.toStdString();
  // The slip must not also claim that the whole Rs 80 went to the account.
  EXPECT_FALSE(slip.contains("Udhari | Rs 80")) << slip.toStdString();

  go("/sales");
  // Waits for both rows, the sale and its refund, because the list may be filled after the screen
  // has opened.
  ASSERT_TRUE(waitUntil([&] { return historyModel()->rowCount() == 2; }));
  bool seen = false;
  for (int row = 0; row < historyModel()->rowCount(); ++row) {
    const auto& entry = historyModel()->at(row);
    if (entry.id != refundId) continue;
    seen = true;
    EXPECT_EQ(ui::saleTileView(entry, QDateTime::currentDateTime()).amountNote,
              "Udhari account -Rs 17.50, cash back Rs 62.50");
  }
  // Without this the loop would pass even if the refund were missing from the list.
  EXPECT_TRUE(seen);
  go("/sale/" + refundId + "/detail");
  EXPECT_EQ(find<QLabel>("detailRefundSplit")->text(), "Udhari account -Rs 17.50, cash back Rs 62.50");
  EXPECT_EQ(find<QLabel>("detailAmount")->text(), "-Rs 80");
}

// Times shown and days chosen are measured from the wall clock, not from the widgets' own
// count since start (which would put "now" in January 1970).
TEST_F(SalesScreens, ShownTimesAndChosenDaysFollowTheWallClock) {
  const QDateTime now = clock_->now();
  addSale({.id = "s1", .receipt = 41, .subtotal = 100, .total = 100, .soldAt = isoTimestamp(now.addSecs(-11 * 60))});
  addPieces("s1", "i1", "Dettol Soap", 1, 100);
  start("owner");
  go("/sale/s1/detail?from=/sales");
  EXPECT_EQ(find<QLabel>("detailWhen")->text(), "11 min ago");

  go("/sales");
  const QDate today = now.toLocalTime().date();
  // Sets the start of the period to local midnight today, so that the sheet has a day to write
  // out.
  c->read(salesFromDateProvider).set(QDateTime(today, QTime(0, 0)));
  settle();
  auto* filters = openSalesFiltersSheet(*c);
  ASSERT_NE(filters, nullptr);
  settle();
  // This year's day is written without its year.
  EXPECT_EQ(filters->findChild<QLabel*>("filterFromText")->text(),
            QString("%1 %2").arg(today.day()).arg(QLocale::c().monthName(today.month(), QLocale::ShortFormat)));
  QTest::mouseClick(filters->findChild<QWidget*>("filterTo"), Qt::LeftButton);
  settle();
  QCalendarWidget* calendar = nullptr;
  // The calendar is looked for among all widgets of the application, so it is found even if it
  // opens in a window of its own.
  for (QWidget* w : QApplication::allWidgets())
    if (w->objectName() == "filterCalendar") calendar = qobject_cast<QCalendarWidget*>(w);
  ASSERT_NE(calendar, nullptr);
  EXPECT_EQ(calendar->selectedDate(), today);
  // The end of the period can be set as far as tomorrow and no later.
  EXPECT_EQ(calendar->maximumDate(), today.addDays(1));
}
