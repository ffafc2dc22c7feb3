#pragma once
// Program entry and start-up order: read the .env asset, start crash reporting, start the
// backend client, open the local database, load the saved language, then show one of three
// roots: the application, the local-database-error screen or the already-open screen.
#include "platform/backend/BackendClient.h"
#include "platform/env/DotEnv.h"
#include "platform/host/InstanceLock.h"
#include "platform/state/State.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <functional>
#include <memory>

namespace zanvo::app {

enum class RootKind { none, posApp, localDbError, alreadyOpen };

struct StartupOptions {
  // Folder of pos_app.db; empty: the application-support folder.
  QString dbFolder;
  // Makes the real backend client for a configured URL and key.
  std::function<std::shared_ptr<BackendClient>(const QString& url, const QString& key)> makeBackend;
  // Development hot-restart guard (always false on the desktop).
  std::function<bool()> hotRestartDetected = [] { return false; };
  // Single-instance claim; unset: the exclusive lock on the data folder (InstanceLock), so a
  // second copy on the same data shows the already-open screen.
  std::function<bool()> claimSingleTab;
  // Builds the application's root widget once the container is ready.
  std::function<std::unique_ptr<QWidget>(state::ProviderContainer&)> makePosApp;
  bool showWindows = true;
};

class Startup {
public:
  explicit Startup(StartupOptions options);
  ~Startup();

  // The part of start-up after crash reporting.
  QCoro::Task<void> run();

  RootKind root() const { return root_; }
  QWidget* window() const { return window_.get(); }
  state::ProviderContainer* container() const { return container_.get(); }
  // The folder the database lives in.
  QString dbFolder() const;

  // Before a restart in place: closes the window, the container and the database, then lets
  // go of the data folder's lock, so the new run finds everything free.
  void releaseForRestart();

private:
  void showRoot(std::unique_ptr<QWidget> w, RootKind kind);
  // The screens start-up shows instead of the application speak the saved language too.
  void showStartupScreen(const std::function<QWidget*()>& make, RootKind kind);
  bool claimDataFolder();
  StartupOptions options_;
  std::unique_ptr<InstanceLock> lock_;
  RootKind root_ = RootKind::none;
  std::unique_ptr<QWidget> window_;
  std::unique_ptr<state::ProviderContainer> container_;
};

// Whether the backend settings count as unset (URL or key empty, or key "REPLACE_ME...").
bool isBackendUnset(const QString& url, const QString& key);

// Asks the host to restart the program; failures are written to the console (and reported
// unless the host simply cannot restart) and never reach the caller.
void reloadPage();

// main(): the whole program.
int runProgram(int argc, char** argv);

}  // namespace zanvo::app
