/*
 * Checks who may do what: the permission table, the reading of role names, the reasons a refund is
 * refused, and the live role of the signed-in user. The first three are pure functions driven by
 * case tables with fixed times, so no clock or database is involved. The last test runs on the
 * repository fixture, where the role follows the user's row and falls back to salesperson whenever
 * no valid role is known.
 */
#include "support/RepoFixture.h"
#include "data/auth/Roles.h"

using namespace zanvo;
using namespace zanvo::test;

namespace {
constexpr AppRole O = AppRole::owner, A = AppRole::admin, C = AppRole::accountant, S = AppRole::salesperson;

struct PermRow {
  const char* key;
  std::vector<AppRole> holders;
};
// Each row is checked both ways: listed roles must hold the key and the others must not. Owner and
// admin lack sales.refund_own, since their refunds go through sales.refund.
const PermRow kExpected[] = {
    {"sales.create", {O, A, S}},        {"sales.view_all", {O, A, C}},   {"sales.view_own", {O, A, C, S}},
    {"sales.refund", {O, A}},           {"sales.refund_own", {S}},        {"customers.manage", {O, A, S}},
    {"products.manage", {O, A}},        {"vendors.manage", {O, A}},       {"stock.receive", {O, A}},
    {"expenses.manage", {O, A, C}},     {"employees.manage", {O, A}},     {"reports.view_all", {O, A, C}},
    {"reports.export", {O, A, C}},      {"users.manage", {O}},            {"settings.manage", {O, A}},
    {"profile.edit", {O, A, C}},
};
}  // namespace

TEST(Roles, PermissionTableGivesEachKeyToExactlyItsRoles) {
  // The loop sees only the keys listed above, so this count is what fails when a key is added to
  // the program without a row here.
  EXPECT_EQ(permissionKeys().size(), 16);
  for (const auto& row : kExpected) {
    for (AppRole role : {O, A, C, S}) {
      const bool expected = std::find(row.holders.begin(), row.holders.end(), role) != row.holders.end();
      EXPECT_EQ(roleHasPermission(role, row.key), expected) << row.key << " / " << roleName(role).toStdString();
    }
  }
  for (AppRole role : {O, A, C, S}) {
    // An unknown or empty key is refused even to the owner, so a mistyped key denies instead of
    // allowing.
    EXPECT_FALSE(roleHasPermission(role, "sales.delete"));
    EXPECT_FALSE(roleHasPermission(role, ""));
  }
}

TEST(Roles, RoleFromStringIsExactAndDefaultsToSalesperson) {
  // Wrong case, a stray space or an unknown word gives the salesperson role, which holds the
  // fewest keys in the table above, so bad data does not widen access.
  const std::pair<std::optional<QString>, AppRole> cases[] = {
      {QString("owner"), O},      {QString("admin"), A},      {QString("accountant"), C},
      {QString("salesperson"), S}, {QString("Owner"), S},     {QString(" admin"), S},
      {QString("manager"), S},    {std::nullopt, S},          {QString(""), S},
  };
  for (const auto& [text, role] : cases) EXPECT_EQ(roleFromString(text), role) << text.value_or("<null>").toStdString();
  EXPECT_EQ(roleLabel(O), "Owner");
  EXPECT_EQ(roleLabel(S), "Salesperson");
}

namespace {
// A plain sale with no marks; the cases below copy it and set one mark to bring out one refusal.
SaleDetail saleAt(const QString& soldAtUtc, const QString& salesperson = "u1") {
  SaleDetail s;
  s.id = "s1";
  s.soldAt = utc(soldAtUtc);
  s.salespersonId = salesperson;
  return s;
}
}  // namespace

