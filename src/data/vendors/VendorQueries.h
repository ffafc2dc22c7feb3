#pragma once
// The shop's vendors: creating one, the lists and the single-vendor look-up, the links of
// products and raw items to the vendors who supply them, the catch-all "Cash / Bazaar"
// vendor, and the customer record that stands for the same party as a vendor.
#include "data/customers/Customer.h"
#include "data/stock/Product.h"
#include "data/vendors/RawItem.h"
#include "data/vendors/Vendor.h"
#include "data/shared/Store.h"
#include "platform/state/State.h"

#include <optional>
#include <vector>

namespace zanvo {

inline const QString kCashBazaarVendorName = QStringLiteral("Cash / Bazaar");

struct CustomerForVendor {
  Customer customer;
  double owesUs = 0;  // the customer's receivable balance, 0 without an account
  bool operator==(const CustomerForVendor&) const = default;
};

// Name-based (UUID v5, URL namespace) ids, so the same pair linked on two devices is one row.
QString productVendorLinkId(const QString& productId, const QString& vendorId);
QString rawItemVendorLinkId(const QString& rawItemId, const QString& vendorId);

// Most recently supplied first; vendors that never supplied anything last, by name.
extern const state::StreamProvider<std::vector<Vendor>> recentVendorsProvider;
// Its statement (two values: the shop, twice), for the plan check.
QString recentVendorsSql();
extern const state::Family<QString, state::StreamProvider<std::optional<Vendor>>> vendorByIdProvider;
extern const state::Family<QString, state::StreamProvider<std::vector<Vendor>>> productVendorsProvider;
extern const state::Family<QString, state::StreamProvider<std::vector<Product>>> vendorLinkedProductsProvider;
extern const state::Family<QString, state::StreamProvider<std::vector<RawItem>>> vendorLinkedRawItemsProvider;
extern const state::Family<QString, state::StreamProvider<std::optional<CustomerForVendor>>> customerForVendorProvider;

struct CreateVendorArgs {
  QString name;
  QString shopId;
  std::optional<QString> contactPerson{};
  std::optional<QString> phone{};  // stored canonical; blank stores NULL
};
Vendor createVendor(const CreateVendorArgs& args, LocalStore& db = localStore());

void linkProductToVendor(const QString& productId, const QString& shopId, const QString& vendorId,
                         LocalStore& db = localStore());
void unlinkProductFromVendor(const QString& productId, const QString& vendorId, LocalStore& db = localStore());
void linkRawItemToVendor(const QString& rawItemId, const QString& shopId, const QString& vendorId,
                         LocalStore& db = localStore());
void unlinkRawItemFromVendor(const QString& rawItemId, const QString& vendorId, LocalStore& db = localStore());

// The shop's live vendor named "Cash / Bazaar" (any letter case), created when missing.
Vendor ensureCashBazaarVendor(const QString& shopId, LocalStore& db = localStore());

}  // namespace zanvo
