#pragma once
// The other two faces of a sale's receipt: the paper drawn on screen and the plain text
// the cashier shares.
#include "core/printing/ReceiptDoc.h"
#include "data/saleshistory/SaleDetail.h"
#include "data/settings/ShopSettings.h"

#include <optional>

namespace zanvo {

// The receipt as the screen draws it. Like the printed one, except: no "Reprint #" row, the
// sale's stored subtotal (the paper rounds each line), each deal block named without "DEAL: "
// and with its amount on its own row, "×" in quantities.
ReceiptDoc buildScreenReceiptDoc(const SaleDetail& detail, const std::optional<ShopSettings>& settings, int printCount);

// A plain-text receipt for a message: shop, number, date, customer, reason, lines, totals,
// payment and udhari, "Thank you!"; every line ends with a newline. `now` places the
// sale's time ("5 min ago", "16:07", "5 Mar, 16:07").
QString saleReceiptShareText(const SaleDetail& detail, const std::optional<ShopSettings>& settings,
                             const QDateTime& now);

// The file name offered when the text is saved ("receipt-41.txt", "refund-57.txt").
QString saleReceiptFileName(const SaleDetail& detail);

}  // namespace zanvo
