// The check for a newer version, run once when the program's window appears.
#include "features/update/UpdateDialog.h"
#include "ui/screens/ScreenRegistry.h"

namespace zanvo::features {

ZANVO_REGISTER_SCREENS(update) {
  registry.addAction(ui::action::updateCheck, [](ui::ScreenContext& ctx) {
    runUpdateCheckOnce(ctx.host, ctx.args.value("installedVersion").toString());
  });
}

}  // namespace zanvo::features
