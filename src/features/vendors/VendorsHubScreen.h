#pragma once
// "/vendors" and "/raw-items": restaurants and bakeries get two tabs, the vendor list and the
// raw items; every other shop the vendor list alone on both routes.
#include "features/vendors/RawItemsScreen.h"
#include "ui/screens/ScreenRegistry.h"

#include <QWidget>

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

}  // namespace zanvo::features
