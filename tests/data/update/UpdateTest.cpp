/*
 * Checks the pure update rules (release addresses, version order, feed parsing, release labels)
 * and then drives the Windows updater through whole downloads without a network. A fake transport
 * supplies status, length and chunks; the updater writes them to a folder the test names, compares
 * the SHA-256 digest, and either launches the installer or removes it. Results are seen through
 * the returned value, the error and progress callbacks and the files left on disk. The release
 * host is process-wide state, so each test sets it before the calls that depend on it.
 */
#include "platform/errors/Errors.h"
#include "data/update/Update.h"
#include "support/CrashTestSupport.h"
#include "support/TestUtil.h"

#include <QCoro/QCoroTask>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zanvo;

namespace {
const QString kHost = "releases.example.test";

// Replays a fixed status, declared length and list of chunks. Length and chunks are independent,
// so a test can declare a size that the data does not have.
class FakeTransport : public UpdateTransport {
public:
  // `opened` may be null; otherwise it is not owned and must outlive the transport, which writes
  // the requested address there.
  FakeTransport(int status, std::optional<qint64> len, QList<QByteArray> chunks, QUrl* opened = nullptr)
      : status_(status), len_(len), chunks_(chunks), opened_(opened) {}
  QCoro::Task<Head> open(QUrl url) override {
    if (opened_) *opened_ = url;
    co_return Head{status_, len_};
  }
  QCoro::Task<std::optional<QByteArray>> nextChunk() override {
    if (chunks_.isEmpty()) co_return std::nullopt;
    // Chunks are used up as they are read, so one instance serves one download and the factories
    // below build a new one each time.
    co_return chunks_.takeFirst();
  }
private:
  int status_;
  std::optional<qint64> len_;
  QList<QByteArray> chunks_;
  QUrl* opened_;
};

// Passes the host, path and file name rules, so a download that fails with it fails for the reason
// under test.
QString goodUrl() { return "https://" + kHost + "/storage/v1/object/public/app-releases/zanvopos-setup-1.2.0.exe"; }
}  // namespace

TEST(UpdateRules, TrustedReleaseUri) {
  setReleaseStorageHost(kHost);
  const QString base = "https://" + kHost + "/storage/v1/object/public/app-releases/";
  struct C { QString url; bool ok; };
  const std::vector<C> cases = {
      {base + "zanvopos-setup.exe", true},
      {base + "zanvopos-setup.exe?x=1", true},
      {"https://" + kHost + ":443/storage/v1/object/public/app-releases/zanvopos.exe", true},
      {"http://" + kHost + "/storage/v1/object/public/app-releases/zanvopos-setup.exe", false},
      {"https://evil.test/storage/v1/object/public/app-releases/zanvopos-setup.exe", false},
      {"https://" + kHost + ":8443/storage/v1/object/public/app-releases/zanvopos-setup.exe", false},
      {"https://user@" + kHost + "/storage/v1/object/public/app-releases/zanvopos-setup.exe", false},
      {"https://user:pw@" + kHost + "/storage/v1/object/public/app-releases/zanvopos-setup.exe", false},
      {"https://" + kHost + "@evil.test/storage/v1/object/public/app-releases/zanvopos-setup.exe", false},
      // An "@" after the authority (a signed query, an encoded path) is not user information.
      {base + "zanvopos-setup.exe?sig=a@b", true},
      {base + "zanvopos-setup.exe?token=x&sig=a%40b", true},
      {base + "zanvopos-setup.exe%0A", false},
      {base + "zanvopos-setup.exe#", false},
      {base + "other.exe", false},
      {base + "zanvopos-setup.EXE", false},
      {base + "zanvopos..exe", false},
      {base + "zanvopos%20x.exe", false},
      {base + "sub/zanvopos.exe", false},
      {"https://" + kHost + "/storage/v1/object/public/other/zanvopos.exe", false},
      {"not a url", false},
  };
  for (const C& c : cases) EXPECT_EQ(trustedReleaseUri(c.url, true).has_value(), c.ok) << c.url.toStdString();
}