TEST(Roles, RefundBlockReasonFollowsTheKarachiDay) {
  struct Case {
    const char* name;
    AppRole role;
    SaleDetail sale;
    std::optional<QString> user;
    // Whole days back that a refund is allowed: nullopt sets no limit and 0 means the same day
    // only.
    std::optional<int> window;
    const char* now;
    std::optional<RefundBlock> expected;
  };
  SaleDetail refund = saleAt("2025-03-01T08:00:00.000Z");
  refund.isReturn = true;
  SaleDetail refunded = saleAt("2025-03-01T08:00:00.000Z");
  refunded.refundedAt = utc("2025-03-01T09:00:00.000Z");
  SaleDetail archived = saleAt("2025-03-01T08:00:00.000Z");
  archived.isArchived = true;
  // 19:30 UTC on 1 March is 00:30 on 2 March in Karachi.
  const SaleDetail lateEvening = saleAt("2025-03-01T19:30:00.000Z");
  // Ages are counted in Karachi calendar days: 26 February to 1 March 2025 is 3 days and passes a
  // window of 3, while 25 February is 4 and is too old. A salesperson is held to the same day
  // whatever the window, so yesterday's sale is refused even with 30. For the late sale, 18:59 UTC
  // is 23:59 on 1 March in Karachi, still the day before the sale's own date.
  const Case cases[] = {
      {"refund row, owner", O, refund, "u1", std::nullopt, "2025-03-01T10:00:00.000Z", RefundBlock::isRefund},
      {"refund row, salesperson", S, refund, "u1", std::nullopt, "2025-03-01T10:00:00.000Z", RefundBlock::isRefund},
      {"already refunded", O, refunded, "u1", std::nullopt, "2025-03-01T10:00:00.000Z", RefundBlock::alreadyRefunded},
      {"archived", O, archived, "u1", std::nullopt, "2025-03-01T10:00:00.000Z", RefundBlock::archived},
      {"accountant", C, saleAt("2025-03-01T08:00:00.000Z"), "u1", std::nullopt, "2025-03-01T10:00:00.000Z",
       RefundBlock::noPermission},
      {"other's sale", S, saleAt("2025-03-01T08:00:00.000Z", "u2"), "u1", std::nullopt, "2025-03-01T10:00:00.000Z",
       RefundBlock::notOwnSale},
      {"signed out", S, saleAt("2025-03-01T08:00:00.000Z"), std::nullopt, std::nullopt, "2025-03-01T10:00:00.000Z",
       RefundBlock::notOwnSale},
      {"own sale yesterday", S, saleAt("2025-02-28T08:00:00.000Z"), "u1", 30, "2025-03-01T10:00:00.000Z",
       RefundBlock::notToday},
      {"own sale today", S, saleAt("2025-03-01T08:00:00.000Z"), "u1", std::nullopt, "2025-03-01T10:00:00.000Z",
       std::nullopt},
      {"19:30 UTC is next Karachi day: same UTC day", S, lateEvening, "u1", std::nullopt, "2025-03-01T18:59:00.000Z",
       RefundBlock::notToday},
      {"19:30 UTC is next Karachi day: next day", S, lateEvening, "u1", std::nullopt, "2025-03-02T10:00:00.000Z",
       std::nullopt},
      {"window 3, exactly 3 days", O, saleAt("2025-02-26T08:00:00.000Z"), "u1", 3, "2025-03-01T10:00:00.000Z",
       std::nullopt},
      {"window 3, 4 days", O, saleAt("2025-02-25T08:00:00.000Z"), "u1", 3, "2025-03-01T10:00:00.000Z",
       RefundBlock::tooOld},
      {"window 0, yesterday", A, saleAt("2025-02-28T08:00:00.000Z"), "u1", 0, "2025-03-01T10:00:00.000Z",
       RefundBlock::tooOld},
      {"window 0, today", A, saleAt("2025-03-01T08:00:00.000Z"), "u1", 0, "2025-03-01T10:00:00.000Z", std::nullopt},
      {"no window, a year old", O, saleAt("2024-03-01T08:00:00.000Z"), "u2", std::nullopt, "2025-03-01T10:00:00.000Z",
       std::nullopt},
  };
  for (const auto& tc : cases) {
    // The case name is printed on failure, as the values alone would not tell similar rows apart.
    EXPECT_EQ(refundBlockReason(tc.role, tc.sale, tc.user, tc.window, utc(tc.now)), tc.expected) << tc.name;
  }
}

TEST_F(RepoTest, CurrentRoleComesFromTheUserRow) {
  EXPECT_EQ(c->read(currentUserRoleProvider), AppRole::salesperson);
  // The loaded flag tells this fallback apart from a user who really is a salesperson.
  EXPECT_FALSE(c->read(currentUserRoleLoadedProvider));
  insert("users", {{"id", "u1"}, {"shop_id", "shop1"}, {"role", "admin"}, {"is_active", 1}});
  backend_->signInNow("u1");
  // The providers follow the database and the sign-in, so pending events must run before the new
  // role can be read.
  pump();
  EXPECT_EQ(c->read(currentUserRoleProvider), AppRole::admin);
  EXPECT_TRUE(c->read(currentUserRoleLoadedProvider));
  // A changed row takes effect without a new sign-in. The capital letter makes the role invalid,
  // so the user drops from admin to salesperson.
  localStore().execute("UPDATE users SET role = 'Owner' WHERE id = 'u1'");
  pump();
  EXPECT_EQ(c->read(currentUserRoleProvider), AppRole::salesperson);
}
