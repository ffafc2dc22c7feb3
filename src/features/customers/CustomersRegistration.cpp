// The customers list with its add sheet.
#include "core/auth/Roles.h"
#include "core/navigation/Routes.h"
#include "features/customers/CustomersScreen.h"
#include "ui/screens/ScreenRegistry.h"

namespace zanvo::features {

// Ties the customers route to its screen, with a menu entry in the sales management section. The
// route's access rule and the menu entry both name perm::customersManage, so change them together
// or the menu and the route will disagree about who may enter.
ZANVO_REGISTER_SCREENS(customers) {
  registry.addScreen("CustomersScreen",
                     {{.pattern = routes::pattern::customers,
                       .access = nav::access::notSalesperson(perm::customersManage),
                       .inShell = true,
                       .menu = nav::MenuEntry{.section = nav::NavSection::salesManagement,
                                              .order = 20,
                                              .icon = "people",
                                              .labelKey = "nav.customers",
                                              .permission = QString(perm::customersManage)}}},
                     [](ui::ScreenContext& ctx) -> QWidget* { return new CustomersScreen(ctx); });
}

}  // namespace zanvo::features
