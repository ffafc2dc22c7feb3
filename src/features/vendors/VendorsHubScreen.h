#pragma once
// "/vendors" and "/raw-items": restaurants and bakeries get two tabs, the vendor list and the
// raw items; every other shop the vendor list alone on both routes.
#include "ui/screens/ScreenRegistry.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QVBoxLayout;

namespace zanvo::features {

class VendorsHubScreen : public QWidget {
  Q_OBJECT
public:
  VendorsHubScreen(ui::ScreenContext ctx, int initialTab, QWidget* parent = nullptr);
  ~VendorsHubScreen() override;
  QTabWidget* tabs() const { return tabs_; }  // null for the plain list

private:
  void build();
  ui::ScreenContext ctx_;
  int initialTab_;
  bool restaurant_ = false;
  bool built_ = false;
  state::Subscription sub_;
  QVBoxLayout* lay_;
  QWidget* content_ = nullptr;
  QTabWidget* tabs_ = nullptr;
};

// The raw items the shop buys and uses up, with their stock and a Low pill, and the button
// that adds one.
class RawItemsList : public QWidget {
  Q_OBJECT
public:
  RawItemsList(ui::ScreenContext& ctx, QWidget* parent = nullptr);
};

// Adding a raw item: name, unit, low-stock level, cost and opening stock. Closes on save.
class RawItemSheet : public QWidget {
  Q_OBJECT
public:
  RawItemSheet(state::ProviderContainer& container, QWidget* parent = nullptr);
  QLineEdit* nameField() const { return name_; }
  QComboBox* unitBox() const { return unit_; }
  QLineEdit* lowField() const { return low_; }
  QLineEdit* costField() const { return cost_; }
  QLineEdit* openingField() const { return opening_; }
  QLabel* errorLine() const { return error_; }
  bool save();

private:
  state::ProviderContainer& container_;
  QLineEdit* name_;
  QComboBox* unit_;
  QLineEdit* low_;
  QLineEdit* cost_;
  QLineEdit* opening_;
  QLabel* error_;
};

}  // namespace zanvo::features
