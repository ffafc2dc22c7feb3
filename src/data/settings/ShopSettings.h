#pragma once
// The shop's settings (its own synced `shops` row), the business vertical derived from the
// business type, and the device's switch that shows or hides deals.
#include "platform/db/Row.h"
#include "platform/state/State.h"

#include <QString>
#include <optional>

namespace zanvo {

class LocalStore;

struct ShopSettings {
  QString id;
  std::optional<QString> businessCode;
  QString businessName;                 // "" when unset
  std::optional<QString> businessType;
  std::optional<QString> addressLine;
  std::optional<QString> city;
  std::optional<QString> phone;
  QString taxMode = QStringLiteral("none");
  double defaultTaxRate = 0;
  std::optional<QString> taxLabel;
  std::optional<int> refundWindowDays;  // null: no age limit on refunds

  // Throws WrongTypeError for a row whose id is NULL, whose text columns hold non-text or
  // whose number columns hold non-numbers.
  static ShopSettings fromRow(const Row& row);
  bool operator==(const ShopSettings&) const = default;
};

enum class BusinessVertical { retail, pharmacy, restaurant };

// "restaurant" and "bakery" are restaurants, "pharmacy" a pharmacy (exact, case-sensitive);
// everything else, and no type, is retail.
BusinessVertical businessVerticalOf(const std::optional<QString>& businessType);

extern const state::StreamProvider<std::optional<ShopSettings>> shopSettingsProvider;
extern const state::Provider<BusinessVertical> businessVerticalProvider;
extern const state::Provider<bool> isRestaurantProvider;
extern const state::Provider<bool> isWholesalerProvider;
extern const state::Provider<bool> dealsAvailableProvider;

// The device's deals switch, stored as "deals_enabled" (missing: true).
class DealsEnabledNotifier : public state::Notifier<bool> {
public:
  DealsEnabledNotifier();
  void set(bool value);
};
extern const state::NotifierProvider<DealsEnabledNotifier> dealsEnabledProvider;
extern const state::Provider<bool> dealsVisibleProvider;

// Writes the shop's details (one statement). The phone is stored in canonical form; a null
// address, city, phone or tax label is stored as NULL. `db` defaults to the process-wide store.
void updateShopSettings(const QString& shopId, const QString& businessName,
                        const std::optional<QString>& addressLine, const std::optional<QString>& city,
                        const std::optional<QString>& phone, const QString& taxMode,
                        double defaultTaxRate, const std::optional<QString>& taxLabel, LocalStore* db = nullptr);
// Writes the refund window; null means no limit.
void updateRefundWindow(std::optional<int> days, const QString& shopId, LocalStore* db = nullptr);

}  // namespace zanvo
