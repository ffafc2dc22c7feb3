#pragma once
// A screen's route facts as one declaration: its location pattern, who may open it, whether it
// lies inside the application shell, where a back request on it leads and its sidebar entry.
// Each feature declares its own screens when it registers them (ui/screens/ScreenRegistry.h);
// the router's guards, the root view and the sidebar read the declared routes from here.
#include "core/navigation/Location.h"

#include <QHash>
#include <QString>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace zanvo::nav {

enum class BackRule {
  none,             // ordinary back handling
  fixed,            // a constant location
  vendorPage,       // "/vendors/" + vendorId
  originOrFixed,    // the allowed "from" origin, else the fixed location
  ledgerWithOrigin  // "/udhari/" + customerId with this location's allowed origin
};

enum class NavSection { primary, salesManagement, addOns, settings, footer };
enum class NavVertical { retail, pharmacy, restaurant };

// A screen's place in the sidebar and drawer.
struct MenuEntry {
  NavSection section = NavSection::primary;
  int order = 0;                        // position within the section, ascending
  QString icon;                         // Material icon name
  QString labelKey;                     // catalogue key, e.g. "nav.stock"
  std::optional<QString> permission{};  // needed to see the entry
  QString restaurantLabelKey{};         // used instead for the restaurant vertical, when set
  std::function<bool(NavVertical, bool dealsEnabled)> predicate{};
};

// Who may open a route. Owners may open every route open to signed-in users.
struct Access {
  bool isPublic = false;           // open before sign-in
  bool salespersonBarred = false;  // a salesperson is sent to the counter instead
  QString permission{};            // what an admin or accountant needs; empty: nothing
};

// The access rules a route states, made by name so a declaration reads as its rule.
namespace access {
// Open before sign-in: the sign-in and sign-up pages and the setup right after sign-up.
inline Access beforeSignIn() { return Access{.isPublic = true}; }
// Any signed-in user; admins and accountants need `permission` when one is given.
inline Access signedIn(const char* permission = "") { return Access{.permission = permission}; }
// Signed-in users but salespersons; admins and accountants need `permission` when one is given.
inline Access notSalesperson(const char* permission = "") {
  return Access{.salespersonBarred = true, .permission = permission};
}
}  // namespace access

struct RouteDef {
  QString pattern;  // "/sale/:id/detail"
  // Every route states its rule; one without is refused when declared, so no place is left
  // open by omission.
  std::optional<Access> access{};
  bool inShell = false;
  BackRule back = BackRule::none;
  QString backFixed{};  // the fixed target or fallback
  int initialTab = 0;   // the vendors hub shows two routes on different tabs
  // The sidebar entry marked at this place and under it, for a place with no entry of its own
  // that another entry's screen shows.
  QString menuHost{};
  std::optional<MenuEntry> menu{};
  QString screen{};  // the registered screen name; set by the registration
};

struct RouteMatch {
  const RouteDef* route = nullptr;
  QHash<QString, QString> params;  // path parameters
  Location location;
  explicit operator bool() const { return route != nullptr; }
  QString param(const QString& name) const { return params.value(name); }
};

using RouteList = std::deque<RouteDef>;  // a deque keeps the matched routes' addresses

// Throws when the route may not be declared: it lacks a screen name or an access rule, or its
// pattern is declared already. Lets a screen check all its routes before declaring any.
void checkRoute(const RouteDef& route);
// Adds a screen's route to the program's routes; a route checkRoute refuses is a programming
// error and throws.
void declareRoute(RouteDef route);
// Every declared route, in declaration order.
const RouteList& declaredRoutes();

// Matches a pattern against a path: equal segment counts, ":name" takes one segment.
bool matchPattern(const QString& pattern, const QString& path, QHash<QString, QString>* params = nullptr);
// The route of `routes` whose pattern matches the location's path, or an empty match (not
// found). When several match, the one with a fixed segment where the others take a parameter
// wins, at the first segment where they differ, so the order of declaration does not matter.
RouteMatch matchRouteIn(const RouteList& routes, const QString& location);
// The same over the declared routes.
RouteMatch matchRoute(const QString& location);
// The access rule that governs a path of `routes`: that of the route it matches, else that of
// the most specific route it lies under (a deeper path shares its parent's rule), or none when
// it lies under no route. Only the route's own path is public: a path under it is not.
std::optional<Access> accessFor(const RouteList& routes, const QString& path);
// The back target of a matched route, or none when it has no back target.
std::optional<QString> backTargetFor(const RouteMatch& match);

}  // namespace zanvo::nav
