// The customers list through the real root view: the debounced search on a fake clock, the
// add sheet's checks in order and its writes, the balances per row, and where a tap leads.
#include "data/customers/CustomerQueries.h"
#include "features/customers/AddCustomerSheet.h"
#include "features/customers/CustomersScreen.h"
#include "features/counter/CounterFixture.h"
#include "ui/models/LiveListView.h"
#include "ui/widgets/CustomerTypeFields.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace zanvo;
using namespace zanvo::features;
using namespace zanvo::test;

namespace {

// The tests open "/customers" in the app and work its widgets by object name, then read the
// outcome from the screen, the router, the snack bar or the local store. Customers and balances
// are added before the start where a test needs them. The form's checks are also tried alone,
// without a window, because they depend on nothing but the form's fields. Time moves only when a
// test advances the fake clock, which makes the search delay exact to the millisecond.
class CustomersTest : public CounterTest {
protected:
  CustomersScreen* screen() const { return find<CustomersScreen>("customersScreen"); }
  AddCustomerSheet* sheet() const { return app->findChild<AddCustomerSheet*>(); }
  // A failed ASSERT leaves only this helper, not the test that called it, so a missing widget is
  // reported here and the test still runs on to its next line.
  void tap(const QString& name) {
    auto* w = app->findChild<QWidget*>(name);
    ASSERT_NE(w, nullptr) << name.toStdString();
    QTest::mouseClick(w, Qt::LeftButton);
    settle();
  }
  void fill(const QString& name, const QString& text) {
    auto* f = app->findChild<QLineEdit*>(name);
    ASSERT_NE(f, nullptr) << name.toStdString();
    // Replaces the whole text without any key events, so a second fill of the same field does not
    // append.
    f->setText(text);
  }
};

}  // namespace

TEST(AddCustomerForm, ChecksRunInOrder) {
  struct Case {
    const char* name;
    AddCustomerForm form;
    std::optional<QString> problem;
  };
  // Each case has one expected text, the first problem met: two spaces count as a blank name and
  // win over the bad phone "12". The shop name is trimmed, so " A " is one letter and too short,
  // and it is looked at only when isShop is set. Designated initializers must keep the order in
  // which the form declares its fields.
  const Case cases[] = {
      {"blank name beats a bad phone", {.name = "  ", .phone = "12"}, "Name and phone are required."},
      {"blank phone", {.name = "Ali", .phone = ""}, "Name and phone are required."},
      {"short number", {.name = "Ali", .phone = "12345"}, "A mobile number is 11 digits, like 03001234567"},
      {"letters", {.name = "Ali", .phone = "0300abc4567"}, "A mobile number is 11 digits, like 03001234567"},
      {"a landline passes", {.name = "Ali", .phone = "0421234567"}, std::nullopt},
      {"one-letter shop name", {.isShop = true, .shopName = " A ", .name = "Ali", .phone = "03001234567"},
       "Enter the shop name"},
      {"a person ignores the shop name", {.isShop = false, .shopName = "", .name = "Ali", .phone = "03001234567"},
       std::nullopt},
  };
  for (const auto& k : cases) EXPECT_EQ(k.form.firstProblem(), k.problem) << k.name;
  // No number at all, as with a blank or a lone dot, is kept apart from a typed 0, which is a real
  // limit of zero. Only the first may be replaced by a default.
  EXPECT_EQ(AddCustomerForm{.creditLimit = ""}.limitValue(), std::nullopt);
  EXPECT_EQ(AddCustomerForm{.creditLimit = "."}.limitValue(), std::nullopt);
  EXPECT_EQ(AddCustomerForm{.creditLimit = "0"}.limitValue(), 0.0);
}

