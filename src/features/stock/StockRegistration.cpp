// The stock screens.
#include "features/stock/ProductFormScreen.h"
#include "features/stock/StockAdjustScreen.h"
#include "features/stock/StockOverviewScreen.h"
#include "ui/screens/ScreenRegistry.h"

namespace zanvo::features::stock {

ZANVO_REGISTER_SCREENS(stock) {
  registry.addScreen("ProductFormScreen", [](ui::ScreenContext& ctx) -> QWidget* { return new ProductFormScreen(ctx); });
  registry.addScreen("StockOverviewScreen", [](ui::ScreenContext& ctx) -> QWidget* { return new StockOverviewScreen(ctx); });
  registry.addScreen("StockAdjustScreen", [](ui::ScreenContext& ctx) -> QWidget* { return new StockAdjustScreen(ctx); });
}

}  // namespace zanvo::features::stock