TEST(UpdateRules, VersionsAndFeed) {
  // Parts compare as numbers, not text: 10 is above 9. Missing parts count as zero, so 1.2 equals
  // 1.2.0, and what follows a "+" does not count.
  EXPECT_TRUE(isNewerVersion("1.10.0", "1.9.9"));
  EXPECT_FALSE(isNewerVersion("1.2", "1.2.0"));
  EXPECT_FALSE(isNewerVersion("2.0.0+5", "2.0.0+4"));
  EXPECT_TRUE(isNewerVersion("v1.3-beta", "1.2"));
  EXPECT_FALSE(isNewerVersion("1.0", "1.0.0.0"));
  EXPECT_FALSE(isNewerVersion("", "0"));
  EXPECT_TRUE(isNewerVersion("1.0.1", "1"));

  // Runs `fn` and demands an AppError with exactly this text; returning normally is a failure too.
  auto expectFormat = [](auto fn, const char* text) {
    try {
      fn();
      ADD_FAILURE() << "no error, expected " << text;
    } catch (const AppError& e) {
      EXPECT_EQ(e.message(), QString(text));
    }
  };
  // Here 70000 is only the declared length and the body is two bytes. A body that really has 70000
  // bytes gets a different message, "Update feed too large".
  expectFormat([] { parseVersionFeed(200, 70000, "{}"); }, "Invalid update feed");
  expectFormat([] { parseVersionFeed(302, std::nullopt, "{}"); }, "Invalid update feed");
  // 400 of 500 declared bytes arrived. The blanks are not JSON either, so the length has to be
  // judged before parsing for this message to appear.
  expectFormat([] { parseVersionFeed(200, 500, QByteArray(400, ' ')); }, "Truncated update feed");
  expectFormat([] { parseVersionFeed(200, std::nullopt, QByteArray(70000, ' ')); }, "Update feed too large");
  expectFormat([] { parseVersionFeed(200, std::nullopt, "[1]"); }, "Expected update feed object");
  expectFormat([] { platformVersionFields(QJsonObject{{"windows", "1.2"}}, true); }, "Invalid Windows update metadata");
  // A version given as a number is a type error and is not converted to text.
  EXPECT_THROW(buildUpdateInfo(QJsonObject{{"version", 2}}, "1.0.0"), WrongTypeError);

  setReleaseStorageHost(kHost);
  // A missing "windows" entry counts as an empty one, unlike the entry of the wrong type above.
  // The version then falls back to the running one, so nothing is newer.
  const auto empty = buildUpdateInfo(platformVersionFields(parseVersionFeed(200, std::nullopt, "{}"), true), "1.0.0");
  EXPECT_EQ(empty.latestVersion, "1.0.0");
  EXPECT_FALSE(empty.updateAvailable);
  EXPECT_TRUE(empty.url.endsWith("/app-releases/zanvopos-setup.exe"));
  EXPECT_FALSE(empty.sha256);
  // The version is trimmed, but the digest is passed on untouched; its form is judged only when a
  // download is asked for.
  const auto info = buildUpdateInfo(QJsonObject{{"version", "  1.5.0 "}, {"sha256", " ab "}}, "1.0.0");
  EXPECT_EQ(info.latestVersion, "1.5.0");
  EXPECT_TRUE(info.updateAvailable);
  EXPECT_EQ(info.sha256, QString(" ab "));

  // 30 February does not exist, so there is no label, rather than one rolled over into March.
  EXPECT_FALSE(releaseLabel(QString("2025-02-30T10:00:00Z")));
  EXPECT_FALSE(releaseLabel(QString("  ")));
  EXPECT_EQ(releaseLabel(QString("2025-03-03T10:00:00Z")), QString("Released 3 Mar 2025"));
}

