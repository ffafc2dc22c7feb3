#include "data/reports/ReportStatements.h"

#include "data/shared/Clock.h"

namespace zanvo::reportsql {

namespace {

// The columns of a sales row the figures need, the same from both tables.
#define SALE_COLS "s.id, s.total_amount, s.amount_paid, s.payment_method, s.is_return, s.original_sale_id, s.sold_at"

// ps: the period's sales, each once, with `eff` (the time the row is dated by) and `sgn`.
const char* const kPeriodSales =
    "WITH cand AS MATERIALIZED ("
    " SELECT " SALE_COLS " FROM sales s INDEXED BY sales_shop_id_sold_at"
    "  WHERE s.shop_id = ?1 AND s.sold_at >= ?2 AND s.sold_at < ?3"
    " UNION ALL"
    " SELECT " SALE_COLS " FROM archived_sales s INDEXED BY archived_sales_shop_id_sold_at"
    "  WHERE s.shop_id = ?1 AND s.sold_at >= ?2 AND s.sold_at < ?3"
    "  AND NOT EXISTS (SELECT 1 FROM sales l WHERE l.id = s.id)"
    "), refunds AS ("  // the ones not among the candidates already
    " SELECT " SALE_COLS " FROM cand c JOIN sales s INDEXED BY sales_original_sale_id ON s.original_sale_id = c.id"
    "  WHERE s.shop_id = ?1 AND NOT (s.sold_at >= ?2 AND s.sold_at < ?3)"
    " UNION ALL"
    " SELECT " SALE_COLS " FROM cand c JOIN archived_sales s INDEXED BY archived_sales_original_sale_id"
    "  ON s.original_sale_id = c.id"
    "  WHERE s.shop_id = ?1 AND NOT (s.sold_at >= ?2 AND s.sold_at < ?3)"
    "  AND NOT EXISTS (SELECT 1 FROM sales l WHERE l.id = s.id)"
    "), dated AS ("
    " SELECT u.*, CASE WHEN u.original_sale_id IS NULL THEN u.sold_at ELSE"
    "  COALESCE((SELECT o.sold_at FROM sales o WHERE o.id = u.original_sale_id),"
    "  (SELECT o.sold_at FROM archived_sales o WHERE o.id = u.original_sale_id), u.sold_at) END AS eff,"
    "  CASE WHEN u.is_return = 1 THEN -1 ELSE 1 END AS sgn"
    " FROM (SELECT * FROM cand UNION ALL SELECT * FROM refunds) u"
    "), ps AS MATERIALIZED ("
    // A time stored as the program writes it (UTC, milliseconds, "Z") is compared as text with
    // the period's local midnights in UTC: the same test as its local date, without a time
    // zone conversion per row. Any other form takes the conversion.
    " SELECT * FROM dated WHERE CASE WHEN length(eff) = 24 AND substr(eff, 11, 1) = 'T' AND substr(eff, 24, 1) = 'Z'"
    "  THEN eff >= ?6 AND (?7 IS NULL OR eff < ?7)"
    "  ELSE date(eff, 'localtime') >= ?4 AND (?5 IS NULL OR date(eff, 'localtime') <= ?5) END"
    ")";

#define LINE_COLS                                                                                        \
  "ps.sgn, si.product_name_snapshot, si.variant_label_snapshot, si.quantity, si.quantity_grams, " \
  "si.line_total, si.cost_price_snapshot, si.product_variant_id"

// li: the lines of the period's sales with `sgn` and `unit_cost` (the cost recorded on the
// line when not 0; else, for a line sold in pieces, the size's current cost when not 0;
// else none). A weighed line never takes the size's cost: that is a price per piece.
const char* const kPeriodLines =
    ", lines AS ("
    " SELECT " LINE_COLS " FROM ps JOIN sale_items si INDEXED BY sale_items_sale_id_figures ON si.sale_id = ps.id"
    "  WHERE si.shop_id = ?1"
    " UNION ALL"
    " SELECT " LINE_COLS " FROM ps JOIN archived_sale_items si INDEXED BY archived_sale_items_sale_id"
    "  ON si.sale_id = ps.id"
    "  WHERE si.shop_id = ?1 AND NOT EXISTS (SELECT 1 FROM sale_items l WHERE l.id = si.id)"
    "), li AS ("
    " SELECT x.*, COALESCE(NULLIF(x.cost_price_snapshot, 0), CASE WHEN x.quantity_grams IS NULL THEN"
    "  (SELECT NULLIF(pv.cost_price, 0) FROM product_variants pv WHERE pv.id = x.product_variant_id) END) AS unit_cost"
    " FROM lines x"
    ")";

QString withSales(const char* tail) { return QString::fromLatin1(kPeriodSales) + QLatin1Char(' ') + QLatin1String(tail); }
QString withLines(const char* tail) {
  return QString::fromLatin1(kPeriodSales) + QString::fromLatin1(kPeriodLines) + QLatin1Char(' ') + QLatin1String(tail);
}

// The same sales and lines, each carrying `d`, the local day it counts on (SQLite's local
// date of its effective time, as the day trend groups them): one conversion per sale, none
// per line.
QString byDay(QString sql) {
  sql.replace(QStringLiteral(" SELECT * FROM dated WHERE"), QStringLiteral(" SELECT *, date(eff, 'localtime') AS d FROM dated WHERE"));
  sql.replace(QStringLiteral(" SELECT ps.sgn, "), QStringLiteral(" SELECT ps.sgn, ps.d, "));
  return sql;
}

#define SUMMARY_COLS                                                                                              \
  "COALESCE(payment_method, 'cash') AS method, SUM(sgn * COALESCE(total_amount, 0)) AS amount, "                  \
  " SUM(CASE WHEN payment_method = 'udhari' THEN sgn * CASE WHEN is_return = 1 THEN"                              \
  "  MAX(0, MIN(COALESCE(total_amount, 0), COALESCE((SELECT SUM(ct.amount) FROM credit_transactions ct"           \
  "   WHERE ct.sale_id = ps.id AND ct.transaction_type = 'credit'), 0)))"                                         \
  "  ELSE COALESCE(total_amount, 0) - MAX(0, MIN(COALESCE(total_amount, 0), COALESCE(amount_paid, 0))) END"       \
  "  ELSE 0 END) AS on_credit "

#define SALE_SUMS                                      \
  "COALESCE(SUM(sgn * total_amount), 0) AS revenue," \
  " COALESCE(SUM(CASE WHEN is_return = 0 THEN 1 ELSE 0 END), 0) AS cnt"

#define LINE_SUMS                                                                       \
  "COALESCE(SUM(sgn * line_total), 0) AS gross_revenue,"                               \
  " COALESCE(SUM(sgn * CASE WHEN unit_cost IS NULL THEN 0"                             \
  "   WHEN quantity_grams IS NOT NULL THEN unit_cost * quantity_grams / 1000.0"        \
  "   ELSE unit_cost * COALESCE(quantity, 0) END), 0) AS cost,"                        \
  " COALESCE(SUM(sgn * CASE WHEN unit_cost IS NULL THEN COALESCE(line_total, 0) ELSE 0 END), 0) AS uncosted," \
  " COALESCE(SUM(sgn * COALESCE(quantity, 0)), 0) AS units,"                           \
  " COALESCE(SUM(sgn * COALESCE(quantity_grams, 0)), 0) AS grams"

}  // namespace

SqlArgs reportArgs(const QString& shopId, const ReportDays& days) {
  // A day wider on each side than the local days, on the stored UTC text.
  const QString low = isoTimestamp(localMidnight(days.first.addDays(-1)).toUTC());
  const QString high = days.last ? isoTimestamp(localMidnight(days.last->addDays(2)).toUTC())
                                 : QStringLiteral("9999-12-31T23:59:59.999Z");
  const QString from = isoTimestamp(localMidnight(days.first).toUTC());
  const QVariant until = days.last ? QVariant(isoTimestamp(localMidnight(days.last->addDays(1)).toUTC())) : QVariant();
  return {shopId, low, high, ymd(days.first), days.last ? QVariant(ymd(*days.last)) : QVariant(), from, until};
}

QString summary() {
  // `on_credit`: what of an udhari row went on the customer's account. A sale's is its total
  // less what was paid at the counter; a refund's is the ledger credit it wrote. The rest
  // changed hands in cash.
  static const QString sql = withSales("SELECT " SUMMARY_COLS "FROM ps GROUP BY method");
  return sql;
}

QString summaryByDay() {
  static const QString sql = byDay(withSales("SELECT d, " SUMMARY_COLS "FROM ps GROUP BY d, method"));
  return sql;
}

QString profit() {
  static const QString sql = withLines(
      "SELECT t.revenue, t.cnt, x.gross_revenue, x.cost, x.uncosted, x.units, x.grams FROM"
      " (SELECT " SALE_SUMS " FROM ps) t, (SELECT " LINE_SUMS " FROM li) x");
  return sql;
}

QString profitByDay() {
  // Every line's sale is among the days of `t`.
  static const QString sql = byDay(withLines(
      "SELECT t.d, t.revenue, t.cnt, x.gross_revenue, x.cost, x.uncosted, x.units, x.grams FROM"
      " (SELECT d, " SALE_SUMS " FROM ps GROUP BY d) t LEFT JOIN (SELECT d, " LINE_SUMS " FROM li GROUP BY d) x ON x.d = t.d"));
  return sql;
}

QString revenue() {
  static const QString sql = withSales("SELECT COALESCE(SUM(sgn * total_amount), 0) AS rev FROM ps");
  return sql;
}

QString hourTrend() {
  static const QString sql = withSales(
      "SELECT CAST(strftime('%H', eff, 'localtime') AS INTEGER) AS h, COALESCE(SUM(sgn * total_amount), 0) AS rev "
      "FROM ps GROUP BY h");
  return sql;
}

QString dayTrend() {
  static const QString sql = withSales(
      "SELECT date(eff, 'localtime') AS d, COALESCE(SUM(sgn * total_amount), 0) AS rev FROM ps GROUP BY d ORDER BY d");
  return sql;
}

QString topProducts() {
  static const QString sql = withLines(
      "SELECT product_name_snapshot AS name, variant_label_snapshot AS variant_label,"
      " SUM(sgn * COALESCE(quantity, 0)) AS units, SUM(sgn * COALESCE(quantity_grams, 0)) AS grams,"
      " SUM(sgn * line_total) AS revenue FROM li"
      " GROUP BY product_name_snapshot, variant_label_snapshot HAVING revenue > 0"
      " ORDER BY revenue DESC LIMIT 10");
  return sql;
}

QString topDeals() {
  // Unsigned: refunds write no deal rows, and the archive keeps none.
  static const QString sql = withSales(
      "SELECT sd.deal_name_snapshot AS name, SUM(sd.quantity) AS units, SUM(sd.line_total) AS revenue"
      " FROM ps JOIN sale_deals sd INDEXED BY sale_deals_sale_id ON sd.sale_id = ps.id WHERE sd.shop_id = ?1"
      " GROUP BY lower(sd.deal_name_snapshot) ORDER BY units DESC LIMIT 10");
  return sql;
}

}  // namespace zanvo::reportsql
