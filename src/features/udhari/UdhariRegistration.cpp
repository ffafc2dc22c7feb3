// The udhari screens: the overview, a customer's ledger and recording a payment.
#include "features/udhari/CustomerLedgerScreen.h"
#include "features/udhari/RecordPaymentScreen.h"
#include "features/udhari/UdhariOverviewScreen.h"
#include "ui/screens/ScreenRegistry.h"

namespace zanvo::features {

ZANVO_REGISTER_SCREENS(udhari) {
  registry.addScreen("CustomerLedgerScreen", [](ui::ScreenContext& ctx) -> QWidget* { return new CustomerLedgerScreen(ctx); });
  registry.addScreen("RecordPaymentScreen", [](ui::ScreenContext& ctx) -> QWidget* { return new RecordPaymentScreen(ctx); });
  registry.addScreen("UdhariOverviewScreen", [](ui::ScreenContext& ctx) -> QWidget* { return new UdhariOverviewScreen(ctx); });
}

}  // namespace zanvo::features
