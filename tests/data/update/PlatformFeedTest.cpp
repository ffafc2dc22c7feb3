// Which part of the version feed a build reads: the Windows build its "windows" entry and its
// installer, any other build the feed itself and never a Windows installer.
#include "data/update/Update.h"
#include "platform/errors/Errors.h"

#include <QCoro/QCoroTask>
#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace zanvo;

namespace {
const QString kHost = "releases.example.test";
const QString kBase = "https://" + kHost + "/storage/v1/object/public/app-releases/";

// Answers one feed body from memory.
class OneFeed : public UpdateTransport {
public:
  // Takes the body by value and moves it in, so the transport owns its bytes and does not depend
  // on the caller's buffer.
  explicit OneFeed(QByteArray body) : body_(std::move(body)) {}
  // Declares the true size, since a body shorter than its declared length is refused as truncated.
  QCoro::Task<Head> open(QUrl) override { co_return Head{200, body_.size()}; }
  QCoro::Task<std::optional<QByteArray>> nextChunk() override {
    if (body_.isEmpty()) co_return std::nullopt;
    // Handing the body over leaves body_ empty, so the next call ends the stream; an empty body
    // ends it at the first call.
    co_return std::exchange(body_, QByteArray());
  }

private:
  QByteArray body_;
};

// Runs the whole check as version 1.0.0 and blocks until the coroutine is done. An empty `windows`
// leaves the choice to the running build.
AppUpdateInfo check(const QByteArray& body, std::optional<bool> windows) {
  UpdateCheckDeps d;
  d.transport = [body] { return std::make_unique<OneFeed>(body); };
  // The clock stands still, so the limit on the whole read cannot run out here.
  d.nowMs = [] { return qint64(1'700'000'000'000); };
  d.windows = windows;
  return QCoro::waitFor(checkForUpdate("1.0.0", d));
}

// Text that does not parse gives an empty object, not an error.
QJsonObject json(const char* text) { return QJsonDocument::fromJson(text).object(); }

class PlatformFeed : public ::testing::Test {
protected:
  // Addresses are judged against this process-wide host, so it must be in place before a check;
  // the empty host in TearDown brings the built-in one back.
  void SetUp() override { setReleaseStorageHost(kHost); }
  void TearDown() override { setReleaseStorageHost({}); }
};
}  // namespace

// The feed as it is published: a Windows entry only.
const QByteArray kWindowsFeed =
    R"({"windows":{"version":"9.0.0","notes":"Faster printing","url":"https://releases.example.test/storage/v1/object/public/app-releases/zanvopos-setup-9.0.0.exe"}})";

TEST_F(PlatformFeed, ThisLinuxBuildIsNeverOfferedTheWindowsInstaller) {
  // The empty choice below means "not Windows" only on such a build, so the test stops here on a
  // Windows one.
  ASSERT_FALSE(windowsBuild());
  const AppUpdateInfo info = check(kWindowsFeed, std::nullopt);  // the running build decides
  EXPECT_FALSE(info.updateAvailable);
  // The feed has no top-level version, so the running version is reported as the latest.
  EXPECT_EQ(info.latestVersion, "1.0.0");
  EXPECT_TRUE(info.url.isEmpty()) << info.url.toStdString();
}

TEST_F(PlatformFeed, TheWindowsBuildReadsItsEntryAndFallsBackToTheDefaultInstaller) {
  const AppUpdateInfo info = check(kWindowsFeed, true);
  EXPECT_TRUE(info.updateAvailable);
  EXPECT_EQ(info.latestVersion, "9.0.0");
  EXPECT_TRUE(info.url.endsWith("zanvopos-setup-9.0.0.exe"));
  // An entry without an address is still an offer on Windows, with the default installer filled
  // in.
  const AppUpdateInfo bare = check(R"({"windows":{"version":"9.0.0"}})", true);
  EXPECT_EQ(bare.url, defaultInstallerUrl());
  EXPECT_TRUE(bare.updateAvailable);
}

TEST_F(PlatformFeed, AnotherBuildReadsTheWholeFeedAndOffersOnlyWhatItCanUse) {
  EXPECT_EQ(platformVersionFields(json(R"({"version":"2.0.0","windows":{"version":"9.0.0"}})"), false),
            json(R"({"version":"2.0.0","windows":{"version":"9.0.0"}})"));
  // An offer needs both a newer version and a usable address. The .exe is refused in any letter
  // case and with a query behind it, while 0.9.0 keeps its address but is older than 1.0.0.
  const struct {
    const char* feed;
    bool offered;
    QString url;
  } cases[] = {
      {R"({"version":"2.0.0"})", false, ""},  // no address: nothing to offer, no .exe default
      {R"({"version":"2.0.0","url":"https://releases.example.test/storage/v1/object/public/app-releases/zanvopos-setup.exe"})",
       false, ""},
      {R"({"version":"2.0.0","url":"https://releases.example.test/storage/v1/object/public/app-releases/ZANVOPOS.EXE?x=1"})",
       false, ""},
      {R"({"version":"2.0.0","url":"https://releases.example.test/storage/v1/object/public/app-releases/zanvopos-2.0.0.tar.gz"})",
       true, kBase + "zanvopos-2.0.0.tar.gz"},
      {R"({"version":"0.9.0","url":"https://releases.example.test/storage/v1/object/public/app-releases/zanvopos-0.9.0.tar.gz"})",
       false, kBase + "zanvopos-0.9.0.tar.gz"},
  };
  for (const auto& c : cases) {
    const AppUpdateInfo info = check(c.feed, false);
    EXPECT_EQ(info.updateAvailable, c.offered) << c.feed;
    EXPECT_EQ(info.url, c.url) << c.feed;
  }
}

TEST_F(PlatformFeed, TheInstallerNameRuleBelongsToTheWindowsBuild) {
  // "zanvopos-setup.EXE" fails both ways: the Windows rule wants the ending in lower case, and the
  // other rule takes no .exe at all.
  const struct {
    QString file;
    bool windows, other;
  } cases[] = {{"zanvopos-setup.exe", true, false},
               {"zanvopos-setup.EXE", false, false},
               {"zanvopos-2.0.0.tar.gz", false, true},
               {"zanvopos..tar.gz", false, false},
               {"other-2.0.0.tar.gz", false, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(trustedReleaseUri(kBase + c.file, true).has_value(), c.windows) << c.file.toStdString();
    EXPECT_EQ(trustedReleaseUri(kBase + c.file, false).has_value(), c.other) << c.file.toStdString();
    // Without the flag the running build's rule applies, so this expectation holds on a
    // non-Windows build.
    EXPECT_EQ(trustedReleaseUri(kBase + c.file).has_value(), c.other) << c.file.toStdString();  // this build
  }
}
