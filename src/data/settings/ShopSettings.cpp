/*
 * Reads the shop's own row as ShopSettings, derives what the program offers from its business
 * type, and writes edits back. shopSettingsProvider feeds the vertical and wholesaler providers;
 * the vertical decides whether deals are available, and the device's switch then decides whether
 * they are shown. The two update functions write straight to the store, not to any provider's
 * state.
 */
#include "data/settings/ShopSettings.h"

#include "core/input/PkIdentity.h"
#include "data/shared/Store.h"
#include "data/shared/Clock.h"
#include "data/shared/Session.h"
#include "platform/prefs/Preferences.h"

namespace zanvo {

using namespace state;
using namespace rowread;

namespace {
// An invalid QVariant is bound as SQL NULL, so an absent value is told apart from an empty text.
QVariant nullable(const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); }
}  // namespace

ShopSettings ShopSettings::fromRow(const Row& row) {
  ShopSettings s;
  s.id = requireText(row, QStringLiteral("id"));
  s.businessCode = optText(row, QStringLiteral("business_code"));
  s.businessName = optText(row, QStringLiteral("business_name")).value_or(QString());
  s.businessType = optText(row, QStringLiteral("business_type"));
  s.addressLine = optText(row, QStringLiteral("address_line"));
  s.city = optText(row, QStringLiteral("city"));
  s.phone = optText(row, QStringLiteral("phone"));
  s.taxMode = optText(row, QStringLiteral("tax_mode")).value_or(QStringLiteral("none"));
  s.defaultTaxRate = optReal(row, QStringLiteral("default_tax_rate")).value_or(0);
  s.taxLabel = optText(row, QStringLiteral("tax_label"));
  if (auto d = optInt(row, QStringLiteral("refund_window_days"))) s.refundWindowDays = int(*d);
  // The currency is not kept in the struct; the check only makes a non-text value fail here like
  // the other text columns.
  checkTextOrNull(row, QStringLiteral("currency_code"));
  return s;
}

BusinessVertical businessVerticalOf(const std::optional<QString>& type) {
  if (!type) return BusinessVertical::retail;
  if (*type == QLatin1String("restaurant") || *type == QLatin1String("bakery")) return BusinessVertical::restaurant;
  if (*type == QLatin1String("pharmacy")) return BusinessVertical::pharmacy;
  return BusinessVertical::retail;
}

namespace {
std::optional<ShopSettings> watchSettings(Ref& ref) {
  const auto& v = ref.watch(shopSettingsProvider);
  // Without a value yet, the derived providers act as for a shop with no type: retail, not a
  // wholesaler, deals available.
  return v.hasValue() ? v.value() : std::nullopt;
}
}  // namespace

const StreamProvider<std::optional<ShopSettings>> shopSettingsProvider{
    "shopSettingsProvider", [](Ref& ref, StreamSink<std::optional<ShopSettings>> sink) {
      shopQuery(
          ref, sink, std::nullopt,
          [](const QString& shop) { return SqlStatement{QStringLiteral("SELECT * FROM shops WHERE id = ? LIMIT 1"), {shop}}; },
          [](const Rows& rows) -> std::optional<ShopSettings> {
            // The shop can be chosen while its row is not in the local database; that gives no
            // settings instead of an error.
            if (rows.empty()) return std::nullopt;
            return ShopSettings::fromRow(rows.front());
          });
    }};

const Provider<BusinessVertical> businessVerticalProvider{"businessVerticalProvider", [](Ref& ref) {
  auto s = watchSettings(ref);
  return businessVerticalOf(s ? s->businessType : std::nullopt);
}, keepAlive};

const Provider<bool> isRestaurantProvider{"isRestaurantProvider", [](Ref& ref) {
  return ref.watch(businessVerticalProvider) == BusinessVertical::restaurant;
}, keepAlive};

const Provider<bool> isWholesalerProvider{"isWholesalerProvider", [](Ref& ref) {
  auto s = watchSettings(ref);
  // A wholesaler is still BusinessVertical::retail, so this compares the type itself. A missing
  // type equals no text and gives false.
  return s && s->businessType == QStringLiteral("wholesaler");
}, keepAlive};

const Provider<bool> dealsAvailableProvider{"dealsAvailableProvider", [](Ref& ref) {
  return ref.watch(businessVerticalProvider) != BusinessVertical::pharmacy;
}, keepAlive};

namespace {
const QString kDealsEnabledKey = QStringLiteral("deals_enabled");
}

DealsEnabledNotifier::DealsEnabledNotifier() : Notifier<bool>(true) {
  // The base class needs a value first; the stored switch replaces it at once.
  setState(preferences().getBool(kDealsEnabledKey).value_or(true));
}

void DealsEnabledNotifier::set(bool value) {
  setState(value);
  preferences().setBool(kDealsEnabledKey, value);
}

const NotifierProvider<DealsEnabledNotifier> dealsEnabledProvider{
    "dealsEnabledProvider", [](Ref&) { return std::make_unique<DealsEnabledNotifier>(); }, keepAlive};

const Provider<bool> dealsVisibleProvider{"dealsVisibleProvider", [](Ref& ref) {
  // A pharmacy hides deals whatever the switch says, and the stored switch is left as it was.
  if (!ref.watch(dealsAvailableProvider)) return false;
  return ref.watch(dealsEnabledProvider).state();
}, keepAlive};

// Every detail column is overwritten, so callers must pass the unchanged values too: a null city
// clears the stored city, it does not keep it.
void updateShopSettings(const QString& shopId, const QString& businessName,
                        const std::optional<QString>& addressLine, const std::optional<QString>& city,
                        const std::optional<QString>& phone, const QString& taxMode,
                        double defaultTaxRate, const std::optional<QString>& taxLabel, LocalStore* db) {
  const QString now = nowTimestamp();
  // Stays NULL both for no phone and for one whose canonical form is empty.
  QVariant phoneValue;
  if (phone) {
    const QString canon = canonicalPhone(*phone);
    // An empty phone is no phone.
    if (!canon.isEmpty()) phoneValue = canon;
  }
  (db ? *db : localStore()).execute(
      QStringLiteral("UPDATE shops SET business_name = ?, address_line = ?, city = ?, phone = ?, tax_mode = ?, "
                     "default_tax_rate = ?, tax_label = ?, updated_at = ? WHERE id = ?"),
      {businessName, nullable(addressLine), nullable(city), phoneValue, taxMode, defaultTaxRate,
       nullable(taxLabel), now, shopId});
}

// Separate from the details, so neither write disturbs the other's columns. 0 days is stored as 0
// and stays distinct from NULL, which lifts the limit.
void updateRefundWindow(std::optional<int> days, const QString& shopId, LocalStore* db) {
  (db ? *db : localStore()).execute(QStringLiteral("UPDATE shops SET refund_window_days = ?, updated_at = ? WHERE id = ?"),
                      {days ? QVariant(*days) : QVariant(), nowTimestamp(), shopId});
}

}  // namespace zanvo
