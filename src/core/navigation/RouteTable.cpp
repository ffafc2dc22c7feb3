#include "core/navigation/RouteTable.h"

#include <QStringList>

namespace zanvo::nav {

const std::vector<RouteDef>& topLevelRoutes() {
  static const std::vector<RouteDef> routes = {
      {"/", "SplashScreen"},
      {"/login", "LoginScreen"},
      {"/onboarding/signup", "SignupWizard"},
      {"/account-disabled", "AccountDisabledScreen"},
      {"/onboarding/setup", "PostSignupSetupScreen"},
      {"/onboarding/products", "StarterProductsScreen"},
      {"/sale/new", "NewSaleScreen"},
      {"/sale/checkout", "CheckoutScreen", false, BackRule::fixed, "/sale/new"},
      {"/sale/:id/detail", "SaleDetailScreen", false, BackRule::originOrFixed, "/sales"},
      {"/sale/:id/receipt", "ReceiptScreen", false, BackRule::fixed, "/sales"},
      {"/stock/new", "ProductFormScreen", false, BackRule::fixed, "/stock"},
      {"/stock/receipts", "ReceiptsHistoryScreen", false, BackRule::fixed, "/vendors"},
      {"/stock/adjust", "StockAdjustScreen", false, BackRule::fixed, "/stock"},
      {"/stock/archive", "ArchiveScreen", false, BackRule::fixed, "/stock"},
      {"/raw-items/receive", "ReceiveRawScreen", false, BackRule::fixed, "/vendors"},
      {"/stock/:id/edit", "ProductFormScreen", false, BackRule::fixed, "/stock"},
      {"/udhari/:customerId", "CustomerLedgerScreen", false, BackRule::originOrFixed, "/udhari"},
      {"/udhari/:customerId/payment", "RecordPaymentScreen", false, BackRule::ledgerWithOrigin, ""},
  };
  return routes;
}

const std::vector<RouteDef>& shellRoutes() {
  static const std::vector<RouteDef> routes = {
      {"/home", "DashboardScreen", true},
      {"/stock", "StockOverviewScreen", true},
      {"/udhari", "UdhariOverviewScreen", true},
      {"/reports", "ReportsScreen", true},
      {"/sales", "SalesHistoryScreen", true},
      {"/expenses", "ExpensesScreen", true},
      {"/expenses/recurring", "RecurringExpensesScreen", true, BackRule::fixed, "/expenses"},
      {"/expenses/reports", "ExpenseReportsScreen", true, BackRule::fixed, "/expenses"},
      {"/customers", "CustomersScreen", true},
      {"/vendors", "VendorsHubScreen", true, BackRule::none, "", 0},
      {"/vendors/:vendorId", "VendorDetailScreen", true, BackRule::fixed, "/vendors"},
      {"/vendors/:vendorId/receive", "ReceiveCartScreen", true, BackRule::vendorPage, ""},
      {"/vendors/:vendorId/payment", "RecordVendorPaymentScreen", true, BackRule::vendorPage, ""},
      {"/vendors/receipt/:receiptId", "ReceivingSlipScreen", true, BackRule::fixed, "/stock/receipts"},
      {"/raw-items", "VendorsHubScreen", true, BackRule::none, "", 1},
      {"/deals", "DealsScreen", true},
      {"/morning-rates", "MorningRatesScreen", true},
      {"/salespersons", "SalespersonsScreen", true},
      {"/settings/profile", "ProfileScreen", true},
      {"/settings", "SettingsScreen", true},
      {"/settings/categories", "CategoriesScreen", true, BackRule::fixed, "/settings"},
      {"/settings/printer", "PrinterScreen", true, BackRule::fixed, "/settings"},
      {"/language", "LanguageScreen", true},
      {"/about", "AboutScreen", true},
  };
  return routes;
}

bool matchPattern(const QString& pattern, const QString& path, QHash<QString, QString>* params) {
  const QStringList ps = pattern.split('/');
  const QStringList xs = path.split('/');
  if (ps.size() != xs.size()) return false;
  QHash<QString, QString> found;
  for (qsizetype i = 0; i < ps.size(); ++i) {
    if (ps[i].startsWith(':')) {
      if (xs[i].isEmpty()) return false;
      found.insert(ps[i].mid(1), xs[i]);
    } else if (ps[i] != xs[i]) {
      return false;
    }
  }
  if (params) *params = found;
  return true;
}

RouteMatch matchRoute(const QString& location) {
  RouteMatch m;
  m.location = Location::parse(location);
  for (const auto* list : {&topLevelRoutes(), &shellRoutes()}) {
    for (const RouteDef& r : *list) {
      if (matchPattern(r.pattern, m.location.path, &m.params)) {
        m.route = &r;
        return m;
      }
    }
  }
  m.params.clear();
  return m;
}

std::optional<QString> backTargetFor(const RouteMatch& match) {
  if (!match.route) return std::nullopt;
  switch (match.route->back) {
    case BackRule::none: return std::nullopt;
    case BackRule::fixed: return match.route->backFixed;
    case BackRule::vendorPage: return "/vendors/" + match.param("vendorId");
    case BackRule::originOrFixed: return backOrigin(match.location, match.route->backFixed);
    case BackRule::ledgerWithOrigin: {
      std::optional<QString> from;
      if (match.location.params.contains("from")) from = match.location.params.value("from");
      return withOrigin("/udhari/" + match.param("customerId"), from);
    }
  }
  return std::nullopt;
}

}  // namespace zanvo::nav
