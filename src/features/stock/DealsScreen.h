#pragma once
// The shop's deals ("/deals"): a live list of combos with their item count and price, and the
// floating "New deal" button; a tap opens the deal form sheet.
#include "data/stock/Deal.h"
#include "platform/state/State.h"
#include "ui/screens/ScreenRegistry.h"

#include <QWidget>
#include <optional>

class QPushButton;

namespace zanvo::ui {
template <class T>
class LiveListModel;
class LiveListView;
}  // namespace zanvo::ui

namespace zanvo::features::stock {

class DealFormSheet;

class DealsScreen : public QWidget {
  Q_OBJECT
public:
  explicit DealsScreen(ui::ScreenContext context, QWidget* parent = nullptr);

  // Opens the form for a new deal (none) or the given one; returns the form.
  DealFormSheet* openForm(const std::optional<Deal>& deal);
  ui::LiveListModel<Deal>* model() const { return model_; }
  ui::LiveListView* list() const { return list_; }

protected:
  void resizeEvent(QResizeEvent* e) override;

private:
  ui::ScreenContext ctx_;
  ui::LiveListModel<Deal>* model_;
  ui::LiveListView* list_;
  QPushButton* fab_;
};

// "1 item", "3 items" (one language).
QString dealItemCountText(int count);

}  // namespace zanvo::features::stock
