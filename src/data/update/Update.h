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

// The release storage host: a build setting (CMake's ZANVOPOS_RELEASE_HOST), nothing at run
// time moves it.
QString releaseStorageHost();
// For tests only: another host, or the built-in one again with an empty text.
void setReleaseStorageHost(const QString& host);
QUrl versionFeedUrl(qint64 nowMs);
QString defaultInstallerUrl();

// True when `a` is newer than `b` (dotted numbers, build number after "+" ignored).
bool isNewerVersion(const QString& a, const QString& b);
// Whether this is the Windows build: the feed's "windows" entry, the installer's ".exe" name
// and its default address are that build's alone.
bool windowsBuild();
// The accepted address, or none. The release file name is a Windows installer (".exe") for
// the Windows build and never one for any other.
std::optional<QUrl> trustedReleaseUri(const QString& url, bool windows = windowsBuild());
// Checks a feed response and parses it. Throws FormatError with the feed's fixed texts.
QJsonObject parseVersionFeed(int status, std::optional<qint64> declaredLength, const QByteArray& body);
// The running platform's fields of a feed: for Windows its "windows" object (empty when
// absent; FormatError when not an object), for any other platform the whole feed.
QJsonObject platformVersionFields(const QJsonObject& feed, bool windows);
// Builds the check result from a platform's fields. Throws WrongTypeError for a present value
// that is not text. Without a "url" the Windows build falls back to the default installer;
// another build has no default, drops an address naming a Windows installer, and offers no
// update it has no address for.
AppUpdateInfo buildUpdateInfo(const QJsonObject& fields, const QString& installedVersion, bool windows = true);
// "Released 3 Mar 2025", or none.
std::optional<QString> releaseLabel(const std::optional<QString>& releasedAt);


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
// The same with other limits: to the response head and between chunks, in milliseconds.
std::unique_ptr<UpdateTransport> makeNetworkTransport(int headMs, int chunkMs);

// What the version check reads through; missing parts are the program's own (the network
// with 8 s to the head and between chunks, the system clock).
struct UpdateCheckDeps {
  std::function<std::unique_ptr<UpdateTransport>()> transport;
  std::function<qint64()> nowMs;  // milliseconds since the epoch
  std::optional<bool> windows;    // whose entry of the feed to read; the running build's when unset
};
inline constexpr qint64 kFeedReadLimitMs = 8000;
// Reads the feed: a status other than 200 or a declared length above 64 KiB gives "Invalid
// update feed", a body past 64 KiB fails at the chunk that crosses it, and the whole read
// (head and body) may take at most 8 s (TimeoutError). Throws FormatError or WrongTypeError
// for a feed it cannot use.
QCoro::Task<AppUpdateInfo> checkForUpdate(QString installedVersion, UpdateCheckDeps deps = {});
// The dependencies screens check with (the program's own until tests replace them).
const UpdateCheckDeps& updateCheckDeps();
void setUpdateCheckDeps(UpdateCheckDeps deps);

// Starts the installer; 0 when started, else a platform error code. Off Windows it returns
// kInstallerUnsupported.
inline constexpr int kInstallerUnsupported = -1;
// Whether this build can start a downloaded installer at all (the Windows build only).
bool installerLaunchable();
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