TEST(WindowsUpdater, DigestMismatchRemovesTheFile) {
  setReleaseStorageHost(kHost);
  QTemporaryDir root;
  const QString dir = root.path() + "/zanvopos-update-1";
  QString launched;
  QUrl opened;
  UpdaterDeps deps;
  // The two chunks add up to the declared 6 bytes, so the download completes and only the digest
  // can fail.
  deps.transport = [&] { return std::make_unique<FakeTransport>(200, 6, QList<QByteArray>{"abc", "def"}, &opened); };
  // Makes the folder on each call, because the first download removes it and the second needs it
  // again.
  deps.makeTempDir = [&] {
    QDir().mkpath(dir);
    return dir;
  };
  deps.launch = [&](QString path) -> QCoro::Task<int> {
    launched = path;
    co_return 0;
  };
  deps.nowMs = [] { return qint64(42); };
  WindowsUpdater updater(deps);
  QStringList errors;
  QList<std::optional<double>> progress;
  auto token = std::make_shared<CancellationToken>();
  // Well formed with 64 hex digits, so it passes the check made before the request and fails only
  // against the downloaded bytes.
  const QString wrong(64, 'a');
  auto r = QCoro::waitFor(updater.downloadAndInstall(goodUrl(), token, wrong,
                                                     [&](const QString& m) { errors << m; },
                                                     [&](std::optional<double> p) { progress << p; }));
  EXPECT_EQ(r, WindowsUpdateResult::failed);
  EXPECT_EQ(errors, QStringList{"The downloaded update could not be verified. Check for updates again."});
  EXPECT_FALSE(QFile::exists(dir + "/zanvopos-setup.exe"));
  EXPECT_FALSE(QDir(dir).exists());
  EXPECT_TRUE(launched.isEmpty());
  // One report for each of the two chunks; the last stands at 6 of 6 bytes, which is 1.0. The
  // assertion also guards the index below.
  ASSERT_EQ(progress.size(), 2);
  EXPECT_DOUBLE_EQ(*progress[1], 1.0);
  // The clock's value is added to the address as the query "t".
  EXPECT_EQ(opened.toString(), goodUrl() + "?t=42");

  // The right digest launches the installer and keeps the file.
  const QString right = QString::fromLatin1(QCryptographicHash::hash("abcdef", QCryptographicHash::Sha256).toHex()).toUpper();
  // The digest was put in upper case while toHex gives lower case, so the comparison must ignore
  // case.
  errors.clear();
  r = QCoro::waitFor(updater.downloadAndInstall(goodUrl(), token, right, [&](const QString& m) { errors << m; }, {}));
  EXPECT_EQ(r, WindowsUpdateResult::installerLaunched);
  EXPECT_TRUE(errors.isEmpty());
  // The installer runs from this file, so it must still be there after the call returns. An empty
  // path would fail here too, which shows that the launch took place.
  EXPECT_TRUE(QFile::exists(launched));
}

TEST(WindowsUpdater, RefusesUntrustedMetadataAndOversize) {
  setReleaseStorageHost(kHost);
  UpdaterDeps deps;
  // Tells whether a transport was ever asked for, which must not happen while the address or
  // digest is unacceptable.
  bool requested = false;
  deps.transport = [&] {
    requested = true;
    // Declares one byte more than the limit and has no data to hand out.
    return std::make_unique<FakeTransport>(200, kInstallerMaxBytes + 1, QList<QByteArray>{});
  };
  deps.makeTempDir = [] { return QString(); };
  WindowsUpdater updater(deps);
  QStringList errors;
  auto token = std::make_shared<CancellationToken>();
  auto r = QCoro::waitFor(updater.downloadAndInstall("https://evil.test/zanvopos.exe", token, QString(64, 'a'),
                                                     [&](const QString& m) { errors << m; }, {}));
  EXPECT_EQ(r, WindowsUpdateResult::failed);
  EXPECT_FALSE(requested);
  EXPECT_EQ(errors, QStringList{"Update information is incomplete. Check for updates again."});
  errors.clear();
  // A digest is exactly 64 hex digits: a trailing line break or a short one is not one.
  for (const QString& digest : {QString(64, 'a') + "\n", QString(63, 'a'), QString(63, 'a') + "g", QString()}) {
    // The address is good in these rounds, so the refusal comes from the digest alone; "g" is not
    // a hex digit.
    r = QCoro::waitFor(updater.downloadAndInstall(goodUrl(), token, digest, [&](const QString& m) { errors << m; }, {}));
    EXPECT_EQ(r, WindowsUpdateResult::failed);
    EXPECT_FALSE(requested) << digest.toStdString();
    EXPECT_EQ(errors, QStringList{"Update information is incomplete. Check for updates again."});
    errors.clear();
  }
  // Address and digest both pass now, so the failure comes from the download itself and has its
  // own message.
  r = QCoro::waitFor(updater.downloadAndInstall(goodUrl(), token, QString(64, 'a'), [&](const QString& m) { errors << m; }, {}));
  EXPECT_EQ(r, WindowsUpdateResult::failed);
  EXPECT_EQ(errors, QStringList{"The download did not finish. Try again, or use Open in browser."});
  // Cancelling comes last because the token is shared by the calls above. The same inputs now give
  // cancelled instead of failed, and empty callbacks are accepted.
  token->cancel();
  r = QCoro::waitFor(updater.downloadAndInstall(goodUrl(), token, QString(64, 'a'), {}, {}));
  EXPECT_EQ(r, WindowsUpdateResult::cancelled);
}

