// The program's routes as the features declare them: each screen is reached through its typed
// builder, back targets and the sidebar's entries are what users know.
#include "core/auth/Roles.h"
#include "core/navigation/NavRegistry.h"
#include "core/navigation/RouteTable.h"
#include "core/navigation/Routes.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace zanvo;
using namespace zanvo::nav;

// A back target comes from the route or from the "from" query, which is honoured only for places
// the screen accepts. A sale's detail goes back to /home when told so, but from=/settings falls
// back to /sales. A ledger accepts /vendors/v1 but not /vendors/v1/receive, which falls back to
// /udhari.
TEST(RouteTable, MatchingAndBackTargets) {
  // loc is a full location with its query, and an absent back means the screen has no back target.
  struct C {
    const char* loc;
    const char* screen;
    bool shell;
    std::optional<QString> back;
  };
  // "from" may be percent-encoded or plain, and a nested one is kept whole, as in the sale opened
  // from /udhari/c1?from=/customers. A payment goes back to its customer's ledger and hands its
  // own "from" on in encoded form: /udhari/c1/payment?from=/vendors/v1 gives
  // /udhari/c1?from=%2Fvendors%2Fv1, from where the ledger can go on to /vendors/v1.
  const std::vector<C> cases = {
      {"/", "SplashScreen", false, std::nullopt},
      {"/sale/new", "NewSaleScreen", false, std::nullopt},
      {"/sale/checkout", "CheckoutScreen", false, QString("/sale/new")},
      {"/sale/s1/detail?from=%2Fhome", "SaleDetailScreen", false, QString("/home")},
      {"/sale/s1/detail?from=%2Fsettings", "SaleDetailScreen", false, QString("/sales")},
      {"/sale/s1/detail?from=/udhari/c1?from=/customers", "SaleDetailScreen", false,
       QString("/udhari/c1?from=/customers")},
      {"/stock/new", "ProductFormScreen", false, QString("/stock")},
      {"/stock/receipts", "ReceiptsHistoryScreen", false, QString("/vendors")},
      {"/stock", "StockOverviewScreen", true, std::nullopt},
      {"/stock/p1/edit", "ProductFormScreen", false, QString("/stock")},
      {"/vendors/v1/receive", "ReceiveCartScreen", true, QString("/vendors/v1")},
      {"/vendors/receipt/r1", "ReceivingSlipScreen", true, QString("/stock/receipts")},
      {"/vendors/v1", "VendorDetailScreen", true, QString("/vendors")},
      {"/udhari/c1/payment?from=%2Fcustomers", "RecordPaymentScreen", false, QString("/udhari/c1?from=%2Fcustomers")},
      {"/udhari/c1/payment", "RecordPaymentScreen", false, QString("/udhari/c1")},
      {"/udhari/c1?from=/vendors/v1", "CustomerLedgerScreen", false, QString("/vendors/v1")},
      {"/udhari/c1?from=%2Fvendors%2Fv1", "CustomerLedgerScreen", false, QString("/vendors/v1")},
      {"/udhari/c1?from=/vendors/v1/receive", "CustomerLedgerScreen", false, QString("/udhari")},
      {"/udhari/c1/payment?from=/vendors/v1", "RecordPaymentScreen", false, QString("/udhari/c1?from=%2Fvendors%2Fv1")},
      {"/sale/s1/detail?from=/udhari/c1?from=/vendors/v1", "SaleDetailScreen", false,
       QString("/udhari/c1?from=/vendors/v1")},
      {"/raw-items", "VendorsHubScreen", true, std::nullopt},
      {"/raw-items/receive", "ReceiveRawScreen", false, QString("/vendors")},
      {"/settings/categories", "CategoriesScreen", true, QString("/settings")},
  };
  for (const C& c : cases) {
    const RouteMatch m = matchRoute(c.loc);
    // A failed match has to end the test here, because the checks below read through m.route.
    ASSERT_TRUE(m) << c.loc;
    EXPECT_EQ(m.route->screen, QString(c.screen)) << c.loc;
    EXPECT_EQ(m.route->inShell, c.shell) << c.loc;
    EXPECT_EQ(backTargetFor(m), c.back) << c.loc;
  }
  // Both locations open VendorsHubScreen, so the starting tab is what tells them apart.
  EXPECT_EQ(matchRoute("/vendors").route->initialTab, 0);
  EXPECT_EQ(matchRoute("/raw-items").route->initialTab, 1);
  // A pattern has to fit from end to end: /stock/p1/view differs from the product form's
  // /stock/p1/edit in its last segment, and /homework merely begins with the letters of /home.
  EXPECT_FALSE(matchRoute("/stock/p1/view"));
  EXPECT_FALSE(matchRoute("/homework"));
}

