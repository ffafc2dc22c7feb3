/*
 * Checks the rule that tells an untouched sync status from one that has moved, and the two
 * providers built around it. A status set on the process-wide local store reaches
 * syncStatusProvider, while syncSilentProvider turns true once the status has stayed pristine for
 * the silence delay. The fixture installs a fresh store and a short delay before each test and
 * puts both settings back afterwards, since they are shared by the whole process.
 */
#include "data/shared/AppSchema.h"
#include "data/shared/Store.h"
#include "data/sync/SyncStatusProviders.h"
#include "support/TestUtil.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zanvo;

namespace {

TEST(PristineSyncStatus, OnlyAStatusThatNeverMovedIsPristine) {
  struct Case {
    const char* name;
    std::function<void(SyncStatus&)> change;
    bool pristine;
  };
  const std::vector<Case> cases = {
      {"at rest, has-synced no", [](SyncStatus&) {}, true},
      {"has-synced unknown", [](SyncStatus& s) { s.hasSynced.reset(); }, true},
      {"has-synced yes", [](SyncStatus& s) { s.hasSynced = true; }, false},
      {"connected", [](SyncStatus& s) { s.connected = true; }, false},
      {"connecting", [](SyncStatus& s) { s.connecting = true; }, false},
      {"downloading", [](SyncStatus& s) { s.downloading = true; }, false},
      {"uploading", [](SyncStatus& s) { s.uploading = true; }, false},
      {"last sync time", [](SyncStatus& s) { s.lastSyncedAt = QDateTime::currentDateTimeUtc(); }, false},
      {"upload error only", [](SyncStatus& s) { s.uploadError = std::make_shared<SocketError>("x"); }, false},
      {"download error only", [](SyncStatus& s) { s.downloadError = std::make_shared<SocketError>("x"); }, false},
  };
  for (const auto& c : cases) {
    SyncStatus s;
    // The base is a status at rest that has not synced; each case then changes at most one field,
    // so a failure points at that field.
    s.hasSynced = false;
    c.change(s);
    EXPECT_EQ(isPristineSyncStatus(s), c.pristine) << c.name;
  }
}

class SyncProvidersTest : public ::testing::Test {
protected:
  void SetUp() override {
    setLocalStore(LocalStore::open(dir.filePath("pos_app.db"), appSchema()));
    setSyncSilenceDelayMs(80);
  }
  // The shared store is let go here, before the member dir is destroyed and removes the folder
  // holding the database file.
  void TearDown() override {
    setSyncSilenceDelayMs(8000);
    setLocalStore(nullptr);
  }
  QTemporaryDir dir;
};

TEST_F(SyncProvidersTest, StatusStreamStartsWithTheCurrentStatusAndFollowsChanges) {
  state::ProviderContainer c;
  ASSERT_TRUE(c.read(syncStatusProvider).hasValue());
  EXPECT_TRUE(isPristineSyncStatus(c.read(syncStatusProvider).value()));
  SyncStatus s = localStore().status();
  s.connecting = true;
  localStore().setStatus(s);
  EXPECT_TRUE(c.read(syncStatusProvider).value().connecting);
}

TEST_F(SyncProvidersTest, SilentTurnsTrueAfterTheDelayOnlyWhilePristine) {
  state::ProviderContainer c;
  EXPECT_EQ(c.read(syncSilentProvider).valueOr(false), false);
  ASSERT_TRUE(test::waitUntil([&] { return c.read(syncSilentProvider).valueOr(false); }, 600000));

  // A connection attempt ends the silence and no new wait starts while it lasts.
  SyncStatus s = localStore().status();
  s.connecting = true;
  localStore().setStatus(s);
  EXPECT_FALSE(c.read(syncSilentProvider).valueOr(true));
  // 300 ms is more than three times the 80 ms delay, so a wait wrongly started while connecting
  // would have ended by now.
  EXPECT_FALSE(test::waitUntil([&] { return c.read(syncSilentProvider).valueOr(false); }, 300));

  // Pristine again: a fresh wait.
  s.connecting = false;
  localStore().setStatus(s);
  EXPECT_FALSE(c.read(syncSilentProvider).valueOr(true));
  EXPECT_TRUE(test::waitUntil([&] { return c.read(syncSilentProvider).valueOr(false); }, 600000));
}

TEST_F(SyncProvidersTest, ADatabaseThatSyncedBeforeIsNeverSilent) {
  // Marked before the container exists, so the first status read already carries the earlier sync.
  localStore().markSynced(QDateTime::currentDateTimeUtc());
  state::ProviderContainer c;
  EXPECT_FALSE(isPristineSyncStatus(c.read(syncStatusProvider).value()));
  EXPECT_FALSE(test::waitUntil([&] { return c.read(syncSilentProvider).valueOr(false); }, 300));
}

}  // namespace
