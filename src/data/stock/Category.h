#pragma once
// One `categories` row. Lists are ordered in SQL, so the display order is not kept.
#include "platform/db/Row.h"

#include <QString>
#include <optional>

namespace zanvo {

struct Category {
  QString id;
  QString name;
  std::optional<QString> iconKey;
  bool isSystem = false;

  static Category fromRow(const Row& row);
  bool operator==(const Category&) const = default;
};

}  // namespace zanvo
