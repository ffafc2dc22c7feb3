// A customer added on one device (as the picker adds one) and a payment with notes recorded
// there reach the local backend; a second device of the shop sees the lowered balance and
// the payment's ledger row as the ledger words it.
#include "data/models/CreditLedgerEntry.h"
#include "data/repositories/CreditRepository.h"
#include "data/repositories/CustomersRepository.h"
#include "data/session/Clock.h"
#include "i18n/LocaleSettings.h"
#include "support/SyncDevice.h"
#include "support/TestUtil.h"
#include "ui/models/RowViews.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace zanvo;
using zanvo::test::LocalServerProcess;
using zanvo::test::waitUntil;

namespace {

struct Device : test::SyncDevice {
  using SyncDevice::SyncDevice;
  std::optional<double> balanceOf(const QString& customerId) {
    auto r = store->getOptional("SELECT current_balance FROM credit_accounts WHERE counterparty_id = ?", {customerId});
    return r ? r->realOrNull("current_balance") : std::nullopt;
  }
};

struct UdhariE2E : test::DemoShopTest {};

}  // namespace

TEST_F(UdhariE2E, ACustomerAndAPaymentReachTheServerAndTheOtherDevice) {
  LocaleSettings::instance().setLocale(AppLocale::en);
  auto a = signedIn<Device>(LocalServerProcess::kDemoOwnerEmail, LocalServerProcess::kDemoOwnerPassword);
  auto b = signedIn<Device>(LocalServerProcess::kDemoSalesPhone, LocalServerProcess::kDemoSalesPassword);
  const QString shop = a->shopId();
  const Customer added = createCustomer(CreateCustomerArgs{.businessName = {},
                                                           .creditLimit = std::nullopt,
                                                           .customerType = "individual",
                                                           .name = "Kamran Yousaf",
                                                           .phone = "0345-7654321",
                                                           .shopId = shop,
                                                           .createdByUserId = a->userId()},
                                        *a->store);
  // What the customer owed before paying: a manual debit of 1,200.
  a->store->writeTransaction([&](SqlExecutor& tx) {
    const QString now = nowTimestamp();
    const QString account = findOrCreateCreditAccount(tx, shop, "customer", added.id, now);
    writeLedgerMovement(tx, LedgerMovement{shop, account, "debit", 1200, std::nullopt, std::nullopt, std::nullopt,
                                           "Opening balance", a->userId()},
                        now);
  });
  recordCustomerPayment(CustomerPaymentArgs{.shopId = shop,
                                            .customerId = added.id,
                                            .amount = 500,
                                            .paymentMethod = "cash",
                                            .description = QString("April"),
                                            .recordedByUserId = a->userId()},
                        *a->store);

  ASSERT_TRUE(waitUntil([&] { return a->store->pendingUploadCount() == 0; }, 15000));
  const auto customers = server.get("/rest/v1/customers?id=eq." + added.id, a->token());
  ASSERT_EQ(customers.status, 200) << customers.body.toStdString();
  ASSERT_EQ(customers.json().array().size(), 1);
  EXPECT_EQ(customers.json().array()[0].toObject()["phone"].toString(), "03457654321");
  const auto payments = server.get("/rest/v1/credit_transactions?description=eq.April", a->token());
  ASSERT_EQ(payments.status, 200) << payments.body.toStdString();
  ASSERT_EQ(payments.json().array().size(), 1);

  ASSERT_TRUE(waitUntil([&] { return b->balanceOf(added.id) == 700.0; }, 20000)) << b->balanceOf(added.id).value_or(-1);
  const Row row = b->store->get("SELECT * FROM credit_transactions WHERE description = 'April'");
  const CreditLedgerEntry entry = CreditLedgerEntry::fromRow(row);
  EXPECT_EQ(ui::ledgerRowView(entry, QDateTime::currentDateTime()).title, "Payment \u00b7 cash \u00b7 April");
}
