// Checkout, opened over the new-sale screen.
#include "core/auth/Roles.h"
#include "core/navigation/Routes.h"
#include "features/checkout/CheckoutScreen.h"
#include "ui/screens/ScreenRegistry.h"

namespace zanvo::features {

// Requires a signed-in user with the salesCreate permission. The fixed back rule leads to the
// new-sale route however checkout was reached, so going back doesn't depend on the navigation
// history.
ZANVO_REGISTER_SCREENS(checkout) {
  registry.addScreen("CheckoutScreen",
                     {{.pattern = routes::pattern::checkout,
                       .access = nav::access::signedIn(perm::salesCreate),
                       .back = nav::BackRule::fixed,
                       .backFixed = routes::newSale()}},
                     [](ui::ScreenContext& ctx) -> QWidget* { return new CheckoutScreen(ctx); });
}

}  // namespace zanvo::features
