/*
 * Registers factories for the sales history and sale detail screens under their names; each call
 * builds a new screen from the context.
 */
#include "features/sales/SaleDetailScreen.h"
#include "features/sales/SalesHistoryScreen.h"
#include "ui/screens/ScreenRegistry.h"

namespace zanvo::features {

ZANVO_REGISTER_SCREENS(sales) {
  registry.addScreen("SalesHistoryScreen", [](ui::ScreenContext& ctx) -> QWidget* { return new SalesHistoryScreen(ctx); });
  registry.addScreen("SaleDetailScreen", [](ui::ScreenContext& ctx) -> QWidget* { return new SaleDetailScreen(ctx); });
}

}  // namespace zanvo::features
