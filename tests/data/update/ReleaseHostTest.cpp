#include "data/update/Update.h"

#include <QUrl>
#include <gtest/gtest.h>

using namespace zanvo;

namespace {
// Puts a variable in the environment for the test and takes it away after.
class EnvGuard {
public:
  EnvGuard(const char* name, const QByteArray& value) : name_(name), had_(qEnvironmentVariableIsSet(name)),
                                                        old_(qgetenv(name)) {
    qputenv(name, value);
  }
  ~EnvGuard() {
    if (had_) qputenv(name_, old_);
    else qunsetenv(name_);
  }
private:
  const char* name_;
  bool had_;
  QByteArray old_;
};
}  // namespace

// A variable in the environment would let anyone who can start the program point the updater
// at a host of their own: feed, digest and installer would all be "trusted".
TEST(ReleaseHost, EnvironmentDoesNotMoveIt) {
  setReleaseStorageHost({});
  const QString built = releaseStorageHost();
  ASSERT_FALSE(built.isEmpty());
  const EnvGuard env("ZANVOPOS_RELEASE_HOST", "attacker.example.test");

  EXPECT_EQ(releaseStorageHost(), built);
  EXPECT_EQ(versionFeedUrl(1).host(), built);
  EXPECT_EQ(QUrl(defaultInstallerUrl()).host(), built);
  const QString path = QString(kReleasePathPrefix) + "zanvopos-setup.exe";
  EXPECT_FALSE(trustedReleaseUri("https://attacker.example.test" + path, true).has_value());
  EXPECT_TRUE(trustedReleaseUri("https://" + built + path, true).has_value());
}

TEST(ReleaseHost, TestSetterOverridesAndResets) {
  setReleaseStorageHost({});
  const QString built = releaseStorageHost();
  setReleaseStorageHost("Releases.Example.TEST");
  EXPECT_EQ(releaseStorageHost(), "releases.example.test");
  EXPECT_EQ(versionFeedUrl(1).host(), "releases.example.test");
  setReleaseStorageHost({});
  EXPECT_EQ(releaseStorageHost(), built);
}
