/*
 * Checks which sidebar entries a role sees for a kind of shop, and which entry is marked for a
 * location. visiblePaths puts role, shop kind, deals and loaded state into a NavContext with the
 * local testPermission and lists the resulting paths in order. The entries themselves come from
 * the program's registry, so adding or moving one there changes the counts and lists expected
 * here.
 */
#include "core/navigation/NavRegistry.h"

#include <gtest/gtest.h>

using namespace zanvo;
using namespace zanvo::nav;

namespace {
// A fixed set of permissions kept apart from roleHasPermission, so a change to the program's roles
// does not move the lists expected here. The last return serves the salesperson, the role left
// over after the three tests.
bool testPermission(AppRole role, const QString& perm) {
  if (role == AppRole::owner) return true;
  if (role == AppRole::admin) return perm != "users.manage";
  if (role == AppRole::accountant)
    return perm == "sales.view_own" || perm == "reports.view_all" || perm == "expenses.manage";
  return perm == "sales.create" || perm == "sales.view_own" || perm == "customers.manage";
}

QStringList visiblePaths(AppRole role, NavVertical v = NavVertical::retail, bool deals = true, bool loaded = true) {
  NavContext ctx{loaded, role, v, deals, testPermission};
  QStringList out;
  for (const NavItem* item : visibleNavItems(ctx)) out << item->path;
  return out;
}
}  // namespace

TEST(NavRegistry, VisibilityPerRole) {
  EXPECT_EQ(visiblePaths(AppRole::owner).size(), 15);
  EXPECT_EQ(visiblePaths(AppRole::admin).size(), 14);
  EXPECT_FALSE(visiblePaths(AppRole::admin).contains("/salespersons"));
  // Five of these entries need no permission, and reports and expenses come on top through what
  // testPermission grants. For a salesperson the same five gain only /customers.
  EXPECT_EQ(visiblePaths(AppRole::accountant),
            QStringList({"/home", "/udhari", "/reports", "/sales", "/expenses", "/language", "/about"}));
  EXPECT_EQ(visiblePaths(AppRole::salesperson),
            QStringList({"/home", "/udhari", "/sales", "/customers", "/language", "/about"}));
  EXPECT_TRUE(visiblePaths(AppRole::owner, NavVertical::retail, true, false).isEmpty());
}

TEST(NavRegistry, VerticalAndDeals) {
  const auto pharmacy = visiblePaths(AppRole::owner, NavVertical::pharmacy, false);
  EXPECT_FALSE(pharmacy.contains("/deals"));
  EXPECT_FALSE(pharmacy.contains("/morning-rates"));
  const auto restaurant = visiblePaths(AppRole::owner, NavVertical::restaurant, true);
  EXPECT_FALSE(restaurant.contains("/morning-rates"));
  EXPECT_EQ(currentNavItem("/stock")->labelKeyFor(NavVertical::restaurant), "nav.menu");
  EXPECT_EQ(currentNavItem("/stock")->labelKeyFor(NavVertical::retail), "nav.stock");
  EXPECT_FALSE(visiblePaths(AppRole::owner, NavVertical::retail, false).contains("/deals"));
}

// A salesperson lacks the permissions for both add-on entries, /expenses and /vendors, so that
// group is empty and its section must vanish.
TEST(NavRegistry, SectionsDropEmptyGroups) {
  NavContext ctx{true, AppRole::salesperson, NavVertical::retail, true, testPermission};
  const auto groups = visibleNavSections(ctx);
  std::vector<NavSection> sections;
  for (const auto& g : groups) sections.push_back(g.section);
  EXPECT_EQ(sections, (std::vector<NavSection>{NavSection::primary, NavSection::salesManagement, NavSection::settings,
                                               NavSection::footer}));
}

// The closest entry wins: /settings/categories has one of its own, while /settings/profile falls
// back to /settings.
TEST(NavRegistry, CurrentItem) {
  // location -> entry the sidebar marks (empty: none)
  const std::vector<std::pair<QString, QString>> cases = {
      {"/settings/categories", "/settings/categories"},
      {"/settings/profile", "/settings"},
      {"/settings/printer", "/settings"},
      {"/vendors/v1/receive", "/vendors"},
      {"/expenses/recurring", "/expenses"},
      {"/raw-items", "/vendors"},          // the raw items tab of the vendors hub
      {"/raw-items/receive", "/vendors"},
      {"/raw-itemsx", ""},                 // a prefix of letters is not the place
      {"/homework", ""},
  };
  for (const auto& [location, entry] : cases) {
    const NavItem* item = currentNavItem(location);
    // "No entry" comes back as a null pointer, which is turned into an empty string to compare
    // with the table.
    EXPECT_EQ(item ? item->path : QString(), entry) << location.toStdString();
  }
}
