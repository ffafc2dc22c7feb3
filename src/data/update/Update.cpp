/*
 * Looks up the newest released version in a JSON feed and downloads, verifies and launches its
 * installer. `checkForUpdate` reads the feed through an `UpdateTransport`, and the parsing
 * functions turn it into an `AppUpdateInfo` whose address and SHA-256 are meant for
 * `WindowsUpdater::downloadAndInstall`. That method checks both again before it opens a
 * connection, then works through named phases that choose the message and report on failure. A
 * transport serves one request: `open` first, then `nextChunk` until it returns none. The clock,
 * transport, launcher and temporary folder can be replaced through the deps structs.
 */
#include "data/update/Update.h"

#include "core/crash/CrashReporting.h"
#include "platform/errors/Errors.h"

#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroTimer>
#include <QCoro/QCoroSignal>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTimer>
#include <QCoreApplication>

namespace zanvo {

namespace {
// Replaces the built-in host when not empty. It is process-wide and moves the feed address, the
// default installer address and the host check in `trustedReleaseUri` together.
QString g_host;
}

// Fixed when the program is built: whoever can set a variable in the program's environment
// must not be able to point the updater at installers of their own.
QString releaseStorageHost() {
  if (!g_host.isEmpty()) return g_host;
  return QStringLiteral(ZANVO_RELEASE_HOST).toLower();
}
void setReleaseStorageHost(const QString& host) { g_host = host.toLower(); }

// The time in the query makes each address different, so a cache keyed by address does not answer
// with an older feed.
QUrl versionFeedUrl(qint64 nowMs) {
  return QUrl("https://" + releaseStorageHost() + kReleasePathPrefix + "version.json?t=" + QString::number(nowMs));
}

QString defaultInstallerUrl() { return "https://" + releaseStorageHost() + kReleasePathPrefix + "zanvopos-setup.exe"; }

// Compares piece by piece as numbers, so 1.10.0 is newer than 1.9.3. Anything after "+" is ignored
// and missing pieces count as 0, which makes 1.2, 1.2.0 and 1.2.0+7 equal; equal versions are not
// newer.
bool isNewerVersion(const QString& a, const QString& b) {
  auto pieces = [](const QString& v) {
    const QString core = v.section('+', 0, 0);
    QList<qint64> out;
    for (const QString& p : core.split('.')) {
      QString digits;
      for (QChar ch : p)
        if (ch >= '0' && ch <= '9') digits += ch;
      bool ok = false;
      const qint64 n = digits.toLongLong(&ok);
      // A piece without digits, or one too large for 64 bits, counts as 0 instead of failing the
      // comparison.
      out << (ok ? n : 0);
    }
    return out;
  };
  const auto pa = pieces(a), pb = pieces(b);
  const qsizetype n = std::max(pa.size(), pb.size());
  for (qsizetype i = 0; i < n; ++i) {
    const qint64 x = i < pa.size() ? pa[i] : 0, y = i < pb.size() ? pb[i] : 0;
    if (x != y) return x > y;
  }
  return false;
}

namespace {
// The authority of "scheme://authority/path?query#fragment" as written (before decoding):
// user information hides there, while an "@" in the path or a signed query is harmless.
QString authorityOf(const QString& text) {
  const qsizetype start = text.indexOf(QStringLiteral("//"));
  if (start < 0) return QString();
  qsizetype end = start + 2;
  while (end < text.size() && text[end] != '/' && text[end] != '?' && text[end] != '#') ++end;
  return text.mid(start + 2, end - start - 2);
}
}  // namespace

bool windowsBuild() {
#ifdef Q_OS_WIN
  return true;
#else
  return false;
#endif
}

// Returns the parsed address only if it passes every test: https, the release host, port 443, no
// user information or fragment, and a single file name under the release path. A query is allowed,
// and the caller gets none without a reason.
std::optional<QUrl> trustedReleaseUri(const QString& text, bool windows) {
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid() || url.isRelative()) return std::nullopt;
  if (url.scheme().toLower() != "https") return std::nullopt;
  if (url.host().toLower() != releaseStorageHost()) return std::nullopt;
  // `port(443)` returns 443 when the address names no port, so an absent port and an explicit
  // ":443" both pass.
  if (url.port(443) != 443) return std::nullopt;
  if (!url.userInfo().isEmpty() || authorityOf(text).contains('@')) return std::nullopt;
  if (url.hasFragment()) return std::nullopt;
  // The path stays percent-encoded, so an escape such as "%2F" still contains "%" and fails the
  // name pattern. The pattern has no "/" either, which rules out subfolders.
  const QString path = url.path(QUrl::FullyEncoded);
  if (!path.startsWith(kReleasePathPrefix)) return std::nullopt;
  const QString file = path.mid(qsizetype(strlen(kReleasePathPrefix)));
  // `\z` matches only at the very end, whereas `$` would also accept a trailing newline.
  static const QRegularExpression name("^zanvopos[-a-zA-Z0-9.+]*\\z");
  if (!name.match(file).hasMatch()) return std::nullopt;
  if (file.contains("..")) return std::nullopt;
  // Windows needs the exact lower-case ending ".exe"; other systems refuse that ending in any
  // case.
  if (windows ? !file.endsWith(".exe") : file.endsWith(".exe", Qt::CaseInsensitive)) return std::nullopt;
  return url;
}

