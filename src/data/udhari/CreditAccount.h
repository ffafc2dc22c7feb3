#pragma once
// A counterparty's credit account as the screens read it: its id and stored balance.
#include "platform/db/Row.h"

#include <QString>

namespace zanvo {

struct CreditAccount {
  QString id;
  double currentBalance = 0;  // NULL reads as 0

  static CreditAccount fromRow(const Row& row);
  bool operator==(const CreditAccount&) const = default;
};

}  // namespace zanvo
