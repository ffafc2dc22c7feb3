#pragma once
// The root view: the router with its guards, the themes and the language's direction, and
// the gates every page passes through (update check, app lock, first sync) before the page.
#include "platform/state/State.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QStackedLayout;

namespace zanvo::ui {
class AppShell;
class Router;
class RouterRefreshNotifier;
class SyncFeed;
class SnackBarHost;
struct ScreenContext;
}  // namespace zanvo::ui

namespace zanvo::app {

struct PosAppOptions {
  bool checkForUpdates = true;
  ui::SyncFeed* feed = nullptr;  // null: fed from the local store and the connector
};

class PosApp : public QWidget {
  Q_OBJECT
public:
  explicit PosApp(state::ProviderContainer& container, PosAppOptions options = {}, QWidget* parent = nullptr);
  ~PosApp() override;

  ui::Router& router() { return *router_; }
  ui::AppShell* shell() const { return shell_; }
  QWidget* currentView() const { return current_; }
  // Whether the local database failed and the error screen replaced everything.
  bool localDatabaseFailed() const { return dbFailed_; }
  ui::SyncFeed& feed() { return *feed_; }
  // Esc, Alt+Left and the mouse back button; Esc never takes the exit step.
  void handleBack(bool mayExit = true);

protected:
  bool eventFilter(QObject* o, QEvent* e) override;

private:
  void render();
  void applyLanguageAndTheme();
  QWidget* buildScreen(const QString& location);
  void setView(QWidget* w);
  void wireFeed();
  ui::ScreenContext screenContext();

  state::ProviderContainer& container_;
  PosAppOptions options_;
  std::unique_ptr<ui::Router> router_;
  ui::RouterRefreshNotifier* refresh_;
  ui::SyncFeed* feed_;
  std::unique_ptr<ui::SyncFeed> ownFeed_;
  QStackedLayout* stack_;
  QWidget* current_ = nullptr;
  ui::AppShell* shell_ = nullptr;
  ui::SnackBarHost* snack_ = nullptr;
  QString gateKey_;
  bool dbFailed_ = false;
  bool shellSettling_ = false;  // the shell was just shown; its page comes on a later turn
  std::vector<state::Subscription> subs_;
};

// Start-up calls this to make the main window's content.
std::unique_ptr<QWidget> createPosApp(state::ProviderContainer& container);

}  // namespace zanvo::app
