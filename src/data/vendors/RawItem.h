#pragma once
// A consumable the shop buys and uses up without selling it (oil, rice, boxes).
#include "platform/db/Row.h"

#include <QString>

namespace zanvo {

struct RawItem {
  QString id;
  QString name;                  // "" when NULL
  QString unit = QStringLiteral("kg");
  double currentStock = 0;
  double unitCost = 0;           // rupees per unit
  double lowStockThreshold = 0;

  static RawItem fromRow(const Row& row);
  bool operator==(const RawItem&) const = default;
};

}  // namespace zanvo
