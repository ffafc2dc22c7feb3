// The stock screens.
#include "features/stock/ArchiveScreen.h"
#include "features/stock/DealsScreen.h"
#include "features/stock/MorningRatesScreen.h"
#include "features/stock/ProductFormScreen.h"
#include "features/stock/ReceiptsHistoryScreen.h"
#include "features/stock/StockAdjustScreen.h"
#include "features/stock/StockOverviewScreen.h"
#include "ui/screens/ScreenRegistry.h"

namespace zanvo::features::stock {

ZANVO_REGISTER_SCREENS(stock) {
  registry.addScreen("ProductFormScreen", [](ui::ScreenContext& ctx) -> QWidget* { return new ProductFormScreen(ctx); });
  registry.addScreen("StockOverviewScreen", [](ui::ScreenContext& ctx) -> QWidget* { return new StockOverviewScreen(ctx); });
  registry.addScreen("DealsScreen", [](ui::ScreenContext& ctx) -> QWidget* { return new DealsScreen(ctx); });
  registry.addScreen("MorningRatesScreen", [](ui::ScreenContext& ctx) -> QWidget* { return new MorningRatesScreen(ctx); });
  registry.addScreen("ArchiveScreen", [](ui::ScreenContext& ctx) -> QWidget* { return new ArchiveScreen(ctx); });
  registry.addScreen("ReceiptsHistoryScreen", [](ui::ScreenContext& ctx) -> QWidget* { return new ReceiptsHistoryScreen(ctx); });
  registry.addScreen("StockAdjustScreen", [](ui::ScreenContext& ctx) -> QWidget* { return new StockAdjustScreen(ctx); });
}

}  // namespace zanvo::features::stock
