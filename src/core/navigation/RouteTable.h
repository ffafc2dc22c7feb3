#pragma once
// The route table as data: every location pattern, the screen it shows, whether it lies
// inside the application shell, and where a back request on it leads. The app layer maps
// each screen name to a widget; matching and back targets are decided here.
#include "core/navigation/Location.h"

#include <QHash>
#include <QString>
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

struct RouteDef {
  QString pattern;   // "/sale/:id/detail"
  QString screen;    // "SaleDetailScreen"
  bool inShell = false;
  BackRule back = BackRule::none;
  QString backFixed{};  // the fixed target or fallback
  int initialTab = 0;  // the vendors hub shows two routes on different tabs
};

struct RouteMatch {
  const RouteDef* route = nullptr;
  QHash<QString, QString> params;  // path parameters
  Location location;
  explicit operator bool() const { return route != nullptr; }
  QString param(const QString& name) const { return params.value(name); }
};

// Top-level routes first, then the shell routes, each list in matching order.
const std::vector<RouteDef>& topLevelRoutes();
const std::vector<RouteDef>& shellRoutes();

// Matches a pattern against a path: equal segment counts, ":name" takes one segment.
bool matchPattern(const QString& pattern, const QString& path, QHash<QString, QString>* params = nullptr);
// The first route whose pattern matches the location's path, or an empty match (not found).
RouteMatch matchRoute(const QString& location);
// The back target of a matched route, or none when it has no back target.
std::optional<QString> backTargetFor(const RouteMatch& match);

}  // namespace zanvo::nav
