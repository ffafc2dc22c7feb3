// The vendors area's screens: the hub and vendor list, the vendor, receiving, its slip and
// paying a vendor.
#include "core/auth/Roles.h"
#include "core/navigation/Routes.h"
#include "features/vendors/ReceiveCartScreen.h"
#include "features/vendors/ReceiveRawScreen.h"
#include "features/vendors/ReceivingSlipScreen.h"
#include "features/vendors/RecordVendorPaymentScreen.h"
#include "features/vendors/VendorDetailScreen.h"
#include "features/vendors/VendorsHubScreen.h"
#include "ui/screens/ScreenRegistry.h"

namespace zanvo::features {

// Each addScreen call joins a screen name, its route entries and a factory that returns a new
// widget built from the context. Every route here is closed to salespeople and also names a
// permission: productsManage for the two raw-item routes, vendorsManage for the rest. A new route
// needs its own access line, since nothing is shared between entries.
ZANVO_REGISTER_SCREENS(vendors) {
  // Two routes lead to this one screen and differ in the tab they open: the vendors route gives 0,
  // the raw items route gives 1. Only the first has a menu entry; the second names the vendors
  // route as its menuHost instead of adding an entry of its own.
  registry.addScreen("VendorsHubScreen",
                     {{.pattern = routes::pattern::vendors,
                       .access = nav::access::notSalesperson(perm::vendorsManage),
                       .inShell = true,
                       .initialTab = 0,
                       .menu = nav::MenuEntry{.section = nav::NavSection::addOns,
                                              .order = 20,
                                              .icon = "local_shipping",
                                              .labelKey = "nav.vendors",
                                              .permission = QString(perm::vendorsManage)}},
                      {.pattern = routes::pattern::rawItems,
                       .access = nav::access::notSalesperson(perm::productsManage),
                       .inShell = true,
                       .initialTab = 1,
                       .menuHost = routes::vendors()}},
                     [](ui::ScreenContext& ctx) -> QWidget* {
                       // The match may carry no route, in which case the hub opens on tab 0.
                       return new VendorsHubScreen(ctx, ctx.match.route ? ctx.match.route->initialTab : 0);
                     });
  // Back leads to the vendors route whichever page opened this one.
  registry.addScreen("VendorDetailScreen",
                     {{.pattern = routes::pattern::vendorDetail,
                       .access = nav::access::notSalesperson(perm::vendorsManage),
                       .inShell = true,
                       .back = nav::BackRule::fixed,
                       .backFixed = routes::vendors()}},
                     [](ui::ScreenContext& ctx) -> QWidget* { return new VendorDetailScreen(ctx); });
  // No backFixed is given, because the vendorPage rule decides where back leads.
  registry.addScreen("ReceiveCartScreen",
                     {{.pattern = routes::pattern::vendorReceive,
                       .access = nav::access::notSalesperson(perm::vendorsManage),
                       .inShell = true,
                       .back = nav::BackRule::vendorPage}},
                     [](ui::ScreenContext& ctx) -> QWidget* { return new ReceiveCartScreen(ctx); });
  // Back leads to the stock receipts, the page that the history button of the vendor list also
  // opens, and not to the vendors.
  registry.addScreen("ReceivingSlipScreen",
                     {{.pattern = routes::pattern::receivingSlip,
                       .access = nav::access::notSalesperson(perm::vendorsManage),
                       .inShell = true,
                       .back = nav::BackRule::fixed,
                       .backFixed = routes::stockReceipts()}},
                     [](ui::ScreenContext& ctx) -> QWidget* { return new ReceivingSlipScreen(ctx); });
  // The one entry here that leaves inShell at its default. It asks for productsManage, as the raw
  // items tab does.
  registry.addScreen("ReceiveRawScreen",
                     {{.pattern = routes::pattern::receiveRaw,
                       .access = nav::access::notSalesperson(perm::productsManage),
                       .back = nav::BackRule::fixed,
                       .backFixed = routes::vendors()}},
                     [](ui::ScreenContext& ctx) -> QWidget* { return new ReceiveRawScreen(ctx); });
  // Same access and back rule as receiving a cart.
  registry.addScreen("RecordVendorPaymentScreen",
                     {{.pattern = routes::pattern::vendorPayment,
                       .access = nav::access::notSalesperson(perm::vendorsManage),
                       .inShell = true,
                       .back = nav::BackRule::vendorPage}},
                     [](ui::ScreenContext& ctx) -> QWidget* { return new RecordVendorPaymentScreen(ctx); });
}

}  // namespace zanvo::features
