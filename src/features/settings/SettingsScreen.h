#pragma once
// "/settings": the shop's details with an explicit save and an unsaved-changes guard on back,
// the device's theme and deals switch, the printer link, the refund limit (written at once),
// clearing old report data, the lock PIN and log out.
#include "data/settings/ShopSettings.h"
#include "ui/screens/ScreenRegistry.h"

#include <QPointer>
#include <QWidget>
#include <array>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace zanvo::ui {
class AppChip;
class IconTextButton;
class Spinner;
}  // namespace zanvo::ui

namespace zanvo::features {

class SettingsScreen : public QWidget {
  Q_OBJECT
public:
  explicit SettingsScreen(ui::ScreenContext ctx, QWidget* parent = nullptr);
  ~SettingsScreen() override;

  bool isDirty() const { return dirty_; }
  bool isFilled() const { return filled_; }
  QString statusText() const { return status_; }
  bool statusIsError() const { return statusError_; }
  // The back action: home at once when clean, else the unsaved-changes dialog.
  void requestBack();
  // Saves the four fields; true when written.
  bool save();

protected:
  bool eventFilter(QObject* o, QEvent* e) override;

private:
  enum Field { name, address, city, phone };
  void build();
  void buildBusinessInfo(QVBoxLayout* c);
  void buildAppearance(QVBoxLayout* c);
  void buildFeatures(QVBoxLayout* c);
  void buildRefundLimit(QVBoxLayout* c);
  void buildStorage(QVBoxLayout* c);
  void buildAccount(QVBoxLayout* c);
  void buildBottomBar();
  void onShop();
  void hydrate(const ShopSettings& s);
  void markDirty();
  void setStatus(const QString& text, bool error);
  void refreshSaveButtons();
  void refreshRows();
  void toggleDeals(bool wanted);
  void chooseRefund(int index);
  void confirmClearArchive();
  void clearArchive();
  void setPin();
  void showLeaveDialog();
  void leave();
  std::optional<ShopSettings> shop() const;

  ui::ScreenContext ctx_;
  state::ProviderContainer& container_;
  std::vector<state::Subscription> subs_;
  std::optional<state::Subscription> archiveSub_;
  QString archiveShop_;

  QWidget* loading_ = nullptr;
  QWidget* content_ = nullptr;
  std::array<QLineEdit*, 4> fields_{};
  std::array<QString, 4> baselines_{};
  bool filled_ = false;
  bool dirty_ = false;
  bool saving_ = false;
  bool clearing_ = false;
  bool claimed_ = false;
  QString status_;
  bool statusError_ = false;

  QPushButton* headerSave_ = nullptr;
  QWidget* bottomBar_ = nullptr;
  ui::IconTextButton* bottomSave_ = nullptr;
  ui::Spinner* bottomSpinner_ = nullptr;
  QLabel* businessType_ = nullptr;
  ui::AppChip* themeLight_ = nullptr;
  ui::AppChip* themeDark_ = nullptr;
  QWidget* featuresSection_ = nullptr;
  QCheckBox* dealsSwitch_ = nullptr;
  QLabel* dealsSubtitle_ = nullptr;
  QComboBox* refund_ = nullptr;
  QWidget* storageSection_ = nullptr;
  QLabel* storageSubtitle_ = nullptr;
  QPushButton* clearButton_ = nullptr;
  QLabel* pinTitle_ = nullptr;
  QLabel* statusBox_ = nullptr;
  bool updatingRefund_ = false;
};

}  // namespace zanvo::features