// Throws `FormatError` for each defect, so a returned object is complete, valid JSON. A declared
// length must match the body exactly, because a cut-off feed is not accepted even if it happens to
// parse.
QJsonObject parseVersionFeed(int status, std::optional<qint64> declaredLength, const QByteArray& body) {
  if (status != 200 || declaredLength.value_or(0) > kFeedMaxBytes) throw FormatError("Invalid update feed");
  if (body.size() > kFeedMaxBytes) throw FormatError("Update feed too large");
  if (declaredLength && *declaredLength != body.size()) throw FormatError("Truncated update feed");
  // In stateless mode a multi-byte character cut off at the end is an error; otherwise the decoder
  // would hold it back for a next call.
  auto decode = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = decode(body);
  if (decode.hasError()) throw FormatError("Invalid UTF-8 in update feed");
  QJsonParseError err;
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &err);
  if (err.error != QJsonParseError::NoError) throw FormatError("Update feed is not JSON: " + err.errorString());
  if (!doc.isObject()) throw FormatError("Expected update feed object");
  return doc.object();
}

// Windows reads its own nested object, other systems the top level. A missing or null "windows"
// entry gives an empty object, which `buildUpdateInfo` turns into no update.
QJsonObject platformVersionFields(const QJsonObject& feed, bool windows) {
  if (!windows) return feed;
  const QJsonValue w = feed.value("windows");
  if (w.isUndefined() || w.isNull()) return {};
  if (!w.isObject()) throw FormatError("Invalid Windows update metadata");
  return w.toObject();
}

AppUpdateInfo buildUpdateInfo(const QJsonObject& f, const QString& installed, bool windows) {
  // Missing and null both mean absent, but a value of another type throws, so a numeric version is
  // not silently taken as blank.
  auto text = [&](const char* key) -> std::optional<QString> {
    const QJsonValue v = f.value(key);
    if (v.isUndefined() || v.isNull()) return std::nullopt;
    if (!v.isString()) throw WrongTypeError(QString("Update feed \"%1\" is not text").arg(key));
    return v.toString();
  };
  AppUpdateInfo info;
  info.currentVersion = installed;
  const QString latest = text("version").value_or("").trimmed();
  // A blank version falls back to the installed one, which then compares as not newer.
  info.latestVersion = latest.isEmpty() ? installed : latest;
  info.notes = text("notes").value_or("").trimmed();
  const QString url = text("url").value_or("").trimmed();
  if (windows) {
    info.url = url.isEmpty() ? defaultInstallerUrl() : url;
  } else if (!QUrl(url).path().endsWith(".exe", Qt::CaseInsensitive)) {
    info.url = url;  // a Windows installer is of no use here, so it is never offered
  }
  info.sha256 = text("sha256");
  info.releasedAt = text("released_at");
  // Off Windows an update also needs an address, since there is no default download to fall back
  // on.
  info.updateAvailable =
      isNewerVersion(info.latestVersion, info.currentVersion) && (windows || !info.url.isEmpty());
  return info;
}

