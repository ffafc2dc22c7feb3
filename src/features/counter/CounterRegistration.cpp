// The counter's screens.
#include "core/auth/Roles.h"
#include "core/navigation/Routes.h"
#include "features/counter/NewSaleScreen.h"
#include "ui/screens/ScreenRegistry.h"

namespace zanvo::features {

// Opening the screen takes a signed-in user with the salesCreate permission. The factory passes no
// parent, so the caller has to place the widget it gets.
ZANVO_REGISTER_SCREENS(counter) {
  registry.addScreen("NewSaleScreen",
                     {{.pattern = routes::pattern::newSale, .access = nav::access::signedIn(perm::salesCreate)}},
                     [](ui::ScreenContext& ctx) -> QWidget* { return new NewSaleScreen(ctx); });
}

}  // namespace zanvo::features