// Each location is made by a routes builder and then matched again, so a builder and its declared
// pattern cannot drift apart unnoticed.
TEST(RouteTable, EveryScreenIsReachedThroughItsBuilder) {
  // An empty param marks a route without parameters. For the others, value is the id that went
  // into the builder and must come back out of the match under that name.
  struct C {
    QString loc;
    const char* screen;
    bool shell;
    const char* param = "";
    const char* value = "";
  };
  // The ids are all different, so one that came from the wrong case would show. saleDetail and
  // customerLedger are also given a place to return to, which must not disturb the id.
  const std::vector<C> cases = {
      {routes::splash(), "SplashScreen", false},
      {routes::login(), "LoginScreen", false},
      {routes::signup(), "SignupWizard", false},
      {routes::accountDisabled(), "AccountDisabledScreen", false},
      {routes::onboardingSetup(), "PostSignupSetupScreen", false},
      {routes::starterProducts(), "StarterProductsScreen", false},
      {routes::newSale(), "NewSaleScreen", false},
      {routes::checkout(), "CheckoutScreen", false},
      {routes::saleDetail("s-1", routes::home()), "SaleDetailScreen", false, "id", "s-1"},
      {routes::receipt("s-2"), "ReceiptScreen", false, "id", "s-2"},
      {routes::productNew(), "ProductFormScreen", false},
      {routes::stockReceipts(), "ReceiptsHistoryScreen", false},
      {routes::stockAdjust(), "StockAdjustScreen", false},
      {routes::stockArchive(), "ArchiveScreen", false},
      {routes::receiveRaw(), "ReceiveRawScreen", false},
      {routes::productEdit("p-1"), "ProductFormScreen", false, "id", "p-1"},
      {routes::customerLedger("c-1", routes::customers()), "CustomerLedgerScreen", false, "customerId", "c-1"},
      {routes::recordPayment("c-2"), "RecordPaymentScreen", false, "customerId", "c-2"},
      {routes::home(), "DashboardScreen", true},
      {routes::stock(), "StockOverviewScreen", true},
      {routes::udhari(), "UdhariOverviewScreen", true},
      {routes::reports(), "ReportsScreen", true},
      {routes::sales(), "SalesHistoryScreen", true},
      {routes::expenses(), "ExpensesScreen", true},
      {routes::recurringExpenses(), "RecurringExpensesScreen", true},
      {routes::expenseReports(), "ExpenseReportsScreen", true},
      {routes::customers(), "CustomersScreen", true},
      {routes::vendors(), "VendorsHubScreen", true},
      {routes::vendorDetail("v-1"), "VendorDetailScreen", true, "vendorId", "v-1"},
      {routes::vendorReceive("v-2"), "ReceiveCartScreen", true, "vendorId", "v-2"},
      {routes::vendorPayment("v-3"), "RecordVendorPaymentScreen", true, "vendorId", "v-3"},
      {routes::receivingSlip("r-1"), "ReceivingSlipScreen", true, "receiptId", "r-1"},
      {routes::rawItems(), "VendorsHubScreen", true},
      {routes::deals(), "DealsScreen", true},
      {routes::morningRates(), "MorningRatesScreen", true},
      {routes::salespersons(), "SalespersonsScreen", true},
      {routes::profile(), "ProfileScreen", true},
      {routes::settings(), "SettingsScreen", true},
      {routes::categories(), "CategoriesScreen", true},
      {routes::printer(), "PrinterScreen", true},
      {routes::language(), "LanguageScreen", true},
      {routes::about(), "AboutScreen", true},
  };
  // One case per declared route: a route added without a builder case shows here.
  EXPECT_EQ(declaredRoutes().size(), cases.size());
  for (const C& c : cases) {
    const RouteMatch m = matchRoute(c.loc);
    ASSERT_TRUE(m) << c.loc.toStdString();
    EXPECT_EQ(m.route->screen, QString(c.screen)) << c.loc.toStdString();
    EXPECT_EQ(m.route->inShell, c.shell) << c.loc.toStdString();
    if (*c.param) {
      EXPECT_EQ(m.param(c.param), QString(c.value)) << c.loc.toStdString();
    } else {
      // The parameters must be wholly empty, so a fixed path caught by a pattern with a parameter
      // is noticed even when both lead to the same screen, as with productNew and productEdit.
      EXPECT_TRUE(m.params.isEmpty()) << c.loc.toStdString();
    }
  }
}

