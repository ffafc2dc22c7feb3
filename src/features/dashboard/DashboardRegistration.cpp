// The home dashboard at "/home".
#include "features/dashboard/DashboardScreen.h"
#include "ui/screens/ScreenRegistry.h"

namespace zanvo::features {

ZANVO_REGISTER_SCREENS(dashboard) {
  registry.addScreen("DashboardScreen",
                     [](ui::ScreenContext& ctx) -> QWidget* { return new dashboard::DashboardScreen(ctx); });
}

}  // namespace zanvo::features
