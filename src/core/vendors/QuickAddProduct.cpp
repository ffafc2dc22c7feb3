/*
 * Vets a quick-added product and supplies the label and cost it is stored with. The cost is never
 * a ground for refusal: unreadable cost text just yields none.
 */
#include "core/vendors/QuickAddProduct.h"

#include "core/vendors/ReceivingEntry.h"
#include "i18n/Strings.h"

namespace zanvo {

const QStringList& quickAddUnits() {
  static const QStringList units{QStringLiteral("kg"), QStringLiteral("gram"), QStringLiteral("litre"),
                                 QStringLiteral("ml"), QStringLiteral("piece"), QStringLiteral("dozen")};
  return units;
}

// The order of the checks decides which message shows when several fields are wrong.
std::optional<QString> quickAddRefusal(const QuickAddInput& in, bool hasShop) {
  if (in.name.trimmed().isEmpty()) return t().vendors.nameRequired;
  if (!in.categoryId || in.categoryId->isEmpty()) return t().vendors.pickCategory;
  // The parser takes no sign, so "-5" fails as unreadable, while "0" is accepted.
  const auto sell = parseTypedDecimal(in.sell);
  if (!sell || *sell < 0) return t().vendors.enterValidSellingPrice;
  if (!hasShop) return t().vendors.noActiveSession;
  return std::nullopt;
}

QString quickAddSizeLabel(const QuickAddInput& in) {
  const QString label = in.sizeLabel.trimmed();
  return label.isEmpty() ? QStringLiteral("Default") : label;
}

std::optional<double> quickAddCost(const QuickAddInput& in) {
  if (in.weighed) return std::nullopt;
  return parseTypedDecimal(in.cost);
}

}  // namespace zanvo