// Works on the program's own route table, so a refused declaration must leave no trace that other
// tests would meet.
TEST(RouteTable, ASecondDeclarationOfAPatternIsRefused) {
  const size_t before = declaredRoutes().size();
  EXPECT_THROW(
      declareRoute(RouteDef{.pattern = routes::pattern::home, .access = access::signedIn(), .screen = "Other"}),
      std::logic_error);
  EXPECT_THROW(declareRoute(RouteDef{.pattern = "/nowhere", .access = access::signedIn()}),
               std::logic_error);  // no screen
  EXPECT_EQ(declaredRoutes().size(), before);
  // The size alone would not show a replaced entry, so the screen is checked too: /home must still
  // lead to DashboardScreen and not to "Other".
  EXPECT_EQ(matchRoute(routes::home()).route->screen, "DashboardScreen");
}

// Entries are compared by position, so moving one in the registry fails here even if nothing else
// about it changes.
TEST(NavRegistry, EntriesKeepTheirOrderIconsLabelsAndPermissions) {
  // An absent perm means that the entry asks for no permission, as with /home and /about.
  struct C {
    const char* path;
    const char* icon;
    NavSection section;
    const char* label;
    std::optional<QString> perm;
  };
  using S = NavSection;
  const std::vector<C> expected = {
      {"/home", "home", S::primary, "nav.home", std::nullopt},
      {"/stock", "inventory_2", S::primary, "nav.stock", QString(perm::productsManage)},
      {"/udhari", "account_balance_wallet", S::primary, "nav.receivables", std::nullopt},
      {"/reports", "bar_chart", S::primary, "nav.reports", QString(perm::reportsViewAll)},
      {"/sales", "receipt_long", S::salesManagement, "nav.salesHistory", std::nullopt},
      {"/customers", "people", S::salesManagement, "nav.customers", QString(perm::customersManage)},
      {"/deals", "local_offer", S::salesManagement, "nav.deals", QString(perm::productsManage)},
      {"/expenses", "payments_outlined", S::addOns, "nav.expenses", QString(perm::expensesManage)},
      {"/vendors", "local_shipping", S::addOns, "nav.vendors", QString(perm::vendorsManage)},
      {"/settings", "tune", S::settings, "nav.generalSettings", QString(perm::settingsManage)},
      {"/settings/categories", "folder_outlined", S::settings, "nav.categories", QString(perm::productsManage)},
      {"/salespersons", "admin_panel_settings", S::settings, "nav.salespersons", QString(perm::usersManage)},
      {"/language", "language", S::settings, "nav.language", std::nullopt},
      {"/morning-rates", "wb_sunny", S::settings, "nav.morningRates", QString(perm::productsManage)},
      {"/about", "info_outline", S::footer, "nav.about", std::nullopt},
  };
  const std::vector<NavItem>& items = navRegistry();
  // The sizes must agree before the loop, which uses one index for both lists; a longer registry
  // would otherwise read past the end of expected.
  ASSERT_EQ(items.size(), expected.size());
  for (size_t i = 0; i < items.size(); ++i) {
    const C& c = expected[i];
    // Labelled by position because the path itself is in question here; the later checks can name
    // the expected path.
    EXPECT_EQ(items[i].path, QString(c.path)) << i;
    EXPECT_EQ(items[i].icon, QString(c.icon)) << c.path;
    EXPECT_EQ(items[i].section, c.section) << c.path;
    EXPECT_EQ(items[i].labelKey, QString(c.label)) << c.path;
    EXPECT_EQ(items[i].permission, c.perm) << c.path;
    // Only the stock entry is named differently for restaurants.
    EXPECT_EQ(items[i].labelKeyFor(NavVertical::restaurant), QString(c.path) == "/stock" ? "nav.menu" : c.label)
        << c.path;
  }
}