TEST_F(CustomersTest, ThreeKeystrokesMakeOneQueryAfterTheLast) {
  start();
  go("/customers");
  ASSERT_NE(screen(), nullptr);
  QStringList stored;
  auto sub = c->listen(customersQueryProvider, [&] { stored << c->read(customersQueryProvider).state(); });
  // Moved away from 50 on purpose, so that the reset to one page at the end can be seen.
  c->read(customersLimitProvider).set(150);
  screen()->search()->setFocus();
  typeKeys("ali", 100);
  EXPECT_TRUE(stored.isEmpty());
  // The wait is 250 ms from the last key: at 249 nothing has been stored, and one more millisecond
  // stores "ali" once. "a" and "al" never get through, as each key starts the wait again.
  clock.advanceMs(249);
  settle();
  EXPECT_TRUE(stored.isEmpty());
  clock.advanceMs(1);
  settle();
  EXPECT_EQ(stored, QStringList{"ali"});
  EXPECT_EQ(c->read(customersLimitProvider).state(), 50);  // a new search starts at one page
}

TEST_F(CustomersTest, RowsShowBalancesAndATapOpensTheLedgerFromCustomers) {
  addCustomer("c1", "Bashir Ahmed", "03001234567", 10000, "individual", {}, "2025-01-02T00:00:00Z");
  addCustomer("c2", "Sana Ali", "03111234567", 5000, "individual", {}, "2025-01-01T00:00:00Z");
  addBalance("c1", 1500);
  start();
  go("/customers");
  ASSERT_EQ(screen()->model()->rowCount(), 2);
  EXPECT_DOUBLE_EQ(screen()->balanceOf("c1"), 1500);
  // The row's balance follows its account.
  localStore().execute("UPDATE credit_accounts SET current_balance = 900 WHERE id = 'acc-c1'");
  // The update went straight to the store, so the new 900 can reach the row only through the
  // screen's own watching of the data.
  settle();
  EXPECT_DOUBLE_EQ(screen()->balanceOf("c1"), 900);
  // Row 0 is c1, which is both the newer customer and the first by name. The route carries the
  // list's address in "from".
  screen()->openRow(0);
  settle();
  EXPECT_EQ(app->router().location(), "/udhari/c1?from=/customers");
}

TEST_F(CustomersTest, AddSheetRefusesInOrderAndKeepsWhatWasTyped) {
  addCustomer("c1", "Ali Raza", "03001234567");
  start();
  go("/customers");
  tap("addCustomer");
  ASSERT_NE(sheet(), nullptr);
  // The phone is filled while the name is still blank, so the first refusal shows that the blank
  // check runs before the number check.
  fill("addPhone", "12345");
  tap("addSave");
  EXPECT_EQ(sheet()->findChild<QLabel*>("addError")->text(), "Name and phone are required.");
  fill("addName", "Kamran");
  tap("addSave");
  EXPECT_EQ(sheet()->findChild<QLabel*>("addError")->text(), "A mobile number is 11 digits, like 03001234567");
  tap("typeShop");
  fill("shopNameField", "K");
  // The dash is ignored: this is read as 03001234567, Ali Raza's number. The duplicate is reported
  // only once the shop name is long enough.
  fill("addPhone", "0300-1234567");
  tap("addSave");
  EXPECT_EQ(sheet()->findChild<QLabel*>("addError")->text(), "Enter the shop name");
  fill("shopNameField", "Kamran Store");
  tap("addSave");
  ASSERT_NE(sheet(), nullptr);  // still open
  EXPECT_EQ(sheet()->findChild<QLabel*>("addError")->text(), "This number is already saved for Ali Raza.");
  EXPECT_EQ(find<QLineEdit>("addName")->text(), "Kamran");
  EXPECT_EQ(find<QLineEdit>("shopNameField")->text(), "Kamran Store");
  // Still just Ali Raza, so none of the refused saves wrote a row.
  EXPECT_EQ(localStore().get("SELECT COUNT(*) AS n FROM customers").integer("n"), 1);
}

TEST_F(CustomersTest, ABlankLimitStoresTheDefault) {
  start();
  go("/customers");
  tap("addCustomer");
  fill("addName", "Kamran");
  fill("addPhone", "03451234567");
  tap("addSave");
  EXPECT_EQ(sheet(), nullptr);
  EXPECT_EQ(snackText(), "Saved");
  // Reads without a condition, which works because the new customer is the only one in the table.
  // The limit was left blank and the type untouched, so both values are defaults.
  const Row row = localStore().get("SELECT * FROM customers");
  EXPECT_DOUBLE_EQ(row.real("credit_limit"), 5000);
  EXPECT_EQ(row.text("customer_type"), "individual");
}
