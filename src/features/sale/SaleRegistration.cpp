// The counter's screens.
#include "features/sale/NewSaleScreen.h"
#include "ui/screens/ScreenRegistry.h"

namespace zanvo::features {

// The string is the registry's key; the factory builds a new screen per call.
ZANVO_REGISTER_SCREENS(sale) {
  registry.addScreen("NewSaleScreen", [](ui::ScreenContext& ctx) -> QWidget* { return new NewSaleScreen(ctx); });
}

}  // namespace zanvo::features
