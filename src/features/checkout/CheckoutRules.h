#pragma once
// The checkout's decisions on plain values, beside the screen: the discount a typed entry
// gives, the udhari keypad, the amount paid now, what the credit panel says, how an exchange
// settles and the text a completed sale shares.
#include "data/customers/CustomerWithCredit.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace zanvo::features {

// Payment method codes in the order the checkout offers them, and their icons.
const QStringList& paymentMethodCodes();
QString paymentMethodIcon(const QString& code);

// The discount sheet: the typed entry (blanks around it ignored) read as a number is the
// amount off, or in customer-pays mode what the customer pays (the discount being the rest);
// kept within 0 .. subtotal. None when the entry is not a number.
std::optional<double> discountFromEntry(const QString& entry, double subtotal, bool customerPays);

// The udhari sheet's custom entry after one key ("0".."9", "." or the backspace key), capped
// at the total; `value` gets the entry's amount (0 when empty).
struct UdhariEntry {
  QString text;
  double value = 0;
};
UdhariEntry pressUdhariKey(const UdhariEntry& entry, const QString& key, double total);
// An amount as the entry shows it: no decimals for a whole number, else the shortest form.
QString paidDisplay(double amount);

enum class UdhariPreset { full, half, custom };
// Paid now: nothing for full, half the total, or the custom amount; within 0 .. total.
double udhariPaidNow(UdhariPreset preset, double customValue, double total);

// What the credit panel shows for a standing.
enum class CreditPanel { none, near, exceeding };
CreditPanel creditPanelFor(const CreditStanding& standing);

// How an exchange settles at the counter.
enum class Settlement { even, collect, giveBack };
Settlement settlementFor(double netDue);

// "Receipt #57" and "Total: Rs 1,250" on two lines.
QString saleShareText(qint64 receiptNumber, double total);

}  // namespace zanvo::features
