// Which declared rule governs a path: the route's own, else that of the route it lies under.
#include "core/auth/Roles.h"
#include "core/navigation/Redirect.h"
#include "core/navigation/RouteTable.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace zanvo;
using namespace zanvo::nav;

namespace {

// Held in a static so the list is built once and its address stays valid, which the redirect test
// needs when it stores a pointer to it. The patterns overlap on purpose: a route lies under
// another, and a fixed segment competes with a parameter.
const RouteList& fixture() {
  static const RouteList routes = {
      {.pattern = "/login", .access = access::beforeSignIn()},
      {.pattern = "/settings", .access = access::notSalesperson(perm::settingsManage)},
      {.pattern = "/settings/profile", .access = access::signedIn(perm::salesViewOwn)},
      {.pattern = "/udhari/:customerId", .access = access::notSalesperson()},
      {.pattern = "/vendors/:vendorId", .access = access::notSalesperson(perm::vendorsManage)},
      {.pattern = "/vendors/receipt/:receiptId", .access = access::notSalesperson(perm::stockReceive)},
      {.pattern = "/sale/:id/receipt", .access = access::signedIn()},
  };
  return routes;
}

}  // namespace

TEST(AccessRule, TheRouteOwnRuleElseTheOneItLiesUnder) {
  // The defaults describe a rule that is not public, does not bar the salesperson and names no
  // permission, so a row spells out just what differs. {"/sale/s1/receipt", true} expects exactly
  // that: being signed in is enough.
  struct C {
    const char* path;
    bool found;
    bool isPublic = false;
    bool barred = false;
    const char* permission = "";
  };
  const std::vector<C> cases = {
      {"/login", true, true},
      {"/login/more", true, false},  // only the route's own path is open before sign-in
      {"/settings", true, false, true, "settings.manage"},
      {"/settings/printer", true, false, true, "settings.manage"},
      {"/settings/profile", true, false, false, "sales.view_own"},
      {"/udhari/c1", true, false, true},
      {"/udhari/c1/payment", true, false, true},
      {"/udhari", false},  // a parameter takes one segment; it is not optional
      {"/vendors/v1", true, false, true, "vendors.manage"},
      {"/vendors/receipt/r1", true, false, true, "stock.receive"},  // a fixed segment beats a parameter
      {"/vendors/receipt", true, false, true, "vendors.manage"},
      {"/sale/s1/receipt", true},
      {"/sale/s1", false},
      {"/settingsx", false},
      {"/", false},
  };
  for (const C& c : cases) {
    const auto rule = accessFor(fixture(), c.path);
    // Whether a rule exists is settled first; paths without one then skip the field checks, which
    // would read an empty optional.
    ASSERT_EQ(rule.has_value(), c.found) << c.path;
    if (!rule) continue;
    EXPECT_EQ(rule->isPublic, c.isPublic) << c.path;
    EXPECT_EQ(rule->salespersonBarred, c.barred) << c.path;
    EXPECT_EQ(rule->permission, QString(c.permission)) << c.path;
  }
}

// The guards read the rules of the routes they are given, and no others.
TEST(AccessRule, TheRedirectFollowsTheGivenRoutes) {
  // One input is changed step by step, so each check depends on the fields set before it. Keep the
  // order, or set every field again.
  RedirectInput in;
  in.routes = &fixture();
  in.hasPermission = roleHasPermission;
  in.path = "/login";
  EXPECT_EQ(redirectFor(in), std::nullopt);
  in.path = "/settings/profile";
  // Nobody is signed in yet, so a route that is not public leads to the login page.
  EXPECT_EQ(redirectFor(in), QString("/login"));
  in.signedIn = true;
  in.userRow = GuardUserRow{QString("salesperson"), 1, false};
  EXPECT_EQ(redirectFor(in), std::nullopt);
  // This path is not in the fixture and takes the rule of /settings, which bars the salesperson.
  // The profile page just above has a rule of its own and stays open.
  in.path = "/settings/printer";
  EXPECT_EQ(redirectFor(in), QString("/sale/new"));
  // The accountant is not barred by role, so the permission decides: /settings sends him home,
  // while /udhari/c1 names no permission and lets him in.
  in.userRow = GuardUserRow{QString("accountant"), 1, false};
  EXPECT_EQ(redirectFor(in), QString("/home"));
  in.path = "/udhari/c1";
  EXPECT_EQ(redirectFor(in), std::nullopt);
  in.path = "/vendors/receipt/r1";
  EXPECT_EQ(redirectFor(in), QString("/home"));
}

TEST(AccessRule, ARouteWithoutOneIsNotDeclared) {
  // Declaring a route without an access rule throws, and the lookup after it shows that the
  // refused route was not added to the table either.
  EXPECT_THROW(declareRoute({.pattern = "/no-rule", .screen = "NoRuleScreen"}), std::logic_error);
  EXPECT_FALSE(matchRoute("/no-rule"));
}
