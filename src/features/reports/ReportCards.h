#pragma once
// The cards of the reports screen: plain views of the figures the screen hands them. None of
// them reads the database or keeps anything but what it shows; `set...` updates a card in
// place (lists are rebuilt only when their rows changed).
#include "data/reports/ReportQueries.h"

#include <QFrame>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace zanvo::ui {
class ElidedLabel;
class IconLabel;
}  // namespace zanvo::ui

namespace zanvo::features::reports {

// A bordered card with one centred muted line.
QFrame* emptyTile(const QString& text, const char* objectName, QWidget* parent);

// Revenue in large type on the primary colour, the discount under it, the change against the
// period before, and profit / margin / sales.
class HeadlineCard : public QFrame {
  Q_OBJECT
public:
  explicit HeadlineCard(QWidget* parent = nullptr);
  void setValues(const ReportProfit& profit, const ReportComparison& comparison, double expenses, bool hasExpenses);

private:
  QLabel* revenue_;
  QLabel* discount_;
  QWidget* compareRow_;
  QFrame* pill_;
  ui::IconLabel* pillIcon_;
  QLabel* pillText_;
  ui::ElidedLabel* vs_;
  QLabel* profitValue_;
  QLabel* profitCaption_;
  QLabel* marginValue_;
  QLabel* salesValue_;
};

// Gross profit, the period's expenses and the net profit; a note while the shop records none.
class ProfitBreakdown : public QFrame {
  Q_OBJECT
public:
  explicit ProfitBreakdown(QWidget* parent = nullptr);
  void setValues(double grossProfit, double expenses, bool hasExpenses);

private:
  QLabel* gross_;
  QWidget* expenseRows_;
  QLabel* expenses_;
  QLabel* net_;
  QLabel* note_;
};

// Average sale and items sold side by side.
class KpiRow : public QWidget {
  Q_OBJECT
public:
  explicit KpiRow(QWidget* parent = nullptr);
  void setValues(const ReportProfit& profit);

private:
  QLabel* avg_;
  QLabel* items_;
};

// The split by payment method: a stacked bar and a legend row per method sold with.
class PaymentBreakdown : public QWidget {
  Q_OBJECT
public:
  explicit PaymentBreakdown(QWidget* parent = nullptr);
  void setSummary(const ReportSummary& summary);

private:
  ReportSummary shown_;
  bool first_ = true;
  QFrame* card_;
  QVBoxLayout* rows_;
  QWidget* bar_;
  QFrame* empty_;
};

// The best products, ranked, each with its share of the best one's revenue.
class TopProducts : public QWidget {
  Q_OBJECT
public:
  explicit TopProducts(QWidget* parent = nullptr);
  void setProducts(const std::vector<ReportTopProduct>& products);
  // While the period's list is being worked out: placeholder rows in place of the list or the
  // empty notice (a year of lines takes a while).
  void setBusy(bool busy);

private:
  void showState();
  std::vector<ReportTopProduct> shown_;
  bool first_ = true;
  bool busy_ = false;
  QFrame* card_;
  QVBoxLayout* rows_;
  QFrame* empty_;
  QFrame* busyCard_;
};

// The best-selling deals.
class TopDeals : public QFrame {
  Q_OBJECT
public:
  explicit TopDeals(QWidget* parent = nullptr);
  void setDeals(const std::vector<DealSalesStat>& deals);

private:
  std::vector<DealSalesStat> shown_;
  QVBoxLayout* rows_;
};

}  // namespace zanvo::features::reports
