/*
 * Registers the sales list and the sale detail, each with its route, its access rule and the
 * factory that builds the screen from a context.
 */
#include "core/navigation/Routes.h"
#include "features/saleshistory/SaleDetailScreen.h"
#include "features/saleshistory/SalesHistoryScreen.h"
#include "ui/screens/ScreenRegistry.h"

namespace zanvo::features {

ZANVO_REGISTER_SCREENS(saleshistory) {
  // Only this route has a menu entry; the detail needs a sale id and is reached from elsewhere.
  registry.addScreen("SalesHistoryScreen",
                     {{.pattern = routes::pattern::sales,
                       .access = nav::access::notSalesperson(),
                       .inShell = true,
                       .menu = nav::MenuEntry{.section = nav::NavSection::salesManagement,
                                              .order = 10,
                                              .icon = "receipt_long",
                                              .labelKey = "nav.salesHistory"}}},
                     [](ui::ScreenContext& ctx) -> QWidget* { return new SalesHistoryScreen(ctx); });
  // Open to anyone signed in, which is wider than the list's rule. The fixed way back is the sales
  // list, the same route SalesHistoryScreen passes along when it opens a sale.
  registry.addScreen("SaleDetailScreen",
                     {{.pattern = routes::pattern::saleDetail,
                       .access = nav::access::signedIn(),
                       .back = nav::BackRule::originOrFixed,
                       .backFixed = routes::sales()}},
                     [](ui::ScreenContext& ctx) -> QWidget* { return new SaleDetailScreen(ctx); });
}

}  // namespace zanvo::features
