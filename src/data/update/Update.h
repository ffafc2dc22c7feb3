#pragma once
// The self-update: reading the version feed, comparing versions, the download policy for
// installer addresses, and the download with its size, time and SHA-256 checks.
#include <QCoro/QCoroTask>
#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace zanvo {

struct AppUpdateInfo {
  QString currentVersion;
  QString latestVersion;
  QString notes;
  QString url;
  bool updateAvailable = false;
  std::optional<QString> sha256;
  std::optional<QString> releasedAt;
};

class CancellationToken {
public:
  bool isCancelled() const { return cancelled_; }
  void cancel() { cancelled_ = true; }
private:
  std::atomic<bool> cancelled_{false};
};

enum class WindowsUpdateResult { installerLaunched, permissionDeclined, failed, cancelled };

inline constexpr qint64 kFeedMaxBytes = 65536;
inline constexpr qint64 kInstallerMaxBytes = 157286400;
inline constexpr const char* kReleasePathPrefix = "/storage/v1/object/public/app-releases/";

// The release storage host (a build setting; ZANVOPOS_RELEASE_HOST overrides it).
QString releaseStorageHost();
void setReleaseStorageHost(const QString& host);
QUrl versionFeedUrl(qint64 nowMs);
QString defaultInstallerUrl();

// True when `a` is newer than `b` (dotted numbers, build number after "+" ignored).
bool isNewerVersion(const QString& a, const QString& b);
// The accepted address, or none.
std::optional<QUrl> trustedReleaseUri(const QString& url);
// Checks a feed response and parses it. Throws FormatError with the feed's fixed texts.
QJsonObject parseVersionFeed(int status, std::optional<qint64> declaredLength, const QByteArray& body);
// The "windows" object of a feed (empty when absent). Throws FormatError when not an object.
QJsonObject platformVersionFields(const QJsonObject& feed, bool windows = true);
// Builds the check result. Throws WrongTypeError for a present value that is not text.
AppUpdateInfo buildUpdateInfo(const QJsonObject& windowsFields, const QString& installedVersion);
// "Released 3 Mar 2025", or none.
std::optional<QString> releaseLabel(const std::optional<QString>& releasedAt);

// Reads the feed over HTTPS (8 s to the head, 8 s between chunks, 8 s overall).
QCoro::Task<AppUpdateInfo> checkForUpdate(QString installedVersion);

// Where the installer bytes come from; tests give a fake.
class UpdateTransport {
public:
  struct Head {
    int status = 0;
    std::optional<qint64> contentLength;
  };
  virtual ~UpdateTransport() = default;
  // Throws TimeoutError after 30 s without a response head, or a network error.
  virtual QCoro::Task<Head> open(QUrl url) = 0;
  // The next chunk, or none at the end. Throws TimeoutError after 45 s of silence.
  virtual QCoro::Task<std::optional<QByteArray>> nextChunk() = 0;
};
std::unique_ptr<UpdateTransport> makeNetworkTransport();

// Starts the installer; 0 when started, else a platform error code. Off Windows it returns
// kInstallerUnsupported.
inline constexpr int kInstallerUnsupported = -1;
using InstallerLauncher = std::function<QCoro::Task<int>(QString path)>;
InstallerLauncher defaultInstallerLauncher();

struct UpdaterDeps {
  std::function<std::unique_ptr<UpdateTransport>()> transport;
  InstallerLauncher launch;
  std::function<QString()> makeTempDir;  // a fresh folder; empty on failure
  std::function<qint64()> nowMs;
};

class WindowsUpdater {
public:
  explicit WindowsUpdater(UpdaterDeps deps = {});
  QCoro::Task<WindowsUpdateResult> downloadAndInstall(QString url, std::shared_ptr<CancellationToken> token,
                                                     std::optional<QString> sha256,
                                                     std::function<void(const QString&)> onError,
                                                     std::function<void(std::optional<double>)> onProgress);
  // The installer file of the last download (kept only after a launch).
  const QString& lastInstallerPath() const { return lastPath_; }
  static void quitForInstall();
  // The message of each phase.
  static QString phaseMessage(const QString& phase);

private:
  UpdaterDeps deps_;
  QString lastPath_;
};

}  // namespace zanvo
