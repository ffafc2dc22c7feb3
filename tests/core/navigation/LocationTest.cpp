/*
 * Tests which addresses may serve as the place a back button returns to, and how a window width
 * maps to a layout. An origin travels in the "from" part of an address: withOrigin writes it,
 * backOrigin reads it, and the rule tabled under safeBackOrigin decides whether it is accepted. A
 * refused origin is dropped when writing and replaced by the caller's fallback when reading.
 */
#include "core/navigation/Breakpoint.h"
#include "core/navigation/Location.h"
#include "core/navigation/RouteTable.h"

#include <gtest/gtest.h>
#include <cmath>

using namespace zanvo::nav;

// An accepted origin comes back unchanged; anything else gives nothing, with no attempt to repair
// it. A nested origin is judged too, so /udhari/c1?from=/sales fails as a whole although
// /udhari/c1 alone would pass.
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
  // %0A decodes to a line break, so the check has to run on the decoded text. The origin is then
  // refused and the fallback is returned.
  EXPECT_EQ(backOrigin(Location::parse("/sale/x/detail?from=%2Fudhari%2Fc1%0A"), "/sales"), "/sales");
  EXPECT_EQ(withOrigin("/udhari/c1", QString("/customers")), "/udhari/c1?from=%2Fcustomers");
  // The inner "?" and "=" are encoded along with the slashes, so the whole inner address stays one
  // value and its own "from" is not read as belonging to the outer address.
  EXPECT_EQ(withOrigin("/udhari/c1", QString("/udhari/c1?from=/customers")),
            "/udhari/c1?from=%2Fudhari%2Fc1%3Ffrom%3D%2Fcustomers");
  EXPECT_EQ(withOrigin("/udhari/c1", QString("/settings")), "/udhari/c1");
  EXPECT_EQ(withOrigin("/udhari/c1", std::nullopt), "/udhari/c1");
}

// Each limit belongs to the wider range: 599.9 is still a phone and 600 is not.
TEST(Breakpoints, Edges) {
  EXPECT_EQ(breakpointForWidth(599.9), Breakpoint::phone);
  EXPECT_EQ(breakpointForWidth(600), Breakpoint::tabletPortrait);
  EXPECT_EQ(breakpointForWidth(839.9), Breakpoint::tabletPortrait);
  EXPECT_EQ(breakpointForWidth(840), Breakpoint::tabletLandscape);
  // NaN compares false with every number, so the result depends on how the comparisons are
  // written. Here it gives the landscape layout, while productGridColumns gives its smallest
  // count, 2. Turning a comparison round could change either one.
  EXPECT_EQ(breakpointForWidth(std::nan("")), Breakpoint::tabletLandscape);
  EXPECT_EQ(breakpointName(Breakpoint::phone), "Breakpoint.phone");
  const std::vector<std::pair<double, int>> cols = {{599, 2}, {600, 3}, {899, 3}, {900, 4}, {1199, 4}, {1200, 5}};
  for (auto [w, n] : cols) EXPECT_EQ(productGridColumns(w), n) << w;
  EXPECT_EQ(productGridColumns(std::nan("")), 2);
}
