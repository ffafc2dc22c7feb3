#include "core/navigation/Breakpoint.h"
#include "core/navigation/Location.h"
#include "core/navigation/RouteTable.h"

#include <gtest/gtest.h>
#include <cmath>

using namespace zanvo::nav;

TEST(BackOrigin, SafeBackOriginTable) {
  struct C { std::optional<QString> in; std::optional<QString> out; };
  const std::vector<C> cases = {
      {std::nullopt, std::nullopt},
      {QString("/udhari"), QString("/udhari")},
      {QString("/udhari/AB-12"), QString("/udhari/AB-12")},
      {QString("/udhari/ab_12"), std::nullopt},
      {QString("/udhari/"), std::nullopt},
      {QString("/udhari/c1?from=/customers"), QString("/udhari/c1?from=/customers")},
      {QString("/udhari/c1?from=/sales"), std::nullopt},
      {QString("/Home"), std::nullopt},
      {QString("/home/"), std::nullopt},
      {QString("/settings"), std::nullopt},
      {QString(""), std::nullopt},
      // The whole text must match: a final line break is not ignored.
      {QString("/udhari/c1\n"), std::nullopt},
      {QString("/udhari/c1?from=/customers\n"), std::nullopt},
      {QString("/home\n"), std::nullopt},
      // A vendor's page, and only the page: not its receive or payment screens, not a slip.
      {QString("/vendors/v1"), QString("/vendors/v1")},
      {QString("/vendors/0b6f-AA-9"), QString("/vendors/0b6f-AA-9")},
      {QString("/vendors/"), std::nullopt},
      {QString("/vendors/v_1"), std::nullopt},
      {QString("/vendors/v%2F1"), std::nullopt},
      {QString("/vendors/v1/receive"), std::nullopt},
      {QString("/vendors/v1/payment"), std::nullopt},
      {QString("/vendors/receipt/r1"), std::nullopt},
      {QString("/vendors/v1?from=/customers"), std::nullopt},
      {QString("/Vendors/v1"), std::nullopt},
      {QString("/vendors/v1\n"), std::nullopt},
      {QString("https://x.example/vendors/v1"), std::nullopt},
      // A ledger opened from a vendor's page keeps that origin when it is an origin itself.
      {QString("/udhari/c1?from=/vendors/v1"), QString("/udhari/c1?from=/vendors/v1")},
      {QString("/udhari/c1?from=/vendors/v1/payment"), std::nullopt},
      {QString("/udhari/c1?from=/vendors/"), std::nullopt},
      {QString("/udhari/c1?from=/vendors/v1\n"), std::nullopt},
  };
  for (const C& c : cases) EXPECT_EQ(safeBackOrigin(c.in), c.out) << c.in.value_or("<none>").toStdString();
}

TEST(BackOrigin, BackOriginAndWithOrigin) {
  EXPECT_EQ(backOrigin(Location::parse("/sale/x/detail"), "/sales"), "/sales");
  EXPECT_EQ(backOrigin(Location::parse("/udhari/c1?from=%2Fcustomers"), "/udhari"), "/customers");
  EXPECT_EQ(backOrigin(Location::parse("/sale/x/detail?from=%2Fudhari%2Fc1%0A"), "/sales"), "/sales");
  EXPECT_EQ(withOrigin("/udhari/c1", QString("/customers")), "/udhari/c1?from=%2Fcustomers");
  EXPECT_EQ(withOrigin("/udhari/c1", QString("/udhari/c1?from=/customers")),
            "/udhari/c1?from=%2Fudhari%2Fc1%3Ffrom%3D%2Fcustomers");
  EXPECT_EQ(withOrigin("/udhari/c1", QString("/settings")), "/udhari/c1");
  EXPECT_EQ(withOrigin("/udhari/c1", std::nullopt), "/udhari/c1");
}

TEST(RouteTable, MatchingAndBackTargets) {
  struct C { const char* loc; const char* screen; bool shell; std::optional<QString> back; };
  const std::vector<C> cases = {
      {"/", "SplashScreen", false, std::nullopt},
      {"/sale/new", "NewSaleScreen", false, std::nullopt},
      {"/sale/checkout", "CheckoutScreen", false, QString("/sale/new")},
      {"/sale/s1/detail?from=%2Fhome", "SaleDetailScreen", false, QString("/home")},
      {"/sale/s1/detail?from=%2Fsettings", "SaleDetailScreen", false, QString("/sales")},
      {"/sale/s1/detail?from=/udhari/c1?from=/customers", "SaleDetailScreen", false, QString("/udhari/c1?from=/customers")},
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
      {"/sale/s1/detail?from=/udhari/c1?from=/vendors/v1", "SaleDetailScreen", false, QString("/udhari/c1?from=/vendors/v1")},
      {"/raw-items", "VendorsHubScreen", true, std::nullopt},
      {"/raw-items/receive", "ReceiveRawScreen", false, QString("/vendors")},
      {"/settings/categories", "CategoriesScreen", true, QString("/settings")},
  };
  for (const C& c : cases) {
    const RouteMatch m = matchRoute(c.loc);
    ASSERT_TRUE(m) << c.loc;
    EXPECT_EQ(m.route->screen, QString(c.screen)) << c.loc;
    EXPECT_EQ(m.route->inShell, c.shell) << c.loc;
    EXPECT_EQ(backTargetFor(m), c.back) << c.loc;
  }
  EXPECT_EQ(matchRoute("/vendors").route->initialTab, 0);
  EXPECT_EQ(matchRoute("/raw-items").route->initialTab, 1);
  EXPECT_FALSE(matchRoute("/stock/p1/view"));
  EXPECT_FALSE(matchRoute("/homework"));
}

TEST(Breakpoints, Edges) {
  EXPECT_EQ(breakpointForWidth(599.9), Breakpoint::phone);
  EXPECT_EQ(breakpointForWidth(600), Breakpoint::tabletPortrait);
  EXPECT_EQ(breakpointForWidth(839.9), Breakpoint::tabletPortrait);
  EXPECT_EQ(breakpointForWidth(840), Breakpoint::tabletLandscape);
  EXPECT_EQ(breakpointForWidth(std::nan("")), Breakpoint::tabletLandscape);
  EXPECT_EQ(breakpointName(Breakpoint::phone), "Breakpoint.phone");
  const std::vector<std::pair<double, int>> cols = {{599, 2}, {600, 3}, {899, 3}, {900, 4}, {1199, 4}, {1200, 5}};
  for (auto [w, n] : cols) EXPECT_EQ(productGridColumns(w), n) << w;
  EXPECT_EQ(productGridColumns(std::nan("")), 2);
}
