// The sign-in screens of the router's top level.
#include "data/session/Session.h"
#include "features/auth/LoginScreen.h"
#include "ui/router/Router.h"
#include "ui/screens/ScreenRegistry.h"

namespace zanvo::features {

ZANVO_REGISTER_SCREENS(auth) {
  registry.addScreen("LoginScreen", [](ui::ScreenContext& ctx) -> QWidget* {
    state::ProviderContainer* container = ctx.container;
    ui::Router* router = ctx.router;
    return new LoginScreen(
        [container, router] {
          // The new user's row decides the shop and the role; read them afresh.
          container->invalidate(currentShopIdProvider);
          container->invalidate(currentUserRowProvider);
          router->go("/home");
        },
        [router] { router->go("/onboarding/signup"); });
  });
  registry.addScreen("AccountDisabledScreen", [](ui::ScreenContext& ctx) -> QWidget* {
    ui::Router* router = ctx.router;
    return new AccountDisabledScreen([router] { router->go("/login"); });
  });
}

}  // namespace zanvo::features