std::optional<QString> releaseLabel(const std::optional<QString>& releasedAt) {
  if (!releasedAt) return std::nullopt;
  const QString trimmed = releasedAt->trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  QDateTime dt = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
  if (!dt.isValid()) dt = QDateTime::fromString(trimmed, Qt::ISODate);
  if (!dt.isValid()) {
    const QDate d = QDate::fromString(trimmed.left(10), "yyyy-MM-dd");
    // The date-only form must be the whole text, so ten good characters followed by something
    // unreadable give no label.
    if (!d.isValid() || trimmed.size() != 10) return std::nullopt;
    dt = QDateTime(d, QTime(0, 0));
  }
  // The parsed date must print back as the text's own beginning; otherwise the label could show a
  // day the feed never named.
  if (!trimmed.startsWith(dt.date().toString("yyyy-MM-dd"))) return std::nullopt;
  // The day shown is the viewer's: "2024-05-31T22:00:00Z" reads "Released 1 Jun 2024" at UTC+5.
  const QDateTime local = dt.toLocalTime();
  static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  return QString("Released %1 %2 %3").arg(local.date().day()).arg(months[local.date().month() - 1]).arg(local.date().year());
}

// ----- network -----

namespace {
// Resumes on the reply's headers or on its end, whichever comes first: a refused connection,
// a failed look-up or an abort ends the reply without ever sending headers.
struct HeadersOrEnd {
  QNetworkReply* reply;
  // If the status or the end is already there, the coroutine must not suspend, as the signal it
  // would wait for may have passed.
  bool await_ready() const {
    return reply->isFinished() || !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isNull();
  }
  void await_suspend(std::coroutine_handle<> h) {
    struct Links {
      QMetaObject::Connection headers, end;
      bool resumed = false;
    };
    // The lambda needs the connection handles, which exist only once it has been connected. Shared
    // storage lets them be filled in afterwards and keeps the resumed flag common to both copies.
    auto links = std::make_shared<Links>();
    auto resume = [h, links] {
      if (links->resumed) return;  // both signals may come; the first one resumes
      links->resumed = true;
      QObject::disconnect(links->headers);
      QObject::disconnect(links->end);
      h.resume();
    };
    links->headers = QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, resume);
    links->end = QObject::connect(reply, &QNetworkReply::finished, reply, resume);
  }
  void await_resume() const noexcept {}
};

class NetworkTransport : public UpdateTransport {
public:
  NetworkTransport(int headMs, int chunkMs) : headMs_(headMs), chunkMs_(chunkMs) {}
  ~NetworkTransport() override {
    if (reply_) reply_->deleteLater();
  }
  QCoro::Task<Head> open(QUrl url) override {
    QNetworkRequest req(url);
    // Redirects are not followed. A 3xx answer comes back as its status, which both callers
    // refuse, so data is read only from the address that was asked for.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    reply_ = nam_.get(req);
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(headMs_);
    bool timedOut = false;
    // The flag is set before `abort()`, because aborting ends the reply and can resume the
    // coroutine within that call.
    QObject::connect(&timer, &QTimer::timeout, reply_, [&] { timedOut = true; reply_->abort(); });
    co_await HeadersOrEnd{reply_};
    timer.stop();
    if (timedOut) throw TimeoutError("No response from the update server");
    // An HTTP error such as 404 also sets `error()`, but it has a status and is returned for the
    // caller to judge. Only a reply that never got a status throws.
    if (reply_->error() != QNetworkReply::NoError && reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).isNull())
      throw SocketError(reply_->errorString());
    Head h;
    h.status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QVariant len = reply_->header(QNetworkRequest::ContentLengthHeader);
    if (len.isValid()) h.contentLength = len.toLongLong();
    co_return h;
  }
  QCoro::Task<std::optional<QByteArray>> nextChunk() override {
    if (reply_->bytesAvailable() == 0 && !reply_->isFinished()) {
      const bool ok = co_await qCoro(reply_).waitForReadyRead(std::chrono::milliseconds(chunkMs_));
      // A failed wait on a finished reply means the end came, not a stall, so it falls through to
      // the checks below.
      if (!ok && !reply_->isFinished()) throw TimeoutError("The download stalled");
    }
    // Waiting bytes are handed out before any error is looked at, at most 1 MiB per call, so a
    // broken connection surfaces only after its last data.
    if (reply_->bytesAvailable() > 0) co_return reply_->read(1 << 20);
    if (reply_->error() != QNetworkReply::NoError) throw SocketError(reply_->errorString());
    co_return std::nullopt;
  }
