#pragma once
// Receipt numbers: a sale and a refund take theirs from one sequence per shop.
#include "platform/db/LocalStore.h"

#include <QString>

namespace zanvo {

// The shop's next receipt number: one above the highest on this device, the local archive
// of older sales included (sales and refunds share the sequence).
qint64 nextReceiptNumber(SqlExecutor& db, const QString& shopId);

}  // namespace zanvo
