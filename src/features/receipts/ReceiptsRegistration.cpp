#include "features/receipts/ReceiptScreen.h"
#include "ui/screens/ScreenRegistry.h"

namespace zanvo::features {

ZANVO_REGISTER_SCREENS(receipts) {
  registry.addScreen("ReceiptScreen", [](ui::ScreenContext& ctx) -> QWidget* { return new ReceiptScreen(ctx); });
}

}  // namespace zanvo::features
