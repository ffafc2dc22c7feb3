#include "core/navigation/NavRegistry.h"
#include "core/navigation/Location.h"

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

const std::vector<NavSection>& allNavSections() {
  static const std::vector<NavSection> all = {NavSection::primary, NavSection::salesManagement, NavSection::addOns,
                                              NavSection::settings, NavSection::footer};
  return all;
}

bool NavItem::isVisibleFor(AppRole role, NavVertical vertical, bool dealsEnabled,
                           const std::function<bool(AppRole, const QString&)>& hasPermission) const {
  if (permission && !(hasPermission && hasPermission(role, *permission))) return false;
  if (predicate && !predicate(vertical, dealsEnabled)) return false;
  return true;
}

const std::vector<NavItem>& navRegistry() {
  using S = NavSection;
  static const auto dealsOnly = [](NavVertical, bool deals) { return deals; };
  static const auto retailOnly = [](NavVertical v, bool) { return v == NavVertical::retail; };
  static const std::vector<NavItem> items = {
      {"/home", "home", S::primary, "nav.home", {}, std::nullopt, {}},
      {"/stock", "inventory_2", S::primary, "nav.stock", "nav.menu", QString("products.manage"), {}},
      {"/udhari", "account_balance_wallet", S::primary, "nav.receivables", {}, std::nullopt, {}},
      {"/reports", "bar_chart", S::primary, "nav.reports", {}, QString("reports.view_all"), {}},
      {"/sales", "receipt_long", S::salesManagement, "nav.salesHistory", {}, std::nullopt, {}},
      {"/customers", "people", S::salesManagement, "nav.customers", {}, QString("customers.manage"), {}},
      {"/deals", "local_offer", S::salesManagement, "nav.deals", {}, QString("products.manage"), dealsOnly},
      {"/expenses", "payments_outlined", S::addOns, "nav.expenses", {}, QString("expenses.manage"), {}},
      {"/vendors", "local_shipping", S::addOns, "nav.vendors", {}, QString("vendors.manage"), {}},
      {"/settings", "tune", S::settings, "nav.generalSettings", {}, QString("settings.manage"), {}},
      {"/settings/categories", "folder_outlined", S::settings, "nav.categories", {}, QString("products.manage"), {}},
      {"/salespersons", "admin_panel_settings", S::settings, "nav.salespersons", {}, QString("users.manage"), {}},
      {"/language", "language", S::settings, "nav.language", {}, std::nullopt, {}},
      {"/morning-rates", "wb_sunny", S::settings, "nav.morningRates", {}, QString("products.manage"), retailOnly},
      {"/about", "info_outline", S::footer, "nav.about", {}, std::nullopt, {}},
  };
  return items;
}

std::vector<const NavItem*> visibleNavItems(const NavContext& ctx) {
  std::vector<const NavItem*> out;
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
    if (!g.items.empty()) groups.push_back(std::move(g));
  }
  return groups;
}

const NavItem* currentNavItem(const QString& path) {
  // Places with no entry of their own that live under another entry's screen: the raw items
  // are a tab of the vendors hub, so the sidebar marks "Vendors" there.
  static const std::vector<std::pair<QString, QString>> hostedBy = {{"/raw-items", "/vendors"}};
  QString at = path;
  for (const auto& [place, host] : hostedBy)
    if (isAtOrUnder(path, place)) at = host;
  const NavItem* best = nullptr;
  for (const NavItem& item : navRegistry()) {
    if (!isAtOrUnder(at, item.path)) continue;
    if (!best || item.path.size() > best->path.size()) best = &item;
  }
  return best;
}

}  // namespace zanvo::nav
