// The staff area's screens: the owner's staff list and every user's own profile.
#include "features/staff/ProfileScreen.h"
#include "features/staff/SalespersonsScreen.h"
#include "ui/screens/ScreenRegistry.h"

namespace zanvo::features {

ZANVO_REGISTER_SCREENS(staff) {
  registry.addScreen("SalespersonsScreen", [](ui::ScreenContext& ctx) -> QWidget* { return new SalespersonsScreen(ctx); });
  registry.addScreen("ProfileScreen", [](ui::ScreenContext& ctx) -> QWidget* { return new ProfileScreen(ctx); });
}

}  // namespace zanvo::features
