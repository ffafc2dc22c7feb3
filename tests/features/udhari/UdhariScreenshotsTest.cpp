// The customers and udhari screens rendered offscreen as a shop sees them, written as PNG
// files into the build folder's screenshots/ to be looked at, and put through the layout
// check in English, Urdu and Roman Urdu at 1280x800 and 800x600.
#include "features/counter/CounterFixture.h"
#include "features/customers/CustomersScreen.h"
#include "features/udhari/CustomerLedgerScreen.h"
#include "support/gui/LayoutCheck.h"
#include "support/gui/ScreenshotDir.h"
#include "support/gui/UrduFigures.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <algorithm>

using namespace zanvo;
using namespace zanvo::features;
using namespace zanvo::test;

namespace {

// Seeds one customer's account by direct inserts, then walks a single app instance from the udhari
// overview through that customer's ledger, a filtered ledger, a bill and the payment screen to the
// customer list and its add sheet. The language is fixed in SetUp, the rows go in next, and the
// app starts only after that, so the screens open on finished data. Each stop is captured at two
// window sizes and checked, and Urdu runs get one more check on their figures. Later stops build
// on the state earlier ones leave, so their order matters.
QString iso(const QDateTime& t) { return t.toUTC().toString(Qt::ISODateWithMs); }

class UdhariShots : public CounterTest, public ::testing::WithParamInterface<const char*> {
protected:
  void SetUp() override {
    CounterTest::SetUp();
    const QString lang = GetParam();
    // A code other than "ur" and "ur_Latn" falls through to English. A language added to the suite
    // at the bottom needs its own branch here, or it would run in English under its own file
    // names.
    setLanguage(lang == "ur" ? AppLanguage::urdu : lang == "ur_Latn" ? AppLanguage::romanUrdu : AppLanguage::english);
  }
  // A few customers: one overdue, one over the limit, one shop, one settled.
  void shop() {
    // One reading of the clock serves every row, so the gaps between entries are exact whole days
    // and the ages stay the same whenever the test runs.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    addCustomer("c1", "Bashir Ahmed", "03001234567", 10000, "individual", {}, iso(now));
    addCustomer("c2", "Sana Ali", "03111234567", 5000, "individual", {}, iso(now.addDays(-1)));
    addCustomer("c3", "Ahmed", "03211234567", 20000, "shop", "Ali Kiryana Store", iso(now.addDays(-2)));
    addCustomer("c4", "Khalid Mehmood", "03451234567", 5000, "individual", {}, iso(now.addDays(-3)));
    // Account ids are "acc-" plus the customer id, and the entries further down rely on that by
    // naming acc-c1. c4 gets no account at all.
    auto account = [&](const QString& id, double balance, int daysAgo) {
      insert("credit_accounts", {{"id", "acc-" + id},
                                 {"shop_id", "shop1"},
                                 {"counterparty_type", "customer"},
                                 {"counterparty_id", id},
                                 {"direction", "receivable"},
                                 {"current_balance", balance},
                                 {"last_activity_at", iso(now.addDays(-daysAgo))}});
    };
    // The balance is written by hand and must agree with the entries below: 8000 - 1500 + 2000 -
    // 1000 + 2000 + 3000 = 12500. It passes the 10000 given to c1 above, which makes this the
    // customer over the limit.
    account("c1", 12500, 2);
    // Last active 45 days ago, against 2 and 0 for the others, with 3200 still under the 5000 set
    // for this customer: overdue without being over the limit.
    account("c2", 3200, 45);
    account("c3", 8750, 0);
    int n = 0;
    // Ids run t1, t2 and so on in call order, because the counter is captured by reference.
    // Passing {} gives an empty QVariant for a detail the entry does not have.
    auto move = [&](const QString& type, double amount, int daysAgo, QVariant method, QVariant sale, QVariant desc) {
      insert("credit_transactions", {{"id", QString("t%1").arg(++n)},
                                     {"shop_id", "shop1"},
                                     {"credit_account_id", "acc-c1"},
                                     {"transaction_type", type},
                                     {"amount", amount},
                                     {"payment_method", method},
                                     {"sale_id", sale},
                                     {"description", desc},
                                     {"occurred_at", iso(now.addDays(-daysAgo))}});
    };
    // 2450 less the 450 paid leaves 2000, the amount of the debit that carries this sale's id. The
    // three items also add up to the total: 1650 + 300 + 500 = 2450.
    insert("sales", {{"id", "s1"},
                     {"shop_id", "shop1"},
                     {"customer_id", "c1"},
                     {"receipt_number", 118},
                     {"subtotal", 2450},
                     {"discount_amount", 0},
                     {"total_amount", 2450},
                     {"amount_paid", 450},
                     {"payment_method", "udhari"},
                     {"is_return", 0},
                     {"sold_at", iso(now.addDays(-2))},
                     {"created_at", iso(now.addDays(-2))}});
    // The items carry fixed times one second apart, so they have a definite order among
    // themselves.
    insert("sale_items", {{"id", "i1"},
                          {"shop_id", "shop1"},
                          {"sale_id", "s1"},
                          {"product_name_snapshot", "Basmati Rice"},
                          {"variant_label_snapshot", "5 kg"},
                          {"quantity", 1},
                          {"unit_price", 1650},
                          {"line_total", 1650},
                          {"created_at", "2025-01-01T00:00:01Z"}});
    // A weighed line has grams and a rate in place of a quantity and a unit price: 1500 g at 200
    // per kg is 300.
    insert("sale_items", {{"id", "i2"},
                          {"shop_id", "shop1"},
                          {"sale_id", "s1"},
                          {"product_name_snapshot", "Loose Sugar"},
                          {"quantity_grams", 1500},
                          {"rate_at_sale", 200},
                          {"line_total", 300},
                          {"created_at", "2025-01-01T00:00:02Z"}});
    insert("sale_items", {{"id", "i3"},
                          {"shop_id", "shop1"},
                          {"sale_id", "s1"},
                          {"product_name_snapshot", "Eggs"},
                          {"quantity", 2},
                          {"unit_price", 250},
                          {"line_total", 500},
                          {"created_at", "2025-01-01T00:00:03Z"}});
    // The six entries run from oldest to newest and differ on purpose: payments by two methods, a
    // debit with no description, one tied to a real sale, and one that names a sale only in its
    // text.
    move("debit", 8000, 60, {}, {}, "Opening balance");
    move("credit", 1500, 40, "cash", {}, "Payment");
    move("debit", 2000, 20, {}, {}, {});
    move("credit", 1000, 10, "easypaisa", {}, "April");
    move("debit", 2000, 2, {}, "s1", "Sale #118");
    move("debit", 3000, 1, {}, {}, "Sale #96");
  }
  QString lang() const { return GetParam(); }
  // Leaves the window at 800x600, so the steps between two shots happen at the small size and the
  // next shot widens it again. A null grab returns from this helper only; the test carries on with
  // its next step.
  void shot(const QString& name) {
    for (QSize size : {QSize(1280, 800), QSize(800, 600)}) {
      app->resize(size);
      QTest::qWait(350);  // page fades and list layouts settle
      settle();
      // The host may not exist yet, hence the null check. Clearing it just before the grab keeps a
      // passing message out of the picture.
      if (auto* h = ui::SnackBarHost::instance()) h->clear();
      // The two strings go in through one arg() call, so a percent sign inside either could not be
      // taken for a placeholder. A result looks like udhari-bill-ur_Latn-800x600.
      const QString file = QString("%1-%2-%3x%4").arg(name, lang()).arg(size.width()).arg(size.height());
      const QImage img = app->grab().toImage();
      ASSERT_FALSE(img.isNull());
      EXPECT_TRUE(img.save(screenshotDir() + "/" + file + ".png")) << file.toStdString();
      const QStringList problems = zanvo::testing::layoutProblems(app.get());
      EXPECT_TRUE(problems.isEmpty()) << file.toStdString() << ":\n" << problems.join("\n").toStdString();
      // Roman Urdu is left out because it is written in Latin letters.
      if (lang() == "ur") {
        EXPECT_EQ(zanvo::testing::figuresInTheUrduFace(app.get()).join(", ").toStdString(), "") << file.toStdString();
      }
    }
  }
};

}  // namespace

