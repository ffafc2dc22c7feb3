// The stock screens.
#include "core/auth/Roles.h"
#include "core/navigation/Routes.h"
#include "features/stock/ArchiveScreen.h"
#include "features/stock/DealsScreen.h"
#include "features/stock/MorningRatesScreen.h"
#include "features/stock/ProductFormScreen.h"
#include "features/stock/ReceiptsHistoryScreen.h"
#include "features/stock/StockAdjustScreen.h"
#include "features/stock/StockOverviewScreen.h"
#include "ui/screens/ScreenRegistry.h"

namespace zanvo::features::stock {

// Each call gives the registry a name, one or more route entries and a factory. The factories pass
// no parent to the widget they create, so whoever calls one has to take it over. The entries here
// come in two kinds: pages in the shell with a menu entry, and pages with a fixed back route. No
// entry has both.
ZANVO_REGISTER_SCREENS(stock) {
  // Both patterns share one factory, which hands over nothing but the context, so the form can
  // tell a new product from an edited one only through that. Both entries go back to the stock
  // overview.
  registry.addScreen("ProductFormScreen",
                     {{.pattern = routes::pattern::productNew,
                       .access = nav::access::notSalesperson(perm::productsManage),
                       .back = nav::BackRule::fixed,
                       .backFixed = routes::stock()},
                      {.pattern = routes::pattern::productEdit,
                       .access = nav::access::notSalesperson(perm::productsManage),
                       .back = nav::BackRule::fixed,
                       .backFixed = routes::stock()}},
                     [](ui::ScreenContext& ctx) -> QWidget* { return new ProductFormScreen(ctx); });
  // The permission stands twice, once in the route's access and once in the menu entry. Change the
  // two together, or the menu and the route will follow different permissions.
  registry.addScreen("StockOverviewScreen",
                     {{.pattern = routes::pattern::stock,
                       .access = nav::access::notSalesperson(perm::productsManage),
                       .inShell = true,
                       .menu = nav::MenuEntry{.section = nav::NavSection::primary,
                                              .order = 20,
                                              .icon = "inventory_2",
                                              .labelKey = "nav.stock",
                                              .permission = QString(perm::productsManage),
                                              .restaurantLabelKey = "nav.menu"}}},
                     [](ui::ScreenContext& ctx) -> QWidget* { return new StockOverviewScreen(ctx); });
  // The predicate ignores the business type and follows the deals switch alone. It belongs to the
  // menu entry; the route's access names only the permission.
  registry.addScreen(
      "DealsScreen",
      {{.pattern = routes::pattern::deals,
        .access = nav::access::notSalesperson(perm::productsManage),
        .inShell = true,
        .menu = nav::MenuEntry{.section = nav::NavSection::salesManagement,
                               .order = 30,
                               .icon = "local_offer",
                               .labelKey = "nav.deals",
                               .permission = QString(perm::productsManage),
                               .predicate = [](nav::NavVertical, bool dealsEnabled) { return dealsEnabled; }}}},
      [](ui::ScreenContext& ctx) -> QWidget* { return new DealsScreen(ctx); });
  // Here the predicate ignores the deals switch and accepts the retail type only, so the menu
  // entry is meant for no other type.
  registry.addScreen(
      "MorningRatesScreen",
      {{.pattern = routes::pattern::morningRates,
        .access = nav::access::notSalesperson(perm::productsManage),
        .inShell = true,
        .menu = nav::MenuEntry{.section = nav::NavSection::settings,
                               .order = 50,
                               .icon = "wb_sunny",
                               .labelKey = "nav.morningRates",
                               .permission = QString(perm::productsManage),
                               .predicate = [](nav::NavVertical v, bool) { return v == nav::NavVertical::retail; }}}},
      [](ui::ScreenContext& ctx) -> QWidget* { return new MorningRatesScreen(ctx); });
  // Has no menu entry; its fixed back route is the stock overview, whatever page led here.
  registry.addScreen("ArchiveScreen",
                     {{.pattern = routes::pattern::stockArchive,
                       .access = nav::access::notSalesperson(perm::productsManage),
                       .back = nav::BackRule::fixed,
                       .backFixed = routes::stock()}},
                     [](ui::ScreenContext& ctx) -> QWidget* { return new ArchiveScreen(ctx); });
  // Needs the receiving permission rather than the product one, and goes back to the vendors page,
  // unlike the other fixed routes here.
  registry.addScreen("ReceiptsHistoryScreen",
                     {{.pattern = routes::pattern::stockReceipts,
                       .access = nav::access::notSalesperson(perm::stockReceive),
                       .back = nav::BackRule::fixed,
                       .backFixed = routes::vendors()}},
                     [](ui::ScreenContext& ctx) -> QWidget* { return new ReceiptsHistoryScreen(ctx); });
  // Shares the receiving permission with the receipts history, but goes back to the stock
  // overview.
  registry.addScreen("StockAdjustScreen",
                     {{.pattern = routes::pattern::stockAdjust,
                       .access = nav::access::notSalesperson(perm::stockReceive),
                       .back = nav::BackRule::fixed,
                       .backFixed = routes::stock()}},
                     [](ui::ScreenContext& ctx) -> QWidget* { return new StockAdjustScreen(ctx); });
}

}  // namespace zanvo::features::stock
