#pragma once
// What is owed to vendors, settled in whole paisa. Receivings store unrounded products
// (7 x 12.70 owes 88.89999999999999); the payment form itself is core/payments/PaymentFormRules,
// which compares in paisa too, so the "Full" amount 88.90 is exactly what is owed.
#include <QString>
#include <optional>

namespace zanvo {

// Whether anything is owed, to the paisa.
bool owesSomething(double owed);
// The due as the slip's dialog pre-fills it: two decimals with a fraction, none when whole.
QString dueFieldText(double due);
// What is still due on a receipt, never below 0, settled in paisa.
double receiptDue(double totalCost, double amountPaid);

}  // namespace zanvo
