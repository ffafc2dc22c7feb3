#pragma once
// "/sale/:id/receipt": one sale or refund as its paper receipt, with Share (Copy / Save as of
// the text), Print (counted, so later copies print DUPLICATE) and the way on: New Sale after a
// sale, Done after a refund. Everything shown follows the live sale, settings, role and print
// count.
#include "data/saleshistory/SaleDetail.h"
#include "data/settings/ShopSettings.h"
#include "ui/screens/ScreenRegistry.h"

#include <QWidget>
#include <optional>
#include <vector>

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace zanvo::ui {
class IconTextButton;
class ReceiptPaperView;
}  // namespace zanvo::ui

namespace zanvo::features {

class ReceiptScreen : public QWidget {
  Q_OBJECT
public:
  explicit ReceiptScreen(ui::ScreenContext ctx, QWidget* parent = nullptr);
  ~ReceiptScreen() override;

  // Prints the copy the screen shows and records it once the print has returned (also with
  // no printer and after a reported failure, so the next copy is marked DUPLICATE).
  void print();
  void share();
  ui::ReceiptPaperView* paper() const { return paper_; }
  int printsRunning() const { return printsRunning_; }

protected:
  void resizeEvent(QResizeEvent* e) override;

private:
  void refresh();
  void leave();
  void fitActions();

  ui::ScreenContext ctx_;
  QString id_;
  std::vector<state::Subscription> subs_;
  std::optional<SaleDetail> detail_;
  std::optional<ShopSettings> settings_;
  int printCount_ = 0;
  int printsRunning_ = 0;

  QToolButton* lead_ = nullptr;
  QLabel* title_ = nullptr;
  QToolButton* shareAction_ = nullptr;
  QToolButton* printAction_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  ui::ReceiptPaperView* paper_ = nullptr;
  QWidget* panel_ = nullptr;
  QHBoxLayout* panelOuter_ = nullptr;
  QWidget* hint_ = nullptr;
  QLabel* hintText_ = nullptr;
  ui::IconTextButton* next_ = nullptr;
};

}  // namespace zanvo::features
