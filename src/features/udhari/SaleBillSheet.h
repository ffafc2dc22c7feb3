#pragma once
// The bill of one sale (or refund) opened from a customer's ledger: number and time, deals
// and items with their amounts, the total and, for udhari sales, what was paid and what went
// on credit; Share, Print (the copy counts whatever the print did) and Full details.
#include "data/saleshistory/SaleDetail.h"
#include "features/udhari/BillLineDelegate.h"
#include "data/settings/ShopSettings.h"
#include "ui/screens/ScreenRegistry.h"

#include <QWidget>
#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace zanvo::features {

// The detail line of an item: "2 × Rs 50" for pieces; for a weighed line the amount in the
// product's unit ("1.50 kg", "0.75 litre" as thousandths; "3 piece", "250 gram" as whole
// units; "kg" when the product is gone), " × " and the rate.
QString billItemDetail(const SaleLineDetail& line);

// The bill's lines in the order they show: the deals, then the items.
std::vector<BillLine> billLines(const SaleDetail& detail);

class SaleBillSheet : public QWidget {
  Q_OBJECT
public:
  SaleBillSheet(ui::ScreenContext ctx, QString saleId, QString ledgerRoute, QWidget* parent = nullptr);

  bool loaded() const { return detail_.has_value(); }
  int printCount() const { return printCount_; }
  void share();
  void print();
  void fullDetails();
  QSize sizeHint() const override;
  // The lines shown (deals, then items).
  const std::vector<BillLine>& lines() const { return lines_->rows(); }
  BillLinesView* linesView() const { return linesView_; }

signals:
  void printed();  // after the copy was recorded

private:
  void refresh();
  void rebuild();

  ui::ScreenContext ctx_;
  state::ProviderContainer& container_;
  QString saleId_;
  QString ledgerRoute_;
  std::optional<SaleDetail> detail_;
  std::optional<ShopSettings> settings_;
  int printCount_ = 0;
  bool printing_ = false;
  state::Subscription detailSub_, countSub_, settingsSub_;
  QStackedWidget* pages_;
  QLabel* title_;
  QLabel* when_;
  QLabel* pill_;
  QWidget* itemsBox_;
  BillLineDelegate::Model* lines_;
  BillLinesView* linesView_;
  QLabel* noItems_;
  QVBoxLayout* totals_;
  QPushButton* shareButton_;
  QPushButton* printButton_;
};

// Opens the sheet (at most 560 px wide and 90 % of the window's height) over the window.
SaleBillSheet* showSaleBillSheet(ui::ScreenContext& ctx, const QString& saleId, const QString& ledgerRoute);

}  // namespace zanvo::features
