// The udhari screens: the overview, a customer's ledger and recording a payment.
#include "core/navigation/Routes.h"
#include "features/udhari/CustomerLedgerScreen.h"
#include "features/udhari/RecordPaymentScreen.h"
#include "features/udhari/UdhariOverviewScreen.h"
#include "ui/screens/ScreenRegistry.h"

namespace zanvo::features {

// Registers three screens, the customer's ledger, the payment form and the overview, with
// notSalesperson access on each. Each factory makes a new widget from the context it is handed, so
// no state is held here.
ZANVO_REGISTER_SCREENS(udhari) {
  // Of the three entries this is the one that gives a backFixed next to its back rule: the udhari
  // route.
  registry.addScreen("CustomerLedgerScreen",
                     {{.pattern = routes::pattern::customerLedger,
                       .access = nav::access::notSalesperson(),
                       .back = nav::BackRule::originOrFixed,
                       .backFixed = routes::udhari()}},
                     [](ui::ScreenContext& ctx) -> QWidget* { return new CustomerLedgerScreen(ctx); });
  // The ledgerWithOrigin rule is set without a backFixed route.
  registry.addScreen("RecordPaymentScreen",
                     {{.pattern = routes::pattern::recordPayment,
                       .access = nav::access::notSalesperson(),
                       .back = nav::BackRule::ledgerWithOrigin}},
                     [](ui::ScreenContext& ctx) -> QWidget* { return new RecordPaymentScreen(ctx); });
  // Only this screen sits in the shell and has a menu entry; labelKey is a translation key, not
  // the text shown.
  registry.addScreen("UdhariOverviewScreen",
                     {{.pattern = routes::pattern::udhari,
                       .access = nav::access::notSalesperson(),
                       .inShell = true,
                       .menu = nav::MenuEntry{.section = nav::NavSection::primary,
                                              .order = 30,
                                              .icon = "account_balance_wallet",
                                              .labelKey = "nav.receivables"}}},
                     [](ui::ScreenContext& ctx) -> QWidget* { return new UdhariOverviewScreen(ctx); });
}

}  // namespace zanvo::features
