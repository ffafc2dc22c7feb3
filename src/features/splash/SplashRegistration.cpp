// The screens shown instead of a page: the splash, the first sync, and the two start-up
// screens shown when the program cannot run (they get their one action from start-up).
#include "core/navigation/Routes.h"
#include "features/splash/SplashScreens.h"
#include "features/splash/StartupScreens.h"
#include "ui/screens/ScreenRegistry.h"

namespace zanvo::features {

ZANVO_REGISTER_SCREENS(splash) {
  // The splash is the one screen here given a route, open before sign-in; the other three are
  // registered by id alone.
  registry.addScreen(ui::screen::splash, {{.pattern = routes::pattern::splash, .access = nav::access::beforeSignIn()}},
                     [](ui::ScreenContext&) -> QWidget* { return new SplashScreen; });
  registry.addScreen(ui::screen::firstSync, [](ui::ScreenContext&) -> QWidget* { return new FirstSyncScreen; });
  registry.addScreen(ui::screen::localDbError, [](ui::ScreenContext& ctx) -> QWidget* {
    // The readOnly flag wins over the named variant: readOnly true with "diskFull" gives the
    // read-only screen. A missing or unknown name falls through to damaged.
    const QString kind = ctx.args.value("variant").toString();
    const auto variant = ctx.args.value("readOnly").toBool() || kind == "readOnly"
                             ? LocalDbErrorScreen::Variant::readOnly
                         : kind == "failed"   ? LocalDbErrorScreen::Variant::failed
                         : kind == "diskFull" ? LocalDbErrorScreen::Variant::diskFull
                                              : LocalDbErrorScreen::Variant::damaged;
    LocalDbErrorScreen::Details details;
    details.dbPath = ctx.args.value("dbPath").toString();
    details.asideName = ctx.args.value("asideName").toString();
    // Missing counts read as 0, while a missing unsentComplete reads as true, so a count is taken
    // as complete unless the caller says otherwise.
    details.unsent.found = ctx.args.value("unsentFound").toLongLong();
    details.unsent.carried = ctx.args.value("unsentCarried").toLongLong();
    details.unsent.complete = ctx.args.value("unsentComplete", true).toBool();
    return new LocalDbErrorScreen(variant, ctx.args.value("errorText").toString(), details, ctx.onAction);
  });
  // Like the database error screen, it gets ctx.onAction from whoever creates it, so the
  // registration does not need to know what the action does.
  registry.addScreen(ui::screen::alreadyOpen,
                     [](ui::ScreenContext& ctx) -> QWidget* { return new AlreadyOpenScreen(ctx.onAction); });
}

}  // namespace zanvo::features
