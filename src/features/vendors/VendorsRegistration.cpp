// The vendors area's screens: the hub and vendor list, the vendor, receiving, its slip and
// paying a vendor.
#include "features/vendors/ReceiveCartScreen.h"
#include "features/vendors/ReceiveRawScreen.h"
#include "features/vendors/ReceivingSlipScreen.h"
#include "features/vendors/RecordVendorPaymentScreen.h"
#include "features/vendors/VendorDetailScreen.h"
#include "features/vendors/VendorsHubScreen.h"
#include "ui/screens/ScreenRegistry.h"

namespace zanvo::features {

ZANVO_REGISTER_SCREENS(vendors) {
  registry.addScreen("VendorsHubScreen", [](ui::ScreenContext& ctx) -> QWidget* {
    return new VendorsHubScreen(ctx, ctx.match.route ? ctx.match.route->initialTab : 0);
  });
  registry.addScreen("VendorDetailScreen", [](ui::ScreenContext& ctx) -> QWidget* { return new VendorDetailScreen(ctx); });
  registry.addScreen("ReceiveCartScreen", [](ui::ScreenContext& ctx) -> QWidget* { return new ReceiveCartScreen(ctx); });
  registry.addScreen("ReceivingSlipScreen", [](ui::ScreenContext& ctx) -> QWidget* { return new ReceivingSlipScreen(ctx); });
  registry.addScreen("ReceiveRawScreen", [](ui::ScreenContext& ctx) -> QWidget* { return new ReceiveRawScreen(ctx); });
  registry.addScreen("RecordVendorPaymentScreen",
                     [](ui::ScreenContext& ctx) -> QWidget* { return new RecordVendorPaymentScreen(ctx); });
}

}  // namespace zanvo::features
