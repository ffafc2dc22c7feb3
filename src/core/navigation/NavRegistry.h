#pragma once
// The ordered list of places the sidebar and drawer offer, gathered from the menu entries of
// the declared routes, with the filters that decide what a user sees. What may be opened is the
// redirect's business, not this list's.
#include "core/navigation/Redirect.h"
#include "core/navigation/RouteTable.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace zanvo::nav {

QString navSectionName(NavSection s);                       // "salesManagement"
std::optional<NavSection> navSectionFromName(const QString& name);
QString navSectionLabelKey(NavSection s);                   // "nav.salesManagement", empty when none
QString navSectionIcon(NavSection s);                       // Material icon name, empty when none
inline bool navSectionIsCollapsible(NavSection s) { return !navSectionLabelKey(s).isEmpty(); }
const std::vector<NavSection>& allNavSections();

struct NavItem {
  QString path;
  QString icon;
  NavSection section;
  QString labelKey;            // catalogue key, e.g. "nav.stock"
  QString restaurantLabelKey;  // used instead for the restaurant vertical, when set
  std::optional<QString> permission;
  std::function<bool(NavVertical, bool dealsEnabled)> predicate;

  QString labelKeyFor(NavVertical v) const {
    return v == NavVertical::restaurant && !restaurantLabelKey.isEmpty() ? restaurantLabelKey : labelKey;
  }
  bool isVisibleFor(AppRole role, NavVertical vertical, bool dealsEnabled,
                    const std::function<bool(AppRole, const QString&)>& hasPermission) const;
};

struct NavGroup {
  NavSection section;
  std::vector<const NavItem*> items;
};

// Every declared menu entry, by section and then by its order within the section.
const std::vector<NavItem>& navRegistry();

struct NavContext {
  bool roleLoaded = false;
  AppRole role = AppRole::salesperson;
  NavVertical vertical = NavVertical::retail;
  bool dealsEnabled = true;
  std::function<bool(AppRole, const QString&)> hasPermission;
};

std::vector<const NavItem*> visibleNavItems(const NavContext& ctx);
std::vector<NavGroup> visibleNavSections(const NavContext& ctx);
// The registry entry the location belongs to (longest matching path), or none.
const NavItem* currentNavItem(const QString& path);

}  // namespace zanvo::nav
