/*
 * Checks that what the providers give follows the signed-in user. Signing in supplies a user id,
 * the local users row with that id supplies the shop, and the shop decides which products and
 * staff are listed; without a shop the lists are empty instead of failing. The tests sign in and
 * out on the test backend, write rows to the local store and then read the providers again. The
 * later tests also send staff and profile changes through the write functions and read them back.
 */
#include "support/RepoFixture.h"
#include "data/stock/CatalogueQueries.h"
#include "data/staff/StaffQueries.h"

using namespace zanvo;
using namespace zanvo::test;

TEST_F(RepoTest, ShopIdIsNullSignedOutAndArrivesWithTheUserRow) {
  EXPECT_EQ(valueOf(currentShopIdProvider), std::nullopt);
  EXPECT_EQ(valueOf(currentUserRowProvider), std::nullopt);

  backend_->signInNow("u1");  // fresh device: the row has not synced yet
  pump();
  EXPECT_EQ(valueOf(currentShopIdProvider), std::nullopt);

  // The phone is stored too, but it is not among the keys expected below.
  insert("users", {{"id", "u1"}, {"shop_id", "shop1"}, {"role", "admin"}, {"full_name", "Sana"}, {"is_active", 0},
                   {"deleted_at", "2025-01-01T00:00:00.000Z"}, {"phone", "03001234567"}});
  EXPECT_EQ(valueOf(currentShopIdProvider), QString("shop1"));
  auto row = valueOf(currentUserRowProvider);
  ASSERT_TRUE(row.has_value());
  // Exactly the six columns; a deleted or inactive user is still yielded.
  EXPECT_EQ(row->keys(), QStringList({"deleted_at", "full_name", "id", "is_active", "role", "shop_id"}));
  EXPECT_EQ(row->value("is_active").toInt(), 0);

  backend_->signOutNow();
  pump();
  EXPECT_EQ(valueOf(currentShopIdProvider), std::nullopt);
  EXPECT_EQ(valueOf(currentUserRowProvider), std::nullopt);
}

TEST_F(RepoTest, NullShopIdInUserRowGivesNoShop) {
  insert("users", {{"id", "u1"}, {"role", "owner"}});
  backend_->signInNow("u1");
  EXPECT_EQ(valueOf(currentShopIdProvider), std::nullopt);
  EXPECT_TRUE(valueOf(productsProvider).empty());
}

TEST_F(RepoTest, ShopScopedListsRunNoQueryWithoutAShop) {
  // With no database at all, a query would fail the provider; without a shop none runs.
  c.reset();
  // The old container is destroyed before the store is taken away, and the new one starts with no
  // cached values, so each list below is worked out afresh.
  setLocalStore(nullptr);
  c = std::make_unique<state::ProviderContainer>();
  EXPECT_TRUE(valueOf(productsProvider).empty());
  EXPECT_TRUE(valueOf(categoriesProvider).empty());
  EXPECT_TRUE(valueOf(salespersonsProvider).empty());
  EXPECT_TRUE(valueOf(archivedProductsProvider).empty());
}

TEST_F(RepoTest, StaffListOrderAndWrites) {
  signInToShop("u1", "shop1");  // "Owner One", active
  insert("users", {{"id", "u2"}, {"shop_id", "shop1"}, {"full_name", "bilal"}, {"is_active", 1}, {"role", "salesperson"}});
  insert("users", {{"id", "u3"}, {"shop_id", "shop1"}, {"full_name", "Asad"}, {"is_active", 0}});
  insert("users", {{"id", "u4"}, {"shop_id", "shop1"}, {"full_name", "Zain"}});
  insert("users", {{"id", "u5"}, {"shop_id", "shop1"}, {"full_name", "Gone"}, {"is_active", 1},
                   {"deleted_at", "2025-01-01T00:00:00.000Z"}});
  insert("users", {{"id", "u6"}, {"shop_id", "shop2"}, {"full_name", "Other"}, {"is_active", 1}});
  auto staff = valueOf(salespersonsProvider);
  QStringList ids;
  for (const auto& s : staff) ids << s.id;
  // Active users come first, and names sort without regard to case: by plain character codes
  // "Owner One" would precede "bilal". The null flag of u4 counts as inactive here, unlike in the
  // profile. Deleted u5 and u6 of the other shop are left out.
  EXPECT_EQ(ids, QStringList({"u2", "u1", "u3", "u4"}));
  EXPECT_FALSE(staff[3].active);

  clock_->set(utc("2025-03-02T10:00:00.456Z"));
  deleteStaffPermanently("u2");
  auto r = localStore().get("SELECT is_active, deleted_at, updated_at FROM users WHERE id = 'u2'");
  EXPECT_EQ(r.integer("is_active"), 0);
  EXPECT_EQ(r.text("deleted_at"), "2025-03-02T10:00:00.456Z");
  EXPECT_EQ(r.text("updated_at"), "2025-03-02T10:00:00.456Z");
  EXPECT_EQ(valueOf(salespersonsProvider).size(), 3u);
}

TEST_F(RepoTest, MyProfileReadsTrimmedAndTreatsNullActiveAsActive) {
  // The row has no is_active and no role, which read as active and "salesperson". The login time
  // is not a date, so it reads as absent instead of failing the profile.
  insert("users", {{"id", "u1"}, {"shop_id", "shop1"}, {"full_name", "  Sana  "}, {"last_login_at", "yesterday"}});
  backend_->signInNow("u1");
  auto p = valueOf(myProfileProvider);
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->fullName, QString("Sana"));
  EXPECT_TRUE(p->active);
  EXPECT_FALSE(p->lastLoginAt.has_value());
  EXPECT_EQ(p->role, "salesperson");

  updateMyProfile("Sana Khan", "0300-1234567", "u1");
  p = valueOf(myProfileProvider);
  EXPECT_EQ(p->phone, QString("03001234567"));
  EXPECT_EQ(p->fullName, QString("Sana Khan"));
}
