/*
 * Reads one `categories` row into a Category and checks two further columns it does not keep.
 */
#include "data/stock/Category.h"

#include "data/shared/Store.h"

namespace zanvo {

using namespace rowread;

Category Category::fromRow(const Row& row) {
  Category c;
  c.id = requireText(row, QStringLiteral("id"));
  c.name = optText(row, QStringLiteral("name")).value_or(QString());
  c.iconKey = optText(row, QStringLiteral("icon_key"));
  // An empty optional does not equal 1, so NULL gives false.
  c.isSystem = optInt(row, QStringLiteral("is_system")) == 1;
  checkNumberOrNull(row, QStringLiteral("display_order"));
  checkText(row, QStringLiteral("shop_id"));
  return c;
}

}  // namespace zanvo
