/*
 * Checks route matching on a small list of its own, then the functions that build addresses from
 * patterns. Matching must give the same answer whatever order the routes were declared in, so each
 * lookup runs against the list in two orders. Building goes the other way, putting values into a
 * pattern's parameters, and fails loudly when their number does not fit.
 */
#include "core/navigation/RouteTable.h"
#include "core/navigation/Routes.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace zanvo;
using namespace zanvo::nav;

namespace {

// A route list of its own: the program's routes are declared by the features, which this
// program does not link.
RouteList overlapping(bool literalFirst) {
  RouteDef param{.pattern = "/v/:id/receive", .screen = "Receive"};
  RouteDef literal{.pattern = "/v/receipt/:rid", .screen = "Slip"};
  RouteDef page{.pattern = "/v/:id", .screen = "Vendor"};
  RouteDef list{.pattern = "/v", .screen = "Vendors"};
  // The two orders are chosen so that the fixed pattern comes before the parameter in one list and
  // after it in the other. A matcher that took the first hit would pass with one and fail with the
  // other.
  return literalFirst ? RouteList{literal, param, page, list} : RouteList{list, page, param, literal};
}

}  // namespace

TEST(RouteTable, AFixedSegmentBeatsAParameterWhateverTheOrder) {
  struct C {
    const char* loc;
    const char* screen;
    const char* param;
    const char* value;
  };
  // For /v/receipt/receive the pattern /v/:id/receive would also match, with id "receipt". The
  // expected "rid" value shows which pattern supplied the parameters.
  const std::vector<C> cases = {
      {"/v/receipt/receive", "Slip", "rid", "receive"},  // both patterns match; the fixed "receipt" wins
      {"/v/receipt/r1", "Slip", "rid", "r1"},           {"/v/v1/receive", "Receive", "id", "v1"},
      {"/v/v1?from=/home", "Vendor", "id", "v1"},       {"/v", "Vendors", "", ""},
  };
  for (bool literalFirst : {true, false}) {
    const RouteList routes = overlapping(literalFirst);
    for (const C& c : cases) {
      const RouteMatch m = matchRouteIn(routes, c.loc);
      ASSERT_TRUE(m) << c.loc;
      EXPECT_EQ(m.route->screen, QString(c.screen)) << c.loc << " literalFirst=" << literalFirst;
      // An empty param means the route has none, so the map must be empty as well.
      EXPECT_EQ(m.params.size(), *c.param ? 1 : 0) << c.loc;
      if (*c.param) {
        EXPECT_EQ(m.param(c.param), QString(c.value)) << c.loc;
      }
    }
    // A match needs the same number of segments and whole segments: "/v/" is not "/v", and "/vx"
    // merely starts with the same letters.
    for (const char* missing : {"/v/v1/pay", "/v/", "/vx", "/v/a/b/c"})
      EXPECT_FALSE(matchRouteIn(routes, missing)) << missing;
  }
}

// A slash inside an id is written %2F, so it cannot split the path. The origin after "from=" is
// added as it stands: the %20 that vendorDetail produced is not encoded a second time. withOrigin
// in Location.h differs here, as it encodes the origin.
TEST(Routes, BuildersFillTheirPatternAndEncodeValues) {
  const std::vector<std::pair<QString, QString>> cases = {
      {routes::saleDetail("s1"), "/sale/s1/detail"},
      {routes::saleDetail("s1", routes::sales()), "/sale/s1/detail?from=/sales"},
      {routes::saleDetail("s1", "/udhari/c1?from=/customers"), "/sale/s1/detail?from=/udhari/c1?from=/customers"},
      {routes::customerLedger("c1", routes::vendorDetail("v 1")), "/udhari/c1?from=/vendors/v%201"},
      {routes::recordPayment("c1"), "/udhari/c1/payment"},
      {routes::productEdit("a/b"), "/stock/a%2Fb/edit"},  // an id never adds a segment
      {routes::receivingSlip("r1"), "/vendors/receipt/r1"},
      {routes::vendorReceive("v1"), "/vendors/v1/receive"},
      {routes::vendorPayment("v1"), "/vendors/v1/payment"},
      {routes::receipt("s1"), "/sale/s1/receipt"},
      {routes::splash(), "/"},
  };
  for (const auto& [built, expected] : cases) EXPECT_EQ(built, expected);
}

// Too few, too many and unexpected values are all errors of the calling code, hence
// std::logic_error and not a half-filled address.
TEST(Routes, AValueCountThatDoesNotFitThePatternThrows) {
  EXPECT_THROW(routes::fill(routes::pattern::saleDetail, {}), std::logic_error);
  EXPECT_THROW(routes::fill(routes::pattern::home, {"x"}), std::logic_error);
  EXPECT_THROW(routes::fill(routes::pattern::saleDetail, {"a", "b"}), std::logic_error);
}
