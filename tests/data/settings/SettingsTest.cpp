/*
 * Checks how a shop's row becomes the settings that the rest of the program reads, and how edits
 * are written back. The current shop's row feeds shopSettingsProvider, and the business type
 * decides the vertical, wholesaler and deal flags. Whether deals show also depends on a device
 * switch kept in the global preferences, so tests that touch it install an in-memory store first
 * and remove it at the end. The write functions are checked by reading the row back from the local
 * store.
 */
#include "support/RepoFixture.h"
#include "data/settings/ShopSettings.h"
#include "platform/prefs/Preferences.h"

using namespace zanvo;
using namespace zanvo::test;

TEST_F(RepoTest, ShopSettingsDefaultsAndConversions) {
  // The limit is inserted as the real number 2.0 and must still come out as the integer 2. The
  // columns left out are NULL and show the defaults: an empty name, tax mode "none" and rate 0.
  insert("shops", {{"id", "shop1"}, {"refund_window_days", 2.0}});
  signInToShop();
  auto s = valueOf(shopSettingsProvider);
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->businessName, "");
  EXPECT_EQ(s->taxMode, "none");
  EXPECT_EQ(s->defaultTaxRate, 0);
  EXPECT_EQ(s->refundWindowDays, 2);
  // The business type gets no default: an absent one stays absent.
  EXPECT_FALSE(s->businessType.has_value());

  // The row is changed by plain SQL, past the settings functions, so the new values below must
  // come from the provider following the table.
  localStore().execute("UPDATE shops SET refund_window_days = NULL, business_name = 'Ali Store', tax_mode = 'inclusive', "
                      "default_tax_rate = 5 WHERE id = 'shop1'");
  s = valueOf(shopSettingsProvider);
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->businessName, "Ali Store");
  EXPECT_EQ(s->taxMode, "inclusive");
  EXPECT_DOUBLE_EQ(s->defaultTaxRate, 5.0);
  EXPECT_FALSE(s->refundWindowDays.has_value());
}

TEST_F(RepoTest, VerticalAndDealFlagsFollowBusinessType) {
  setPreferences(std::make_shared<InMemoryPreferences>());
  struct Case {
    std::optional<QString> type;
    BusinessVertical vertical;
    bool wholesaler;
    bool dealsAvailable;
  };
  // A bakery counts as a restaurant, and a wholesaler is retail with a flag of its own. The type
  // is matched with its case, so "Pharmacy" is plain retail and keeps deals, while "pharmacy"
  // loses them.
  const Case cases[] = {
      {QString("restaurant"), BusinessVertical::restaurant, false, true},
      {QString("bakery"), BusinessVertical::restaurant, false, true},
      {QString("pharmacy"), BusinessVertical::pharmacy, false, false},
      {QString("Pharmacy"), BusinessVertical::retail, false, true},
      {QString("wholesaler"), BusinessVertical::retail, true, true},
      {QString("kiryana"), BusinessVertical::retail, false, true},
      {std::nullopt, BusinessVertical::retail, false, true},
  };
  insert("shops", {{"id", "shop1"}});
  signInToShop();
  for (const auto& tc : cases) {
    localStore().execute("UPDATE shops SET business_type = ? WHERE id = 'shop1'",
                        {tc.type ? QVariant(*tc.type) : QVariant()});
    // Lets the live settings query deliver the new type; without it the flags could still answer
    // for the previous case.
    pump();
    const std::string label = tc.type.value_or("<null>").toStdString();
    EXPECT_EQ(c->read(businessVerticalProvider), tc.vertical) << label;
    EXPECT_EQ(c->read(isWholesalerProvider), tc.wholesaler) << label;
    EXPECT_EQ(c->read(dealsAvailableProvider), tc.dealsAvailable) << label;
    // The device switch hasn't been touched yet and starts on, so visible equals available here.
    EXPECT_EQ(c->read(dealsVisibleProvider), tc.dealsAvailable) << label;
    EXPECT_EQ(c->read(isRestaurantProvider), tc.vertical == BusinessVertical::restaurant) << label;
  }
  // The device switch hides deals everywhere; a pharmacy never shows them.
  c->read(dealsEnabledProvider).set(false);
  // The last case left the type NULL, for which deals are available, so the false comes from the
  // switch alone.
  EXPECT_FALSE(c->read(dealsVisibleProvider));
  EXPECT_EQ(preferences().getBool("deals_enabled"), false);
  // The preferences are global, so they are taken out again before the next test.
  setPreferences(nullptr);
}

TEST_F(RepoTest, NoSettingsWithoutShopMeansRetailWithDeals) {
  setPreferences(std::make_shared<InMemoryPreferences>());
  // No shop row and no sign-in: the provider delivers an empty optional, not an error, and the
  // flags below must cope with that.
  auto s = valueOf(shopSettingsProvider);
  EXPECT_FALSE(s.has_value());
  EXPECT_EQ(c->read(businessVerticalProvider), BusinessVertical::retail);
  EXPECT_TRUE(c->read(dealsAvailableProvider));
  EXPECT_FALSE(c->read(isWholesalerProvider));
  EXPECT_TRUE(c->read(dealsEnabledProvider).state());
  setPreferences(nullptr);
}

TEST_F(RepoTest, UpdateShopSettingsStoresCanonicalPhoneAndNulls) {
  insert("shops", {{"id", "shop1"}, {"business_type", "kiryana"}, {"refund_window_days", 7}});
  updateShopSettings("shop1", "Ali Store", std::nullopt, QString("Lahore"), QString("+92 300 1234567"), "none", 0,
                     std::nullopt);
  auto r = localStore().get("SELECT * FROM shops WHERE id = 'shop1'");
  // Phones are stored in one local form: "+92 300 1234567" loses its spaces and its +92 becomes a
  // leading 0.
  EXPECT_EQ(r.text("phone"), "03001234567");
  EXPECT_TRUE(r.isNull("address_line"));
  // The business type and refund window aren't arguments of the call and must come through
  // unchanged.
  EXPECT_EQ(r.text("business_type"), "kiryana");
  EXPECT_EQ(r.integer("refund_window_days"), 7);
  EXPECT_EQ(r.text("updated_at"), "2025-03-01T09:15:02.123Z");

  // An empty phone replaces the stored number with NULL; it doesn't mean "keep the old one".
  updateShopSettings("shop1", "Ali Store", std::nullopt, std::nullopt, std::nullopt, "none", 0, std::nullopt);
  EXPECT_TRUE(localStore().get("SELECT phone FROM shops WHERE id = 'shop1'").isNull("phone"));

  updateRefundWindow(std::nullopt, "shop1");
  EXPECT_TRUE(localStore().get("SELECT refund_window_days FROM shops").isNull("refund_window_days"));
  // Zero is stored as 0 and stays distinct from NULL, which means no limit.
  updateRefundWindow(0, "shop1");
  EXPECT_EQ(localStore().get("SELECT refund_window_days FROM shops").integerOrNull("refund_window_days"), 0);
}
