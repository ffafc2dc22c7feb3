/*
 * Builds the menu from the declared routes and answers which entries a user sees and which one is
 * current. navRegistry collects and sorts the entries once; visibleNavItems filters them for a
 * context, and visibleNavSections groups the result. currentNavItem searches the whole registry,
 * so it can return an entry the user's own menu hides.
 */
#include "core/navigation/NavRegistry.h"
#include "core/navigation/Location.h"

#include <algorithm>

namespace zanvo::nav {

QString navSectionName(NavSection s) {
  switch (s) {
    case NavSection::primary: return "primary";
    case NavSection::salesManagement: return "salesManagement";
    case NavSection::addOns: return "addOns";
    case NavSection::settings: return "settings";
    case NavSection::footer: return "footer";
  }
  return {};
}

std::optional<NavSection> navSectionFromName(const QString& name) {
  // Comparing against navSectionName keeps both directions in step; the match is case-sensitive,
  // and an unknown name gives nullopt.
  for (NavSection s : allNavSections())
    if (navSectionName(s) == name) return s;
  return std::nullopt;
}

QString navSectionLabelKey(NavSection s) {
  switch (s) {
    case NavSection::salesManagement: return "nav.salesManagement";
    case NavSection::addOns: return "nav.addOns";
    case NavSection::settings: return "nav.settings";
    default: return {};
  }
}

QString navSectionIcon(NavSection s) {
  switch (s) {
    case NavSection::salesManagement: return "receipt_long";
    case NavSection::addOns: return "extension_outlined";
    case NavSection::settings: return "settings";
    default: return {};
  }
}

// This order is the order of the groups in the menu. A section left out here would not be shown,
// nor found by name.
const std::vector<NavSection>& allNavSections() {
  static const std::vector<NavSection> all = {NavSection::primary, NavSection::salesManagement, NavSection::addOns,
                                              NavSection::settings, NavSection::footer};
  return all;
}

bool NavItem::isVisibleFor(AppRole role, NavVertical vertical, bool dealsEnabled,
                           const std::function<bool(AppRole, const QString&)>& hasPermission) const {
  // An item that needs a permission stays hidden when no permission check was supplied, since
  // calling an empty std::function would throw.
  if (permission && !(hasPermission && hasPermission(role, *permission))) return false;
  if (predicate && !predicate(vertical, dealsEnabled)) return false;
  return true;
}

const std::vector<NavItem>& navRegistry() {
  // Built once, on first use: every feature has declared its routes before the program runs.
  static const std::vector<NavItem> items = [] {
    std::vector<const RouteDef*> entries;
    for (const RouteDef& r : declaredRoutes())
      if (r.menu) entries.push_back(&r);
    // Sections follow the enum's numeric order, then each entry's `order`; the stable sort leaves
    // equal entries as they were declared.
    std::stable_sort(entries.begin(), entries.end(), [](const RouteDef* a, const RouteDef* b) {
      if (a->menu->section != b->menu->section) return a->menu->section < b->menu->section;
      return a->menu->order < b->menu->order;
    });
    std::vector<NavItem> out;
    for (const RouteDef* r : entries) {
      const MenuEntry& m = *r->menu;
      out.push_back({r->pattern, m.icon, m.section, m.labelKey, m.restaurantLabelKey, m.permission, m.predicate});
    }
    return out;
  }();
  return items;
}

// The pointers lead into the registry's static vector, which does not change once built, so they
// stay valid after the call.
std::vector<const NavItem*> visibleNavItems(const NavContext& ctx) {
  std::vector<const NavItem*> out;
  // Until the role is known the menu is empty, rather than showing entries that might have to
  // vanish.
  if (!ctx.roleLoaded) return out;
  for (const NavItem& item : navRegistry())
    if (item.isVisibleFor(ctx.role, ctx.vertical, ctx.dealsEnabled, ctx.hasPermission)) out.push_back(&item);
  return out;
}

std::vector<NavGroup> visibleNavSections(const NavContext& ctx) {
  const auto items = visibleNavItems(ctx);
  std::vector<NavGroup> groups;
  for (NavSection s : allNavSections()) {
    NavGroup g{s, {}};
    for (const NavItem* item : items)
      if (item->section == s) g.items.push_back(item);
    // A section with no visible item gets no group, so no bare heading is left.
    if (!g.items.empty()) groups.push_back(std::move(g));
  }
  return groups;
}

const NavItem* currentNavItem(const QString& path) {
  // A place with no entry of its own that another entry's screen shows names that entry.
  QString at = path;
  // The loop does not stop at a match, so when several patterns fit the path, the last declared
  // one sets the host.
  for (const RouteDef& r : declaredRoutes())
    if (!r.menuHost.isEmpty() && isAtOrUnder(path, r.pattern)) at = r.menuHost;
  const NavItem* best = nullptr;
  for (const NavItem& item : navRegistry()) {
    if (!isAtOrUnder(at, item.path)) continue;
    // The longest path wins: with entries "/stock" and "/stock/new", the place "/stock/new/1"
    // belongs to the second. If nothing fits, the result is null.
    if (!best || item.path.size() > best->path.size()) best = &item;
  }
  return best;
}

}  // namespace zanvo::nav
