// The reports area's screen: "/reports".
#include "core/auth/Roles.h"
#include "core/navigation/Routes.h"
#include "features/reports/ReportsScreen.h"
#include "ui/screens/ScreenRegistry.h"

namespace zanvo::features::reports {

// Registers one screen, shown inside the shell and listed in the primary menu section at order 40.
// The route's access rule and the menu entry name the same permission; change them together, or
// the menu and the route will disagree. The factory makes a new ReportsScreen from the given
// context.
ZANVO_REGISTER_SCREENS(reports) {
  registry.addScreen("ReportsScreen",
                     {{.pattern = routes::pattern::reports,
                       .access = nav::access::notSalesperson(perm::reportsViewAll),
                       .inShell = true,
                       .menu = nav::MenuEntry{.section = nav::NavSection::primary,
                                              .order = 40,
                                              .icon = "bar_chart",
                                              .labelKey = "nav.reports",
                                              .permission = QString(perm::reportsViewAll)}}},
                     [](ui::ScreenContext& ctx) -> QWidget* { return new ReportsScreen(ctx); });
}

}  // namespace zanvo::features::reports
