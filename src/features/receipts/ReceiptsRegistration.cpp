/*
 * Registers the receipt page for signed-in users under its route pattern, with back fixed to the
 * sales list, and builds a new screen from the context it is given.
 */
#include "core/navigation/Routes.h"
#include "features/receipts/ReceiptScreen.h"
#include "ui/screens/ScreenRegistry.h"

namespace zanvo::features {

ZANVO_REGISTER_SCREENS(receipts) {
  registry.addScreen("ReceiptScreen",
                     {{.pattern = routes::pattern::receipt,
                       .access = nav::access::signedIn(),
                       .back = nav::BackRule::fixed,
                       .backFixed = routes::sales()}},
                     [](ui::ScreenContext& ctx) -> QWidget* { return new ReceiptScreen(ctx); });
}

}  // namespace zanvo::features
