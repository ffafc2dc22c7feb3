// The staff area's screens: the owner's staff list and every user's own profile.
#include "core/auth/Roles.h"
#include "core/navigation/Routes.h"
#include "features/staff/ProfileScreen.h"
#include "features/staff/SalespersonsScreen.h"
#include "ui/screens/ScreenRegistry.h"

namespace zanvo::features {

ZANVO_REGISTER_SCREENS(staff) {
  // The same usersManage permission stands twice: in the access rule that guards the route and in
  // the menu entry. Change both together, or the menu and the route would disagree about who may
  // come here.
  registry.addScreen("SalespersonsScreen",
                     {{.pattern = routes::pattern::salespersons,
                       .access = nav::access::notSalesperson(perm::usersManage),
                       .inShell = true,
                       .menu = nav::MenuEntry{.section = nav::NavSection::settings,
                                              .order = 30,
                                              .icon = "admin_panel_settings",
                                              .labelKey = "nav.salespersons",
                                              .permission = QString(perm::usersManage)}}},
                     [](ui::ScreenContext& ctx) -> QWidget* { return new SalespersonsScreen(ctx); });
  // Asks for salesViewOwn instead of usersManage and gives no menu entry, so this registration
  // adds nothing to the settings section. A link to the profile has to come from elsewhere.
  registry.addScreen(
      "ProfileScreen",
      {{.pattern = routes::pattern::profile, .access = nav::access::signedIn(perm::salesViewOwn), .inShell = true}},
      [](ui::ScreenContext& ctx) -> QWidget* { return new ProfileScreen(ctx); });
}

}  // namespace zanvo::features
