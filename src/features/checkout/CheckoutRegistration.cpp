// Checkout, opened over the new-sale screen.
#include "features/checkout/CheckoutScreen.h"
#include "ui/screens/ScreenRegistry.h"

namespace zanvo::features {

ZANVO_REGISTER_SCREENS(checkout) {
  registry.addScreen("CheckoutScreen", [](ui::ScreenContext& ctx) -> QWidget* { return new CheckoutScreen(ctx); });
}

}  // namespace zanvo::features
