#pragma once
// A restaurant or bakery receiving from one vendor: the vendor's linked raw items and product
// sizes as cards, each tapped for its quantity and cost; the lines beside the grid from
// 840 px (below, a footer with the count and a sheet); Paid or Unpaid; completed as one
// numbered receipt. Without a vendor the screen asks for one first, and "Change" asks again
// keeping the lines. Lines live on the screen only.
#include "data/vendors/RestaurantReceiveService.h"
#include "ui/models/LiveListModel.h"
#include "ui/screens/ScreenRegistry.h"

#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;
class QStackedWidget;
class QBoxLayout;
class QVBoxLayout;

namespace zanvo::ui {
class LiveListView;
}

namespace zanvo::features {

class RawVendorPicker;

struct Receivable {
  bool isRaw = false;
  QString id;
  QString name;
  QString unit;  // "pcs" for sizes
  double cost = 0;
  std::optional<RawItem> rawItem;
  std::optional<ProductVariant> variant;
  bool operator==(const Receivable&) const = default;
};

class ReceiveRawScreen : public QWidget {
  Q_OBJECT
public:
  explicit ReceiveRawScreen(ui::ScreenContext ctx, QWidget* parent = nullptr);
  ~ReceiveRawScreen() override;
  const std::vector<Receivable>& offered() const { return model_->rows(); }
  RawVendorPicker* picker() const { return picker_; }
  ui::LiveListView* grid() const { return grid_; }
  QLabel* vendorLabel() const { return vendorLabel_; }
  QPushButton* changeButton() const { return change_; }
  QPushButton* completeButton() const { return complete_; }
  QPushButton* paidButton() const { return paidBtn_; }
  QPushButton* unpaidButton() const { return unpaid_; }
  QLabel* totalLabel() const { return total_; }
  QFrame* footer() const { return footer_; }
  QWidget* cartPane() const { return pane_; }
  int lineCount() const { return int(rawLines_.size() + sizeLines_.size()); }
  const std::vector<RawReceiveLine>& rawLines() const { return rawLines_; }
  const std::vector<ProductReceiveLine>& sizeLines() const { return sizeLines_; }
  // Sets the line of the offered item in `row` from typed texts, as the dialog's "Add" does.
  void answer(int row, const QString& qty, const QString& cost);
  // Opens the quantity-cost dialog for the offered item in `row`.
  QWidget* ask(int row);
  void chooseVendor(const QString& id, const QString& name);
  void changeVendor();
  void removeLine(int index);  // raw lines first, then size lines
  QWidget* openCartSheet();
  void complete();

protected:
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

private:
  QWidget* buildReceivingPage();
  QFrame* buildVendorStrip(QWidget* receiving);
  QWidget* buildItemGrid(QWidget* browser);
  QFrame* buildFooter(QWidget* browser);
  QWidget* buildLinesPane(QWidget* receiving);
  QWidget* buildTotals(QWidget* receiving);
  void setLine(const Receivable& item, double qty, double cost);
  void refreshItems();
  void refreshLines();
  void applyWidth();
  void setPaid(bool paid);
  void fillLines(QVBoxLayout* lines, QWidget* box);
  QString leavePath() const;
  ui::ScreenContext ctx_;
  bool openedWithVendor_ = false;
  QString vendorId_;
  QString vendorName_;
  bool paid_ = true;
  bool saving_ = false;
  std::vector<RawReceiveLine> rawLines_;
  std::vector<ProductReceiveLine> sizeLines_;
  std::vector<state::Subscription> subs_;
  QStackedWidget* stack_;
  RawVendorPicker* picker_;
  QLabel* vendorLabel_;
  QPushButton* change_;
  ui::LiveListModel<Receivable>* model_;
  ui::LiveListView* grid_;
  QWidget* divider_;
  QWidget* pane_;
  QWidget* paneEmpty_;
  QWidget* paneLinesBox_;
  QVBoxLayout* paneLines_;
  QFrame* footer_;
  QWidget* footerTap_;
  QLabel* footerCount_;
  QWidget* totals_;
  QBoxLayout* totalsActions_;
  QVBoxLayout* paneTotalsSlot_;
  QVBoxLayout* footerTotalsSlot_;
  QLabel* total_;
  QPushButton* paidBtn_;
  QPushButton* unpaid_;
  QPushButton* complete_;
  QWidget* sheetBox_ = nullptr;
  QVBoxLayout* sheetLines_ = nullptr;
};

}  // namespace zanvo::features