private:
  QNetworkAccessManager nam_;
  QNetworkReply* reply_ = nullptr;
  int headMs_, chunkMs_;
};
}  // namespace

// Allows 30 seconds for the headers and 45 seconds of silence before each chunk; neither limits
// the whole download.
std::unique_ptr<UpdateTransport> makeNetworkTransport() { return std::make_unique<NetworkTransport>(30000, 45000); }

std::unique_ptr<UpdateTransport> makeNetworkTransport(int headMs, int chunkMs) {
  return std::make_unique<NetworkTransport>(headMs, chunkMs);
}

namespace {
UpdateCheckDeps& checkDeps() {
  static UpdateCheckDeps deps;
  return deps;
}
}  // namespace

const UpdateCheckDeps& updateCheckDeps() { return checkDeps(); }
void setUpdateCheckDeps(UpdateCheckDeps deps) { checkDeps() = std::move(deps); }

// Parameters are taken by value so that they live in the coroutine frame across suspensions.
// Errors are not turned into a result; they reach whoever awaits the task.
QCoro::Task<AppUpdateInfo> checkForUpdate(QString installedVersion, UpdateCheckDeps deps) {
  if (!deps.transport) deps.transport = [] { return makeNetworkTransport(int(kFeedReadLimitMs), int(kFeedReadLimitMs)); };
  if (!deps.nowMs) deps.nowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
  const qint64 start = deps.nowMs();
  // Head and chunks each have their own silence limit; this one bounds the whole read, so a
  // server trickling a byte at a time cannot hold the check open.
  auto checkTime = [&] {
    if (deps.nowMs() - start > kFeedReadLimitMs) throw TimeoutError("The update check took too long");
  };
  const std::unique_ptr<UpdateTransport> transport = deps.transport();
  const auto head = co_await transport->open(versionFeedUrl(start));
  checkTime();
  if (head.status != 200 || head.contentLength.value_or(0) > kFeedMaxBytes) throw FormatError("Invalid update feed");
  QByteArray body;
  for (;;) {
    std::optional<QByteArray> chunk;
    try {
      chunk = co_await transport->nextChunk();
    } catch (const SocketError&) {
      // The server hung up before the length it declared: that is a short feed, not a
      // network fault.
      if (head.contentLength && body.size() < *head.contentLength) throw FormatError("Truncated update feed");
      throw;
    }
    if (!chunk) break;
    checkTime();
    // Tested before appending, so the body in memory never grows beyond the limit, even when the
    // server declared no length.
    if (body.size() + chunk->size() > kFeedMaxBytes) throw FormatError("Update feed too large");
    body += *chunk;
  }
  const QJsonObject feed = parseVersionFeed(head.status, head.contentLength, body);
  const bool windows = deps.windows.value_or(windowsBuild());
  co_return buildUpdateInfo(platformVersionFields(feed, windows), installedVersion, windows);
}

bool installerLaunchable() { return windowsBuild(); }

