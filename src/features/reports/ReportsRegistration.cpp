// The reports area's screen: "/reports".
#include "features/reports/ReportsScreen.h"
#include "ui/screens/ScreenRegistry.h"

namespace zanvo::features::reports {

ZANVO_REGISTER_SCREENS(reports) {
  registry.addScreen("ReportsScreen", [](ui::ScreenContext& ctx) -> QWidget* { return new ReportsScreen(ctx); });
}

}  // namespace zanvo::features::reports
