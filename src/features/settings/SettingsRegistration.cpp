// The settings area's screens: general settings, printer setup, language, categories, about.
#include "core/auth/Roles.h"
#include "core/navigation/Routes.h"
#include "features/settings/AboutScreen.h"
#include "features/settings/CategoriesScreen.h"
#include "features/settings/LanguageScreen.h"
#include "features/settings/PrinterScreen.h"
#include "features/settings/SettingsScreen.h"
#include "ui/screens/ScreenRegistry.h"

namespace zanvo::features {

// Each entry joins a screen name, its route record and a factory that creates the screen from the
// context. The records use designated initialisers, which must follow the order in which the
// fields are declared; a field left out keeps its default.
ZANVO_REGISTER_SCREENS(settings) {
  // The permission is given twice, once for opening the route and once for the menu entry, so a
  // change to one does not carry over to the other.
  registry.addScreen("SettingsScreen",
                     {{.pattern = routes::pattern::settings,
                       .access = nav::access::notSalesperson(perm::settingsManage),
                       .inShell = true,
                       .menu = nav::MenuEntry{.section = nav::NavSection::settings,
                                              .order = 10,
                                              .icon = "tune",
                                              .labelKey = "nav.generalSettings",
                                              .permission = QString(perm::settingsManage)}}},
                     [](ui::ScreenContext& ctx) -> QWidget* { return new SettingsScreen(ctx); });
  // Has no menu entry of its own; its fixed back rule leads to the general settings route.
  registry.addScreen("PrinterScreen",
                     {{.pattern = routes::pattern::printer,
                       .access = nav::access::notSalesperson(perm::settingsManage),
                       .inShell = true,
                       .back = nav::BackRule::fixed,
                       .backFixed = routes::settings()}},
                     [](ui::ScreenContext& ctx) -> QWidget* { return new PrinterScreen(ctx); });
  // The only one of the five that asks just for a signed-in user, so salespersons can change the
  // language too. Its menu entry accordingly names no permission.
  registry.addScreen(
      "LanguageScreen",
      {{.pattern = routes::pattern::language,
        .access = nav::access::signedIn(),
        .inShell = true,
        .menu =
            nav::MenuEntry{
                .section = nav::NavSection::settings, .order = 40, .icon = "language", .labelKey = "nav.language"}}},
      [](ui::ScreenContext& ctx) -> QWidget* { return new LanguageScreen(ctx); });
  // Closed to salespersons but tied to no particular permission, and listed in the footer section
  // instead of among the settings.
  registry.addScreen(
      "AboutScreen",
      {{.pattern = routes::pattern::about,
        .access = nav::access::notSalesperson(),
        .inShell = true,
        .menu =
            nav::MenuEntry{
                .section = nav::NavSection::footer, .order = 10, .icon = "info_outline", .labelKey = "nav.about"}}},
      [](ui::ScreenContext& ctx) -> QWidget* { return new AboutScreen(ctx); });
  // Has both a menu entry and a fixed way back to general settings. Its order of 20 lies between
  // the 10 and 40 of the other entries in that section, although it is registered last.
  registry.addScreen("CategoriesScreen",
                     {{.pattern = routes::pattern::categories,
                       .access = nav::access::notSalesperson(perm::settingsManage),
                       .inShell = true,
                       .back = nav::BackRule::fixed,
                       .backFixed = routes::settings(),
                       .menu = nav::MenuEntry{.section = nav::NavSection::settings,
                                              .order = 20,
                                              .icon = "folder_outlined",
                                              .labelKey = "nav.categories",
                                              .permission = QString(perm::productsManage)}}},
                     [](ui::ScreenContext& ctx) -> QWidget* { return new CategoriesScreen(ctx); });
}

}  // namespace zanvo::features