InstallerLauncher defaultInstallerLauncher() {
  // The elevated installer exists only in the Windows build.
  return [](QString) -> QCoro::Task<int> { co_return kInstallerUnsupported; };
}

WindowsUpdater::WindowsUpdater(UpdaterDeps deps) : deps_(std::move(deps)) {
  if (!deps_.transport) deps_.transport = [] { return makeNetworkTransport(); };
  if (!deps_.launch) deps_.launch = defaultInstallerLauncher();
  if (!deps_.makeTempDir) deps_.makeTempDir = [] {
    QTemporaryDir dir(QDir::tempPath() + "/zanvopos-update-XXXXXX");
    if (!dir.isValid()) return QString();
    // Without this the folder would be deleted as `dir` goes out of scope, before the download
    // could use it. An empty path signals failure to the caller.
    dir.setAutoRemove(false);
    return dir.path();
  };
  if (!deps_.nowMs) deps_.nowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
}

// The names must match those set in `downloadAndInstall`; "launch" has no branch of its own and
// gets the last message.
QString WindowsUpdater::phaseMessage(const QString& phase) {
  if (phase == "metadata") return "Update information is incomplete. Check for updates again.";
  if (phase == "network") return "The download did not finish. Try again, or use Open in browser.";
  if (phase == "storage") return "The update could not be saved. Check free disk space and folder permissions.";
  if (phase == "integrity") return "The downloaded update could not be verified. Check for updates again.";
  return "Windows could not start the installer. Try Open in browser.";
}

// `std::exit` does not unwind the stack, so local objects of the callers are not destroyed.
void WindowsUpdater::quitForInstall() { std::exit(0); }

namespace {
void cleanupFailed(const QString& path) {
  qDebug().noquote() << "Update cache cleanup failed:" << path;
  reportOperationFailure(FileSystemError("Update cache cleanup failed"), QString(), "update.cache_cleanup");
}

// The file goes first because `rmdir` removes only an empty folder. Empty names are skipped, since
// a failure can come before either is set. A failed removal is reported but not thrown, so it does
// not change the update's result.
void cleanUp(const QString& file, const QString& dir) {
  if (!file.isEmpty() && QFile::exists(file) && !QFile::remove(file)) cleanupFailed(file);
  if (!dir.isEmpty() && QDir(dir).exists() && !QDir().rmdir(dir)) cleanupFailed(dir);
}
}  // namespace

