// The home dashboard at "/home".
#include "core/navigation/Routes.h"
#include "features/dashboard/DashboardScreen.h"
#include "ui/screens/ScreenRegistry.h"

namespace zanvo::features {

// Puts the home dashboard in the screen registry: its route pattern, the notSalesperson access
// rule, a place inside the shell, a primary menu entry and the factory that creates the page under
// the context's page parent.
ZANVO_REGISTER_SCREENS(dashboard) {
  registry.addScreen(
      "DashboardScreen",
      {{.pattern = routes::pattern::home,
        .access = nav::access::notSalesperson(),
        .inShell = true,
        .menu =
            nav::MenuEntry{.section = nav::NavSection::primary, .order = 10, .icon = "home", .labelKey = "nav.home"}}},
      [](ui::ScreenContext& ctx) -> QWidget* { return new dashboard::DashboardScreen(ctx, ctx.pageParent); });
}

}  // namespace zanvo::features
