/*
 * Reads an account from a database row; the id must be present, a missing balance becomes 0.
 */
#include "data/models/CreditAccount.h"

#include "data/store/Store.h"

namespace zanvo {

CreditAccount CreditAccount::fromRow(const Row& row) {
  return CreditAccount{rowread::requireText(row, QStringLiteral("id")),
                       rowread::optReal(row, QStringLiteral("current_balance")).value_or(0)};
}

}  // namespace zanvo
