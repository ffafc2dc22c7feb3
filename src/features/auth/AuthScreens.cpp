// The sign-in screens of the router's top level.
#include "core/navigation/Routes.h"
#include "data/shared/Session.h"
#include "features/auth/LoginScreen.h"
#include "ui/router/Router.h"
#include "ui/screens/ScreenRegistry.h"

namespace zanvo::features {

// The callbacks run long after the build function has returned, so they copy the container and
// router pointers and don't hold on to the context reference.
ZANVO_REGISTER_SCREENS(auth) {
  registry.addScreen("LoginScreen", {{.pattern = routes::pattern::login, .access = nav::access::beforeSignIn()}},
                     [](ui::ScreenContext& ctx) -> QWidget* {
                       state::ProviderContainer* container = ctx.container;
                       ui::Router* router = ctx.router;
                       return new LoginScreen(
                           [container, router] {
                             // The new user's row decides the shop and the role; read them afresh.
                             container->invalidate(currentShopIdProvider);
                             container->invalidate(currentUserRowProvider);
                             // Must follow both invalidations, so that the home route is worked
                             // out from the new user's shop and role.
                             router->go(routes::home());
                           },
                           [router] { router->go(routes::signup()); });
                     });
  registry.addScreen("AccountDisabledScreen",
                     {{.pattern = routes::pattern::accountDisabled, .access = nav::access::signedIn()}},
                     [](ui::ScreenContext& ctx) -> QWidget* {
                       ui::Router* router = ctx.router;
                       // The screen calls this once the wipe and sign-out have finished. The login
                       // route is meant for users who aren't signed in, so going there earlier
                       // would come too soon.
                       return new AccountDisabledScreen([router] { router->go(routes::login()); });
                     });
}

}  // namespace zanvo::features
