#pragma once
// "/vendors" and "/raw-items": restaurants and bakeries get two tabs, the vendor list and the
// raw items; every other shop the vendor list alone on both routes.
#include "features/vendors/RawItemsScreen.h"
#include "ui/screens/ScreenRegistry.h"

#include <QWidget>

class QStackedWidget;
class QVBoxLayout;

namespace zanvo::ui {
class AppChip;
}

namespace zanvo::features {

class VendorsHubScreen : public QWidget {
  Q_OBJECT
public:
  VendorsHubScreen(ui::ScreenContext ctx, int initialTab, QWidget* parent = nullptr);
  ~VendorsHubScreen() override;
  bool hasTabs() const { return pages_ != nullptr; }  // false for the plain list
  int currentTab() const;                              // -1 for the plain list
  void selectTab(int index);
  ui::AppChip* tabChip(int index) const { return hasTabs() && (index == 0 || index == 1) ? chips_[index] : nullptr; }

private:
  void build();
  ui::ScreenContext ctx_;
  int initialTab_;
  bool restaurant_ = false;
  bool built_ = false;
  state::Subscription sub_;
  QVBoxLayout* lay_;
  QWidget* content_ = nullptr;
  QStackedWidget* pages_ = nullptr;
  ui::AppChip* chips_[2] = {nullptr, nullptr};
};

}  // namespace zanvo::features
