/*
 * Exercises the vendor queries on a real database and the providers that read the same tables. A
 * test seeds rows through the fixture, calls a query function or reads a provider from the
 * fixture's container, and compares the answer with what is stored. Where rows change after a
 * provider has been read, the test polls with waitUntil, because the provider takes up the change
 * by itself and not within the write. The last case has neither a store nor a signed-in shop and
 * expects empty values.
 */
#include "support/RepoFixture.h"
#include "data/vendors/VendorQueries.h"

using namespace zanvo;

namespace {

TEST(VendorLinks, IdsAreNameBasedInTheUrlNamespace) {
  // These are version 5 UUIDs (the third group starts with 5), hashed from a namespace and a name,
  // so one pair gives the same id wherever it is linked. The literals pin the hashed text:
  // changing how it is built changes the id of every pair.
  EXPECT_EQ(productVendorLinkId("p1", "v1"), "36cf73ba-79f1-5230-a48c-90b249800a7e");
  EXPECT_EQ(rawItemVendorLinkId("r1", "v1"), "9cfa1cf2-39d5-5373-bedc-29ab99beb810");
}

class Vendors : public test::RepoFixture {
protected:
  static QStringList names(const std::vector<Vendor>& list) {
    QStringList out;
    for (const auto& v : list) out << v.name;
    return out;
  }
};

TEST_F(Vendors, CreateStoresCanonicalPhoneOrNull) {
  struct Case {
    std::optional<QString> phone;
    std::optional<QString> stored;
  };
  // A blank phone counts as no phone and is stored as NULL, not as an empty string. In the last
  // case the spaces go and +92 becomes a leading 0: "+92 300 1234567" is stored as "03001234567".
  const Case cases[] = {{"   ", std::nullopt}, {std::nullopt, std::nullopt}, {"+92 300 1234567", "03001234567"}};
  for (const auto& c : cases) {
    const Vendor v = createVendor({.name = "Ali", .shopId = "shop1", .contactPerson = std::nullopt, .phone = c.phone});
    EXPECT_EQ(v.phone, c.stored);
    // The row is read back because the returned Vendor alone would not prove what was written.
    auto row = db().get("SELECT * FROM vendors WHERE id = ?", {v.id});
    EXPECT_EQ(row.textOrNull("phone"), c.stored);
    // An exact match needs now() to give the same value here as inside createVendor, so the clock
    // must not move between the two.
    EXPECT_EQ(row.text("created_at"), now());
    EXPECT_EQ(row.text("updated_at"), now());
  }
}

TEST_F(Vendors, LinkingTwiceKeepsOneRowAndUnlinkRemovesAnyIdOfThePair) {
  linkProductToVendor("p1", "shop1", "v1");
  // The second call arrives at the same id as the first and must leave the existing row alone,
  // neither failing nor adding another.
  linkProductToVendor("p1", "shop1", "v1");
  EXPECT_EQ(db().get("SELECT COUNT(*) AS n FROM product_vendors").integer("n"), 1);
  EXPECT_EQ(db().get("SELECT id FROM product_vendors").text("id"), productVendorLinkId("p1", "v1"));
  // The same pair under an id that the hash would not give. Unlinking has to delete by product and
  // vendor; a delete by the derived id would leave this row and a count of 1.
  insert("product_vendors", {{"id", "made-elsewhere"}, {"product_id", "p1"}, {"vendor_id", "v1"}, {"shop_id", "shop1"}});
  unlinkProductFromVendor("p1", "v1");
  EXPECT_EQ(db().get("SELECT COUNT(*) AS n FROM product_vendors").integer("n"), 0);

  linkRawItemToVendor("r1", "shop1", "v1");
  linkRawItemToVendor("r1", "shop1", "v1");
  EXPECT_EQ(db().get("SELECT id FROM raw_item_vendors").text("id"), rawItemVendorLinkId("r1", "v1"));
  unlinkRawItemFromVendor("r1", "v1");
  EXPECT_EQ(db().get("SELECT COUNT(*) AS n FROM raw_item_vendors").integer("n"), 0);
}

TEST_F(Vendors, CashBazaarIsFoundIgnoringCaseAndRecreatedAfterDeletion) {
  insert("vendors", {{"id", "cb"}, {"shop_id", "shop1"}, {"name", "cash / BAZAAR"}});
  EXPECT_EQ(ensureCashBazaarVendor("shop1").id, "cb");
  EXPECT_EQ(db().get("SELECT COUNT(*) AS n FROM vendors").integer("n"), 1);
  // Deletion only stamps deleted_at and the row stays in the table, so the lookup has to skip
  // stamped rows to create a new vendor.
  db().execute("UPDATE vendors SET deleted_at = ? WHERE id = 'cb'", {now()});
  const Vendor fresh = ensureCashBazaarVendor("shop1");
  EXPECT_NE(fresh.id, "cb");
  EXPECT_EQ(fresh.name, "Cash / Bazaar");
  // A further call finds the new vendor instead of adding one each time.
  EXPECT_EQ(ensureCashBazaarVendor("shop1").id, fresh.id);
}

TEST_F(Vendors, RecentVendorsByLatestReceiptThenName) {
  for (auto [id, name] : {std::pair{"v1", "Zafar"}, {"v2", "bashir"}, {"v3", "Akram"}, {"v4", "Qasim"}, {"v5", "Gone"}})
    insert("vendors", {{"id", id}, {"shop_id", "shop1"}, {"name", name}});
  db().execute("UPDATE vendors SET deleted_at = '2025-01-01' WHERE id = 'v5'");
  insert("stock_receipts", {{"id", "s1"}, {"shop_id", "shop1"}, {"vendor_id", "v4"}, {"received_at", "2025-03-01T10:00:00.000Z"}});
  insert("stock_receipts", {{"id", "s2"}, {"shop_id", "shop1"}, {"vendor_id", "v1"}, {"received_at", "2025-02-01T10:00:00.000Z"}});
  insert("stock_receipts", {{"id", "s3"}, {"shop_id", "shop1"}, {"vendor_id", "v1"}, {"received_at", "2025-03-05T10:00:00.000Z"}});
  auto& c = container();
  // A vendor ranks by the newest of its receipts: Zafar's 5 March beats Qasim's 1 March, although
  // his other receipt is from February. Akram and bashir have no receipts, so they follow by name,
  // and the deleted v5 is left out.
  EXPECT_EQ(names(c.read(recentVendorsProvider).value()), (QStringList{"Zafar", "Qasim", "Akram", "bashir"}));

  createVendor({.name = "New", .shopId = "shop1"});
  // The provider has already been read, so this shows that it refreshes after a write: four
  // vendors plus the new one make 5.
  ASSERT_TRUE(test::waitUntil([&] { return c.read(recentVendorsProvider).value().size() == 5; }));
  EXPECT_EQ(c.read(vendorByIdProvider("v5")).value(), std::nullopt);
  EXPECT_EQ(c.read(vendorByIdProvider("v3")).value()->name, "Akram");
}

TEST_F(Vendors, LinkedListsAndTheCustomerForAVendor) {
  insert("vendors", {{"id", "v1"}, {"shop_id", "shop1"}, {"name", "Ali"}});
  insert("products", {{"id", "p1"}, {"shop_id", "shop1"}, {"category_id", "c"}, {"name", "Sugar"}, {"is_active", 1}});
  insert("products", {{"id", "p2"}, {"shop_id", "shop1"}, {"category_id", "c"}, {"name", "apple"}, {"is_active", 1}});
  insert("products", {{"id", "p3"}, {"shop_id", "shop1"}, {"category_id", "c"}, {"name", "Off"}, {"is_active", 0}});
  insert("raw_items", {{"id", "r1"}, {"shop_id", "shop1"}, {"name", "Oil"}, {"is_active", 0}});
  for (auto p : {"p1", "p2", "p3"}) linkProductToVendor(p, "shop1", "v1");
  linkRawItemToVendor("r1", "shop1", "v1");
  auto& c = container();
  QStringList products;
  for (const auto& p : c.read(vendorLinkedProductsProvider("v1")).value()) products << p.name;
  // The order ignores case, since a plain byte comparison would put "Sugar" before "apple". The
  // inactive p3 is linked but not listed.
  EXPECT_EQ(products, (QStringList{"apple", "Sugar"}));
  // Unlike products, a raw item with is_active 0 is still listed.
  EXPECT_EQ(c.read(vendorLinkedRawItemsProvider("v1")).value().size(), 1u);
  EXPECT_EQ(names(c.read(productVendorsProvider("p1")).value()), QStringList{"Ali"});

  EXPECT_EQ(c.read(customerForVendorProvider("v1")).value(), std::nullopt);
  insert("customers", {{"id", "k1"}, {"shop_id", "shop1"}, {"name", "Ali"}, {"phone", "0300"}, {"vendor_id", "v1"}});
  ASSERT_TRUE(test::waitUntil([&] { return c.read(customerForVendorProvider("v1")).value().has_value(); }));
  // A customer with no credit account owes 0; the missing account must not hide the customer.
  EXPECT_DOUBLE_EQ(c.read(customerForVendorProvider("v1")).value()->owesUs, 0);
  insert("credit_accounts", {{"id", "a"}, {"shop_id", "shop1"}, {"counterparty_type", "customer"}, {"counterparty_id", "k1"},
                             {"current_balance", 320.0}});
  // The new account has to refresh a provider that was already showing 0.
  ASSERT_TRUE(test::waitUntil([&] { return c.read(customerForVendorProvider("v1")).value()->owesUs == 320; }));
}

// The customer's balance is a sum of real rupees that binary floats hold only nearly; it is
// read in whole paisa, so an account paid off to the paisa owes exactly 0.
TEST_F(Vendors, WhatTheVendorsCustomerOwesIsReadInWholePaisa) {
  struct Case {
    double stored;
    double owesUs;
  };
  const Case cases[] = {
      {10.06 + 15.50 - 25.56, 0},             // 3.55e-15 after paying off
      {1044.83 + 1847.24 + 207.93 - 3100, 0},  // -4.5e-13 after paying off
      {17.40 - 6.90, 10.50},                   // held as 10.4999...
      {0.10 + 0.20, 0.30},                     // held as 0.30000000000000004
  };
  auto& c = container();
  int i = 0;
  for (const Case& k : cases) {
    // Each case has its own vendor, customer and account (v1, k1, a1, then v2, k2, a2), so no
    // balance or provider value carries over from the case before.
    const QString n = QString::number(++i);
    insert("vendors", {{"id", "v" + n}, {"shop_id", "shop1"}, {"name", "Vendor " + n}});
    insert("customers", {{"id", "k" + n}, {"shop_id", "shop1"}, {"name", "Customer " + n}, {"vendor_id", "v" + n}});
    insert("credit_accounts", {{"id", "a" + n}, {"shop_id", "shop1"}, {"counterparty_type", "customer"},
                               {"counterparty_id", "k" + n}, {"current_balance", k.stored}});
    const auto customer = [&] { return c.read(customerForVendorProvider("v" + n)).value(); };
    ASSERT_TRUE(test::waitUntil([&] { return customer().has_value(); })) << k.stored;
    // Exact equality is intended. EXPECT_DOUBLE_EQ allows a few units in the last place and would
    // accept 0.30000000000000004 as 0.30.
    EXPECT_EQ(customer()->owesUs, k.owesUs) << k.stored;
  }
}

}  // namespace

