#pragma once
// A screen's route facts as one declaration: its location pattern, whether it lies inside the
// application shell, where a back request on it leads and its sidebar entry. Each feature
// declares its own screens when it registers them (ui/screens/ScreenRegistry.h); the router,
// the root view and the sidebar read the declared routes from here.
#include "core/navigation/Location.h"

#include <QHash>
#include <QString>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace zanvo::nav {

enum class BackRule {
  none,            // ordinary back handling
  fixed,           // a constant location
  vendorPage,      // "/vendors/" + vendorId
  originOrFixed,   // the allowed "from" origin, else the fixed location
  ledgerWithOrigin // "/udhari/" + customerId with this location's allowed origin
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

struct RouteDef {
  QString pattern;  // "/sale/:id/detail"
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

// Adds a screen's route to the program's routes. A second route with the same pattern, or one
// without a screen name, is a programming error and throws.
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
// The back target of a matched route, or none when it has no back target.
std::optional<QString> backTargetFor(const RouteMatch& match);

}  // namespace zanvo::nav
