/*
 * Keeps the program's routes in one store and answers which route, access rule and back target
 * belong to a path. Paths and patterns are compared segment by segment, and moreSpecific settles
 * ties between patterns of equal length. Matching a screen needs the full path, while accessFor
 * also accepts a route that is only the start of it. A match points into the list it was found in,
 * so that list must outlive it.
 */
#include "core/navigation/RouteTable.h"

#include <QStringList>
#include <stdexcept>

namespace zanvo::nav {

namespace {
RouteList& routeStore() {
  // Built on first use, so a route may be declared while other static objects are still being
  // initialised.
  static RouteList routes;
  return routes;
}

// True when pattern `a` is the more specific of two patterns that both match one path.
bool moreSpecific(const QString& a, const QString& b) {
  const QStringList as = a.split('/');
  const QStringList bs = b.split('/');
  // For "/vendors/receipt/payment", "/vendors/receipt/:receiptId" beats
  // "/vendors/:vendorId/payment": they first differ in kind at the third segment, where the former
  // is fixed.
  for (qsizetype i = 0; i < as.size() && i < bs.size(); ++i) {
    const bool aParam = as[i].startsWith(':');
    const bool bParam = bs[i].startsWith(':');
    if (aParam != bParam) return bParam;
  }
  return false;
}
}  // namespace

void checkRoute(const RouteDef& route) {
  if (route.screen.isEmpty()) throw std::logic_error("route without a screen: " + route.pattern.toStdString());
  if (!route.access) throw std::logic_error("route without an access rule: " + route.pattern.toStdString());
  for (const RouteDef& r : routeStore())
    if (r.pattern == route.pattern) throw std::logic_error("route declared twice: " + route.pattern.toStdString());
}

void declareRoute(RouteDef route) {
  checkRoute(route);
  routeStore().push_back(std::move(route));
}

const RouteList& declaredRoutes() { return routeStore(); }

bool matchPattern(const QString& pattern, const QString& path, QHash<QString, QString>* params) {
  const QStringList ps = pattern.split('/');
  const QStringList xs = path.split('/');
  // The split keeps empty parts, so "/stock/" has three segments and does not match "/stock".
  if (ps.size() != xs.size()) return false;
  QHash<QString, QString> found;
  for (qsizetype i = 0; i < ps.size(); ++i) {
    if (ps[i].startsWith(':')) {
      if (xs[i].isEmpty()) return false;
      found.insert(ps[i].mid(1), xs[i]);
    } else if (ps[i] != xs[i]) {
      return false;
    }
  }
  // Written only on a full match, replacing the old contents, so a caller's hash never holds
  // parameters of a failed pattern.
  if (params) *params = found;
  return true;
}

RouteMatch matchRouteIn(const RouteList& routes, const QString& location) {
  RouteMatch m;
  m.location = Location::parse(location);
  QHash<QString, QString> params;
  for (const RouteDef& r : routes) {
    if (!matchPattern(r.pattern, m.location.path, &params)) continue;
    if (!m.route || moreSpecific(r.pattern, m.route->pattern)) {
      m.route = &r;
      m.params = params;
    }
  }
  return m;
}

RouteMatch matchRoute(const QString& location) { return matchRouteIn(declaredRoutes(), location); }

std::optional<Access> accessFor(const RouteList& routes, const QString& path) {
  const QStringList xs = path.split('/');
  const RouteDef* best = nullptr;
  qsizetype bestDepth = 0;
  for (const RouteDef& r : routes) {
    const QStringList ps = r.pattern.split('/');
    // Compares the pattern with as many leading segments of the path. "/" splits into two empty
    // segments, so it is not a parent of "/stock".
    if (ps.size() > xs.size() || !matchPattern(r.pattern, xs.mid(0, ps.size()).join('/'))) continue;
    const bool deeper = ps.size() > bestDepth;
    // With "/stock" and "/stock/:id/edit" declared, "/stock/7/edit/x" takes the latter's rule,
    // four segments against two.
    if (!best || deeper || (ps.size() == bestDepth && moreSpecific(r.pattern, best->pattern))) {
      best = &r;
      bestDepth = ps.size();
    }
  }
  if (!best || !best->access) return std::nullopt;
  Access rule = *best->access;
  // The rule is a copy, so closing it for deeper paths leaves the declared route unchanged.
  if (bestDepth != xs.size()) rule.isPublic = false;
  return rule;
}

std::optional<QString> backTargetFor(const RouteMatch& match) {
  if (!match.route) return std::nullopt;
  switch (match.route->back) {
    case BackRule::none: return std::nullopt;
    case BackRule::fixed: return match.route->backFixed;
    case BackRule::vendorPage: return "/vendors/" + match.param("vendorId");
    case BackRule::originOrFixed: return backOrigin(match.location, match.route->backFixed);
    case BackRule::ledgerWithOrigin: {
      std::optional<QString> from;
      if (match.location.params.contains("from")) from = match.location.params.value("from");
      return withOrigin("/udhari/" + match.param("customerId"), from);
    }
  }
  return std::nullopt;
}

}  // namespace zanvo::nav
