// Who may open each of the program's places: every declared route against every kind of user,
// with where the router sends a user who may not stay.
#include "core/auth/Roles.h"
#include "core/navigation/Redirect.h"
#include "core/navigation/RouteTable.h"
#include "core/navigation/Routes.h"
#include "ui/screens/ScreenRegistry.h"

#include <QSet>
#include <QStringList>
#include <QWidget>
#include <array>
#include <gtest/gtest.h>
#include <map>
#include <stdexcept>

using namespace zanvo;
using namespace zanvo::nav;

namespace {

// The users the guards tell apart. "Pending" is signed in with the user row not read yet.
enum User { owner, admin, accountant, salesperson, pending, signedOut, userCount };
// Indexed by the User value, so the names must stand in the enum's order. They only label
// failures, as in "pending at /stock".
const char* const userNames[userCount] = {"owner", "admin", "accountant", "salesperson", "pending", "signed out"};

// A path the pattern matches: each ":name" segment filled with a sample id.
QString samplePath(const QString& pattern) {
  // Splitting keeps the empty piece before the leading slash, so the join puts that slash back:
  // "/stock/:id/edit" becomes "", "stock", ":id", "edit" and then "/stock/p1/edit". The root "/"
  // splits into two empty pieces and comes back as "/".
  QStringList segments = pattern.split('/');
  for (QString& s : segments)
    if (s.startsWith(':')) s = "p1";
  return segments.join('/');
}

// Asks the guard for a single step, or nothing when the user may stay. dealsAvailable keeps its
// default, which the deals row relies on: with deals unavailable the owner would be sent to /home.
std::optional<QString> redirectOf(User user, const QString& path) {
  RedirectInput in;
  in.path = path;
  in.signedIn = user != signedOut;
  // The cast needs the first four User values to equal those of AppRole, so a role added or moved
  // in one enum must be matched in the other. The row is active and not deleted, which leaves the
  // role as the only difference between these users.
  if (user != signedOut && user != pending) in.userRow = GuardUserRow{roleName(static_cast<AppRole>(user)), 1, false};
  in.hasPermission = roleHasPermission;
  return redirectFor(in);
}

}  // namespace