TEST(WindowsUpdater, ACleanUpThatFailsIsReportedAndLoggedAndTheResultStays) {
  setReleaseStorageHost(kHost);
  test::ReporterFixture reports;
  ASSERT_TRUE(reports.start());
  // The fixture owns the reporter, so the shared pointer gets a deleter that does nothing.
  setCrashReporter(std::shared_ptr<CrashReporter>(&reports.reporter, [](CrashReporter*) {}));
  // Static because a message handler is a plain function pointer and its lambda cannot capture
  // locals. It outlives the test, hence the clear.
  static QStringList debugLines;
  debugLines.clear();
  const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
    debugLines << m;
  });
  QTemporaryDir root;
  const QString dir = root.path() + "/zanvopos-update-1";
  // No launch function is set, since a digest mismatch ends the run before the installer would
  // start.
  UpdaterDeps deps;
  deps.transport = [] { return std::make_unique<FakeTransport>(200, 6, QList<QByteArray>{"abc", "def"}); };
  deps.makeTempDir = [&] {
    // Something else left in the download folder: the plain (non-recursive) delete fails.
    QDir().mkpath(dir);
    QFile stray(dir + "/stray.txt");
    stray.open(QIODevice::WriteOnly);
    return dir;
  };
  deps.nowMs = [] { return qint64(42); };
  WindowsUpdater updater(deps);
  QStringList errors;
  const auto r = QCoro::waitFor(updater.downloadAndInstall(goodUrl(), std::make_shared<CancellationToken>(),
                                                           QString(64, 'a'), [&](const QString& m) { errors << m; }, {}));
  // Pending events run while the handler and the reporter are still in place. Both are then
  // replaced before the checks, so an assertion that leaves early cannot leave them pointing at
  // this test's objects.
  test::drainEvents();
  qInstallMessageHandler(previous);
  setCrashReporter(std::make_shared<CrashReporter>());

  // The download's own result and message stay those of the digest mismatch.
  EXPECT_EQ(r, WindowsUpdateResult::failed);
  EXPECT_EQ(errors, QStringList{"The downloaded update could not be verified. Check for updates again."});
  EXPECT_FALSE(QFile::exists(dir + "/zanvopos-setup.exe"));  // the installer itself went
  EXPECT_TRUE(QDir(dir).exists());
  QStringList contexts;
  for (const auto& s : reports.transport->sent) contexts << s.event.tags.value(QStringLiteral("context"));
  // Two separate reports are expected: one for the failed clean-up and one for the mismatch that
  // led to it.
  EXPECT_TRUE(contexts.contains("update.cache_cleanup")) << contexts.join(", ").toStdString();
  EXPECT_TRUE(contexts.contains("update.windows.integrity")) << contexts.join(", ").toStdString();
  // The filter matches the text anywhere in a line, so the check below pins it to the start.
  // Exactly one line also makes front() valid.
  const QStringList cleanup = debugLines.filter("Update cache cleanup failed: ");
  ASSERT_EQ(cleanup.size(), 1) << debugLines.join("\n").toStdString();
  EXPECT_TRUE(cleanup.front().startsWith("Update cache cleanup failed: ")) << cleanup.front().toStdString();
  EXPECT_TRUE(cleanup.front().contains(dir)) << cleanup.front().toStdString();
}
