// Global search, opened from the shell.
#include "features/search/GlobalSearchSheet.h"
#include "ui/router/Router.h"
#include "ui/screens/ScreenRegistry.h"

namespace zanvo::features {

// The action's callback copies the router pointer out of the context, because showGlobalSearch
// returns at once and a hit may be tapped long after ctx is gone.
ZANVO_REGISTER_SCREENS(search) {
  registry.addAction(ui::action::globalSearch, [](ui::ScreenContext& ctx) {
    ui::Router* router = ctx.router;
    showGlobalSearch(*ctx.container, [router](const QString& route) { router->push(route); });
  });
}

}  // namespace zanvo::features
