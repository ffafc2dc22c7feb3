#pragma once
// The sales history export: the loaded rows as CSV text.
#include "data/saleshistory/SaleHistoryEntry.h"

#include <QString>
#include <vector>

namespace zanvo::features {

// "Receipt #,Date,Customer,Staff,Payment,Total,Type" and one line per row, every line ending
// with a line feed. The date is the full Karachi date and time ("2025-03-05 16:07"), so the
// file still says when a sale was made after the day it was written; the total is positive
// with two decimals and the type says "Sale" or "Refund".
QString salesCsv(const std::vector<SaleHistoryEntry>& rows);

// The Karachi date and time of an instant as the export writes it.
QString csvDateTime(const QDateTime& instant);

}  // namespace zanvo::features