TEST_P(UdhariShots, EveryScreen) {
  shop();
  start();
  go("/udhari");
  shot("udhari-overview");
  go("/udhari/c1?from=/customers");
  shot("udhari-ledger");  // payment rows among the sales
  app->findChild<QLineEdit*>("ledgerSearch")->setText("Sale");
  settle();
  shot("udhari-ledger-filtered");
  // The filter has to go before a row is opened, since the index below counts rows of the whole
  // ledger.
  app->findChild<QLineEdit*>("ledgerSearch")->clear();
  settle();
  // Counted from the newest, row 0 is the entry of one day ago and row 1 the one of two days ago,
  // which is tied to sale s1 and so has a bill to show.
  app->findChild<CustomerLedgerScreen*>()->openRow(1);
  settle();
  shot("udhari-bill");
  // The bill's time names its month in the screen's language: "15 دسمبر 2026، 10:51 PM".
  auto* when = app->findChild<QLabel*>("billTime");
  ASSERT_NE(when, nullptr);
  const QString time = when->text();
  // Only letters of the month name can satisfy this: Unicode gives plain digits and the Arabic
  // comma the Common script, not Arabic.
  const bool urduMonth =
      std::any_of(time.begin(), time.end(), [](QChar c) { return c.script() == QChar::Script_Arabic; });
  EXPECT_EQ(urduMonth, lang() == "ur") << time.toStdString();
  // Matches a time like "15 Dec 2026, 10:51 PM". The expectation cuts both ways: English and Roman
  // Urdu must fit the pattern, and Urdu must not.
  EXPECT_EQ(time.contains(QRegularExpression("^\\d+ [A-Z][a-z]{2} \\d{4}, \\d+:\\d\\d [AP]M$")), lang() != "ur")
      << time.toStdString();
  go("/udhari/c1/payment?from=/customers");
  shot("udhari-payment");
  go("/customers");
  shot("customers-list");
  app->findChild<CustomersScreen*>()->openAddSheet();
  settle();
  shot("customers-add");
}

INSTANTIATE_TEST_SUITE_P(Languages, UdhariShots, ::testing::Values("en", "ur", "ur_Latn"));
