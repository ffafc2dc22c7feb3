#pragma once
// The sale-complete overlay: covers the window once a sale is written, with its receipt number
// and total. Share copies a short text of the sale to the clipboard (the desktop has no share
// sheet) and says so; Print prints the receipt on the saved printer, counts the copy as the
// receipt screen does and says how it went (no printer: a snack bar whose "Set up" leads to the
// printer settings); Done (Enter) finishes.
// It closes with the route to go to, or none (Esc), which the checkout takes as home.
#include "data/counter/SaleService.h"
#include "platform/state/State.h"

#include <QWidget>
#include <functional>
#include <optional>

namespace zanvo::ui {
class IconTextButton;
}

namespace zanvo::features {

class SaleCompleteOverlay : public QWidget {
  Q_OBJECT
public:
  SaleCompleteOverlay(state::ProviderContainer& container, CompletedSale sale, QWidget* parent = nullptr);
  const CompletedSale& sale() const { return sale_; }
  void share();
  void print();
  bool printing() const { return printing_; }

protected:
  void resizeEvent(QResizeEvent* e) override;

private:
  QWidget* column_;
  state::ProviderContainer& container_;
  CompletedSale sale_;
  ui::IconTextButton* print_;
  state::Subscription printCountSub_;
  int printCount_ = 0;  // copies of this sale's receipt printed so far
  bool printing_ = false;
};

// Shows the overlay; `closed` gets the route it closed with ("/home" from Done,
// "/settings/printer" from the printer snack bar), or none.
SaleCompleteOverlay* showSaleCompleteOverlay(state::ProviderContainer& container, const CompletedSale& sale,
                                             std::function<void(std::optional<QString>)> closed);

}  // namespace zanvo::features
