// The guards over the program's declared routes.
#include "core/auth/Roles.h"
#include "core/navigation/Redirect.h"
#include "core/navigation/RouteTable.h"

#include <gtest/gtest.h>

using namespace zanvo;
using namespace zanvo::nav;

namespace {

// Defaults to an active, undeleted user, so a case names only what differs. Role and active are
// optional because null is a case of its own: an admin whose active is null goes to
// /account-disabled, just as an inactive user does.
GuardUserRow row(std::optional<QString> role, std::optional<qint64> active = 1, bool deleted = false) {
  return GuardUserRow{std::move(role), active, deleted};
}

// Filled by position in the table below, so the order of the fields matters. An absent user
// together with signedIn true is the moment before the user row has been read.
struct Case {
  const char* name;
  bool signedIn;
  std::optional<GuardUserRow> user;
  bool deals;
  const char* path;
  const char* expected;  // nullptr: stays
};

// Uses the program's own roleHasPermission, so these cases cover the role rules and the routes'
// declared permissions along with the guard. Changing what a role may do can change the targets
// expected here.
std::optional<QString> run(const Case& c) {
  RedirectInput in;
  in.path = c.path;
  in.signedIn = c.signedIn;
  in.userRow = c.user;
  in.dealsAvailable = c.deals;
  in.hasPermission = roleHasPermission;
  return redirectFor(in);
}

}  // namespace

// The cases fix which rule wins when several could apply. An inactive salesperson at /sale/new
// goes to /account-disabled although the role may open that place. An owner is disabled by
// deletion but not by active being 0. A user whose row is not read yet may stay, except on /deals
// when deals are unavailable.
TEST(Redirect, Table) {
  const auto owner = row(QString("owner"));
  // A refused salesperson lands on /sale/new, a refused admin or accountant on /home. An unknown,
  // missing or differently cased role gets the salesperson's limits, so "Owner" at /reports goes
  // to /sale/new.
  const auto sales = row(QString("salesperson"));
  const auto admin = row(QString("admin"));
  const auto acct = row(QString("accountant"));
  // Places are compared by whole path segments. Without deals, /deals/x is barred like /deals but
  // /deals-old is left alone, and an accountant who is refused /stock may stay on /stocks.
  const std::vector<Case> cases = {
      {"root signed out", false, std::nullopt, true, "/", "/login"},
      {"root signed in", true, owner, true, "/", "/home"},
      {"signed out home", false, std::nullopt, true, "/home", "/login"},
      {"signed out disabled", false, std::nullopt, true, "/account-disabled", "/login"},
      {"signed out setup stays", false, std::nullopt, true, "/onboarding/setup", nullptr},
      {"signed out signup stays", false, std::nullopt, true, "/onboarding/signup", nullptr},
      {"signed in login", true, sales, true, "/login", "/home"},
      {"signed in signup stays", true, sales, true, "/onboarding/signup", nullptr},
      {"no row yet, any route", true, std::nullopt, true, "/settings", nullptr},
      {"no row yet, deals barred in pharmacy", true, std::nullopt, false, "/deals", "/home"},
      {"owner inactive not disabled", true, row(QString("owner"), 0), true, "/home", nullptr},
      {"owner deleted", true, row(QString("owner"), 1, true), true, "/home", "/account-disabled"},
      {"deleted stays on disabled", true, row(QString("owner"), 1, true), true, "/account-disabled", nullptr},
      {"inactive salesperson", true, row(QString("salesperson"), 0), true, "/sale/new", "/account-disabled"},
      {"null is_active counts inactive", true, row(QString("admin"), std::nullopt), true, "/home", "/account-disabled"},
      {"salesperson leaves disabled", true, sales, true, "/account-disabled", "/sale/new"},
      {"salesperson new sale", true, sales, true, "/sale/new", nullptr},
      {"salesperson checkout", true, sales, true, "/sale/checkout", nullptr},
      {"salesperson detail", true, sales, true, "/sale/abc/detail", nullptr},
      {"salesperson receipt", true, sales, true, "/sale/abc/receipt", nullptr},
      {"salesperson language", true, sales, true, "/language", nullptr},
      {"salesperson profile", true, sales, true, "/settings/profile", nullptr},
      {"salesperson home", true, sales, true, "/home", "/sale/new"},
      {"salesperson stock new", true, sales, true, "/stock/new", "/sale/new"},
      {"salesperson sales", true, sales, true, "/sales", "/sale/new"},
      {"salesperson printer", true, sales, true, "/settings/printer", "/sale/new"},
      {"salesperson udhari", true, sales, true, "/udhari", "/sale/new"},
      {"salesperson ledger", true, sales, true, "/udhari/c1/payment", "/sale/new"},
      {"unknown role confined like salesperson", true, row(QString("manager")), true, "/home", "/sale/new"},
      {"role case matters", true, row(QString("Owner")), true, "/reports", "/sale/new"},
      {"missing role confined", true, row(std::nullopt), true, "/stock", "/sale/new"},
      {"unknown role leaves disabled", true, row(QString("manager")), true, "/account-disabled", "/sale/new"},
      {"unknown role inactive disabled", true, row(QString("manager"), 0), true, "/sale/new", "/account-disabled"},
      {"admin salespersons", true, admin, true, "/salespersons", "/home"},
      {"admin settings", true, admin, true, "/settings", nullptr},
      {"admin stock", true, admin, true, "/stock/receipts", nullptr},
      {"admin leaves disabled", true, admin, true, "/account-disabled", "/home"},
      {"accountant profile (longest prefix)", true, acct, true, "/settings/profile", nullptr},
      {"accountant reports", true, acct, true, "/reports", nullptr},
      {"accountant recurring", true, acct, true, "/expenses/recurring", nullptr},
      {"accountant udhari", true, acct, true, "/udhari", nullptr},
      {"accountant sales", true, acct, true, "/sales", nullptr},
      {"accountant settings", true, acct, true, "/settings", "/home"},
      {"accountant categories", true, acct, true, "/settings/categories", "/home"},
      {"accountant stock", true, acct, true, "/stock", "/home"},
      {"accountant receipts", true, acct, true, "/stock/receipts", "/home"},
      {"accountant vendors", true, acct, true, "/vendors", "/home"},
      {"accountant raw receive", true, acct, true, "/raw-items/receive", "/home"},
      {"accountant customers", true, acct, true, "/customers", "/home"},
      {"accountant new sale", true, acct, true, "/sale/new", "/home"},
      {"accountant checkout", true, acct, true, "/sale/checkout", "/home"},
      {"owner leaves disabled", true, owner, true, "/account-disabled", "/home"},
      {"pharmacy owner deals", true, owner, false, "/deals", "/home"},
      {"pharmacy admin deals sub", true, admin, false, "/deals/x", "/home"},
      {"pharmacy accountant deals", true, acct, false, "/deals", "/home"},
      {"pharmacy salesperson deals", true, sales, false, "/deals", "/sale/new"},
      {"deals-old not touched", true, owner, false, "/deals-old", nullptr},
      {"retail deals stay", true, owner, true, "/deals", nullptr},
      {"stocks is not under stock", true, acct, true, "/stocks", nullptr},
  };
  for (const Case& c : cases) {
    const auto got = run(c);
    if (c.expected) {
      // Has to end the test when there is no redirect, because the next line reads the optional's
      // value.
      ASSERT_TRUE(got.has_value()) << c.name;
      EXPECT_EQ(*got, QString(c.expected)) << c.name;
    } else {
      EXPECT_FALSE(got.has_value()) << c.name << " went to " << got.value_or("").toStdString();
    }
  }
}

