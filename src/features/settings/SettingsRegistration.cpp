// The settings area's screens: general settings, printer setup, language, categories, about.
#include "features/settings/AboutScreen.h"
#include "features/settings/CategoriesScreen.h"
#include "features/settings/LanguageScreen.h"
#include "features/settings/PrinterScreen.h"
#include "features/settings/SettingsScreen.h"
#include "ui/screens/ScreenRegistry.h"

namespace zanvo::features {

ZANVO_REGISTER_SCREENS(settings) {
  registry.addScreen("SettingsScreen", [](ui::ScreenContext& ctx) -> QWidget* { return new SettingsScreen(ctx); });
  registry.addScreen("PrinterScreen", [](ui::ScreenContext& ctx) -> QWidget* { return new PrinterScreen(ctx); });
  registry.addScreen("LanguageScreen", [](ui::ScreenContext& ctx) -> QWidget* { return new LanguageScreen(ctx); });
  registry.addScreen("AboutScreen", [](ui::ScreenContext& ctx) -> QWidget* { return new AboutScreen(ctx); });
  registry.addScreen("CategoriesScreen", [](ui::ScreenContext& ctx) -> QWidget* { return new CategoriesScreen(ctx); });
}

}  // namespace zanvo::features
