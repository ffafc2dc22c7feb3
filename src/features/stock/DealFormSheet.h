#pragma once
// The deal form in a bottom sheet: name, price, the items (one line per size, picked from the
// size picker) with their worth, and Create / Save / Delete. An existing deal's stored items
// are read once when the form opens.
#include "data/stock/Deal.h"
#include "data/stock/DealForm.h"
#include "platform/state/State.h"

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace zanvo::features::stock {

class LabeledField;

class DealFormSheet : public QWidget {
  Q_OBJECT
public:
  DealFormSheet(state::ProviderContainer& container, std::optional<Deal> deal, QWidget* parent = nullptr);

  bool isEdit() const { return deal_.has_value(); }
  LabeledField* nameField() const { return name_; }
  LabeledField* priceField() const { return price_; }
  const std::vector<DealLine>& lines() const { return lines_; }
  QString itemsError() const;

  // A size picked: its line grows by one, or it is added at the end.
  void addLine(const DealLine& line);
  void removeLine(int index);
  void openPicker();
  // Checks and saves; true when saved (the sheet then closes).
  bool save();
  void remove();

private:
  void loadStored(const std::vector<DealComponent>& stored);
  void refreshLines();

  state::ProviderContainer& container_;
  std::optional<Deal> deal_;
  std::vector<DealLine> lines_;
  bool saving_ = false;
  bool storedRead_ = false;  // the stored items are read once
  state::Subscription storedSub_;

  LabeledField* name_;
  LabeledField* price_;
  QLabel* worth_;
  QWidget* linesBox_;
  QVBoxLayout* linesLayout_;
  QLabel* itemsError_;
  QPushButton* save_;
  QPushButton* delete_ = nullptr;
};

// Opens the form on a bottom sheet (null when no window can hold it).
DealFormSheet* showDealForm(state::ProviderContainer& container, const std::optional<Deal>& deal);

// The size picker on a bottom sheet; `onPick` gets the chosen line (quantity 1).
QWidget* showDealSizePicker(state::ProviderContainer& container, std::function<void(const DealLine&)> onPick);

}  // namespace zanvo::features::stock
