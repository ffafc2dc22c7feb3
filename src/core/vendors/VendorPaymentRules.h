#pragma once
// The vendor payment form's rules. Receivings store unrounded products (7 x 12.70 owes
// 88.89999999999999), so what is owed and what is typed are compared in whole paisa: the
// "Full" amount and the pre-filled 88.90 are exactly what is owed, not above it.
#include <QString>
#include <optional>

namespace zanvo {

// The typed amount: trimmed, digits with at most one point; blank or unparsable is 0.
double typedPaymentAmount(const QString& text);
// Whether anything is owed, to the paisa.
bool owesSomething(double owed);
// The save button rule: disabled while saving, when nothing is owed, or when the amount is
// not above 0 or above what is owed (both in paisa).
bool paymentButtonDisabled(const QString& amountText, double owed, bool saving);
// The first refusal of a save ("Enter an amount greater than 0.", "Cannot exceed the
// amount owed (Rs 89)."), in the user's language; none when the amount may be paid.
std::optional<QString> paymentRefusal(const QString& amountText, double owed);
// An amount as the field holds it: exactly two decimals, no grouping ("88.90").
QString paymentFieldText(double amount);
// The due as the slip's dialog pre-fills it: two decimals with a fraction, none when whole.
QString dueFieldText(double due);
// What is still due on a receipt, never below 0, settled in paisa.
double receiptDue(double totalCost, double amountPaid);

}  // namespace zanvo
