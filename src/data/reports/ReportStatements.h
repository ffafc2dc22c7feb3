#pragma once
// The SQL of the report figures. Every statement takes the same seven values (reportArgs):
// ?1 the shop, ?2 and ?3 the stored sold_at bounds (UTC text, a day wider than the period on
// each side, so the (shop_id, sold_at) index finds the candidates whatever the time zone),
// ?4 the first and ?5 the last local day (NULL: no last day), ?6 and ?7 the local midnights
// that start the first day and end the last one, as UTC text (NULL: no end).
//
// The period's sales `ps` are the live sales, and the archived ones not also held live, whose
// own sold_at lies within the bounds, together with the refunds of those sales found through
// the refund index (a refund counts on the day of the sale it refunds, however the two
// devices' clocks stood); then each is dated by that effective day and kept when the day is
// in the period. Their lines `li` come by sale id, an archived line only when it is not held
// live, each with the sign of its sale and the unit cost it counts with.
#include "data/reports/ReportQueries.h"
#include "platform/db/Row.h"

#include <QString>

namespace zanvo::reportsql {

SqlArgs reportArgs(const QString& shopId, const ReportDays& days);

QString summary();      // method, amount: signed totals per payment method (NULL method: "cash")
QString profit();       // revenue, cnt, gross_revenue, cost, uncosted, units, grams
QString revenue();      // rev
QString hourTrend();    // h (0..23), rev
QString dayTrend();     // d (YYYY-MM-DD), rev, by day
QString topProducts();  // name, variant_label, units, grams, revenue
QString topDeals();     // name, units, revenue

// By local day (d, YYYY-MM-DD, the day each sale counts on), for sums kept per day; the
// period's days sum to the statements above. dayTrend() is the revenue's.
QString summaryByDay();  // d, method, amount, on_credit
QString profitByDay();   // d, revenue, cnt, gross_revenue, cost, uncosted, units, grams (NULL: no lines)

}  // namespace zanvo::reportsql