#include "data/vendors/VendorPayableQueries.h"

namespace {

class SignedOut : public test::RepoFixture {};

TEST_F(SignedOut, ShopScopedProvidersGiveEmptyValuesWithoutADatabase) {
  setLocalStore(nullptr);  // any statement would fail the provider
  // With nullopt for the session, each provider has to settle on its empty value before it reaches
  // for the store.
  auto& c = container(std::nullopt);
  EXPECT_TRUE(c.read(recentVendorsProvider).value().empty());
  EXPECT_TRUE(c.read(productVendorsProvider("p")).value().empty());
  EXPECT_TRUE(c.read(vendorLinkedProductsProvider("v")).value().empty());
  EXPECT_TRUE(c.read(vendorLinkedRawItemsProvider("v")).value().empty());
  EXPECT_EQ(c.read(customerForVendorProvider("v")).value(), std::nullopt);
  EXPECT_EQ(c.read(vendorCreditAccountProvider("v")).value(), std::nullopt);
  // No payable reads as the number 0, while a missing customer or credit account reads as nullopt.
  EXPECT_EQ(c.read(vendorPayableProvider("v")).value(), 0.0);
  EXPECT_TRUE(c.read(vendorPayablesMapProvider).value().isEmpty());
  EXPECT_EQ(c.read(vendorPayableTotalsProvider).value(), VendorPayableTotals{});
}

}  // namespace
