#pragma once
// Plain formatters for the values shown on screens, receipts and exports.
// Numbers, month names and clock times are the same in every language; only the few
// words (relative times, payment methods) come from the text catalogue.
#include <QDateTime>
#include <QLocale>
#include <QString>

namespace zanvo {

// "Rs " and the amount in whole rupees (halves away from zero), digits grouped in threes
// with commas: formatPkr(1234567.4) == "Rs 1,234,567", formatPkr(-1250) == "Rs -1,250".
QString formatPkr(double amount);
// The same number without "Rs ", as an editable starting value for amount fields.
QString formatPkrNoPrefix(double amount);

// Date and time texts. Every function converts the time to the device's local time first,
// whatever time spec it carries. An invalid time (an unparsable stored text) gives an
// empty text rather than a made-up date.
QString formatDateTime(const QDateTime& time);  // "5 Mar 2025, 4:07 PM"
QString formatDayMonth(const QDateTime& time);  // "5 Mar"
QString formatFullDate(const QDateTime& time);  // "5 Mar 2025"
// A clock on twelve hours with the words given for its halves: "4:07 PM".
QString formatClock(const QTime& time, const QString& am, const QString& pm);

// A short relative or absolute time: "just now", "5 min ago", "16:07", "5 Mar, 16:07"
// or "5 Mar 2024". `now` is the current time (screens pass their clock's reading), so the
// rule itself never reads the clock. The only comma a result can hold is the one in
// "5 Mar, 16:07", so callers may cut at the first comma to keep the date alone.
QString formatShortDateTime(const QDateTime& time, const QDateTime& now);

// A weighed quantity in its base units (grams for kg and gram products, millilitres for
// litre and ml products) with its unit: "750 g", "1.25 kg", "1.5 L", "3 pc".
// A null or empty unit counts as "kg".
QString formatWeighedAmount(qint64 amount, const QString& unit = QString());

// The short label of a unit code: gram -> g, litre -> L, piece -> pc, dozen -> dz;
// kg and ml stay; an absent unit gives an empty text; any other text comes back unchanged.
QString shortUnit(const QString& unit);

// The name of a payment-method code in the current language; an unknown code (compared
// exactly, case included) is shown as it is.
QString paymentMethodLabel(const QString& code);

// The English three-letter month abbreviation of month 1..12 ("Jan" .. "Dec").
QString monthAbbrev(int month);

// Dates and times as a screen shows them, in the screen's language: English and Roman Urdu
// screens read "Dec" and "PM" as on paper; an Urdu screen names the month and the half of the
// day in Urdu, from the same locale its date pickers take their names from. Paper, shared texts
// and exports keep the English forms above.
QLocale screenDateNames();
QString screenMonthName(int month);                   // "Dec", on an Urdu screen "دسمبر"
QString formatScreenDateTime(const QDateTime& time);  // "15 Dec 2026, 10:51 PM"

}  // namespace zanvo
