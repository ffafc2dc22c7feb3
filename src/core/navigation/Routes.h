#pragma once
// Every screen's path pattern and a typed builder for each, so a screen is opened by name
// (`routes::saleDetail(id, routes::sales())`) and never by a hand-made string. Features may
// not include one another; this header is where a feature finds the way into another one.
// The screen's other facts (access rule, back rule, menu entry, factory) sit in its feature's
// registration, which names its pattern from here.
#include <QString>
#include <initializer_list>

namespace zanvo::routes {

// Patterns: "/" separated, ":name" takes one segment.
namespace pattern {
inline constexpr char splash[] = "/";
inline constexpr char login[] = "/login";
inline constexpr char signup[] = "/onboarding/signup";
inline constexpr char accountDisabled[] = "/account-disabled";
inline constexpr char onboardingSetup[] = "/onboarding/setup";
inline constexpr char starterProducts[] = "/onboarding/products";
inline constexpr char newSale[] = "/sale/new";
inline constexpr char checkout[] = "/sale/checkout";
inline constexpr char saleDetail[] = "/sale/:id/detail";
inline constexpr char receipt[] = "/sale/:id/receipt";
inline constexpr char productNew[] = "/stock/new";
inline constexpr char stockReceipts[] = "/stock/receipts";
inline constexpr char stockAdjust[] = "/stock/adjust";
inline constexpr char stockArchive[] = "/stock/archive";
inline constexpr char receiveRaw[] = "/raw-items/receive";
inline constexpr char productEdit[] = "/stock/:id/edit";
inline constexpr char customerLedger[] = "/udhari/:customerId";
inline constexpr char recordPayment[] = "/udhari/:customerId/payment";

inline constexpr char home[] = "/home";
inline constexpr char stock[] = "/stock";
inline constexpr char udhari[] = "/udhari";
inline constexpr char reports[] = "/reports";
inline constexpr char sales[] = "/sales";
inline constexpr char expenses[] = "/expenses";
inline constexpr char recurringExpenses[] = "/expenses/recurring";
inline constexpr char expenseReports[] = "/expenses/reports";
inline constexpr char customers[] = "/customers";
inline constexpr char vendors[] = "/vendors";
inline constexpr char vendorDetail[] = "/vendors/:vendorId";
inline constexpr char vendorReceive[] = "/vendors/:vendorId/receive";
inline constexpr char vendorPayment[] = "/vendors/:vendorId/payment";
inline constexpr char receivingSlip[] = "/vendors/receipt/:receiptId";
inline constexpr char rawItems[] = "/raw-items";
inline constexpr char deals[] = "/deals";
inline constexpr char morningRates[] = "/morning-rates";
inline constexpr char salespersons[] = "/salespersons";
inline constexpr char profile[] = "/settings/profile";
inline constexpr char settings[] = "/settings";
inline constexpr char categories[] = "/settings/categories";
inline constexpr char printer[] = "/settings/printer";
inline constexpr char language[] = "/language";
inline constexpr char about[] = "/about";
}  // namespace pattern

// The pattern with its ":name" segments filled in order, each value encoded for a path.
// A count that does not fit the pattern is a programming error and throws.
QString fill(const char* pattern, std::initializer_list<QString> values = {});
// `path` with "?from=<origin>" appended as given; the path alone when `from` is empty.
QString withFrom(const QString& path, const QString& from);

inline QString splash() { return pattern::splash; }
inline QString login() { return pattern::login; }
inline QString signup() { return pattern::signup; }
inline QString accountDisabled() { return pattern::accountDisabled; }
inline QString onboardingSetup() { return pattern::onboardingSetup; }
inline QString starterProducts() { return pattern::starterProducts; }
inline QString newSale() { return pattern::newSale; }
inline QString checkout() { return pattern::checkout; }
// A sale's page; `from` is where its back arrow returns (an allowed origin), or empty.
inline QString saleDetail(const QString& saleId, const QString& from = {}) {
  return withFrom(fill(pattern::saleDetail, {saleId}), from);
}
inline QString receipt(const QString& saleId) { return fill(pattern::receipt, {saleId}); }
inline QString productNew() { return pattern::productNew; }
inline QString stockReceipts() { return pattern::stockReceipts; }
inline QString stockAdjust() { return pattern::stockAdjust; }
inline QString stockArchive() { return pattern::stockArchive; }
inline QString receiveRaw() { return pattern::receiveRaw; }
inline QString productEdit(const QString& productId) { return fill(pattern::productEdit, {productId}); }
inline QString customerLedger(const QString& customerId, const QString& from = {}) {
  return withFrom(fill(pattern::customerLedger, {customerId}), from);
}
inline QString recordPayment(const QString& customerId, const QString& from = {}) {
  return withFrom(fill(pattern::recordPayment, {customerId}), from);
}

inline QString home() { return pattern::home; }
inline QString stock() { return pattern::stock; }
inline QString udhari() { return pattern::udhari; }
inline QString reports() { return pattern::reports; }
inline QString sales() { return pattern::sales; }
inline QString expenses() { return pattern::expenses; }
inline QString recurringExpenses() { return pattern::recurringExpenses; }
inline QString expenseReports() { return pattern::expenseReports; }
inline QString customers() { return pattern::customers; }
inline QString vendors() { return pattern::vendors; }
inline QString vendorDetail(const QString& vendorId) { return fill(pattern::vendorDetail, {vendorId}); }
inline QString vendorReceive(const QString& vendorId) { return fill(pattern::vendorReceive, {vendorId}); }
inline QString vendorPayment(const QString& vendorId) { return fill(pattern::vendorPayment, {vendorId}); }
inline QString receivingSlip(const QString& receiptId) { return fill(pattern::receivingSlip, {receiptId}); }
inline QString rawItems() { return pattern::rawItems; }
inline QString deals() { return pattern::deals; }
inline QString morningRates() { return pattern::morningRates; }
inline QString salespersons() { return pattern::salespersons; }
inline QString profile() { return pattern::profile; }
inline QString settings() { return pattern::settings; }
inline QString categories() { return pattern::categories; }
inline QString printer() { return pattern::printer; }
inline QString language() { return pattern::language; }
inline QString about() { return pattern::about; }

}  // namespace zanvo::routes
