/*
 * Writes the report as CSV text in four blocks parted by empty lines: heading, metrics, trend,
 * products. Rows are appended to one string in reading order, and fractional figures go through
 * one fixed-point formatter so that a spreadsheet can parse them in any language. Discount, net
 * profit and margin are worked out here from the input; the other figures are written as given.
 */
#include "core/reports/ReportCsv.h"

#include "core/csv/Csv.h"
#include "core/reports/ReportCardRules.h"

#include <cmath>

namespace zanvo {

namespace {

// Fixed point, "." as the point, no grouping; a value that rounds to nothing is 0, never -0.
QString fixed(double value, int decimals) {
  // NaN and infinity become 0, which keeps words such as "nan" out of a numeric column.
  if (!std::isfinite(value)) value = 0;
  const double scale = std::pow(10.0, decimals);
  // Tests the magnitude at the printed precision: -0.004 with 2 decimals scales to 0.4, rounds to
  // 0 and prints "0.00" instead of "-0.00".
  if (std::round(std::fabs(value) * scale) == 0) value = 0;
  return QString::number(value, 'f', decimals);
}
QString money(double value) { return fixed(value, 2); }

}  // namespace

QString reportCsvPeriodLabel(ReportPeriod period, const std::optional<DateRange>& customRange) {
  // A custom period without a held range falls through to the general label.
  if (period == ReportPeriod::custom && customRange)
    return ymd(customRange->from) + QStringLiteral(" to ") + ymd(customRange->to);
  return reportPeriodLabel(period);
}

QString reportCsvSubject(const QString& periodLabel) {
  return QStringLiteral("Zanvo POS - ") + periodLabel + QStringLiteral(" report");
}

QString reportCsv(const ReportCsvInput& in) {
  QString out;
  auto line = [&out](const QVariantList& cells) { out += csvRow(cells) + QLatin1Char('\n'); };
  auto blank = [&out] { out += QLatin1Char('\n'); };

  line({QStringLiteral("Zanvo POS report")});
  line({QStringLiteral("Period"), in.periodLabel});
  line({QStringLiteral("Generated"), in.generated.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))});
  blank();
  line({QStringLiteral("Metric"), QStringLiteral("Value")});
  line({QStringLiteral("Gross revenue"), money(in.grossRevenue)});
  // The discount is the gap between gross and net: 1200 gross and 1150 net give "50.00".
  line({QStringLiteral("Discount given"), money(in.grossRevenue - in.revenue)});
  line({QStringLiteral("Revenue (net)"), money(in.revenue)});
  line({QStringLiteral("Cost"), money(in.cost)});
  line({QStringLiteral("Gross profit"), money(in.grossProfit)});
  line({QStringLiteral("Expenses"), money(in.expenses)});
  line({QStringLiteral("Net profit"), money(in.grossProfit - in.expenses)});
  line({QStringLiteral("Sales with no cost price (not in profit)"), money(in.uncosted)});
  // Shares reportMargin with the card, so both show the same margin, and revenue of 0 gives "0.0"
  // without a division.
  line({QStringLiteral("Margin %"), fixed(reportMargin(in.grossProfit, in.revenue), 1)});
  line({QStringLiteral("Transactions"), QString::number(in.saleCount)});
  line({QStringLiteral("Units sold"), QString::number(in.units)});
  line({QStringLiteral("Kilograms sold"), fixed(in.kg, 3)});
  line({QStringLiteral("Avg sale"), money(in.avgSale)});
  line({QStringLiteral("Cash"), money(in.cash)});
  line({QStringLiteral("Card"), money(in.card)});
  line({QStringLiteral("Udhari"), money(in.udhari)});
  blank();
  // The caption names what the row labels are: hours for today, dates for the other periods.
  line({in.period == ReportPeriod::today ? QStringLiteral("Hour") : QStringLiteral("Date"), QStringLiteral("Revenue")});
  for (const ReportCsvTrendRow& b : in.trend) line({b.label, money(b.revenue)});
  blank();
  line({QStringLiteral("Rank"), QStringLiteral("Product"), QStringLiteral("Variant"), QStringLiteral("Units"),
        QStringLiteral("Kg"), QStringLiteral("Revenue")});
  int rank = 0;
  // Rank is the position in the input, which is not sorted here; products with equal revenue still
  // get different ranks.
  for (const ReportCsvProduct& p : in.products) {
    ++rank;
    // The Kg cell stays empty only for exactly 0, so a product sold by the piece shows no weight.
    line({QString::number(rank), p.name, p.variantLabel.value_or(QString()), QString::number(p.units),
          p.kg == 0 ? QString() : fixed(p.kg, 3), money(p.revenue)});
  }
  return out;
}

}  // namespace zanvo