// "" opens the place; anything else is where the user is sent instead.
TEST(Access, EveryDeclaredRouteForEveryUser) {
  using Row = std::array<const char*, userCount>;
  // An empty string can stand for "no redirect" because the comparison below turns a missing
  // result into an empty QString, and QString counts null and empty as equal.
  constexpr const char* opens = "";
  constexpr const char* H = "/home";
  constexpr const char* S = "/sale/new";
  constexpr const char* L = "/login";
  // owner, admin, accountant, salesperson, pending, signed out
  const std::map<QString, Row> table = {
      {routes::pattern::splash, {H, H, H, H, H, L}},
      {routes::pattern::login, {H, H, H, H, H, opens}},
      {routes::pattern::signup, {opens, opens, opens, opens, opens, opens}},
      {routes::pattern::onboardingSetup, {opens, opens, opens, opens, opens, opens}},
      {routes::pattern::starterProducts, {opens, opens, opens, opens, opens, opens}},
      {routes::pattern::accountDisabled, {H, H, H, S, opens, L}},
      {routes::pattern::newSale, {opens, opens, H, opens, opens, L}},
      {routes::pattern::checkout, {opens, opens, H, opens, opens, L}},
      {routes::pattern::saleDetail, {opens, opens, opens, opens, opens, L}},
      {routes::pattern::receipt, {opens, opens, opens, opens, opens, L}},
      {routes::pattern::home, {opens, opens, opens, S, opens, L}},
      {routes::pattern::stock, {opens, opens, H, S, opens, L}},
      {routes::pattern::productNew, {opens, opens, H, S, opens, L}},
      {routes::pattern::productEdit, {opens, opens, H, S, opens, L}},
      {routes::pattern::stockArchive, {opens, opens, H, S, opens, L}},
      {routes::pattern::stockReceipts, {opens, opens, H, S, opens, L}},
      {routes::pattern::stockAdjust, {opens, opens, H, S, opens, L}},
      {routes::pattern::deals, {opens, opens, H, S, opens, L}},
      {routes::pattern::morningRates, {opens, opens, H, S, opens, L}},
      {routes::pattern::udhari, {opens, opens, opens, S, opens, L}},
      {routes::pattern::customerLedger, {opens, opens, opens, S, opens, L}},
      {routes::pattern::recordPayment, {opens, opens, opens, S, opens, L}},
      {routes::pattern::reports, {opens, opens, opens, S, opens, L}},
      {routes::pattern::sales, {opens, opens, opens, S, opens, L}},
      {routes::pattern::expenses, {opens, opens, opens, S, opens, L}},
      {routes::pattern::recurringExpenses, {opens, opens, opens, S, opens, L}},
      {routes::pattern::expenseReports, {opens, opens, opens, S, opens, L}},
      {routes::pattern::customers, {opens, opens, H, S, opens, L}},
      {routes::pattern::vendors, {opens, opens, H, S, opens, L}},
      {routes::pattern::vendorDetail, {opens, opens, H, S, opens, L}},
      {routes::pattern::vendorReceive, {opens, opens, H, S, opens, L}},
      {routes::pattern::vendorPayment, {opens, opens, H, S, opens, L}},
      {routes::pattern::receivingSlip, {opens, opens, H, S, opens, L}},
      {routes::pattern::rawItems, {opens, opens, H, S, opens, L}},
      {routes::pattern::receiveRaw, {opens, opens, H, S, opens, L}},
      {routes::pattern::salespersons, {opens, H, H, S, opens, L}},
      {routes::pattern::settings, {opens, opens, H, S, opens, L}},
      {routes::pattern::profile, {opens, opens, opens, opens, opens, L}},
      {routes::pattern::categories, {opens, opens, H, S, opens, L}},
      {routes::pattern::printer, {opens, opens, H, S, opens, L}},
      {routes::pattern::language, {opens, opens, opens, opens, opens, L}},
      {routes::pattern::about, {opens, opens, opens, S, opens, L}},
  };

  QSet<QString> declared;
  for (const RouteDef& route : declaredRoutes()) {
    declared.insert(route.pattern);
    const auto row = table.find(route.pattern);
    // A missing row is reported without ending the test, so one run names every declared route
    // that lacks one. The continue is needed because row is the end iterator here and may not be
    // dereferenced.
    if (row == table.end()) {
      ADD_FAILURE() << "no access row for the declared route " << route.pattern.toStdString();
      continue;
    }
    const QString path = samplePath(route.pattern);
    for (int u = 0; u < userCount; ++u) {
      const QString expected = row->second[u];
      // Only the first step is compared. A salesperson at /login is expected at /home, though
      // /home in turn sends that role to /sale/new, as its own row states.
      EXPECT_EQ(redirectOf(static_cast<User>(u), path).value_or(QString()), expected)
          << userNames[u] << " at " << path.toStdString();
    }
  }
  // Catches a row left behind after its route was removed or renamed. With the loop above, the
  // table and the declared patterns must cover each other exactly.
  for (const auto& [pattern, row] : table)
    EXPECT_TRUE(declared.contains(pattern)) << pattern.toStdString() << " has a row but no route";
}

// A route that states no access rule would open to every role by omission: it is refused when
// its screen registers, and nothing of that screen is kept.
TEST(Access, ARouteWithoutAnAccessRuleIsRefusedAtRegistration) {
  ui::ScreenRegistry registry;
  const auto make = [](ui::ScreenContext&) -> QWidget* { return nullptr; };
  EXPECT_THROW(registry.addScreen("UnguardedScreen", {{.pattern = "/unguarded"}}, make), std::logic_error);
  // The first route is complete and only the second lacks its rule, so registration has to be all
  // or nothing: the good route must not stay behind when its neighbour is refused.
  EXPECT_THROW(
      registry.addScreen(
          "HalfGuardedScreen",
          {{.pattern = "/half-guarded", .access = access::signedIn()}, {.pattern = "/half-guarded/more"}}, make),
      std::logic_error);
  EXPECT_FALSE(registry.hasScreen("UnguardedScreen"));
  EXPECT_FALSE(registry.hasScreen("HalfGuardedScreen"));
  // The registry is a local object but matchRoute takes none, so the route table is asked
  // separately: a screen could be absent from the registry and still have left a route that
  // matches.
  EXPECT_FALSE(matchRoute("/unguarded"));
  EXPECT_FALSE(matchRoute("/half-guarded"));
  EXPECT_FALSE(matchRoute("/half-guarded/more"));
}
