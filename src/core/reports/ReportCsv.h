#pragma once
// The report as CSV text, the way the export shares it: a title, the period and the moment
// of the export, the metrics, the trend and the top products. Captions stay in English in
// every language (a spreadsheet reads them); only the period label follows the language.
// Lines end with a line feed alone.
#include "core/periods/ReportPeriods.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace zanvo {

struct ReportCsvProduct {
  QString name;
  std::optional<QString> variantLabel;
  qint64 units = 0;
  double kg = 0;
  double revenue = 0;
};

struct ReportCsvTrendRow {
  QString label;
  double revenue = 0;
};

struct ReportCsvInput {
  ReportPeriod period = ReportPeriod::today;
  QString periodLabel;  // reportCsvPeriodLabel
  QDateTime generated;  // local time of the export
  // ReportProfit
  double grossRevenue = 0;
  double revenue = 0;
  double cost = 0;
  double grossProfit = 0;
  double uncosted = 0;
  qint64 saleCount = 0;
  qint64 units = 0;
  double kg = 0;
  double avgSale = 0;
  // the period's expenses
  double expenses = 0;
  // ReportSummary
  double cash = 0;
  double card = 0;
  double udhari = 0;
  std::vector<ReportCsvTrendRow> trend;
  std::vector<ReportCsvProduct> products;
};

// "2026-01-01 to 2026-01-31" for a held custom range, else the period's label in the current
// language.
QString reportCsvPeriodLabel(ReportPeriod period, const std::optional<DateRange>& customRange);
// "Zanvo POS - Last 7 days report".
QString reportCsvSubject(const QString& periodLabel);
// The whole text, ending with the line feed of its last line.
QString reportCsv(const ReportCsvInput& input);

}  // namespace zanvo
