#pragma once
// "/reports": the shop's figures for one period at a time (today, the last 7 days, this month
// or a custom range of days): revenue against the period before, profit and margin, sales,
// expenses, average sale and items, the revenue by hour or day, the split by payment method,
// the best products and deals. Every figure follows its live report query. A custom range
// reaching back past the synced days first downloads the older sales (with the user's
// consent); the export shares the figures as CSV text.
#include "data/reports/ReportArchive.h"
#include "data/reports/ReportQueries.h"
#include "ui/screens/ScreenRegistry.h"

#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace zanvo::ui {
class MissingCostNotice;
}

namespace zanvo::features::reports {

class ArchiveProgressDialog;
class HeadlineCard;
class KpiRow;
class PaymentBreakdown;
class PeriodSelector;
class ProfitBreakdown;
class ReportRangeSheet;
class TopDeals;
class TopProducts;
class TrendChart;

class ReportsScreen : public QWidget {
  Q_OBJECT
public:
  explicit ReportsScreen(ui::ScreenContext& ctx, QWidget* parent = nullptr);
  ~ReportsScreen() override;

  ReportPeriod period() const { return period_; }
  // Today, week and month take effect at once; custom runs the range flow.
  void choosePeriod(ReportPeriod period);
  // The range flow: the sheet, the archive check, then the custom period.
  void pickRange();
  bool loading() const { return loading_; }
  bool exportEnabled() const;
  void exportCsv();
  // The CSV text the export shares, from the figures shown now.
  QString csvText() const;
  QString csvSubject() const;
  TrendChart* chart() const { return chart_; }
  PeriodSelector* periodSelector() const { return selector_; }
  ReportRangeSheet* openSheet() const;
  ArchiveProgressDialog* progressDialog() const;

private:
  friend struct ReportsFlows;
  void follow();
  void refresh();
  void ensureArchive(const QDateTime& from, std::function<void(bool)> done);
  void runArchiveFetch(const QString& shopId, const QDateTime& from, std::function<void(bool)> done);
  void applyRange(const DateRange& range);

  // The last value each figure gave for the period shown (kept while a member reloads).
  struct Shown {
    std::optional<ReportProfit> profit;
    std::optional<ReportSummary> summary;
    std::optional<ReportComparison> comparison;
    std::optional<std::vector<TrendBucket>> trend;
    std::optional<std::vector<ReportTopProduct>> products;
    std::optional<std::vector<DealSalesStat>> deals;
    std::optional<double> expenses;
    bool profitFailed = false;
  };

  ui::ScreenContext ctx_;
  state::ProviderContainer& container_;
  ReportPeriod period_ = ReportPeriod::today;
  Shown shown_;
  bool loading_ = true;
  bool flowRunning_ = false;
  state::Subscription rangeSub_;
  std::vector<state::Subscription> figures_;
  PeriodSelector* selector_ = nullptr;
  QToolButton* export_ = nullptr;
  QWidget* rangeChip_ = nullptr;
  QLabel* rangeText_ = nullptr;
  QWidget* skeleton_ = nullptr;
  QWidget* content_ = nullptr;
  HeadlineCard* headline_ = nullptr;
  ProfitBreakdown* breakdown_ = nullptr;
  QVBoxLayout* noticeBox_ = nullptr;
  ui::MissingCostNotice* notice_ = nullptr;
  double noticeAmount_ = 0;
  KpiRow* kpis_ = nullptr;
  QLabel* trendTitle_ = nullptr;
  TrendChart* chart_ = nullptr;
  PaymentBreakdown* payments_ = nullptr;
  TopProducts* products_ = nullptr;
  QWidget* dealsTitle_ = nullptr;
  TopDeals* deals_ = nullptr;
  QPointer<ReportRangeSheet> sheet_;
  QPointer<ArchiveProgressDialog> progress_;
};

}  // namespace zanvo::features::reports