QCoro::Task<WindowsUpdateResult> WindowsUpdater::downloadAndInstall(
    QString url, std::shared_ptr<CancellationToken> token, std::optional<QString> sha256,
    std::function<void(const QString&)> onError, std::function<void(std::optional<double>)> onProgress) {
  // Names the step under way and must be set before that step starts, because the failure path
  // builds its message and report from it.
  QString phase = "metadata";
  QString dir, file;
  if (token && token->isCancelled()) co_return WindowsUpdateResult::cancelled;
  std::unique_ptr<UpdateTransport> transport;
  // C++ does not allow `co_await` inside a catch handler, so the exception is kept here and
  // reported after the try block.
  std::exception_ptr failure;
  try {
    static const QRegularExpression hex64("^[a-fA-F0-9]{64}\\z");
    if (!trustedReleaseUri(url, true) || !sha256 || !hex64.match(*sha256).hasMatch())
      throw InvalidStateError("Invalid update metadata");
    // The address may already carry a query, in which case the time is added with "&" instead of
    // starting a second one with "?".
    const QString address = url + (url.contains('?') ? "&t=" : "?t=") + QString::number(deps_.nowMs());
    phase = "network";
    transport = deps_.transport();
    const auto head = co_await transport->open(QUrl(address));
    if (head.status != 200) throw InvalidStateError("Update HTTP " + QString::number(head.status));
    if (head.contentLength.value_or(0) > kInstallerMaxBytes) throw InvalidStateError("Update exceeds size limit");
    phase = "storage";
    dir = deps_.makeTempDir();
    if (dir.isEmpty()) throw FileSystemError("Could not create the download folder", dir);
    file = dir + "/zanvopos-setup.exe";
    if (QFile::exists(file)) QFile::remove(file);
    phase = "network";
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw FileSystemError(out.errorString(), file);
    qint64 total = 0;
    while (auto chunk = co_await transport->nextChunk()) {
      // Cancelling is noticed when a chunk arrives, not while waiting for one. The file is closed
      // first, since Windows does not normally delete an open file.
      if (token && token->isCancelled()) {
        out.close();
        cleanUp(file, dir);
        co_return WindowsUpdateResult::cancelled;
      }
      if (out.write(*chunk) != chunk->size()) throw FileSystemError(out.errorString(), file);
      total += chunk->size();
      // Counts what really arrived, as the declared length may be absent or too low. The chunk is
      // already written by then, so the file can pass the limit by one chunk at most.
      if (total > kInstallerMaxBytes) throw FormatError("Release too large");
      if (onProgress)
        onProgress(head.contentLength.value_or(0) >= 1 ? std::optional<double>(double(total) / *head.contentLength)
                                                      : std::nullopt);
    }
    out.close();
    if (total == 0 || (head.contentLength.value_or(0) > 0 && total != *head.contentLength))
      throw InvalidStateError("Update download truncated");
    phase = "integrity";
    // The hash is taken from the file on disk, so it covers what was saved and will be launched,
    // not just what was received.
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) throw FileSystemError(in.errorString(), file);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&in);
    in.close();
    // `toHex()` writes lower-case digits, so the expected value is lowered before comparing.
    if (QString::fromLatin1(hash.result().toHex()) != sha256->toLower()) throw InvalidStateError("Update SHA256 mismatch");
    // The last look at the token: once the launcher has been called, cancelling has no effect.
    if (token && token->isCancelled()) {
      cleanUp(file, dir);
      co_return WindowsUpdateResult::cancelled;
    }
    phase = "launch";
    const int code = co_await deps_.launch(file);
    // A declined permission is a result of its own, so neither the error callback nor the failure
    // report is used.
    if (code == 1223) {
      cleanUp(file, dir);
      co_return WindowsUpdateResult::permissionDeclined;
    }
    if (code == kInstallerUnsupported) {
      // Off Windows there is no elevated installer: offer the download page instead.
      cleanUp(file, dir);
      if (onError)
        onError("Updating from inside the program is not available on this system. Use Open in browser to "
                "download the new version.");
      co_return WindowsUpdateResult::failed;
    }
    if (code != 0) throw InvalidStateError("Windows installer launch failed [" + QString::number(code) + "]");
    // The download is kept on success, because the installer runs from this path.
    lastPath_ = file;
    co_return WindowsUpdateResult::installerLaunched;
  } catch (...) {
    failure = std::current_exception();
  }
  // Failure path: report, tell the user the phase's message, remove the download.
  try {
    std::rethrow_exception(failure);
  } catch (const FileSystemError& e) {
    // A file error can occur while the phase is "network" or "integrity", for example when a write
    // fails mid-download. Changing the phase gives the user the disk space message instead.
    phase = "storage";
  } catch (...) {
  }
  QString summary;
  try {
    std::rethrow_exception(failure);
  } catch (const InvalidStateError& e) {
    // These messages are complete as written; other exceptions get the phase in front to show
    // where they arose.
    summary = QString::fromUtf8(e.what());
  } catch (const std::exception& e) {
    summary = "Windows update " + phase + ": " + operationFailureSummary(e).value_or(QString::fromUtf8(e.what()));
  } catch (...) {
    summary = "Windows update " + phase + ": unknown failure";
  }
  co_await reportHandled(InvalidStateError(summary), QString(), "update.windows." + phase);
  if (onError) onError(phaseMessage(phase));
  // `out` and `in` were local to the try block, so both are closed by now and the file can be
  // removed.
  cleanUp(file, dir);
  co_return WindowsUpdateResult::failed;
}

}  // namespace zanvo
