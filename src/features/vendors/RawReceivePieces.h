#pragma once
// Two small views of the restaurant receiving: the vendor picker that fills the screen while
// no vendor is chosen (most recent suppliers first, and a quick add by name), and the dialog
// that asks for one item's quantity and unit cost.
#include "data/vendors/Vendor.h"
#include "ui/models/LiveListModel.h"
#include "ui/screens/ScreenRegistry.h"

#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zanvo::ui {
class LiveListView;
class Tappable;
}

namespace zanvo::features {

class RawVendorPicker : public QWidget {
  Q_OBJECT
public:
  using Picked = std::function<void(const QString& id, const QString& name)>;
  RawVendorPicker(state::ProviderContainer& container, Picked onPicked, QWidget* parent = nullptr);
  ui::LiveListView* list() const { return list_; }
  const std::vector<Vendor>& vendors() const { return model_->rows(); }
  ui::Tappable* quickAddTile() const { return quickAdd_; }
  void pick(int row);
  // Opens the name sheet; returns it.
  QWidget* openQuickAdd();
  // Creates a vendor of that name (trimmed; blank does nothing) and picks it.
  void quickAdd(const QString& name);

private:
  state::ProviderContainer& container_;
  Picked onPicked_;
  ui::LiveListModel<Vendor>* model_;
  ui::LiveListView* list_;
  ui::Tappable* quickAdd_;
};

// The quantity and the cost per unit of one item: two fields that take digits and a point.
// "Add" (or Enter) answers both, a text that is not a number as 0; "Cancel", Esc or a click
// outside answer nothing.
class QtyCostDialog : public QWidget {
  Q_OBJECT
public:
  struct Answer {
    double quantity = 0;
    double cost = 0;
  };
  QtyCostDialog(const QString& title, const QString& unit, std::optional<double> qty, std::optional<double> cost,
                QWidget* parent = nullptr);
  QLineEdit* qtyField() const { return qty_; }
  QLineEdit* costField() const { return cost_; }
  Answer answer() const;
  // Shows it as a modal dialog over `root`; `done` gets the answer, or nothing.
  static QtyCostDialog* ask(const QString& title, const QString& unit, std::optional<double> qty,
                            std::optional<double> cost, QWidget* root, std::function<void(std::optional<Answer>)> done);
  void accept();
  void cancel();

private:
  QLineEdit* qty_;
  QLineEdit* cost_;
};

}  // namespace zanvo::features