// Where declared routes nest, the deeper one decides: /settings/profile needs sales.view_own and
// not settings.manage. That lets a salesperson or an accountant open the profile while /settings
// stays closed to them. A path below a declared one takes over its rule, as /stock/adjust/x does.
TEST(Redirect, TheMostSpecificDeclaredRouteGivesThePermission) {
  // A path with no rule gives an empty Access, so it reads the same here as a route whose rule
  // names no permission, such as /udhari.
  const auto permissionFor = [](const char* path) {
    return accessFor(declaredRoutes(), path).value_or(Access{}).permission;
  };
  EXPECT_EQ(permissionFor("/settings/profile"), QString("sales.view_own"));
  EXPECT_EQ(permissionFor("/settings/printer"), QString("settings.manage"));
  EXPECT_EQ(permissionFor("/stock/receipts"), QString("stock.receive"));
  EXPECT_EQ(permissionFor("/stock/adjust/x"), QString("stock.receive"));
  EXPECT_EQ(permissionFor("/stock/new"), QString("products.manage"));
  EXPECT_EQ(permissionFor("/udhari"), QString());
}

// redirectFor gives one step at a time, so the test feeds the first result back in as the next
// path. The chain ends there, since /sale/new is open to a salesperson.
TEST(Redirect, SignedInLoginGoesOnTwiceForSalesperson) {
  // The router follows one redirect after another: /login -> /home -> /sale/new.
  RedirectInput in;
  in.signedIn = true;
  in.userRow = GuardUserRow{QString("salesperson"), 1, false};
  in.hasPermission = roleHasPermission;
  in.path = "/login";
  auto first = redirectFor(in);
  // Fatal on a mismatch, since the next line dereferences the result.
  ASSERT_EQ(first, QString("/home"));
  in.path = *first;
  EXPECT_EQ(redirectFor(in), QString("/sale/new"));
}

// Case counts, and text that is not a known role, null included, becomes salesperson. The guard
// cases above show the effect: such users are confined to the sale screens and the few others open
// to that role.
TEST(Redirect, AppRoleFromText) {
  EXPECT_EQ(roleFromString(QString("owner")), AppRole::owner);
  EXPECT_EQ(roleFromString(QString("accountant")), AppRole::accountant);
  EXPECT_EQ(roleFromString(QString("ADMIN")), AppRole::salesperson);
  EXPECT_EQ(roleFromString(std::nullopt), AppRole::salesperson);
}
