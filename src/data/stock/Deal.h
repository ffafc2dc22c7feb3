#pragma once
// A deal: several sizes sold together at one fixed price, and one of its components as the
// cart needs it to sell the deal.
#include "platform/db/Row.h"

#include <QString>
#include <optional>

namespace zanvo {

struct Deal {
  QString id;
  QString name;        // "" when NULL
  double price = 0;    // 0 when NULL
  int itemCount = 0;   // deal_items rows of the deal (rows, not pieces)

  static Deal fromRow(const Row& row);
  bool operator==(const Deal&) const = default;
};

struct DealComponent {
  QString productVariantId;
  QString productName;                  // "" when NULL
  std::optional<QString> variantLabel;
  double sellingPrice = 0;              // the size's current price; 0 when NULL
  int quantity = 1;                     // pieces in one deal; 1 when NULL

  static DealComponent fromRow(const Row& row);
  bool operator==(const DealComponent&) const = default;
};

// One item of a deal as the deal form saves it.
struct DealItemInput {
  int qty = 1;
  QString variantId;
};

}  // namespace zanvo
