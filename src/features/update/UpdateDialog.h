#pragma once
// The offer of a newer release, with download progress, cancel and the browser fallback;
// and the gate that checks the feed once per run after the first frame.
#include "ui/update/BrowserLaunch.h"
#include "data/update/Update.h"

#include <QDialog>
#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace zanvo::features {

using ui::launchApkDownload;  // opens a trusted installer address in the browser

class UpdateDialog : public QDialog {
  Q_OBJECT
public:
  explicit UpdateDialog(AppUpdateInfo info, WindowsUpdater* updater = nullptr, QWidget* parent = nullptr);
  ~UpdateDialog() override;
  void startDownload();
  void openInBrowser();
  const std::optional<QString>& error() const { return error_; }
  bool downloading() const { return downloading_; }
private:
  void rebuild();
  AppUpdateInfo info_;
  std::unique_ptr<WindowsUpdater> ownUpdater_;
  WindowsUpdater* updater_;
  std::shared_ptr<CancellationToken> token_ = std::make_shared<CancellationToken>();
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool downloading_ = false;
  std::optional<double> progress_ = 0.0;
  std::optional<QString> error_;
  QVBoxLayout* body_;
};

// Runs the update check once (after the first frame) and offers the dialog when a newer
// release exists; a failed check is reported and shows nothing.
void runUpdateCheckOnce(QWidget* anchor, QString installedVersion);

}  // namespace zanvo::features
