// A customer added on one device through the customer picker and a payment with notes
// recorded there reach the local backend; a second device of the shop sees the lowered balance and
// the payment's ledger row as the ledger words it.
#include "data/udhari/CreditLedgerEntry.h"
#include "data/udhari/UdhariLedgerQueries.h"
#include "data/customers/CustomerQueries.h"
#include "data/shared/Clock.h"
#include "data/shared/Store.h"
#include "i18n/LocaleSettings.h"
#include "support/AppDevice.h"
#include "support/TestUtil.h"
#include "ui/models/RowViews.h"
#include "ui/widgets/CustomerPickerSheet.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace zanvo;
using zanvo::test::LocalServerProcess;
using zanvo::test::waitUntil;

namespace {

// Both devices in the test are built on this type: the second signs in as it is, the first wrapped
// in AppDevice, so either one can be asked for a balance from its own store.
struct Device : test::SyncDevice {
  using SyncDevice::SyncDevice;
  std::optional<double> balanceOf(const QString& customerId) {
    // Asks the device's local store, not the server, so a figure appears here once the account row
    // has arrived by sync. A missing account and a null balance both give nullopt, which equals no
    // number, so a waiting loop can compare the result directly.
    auto r = store->getOptional("SELECT current_balance FROM credit_accounts WHERE counterparty_id = ?", {customerId});
    return r ? r->realOrNull("current_balance") : std::nullopt;
  }
};

using AppDevice = test::AppDevice<Device>;

struct UdhariE2E : test::DemoShopTest {};

}  // namespace

TEST_F(UdhariE2E, ACustomerAndAPaymentReachTheServerAndTheOtherDevice) {
  // The ledger title at the end is compared as English text, so the language is fixed before
  // anything is built.
  LocaleSettings::instance().setLocale(AppLocale::en);
  auto a = signedIn<AppDevice>(LocalServerProcess::kDemoOwnerEmail, LocalServerProcess::kDemoOwnerPassword);
  auto b = signedIn<Device>(LocalServerProcess::kDemoSalesPhone, LocalServerProcess::kDemoSalesPassword);
  const QString shop = a->shopId();
  a->install();

  // The cashier searches for a name nobody has, opens quick add and saves the new customer.
  state::ProviderContainer container;
  ui::CustomerPickerSheet picker(container);
  picker.resize(480, 720);
  picker.show();
  std::optional<Customer> picked;
  QObject::connect(&picker, &ui::CustomerPickerSheet::picked, [&](const Customer& c) { picked = c; });
  picker.searchField()->setText("Kamran Yousaf");
  ASSERT_TRUE(waitUntil([&] { return picker.quickAddShown(); }, 600000));
  picker.expandQuickAdd();
  QCoreApplication::processEvents();
  auto* phone = picker.findChild<QLineEdit*>("quickPhone");
  ASSERT_NE(phone, nullptr);
  ASSERT_EQ(picker.findChild<QLineEdit*>("quickName")->text(), "Kamran Yousaf");
  // Typed with a dash on purpose: the backend is expected to hold the digits alone, "03457654321".
  phone->setText("0345-7654321");
  QTest::mouseClick(picker.findChild<QPushButton*>("quickAddSave"), Qt::LeftButton);
  // Nothing waits between the click and this check, so the picker has to report the customer while
  // the click is being handled.
  ASSERT_TRUE(picked.has_value());
  const Customer added = *picked;
  EXPECT_EQ(added.name, "Kamran Yousaf");

  // What the customer owed before paying: a manual debit of 1,200.
  a->live->writeTransaction([&](SqlExecutor& tx) {
    // One timestamp serves the account and its first movement, and both are written in the same
    // transaction.
    const QString now = nowTimestamp();
    const QString account = findOrCreateCreditAccount(tx, shop, "customer", added.id, now);
    writeLedgerMovement(tx, LedgerMovement{shop, account, "debit", 1200, std::nullopt, std::nullopt, std::nullopt,
                                           "Opening balance", a->userId()},
                        now);
  });
  // Paying 500 against the 1,200 debit leaves 700, the figure the second device is later polled
  // for.
  recordCustomerPayment(CustomerPaymentArgs{.shopId = shop,
                                            .customerId = added.id,
                                            .amount = 500,
                                            .paymentMethod = "cash",
                                            .description = QString("April"),
                                            .recordedByUserId = a->userId()},
                        *a->live);

  // An empty upload queue means the writes have left this device; the backend reads below would
  // come too early without the wait.
  ASSERT_TRUE(waitUntil([&] { return a->live->pendingUploadCount() == 0; }, 600000));
  const auto customers = server.get("/rest/v1/customers?id=eq." + added.id, a->token());
  ASSERT_EQ(customers.status, 200) << customers.body.toStdString();
  ASSERT_EQ(customers.json().array().size(), 1);
  EXPECT_EQ(customers.json().array()[0].toObject()["phone"].toString(), "03457654321");
  // Looked up by its note alone, so the size check also fails if the payment was stored twice.
  const auto payments = server.get("/rest/v1/credit_transactions?description=eq.April", a->token());
  ASSERT_EQ(payments.status, 200) << payments.body.toStdString();
  ASSERT_EQ(payments.json().array().size(), 1);

  // The second device never computed this balance; it has to arrive through sync. On a timeout the
  // message prints the last balance, or -1 when there is no account yet.
  ASSERT_TRUE(waitUntil([&] { return b->balanceOf(added.id) == 700.0; }, 600000)) << b->balanceOf(added.id).value_or(-1);
  const Row row = b->store->get("SELECT * FROM credit_transactions WHERE description = 'April'");
  const CreditLedgerEntry entry = CreditLedgerEntry::fromRow(row);
  // The title joins the kind of entry, the payment method and the note, all taken from the row
  // that the second device received.
  EXPECT_EQ(ui::ledgerRowView(entry, QDateTime::currentDateTime()).title, "Payment \u00b7 Cash \u00b7 April");
}
