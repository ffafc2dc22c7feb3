// The customers list with its add sheet.
#include "features/customers/CustomersScreen.h"
#include "ui/screens/ScreenRegistry.h"

namespace zanvo::features {

ZANVO_REGISTER_SCREENS(customers) {
  registry.addScreen("CustomersScreen", [](ui::ScreenContext& ctx) -> QWidget* { return new CustomersScreen(ctx); });
}

}  // namespace zanvo::features
