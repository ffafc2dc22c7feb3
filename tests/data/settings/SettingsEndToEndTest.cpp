// The shop's details and refund limit, changed on one device through the settings writes,
// reach another device of the same shop through the local backend.
#include "data/settings/ShopSettings.h"
#include "support/SyncDevice.h"
#include "support/TestUtil.h"

using namespace zanvo;
using zanvo::test::waitUntil;

namespace {

// Adds a direct read of the device's own shops row, so a test compares what each local store holds
// and not what was sent.
struct Device : zanvo::test::SyncDevice {
  using SyncDevice::SyncDevice;
  Row shop(const QString& id) { return store->get("SELECT * FROM shops WHERE id = ?", {id}); }
};

struct SettingsE2E : zanvo::test::DemoShopTest {
  std::unique_ptr<Device> owner() { return DemoShopTest::owner<Device>(); }
};

}  // namespace

TEST_F(SettingsE2E, NameAndRefundLimitReachASecondDevice) {
  auto a = owner();
  // Both devices sign in as the same owner, so they share a shop but have separate stores.
  auto b = owner();
  const QString shop = a->shopId();
  ASSERT_FALSE(shop.isEmpty());
  // updateShopSettings() writes the whole set of details, and an empty optional is stored as NULL.
  // The current values are read first and passed back so that just the name changes.
  const Row before = a->shop(shop);
  updateShopSettings(shop, "Bismillah Traders", before.textOrNull("address_line"), before.textOrNull("city"),
                     before.textOrNull("phone"), before.textOrNull("tax_mode").value_or("none"),
                     before.real("default_tax_rate"), before.textOrNull("tax_label"), a->store.get());
  updateRefundWindow(3, shop, a->store.get());
  // Waiting for the first device's queue to empty separates a failed upload from a failed download
  // on the second.
  ASSERT_TRUE(waitUntil([&] { return a->store->pendingUploadCount() == 0; }, 600000));
  ASSERT_TRUE(waitUntil(
      [&] {
        // The name and the limit were written by two calls, so the wait goes on until both are
        // present.
        const Row r = b->shop(shop);
        return r.text("business_name") == "Bismillah Traders" && r.integerOrNull("refund_window_days") == 3;
      },
      15000))
      << b->shop(shop).text("business_name").toStdString();
  // No limit travels as NULL.
  updateRefundWindow(std::nullopt, shop, a->store.get());
  ASSERT_TRUE(waitUntil([&] { return b->shop(shop).isNull("refund_window_days"); }, 600000));
  // Clearing the limit leaves the name from the earlier write in place.
  EXPECT_EQ(b->shop(shop).text("business_name"), "Bismillah Traders");
}
