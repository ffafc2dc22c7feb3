/*
 * Builds an account from a database row, rounding the stored balance to whole paisa as it is read.
 */
#include "data/udhari/CreditAccount.h"

#include "core/sale/Money.h"
#include "data/shared/Store.h"

namespace zanvo {

CreditAccount CreditAccount::fromRow(const Row& row) {
  return CreditAccount{rowread::requireText(row, QStringLiteral("id")),
                       roundToPaisa(rowread::optReal(row, QStringLiteral("current_balance")).value_or(0))};
}

}  // namespace zanvo
