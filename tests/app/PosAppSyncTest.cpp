// The root view's sync indicators and first-sync gate follow the sync status providers, and
// the role-loaded fallback reads the same status.
#include "app/PosApp.h"
#include "data/auth/AppLock.h"
#include "data/auth/Roles.h"
#include "data/settings/LanguageController.h"
#include "data/shared/Session.h"
#include "data/sync/SyncStatusProviders.h"
#include "features/dashboard/DashboardScreen.h"
#include "features/splash/SplashScreens.h"
#include "platform/backend/BackendClient.h"
#include "platform/prefs/Preferences.h"
#include "support/TestUtil.h"
#include "support/gui/AppFixture.h"
#include "ui/router/Router.h"
#include "ui/shell/AppShell.h"
#include "ui/sync/SyncFeed.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace zanvo;
using namespace zanvo::features;

namespace {

class SignedInBackend : public PlaceholderBackendClient {
public:
  std::optional<AuthSession> currentSession() const override {
    AuthSession s;
    s.accessToken = "t";
    s.user.id = "u1";
    return s;
  }
};

template <class T>
using Sink = state::StreamSink<T>;

struct StatusFixture : ::testing::Test {
  std::shared_ptr<InMemoryPreferences> prefs = std::make_shared<InMemoryPreferences>();
  state::ProviderContainer container;
  Sink<SyncStatus> statusSink;

  void SetUp() override {
    setPreferences(prefs);
    setBackend(std::make_shared<SignedInBackend>());
    setSyncSilenceDelayMs(1000);  // long enough that a busy machine still sees "not yet silent"
    container.overrideWith(syncStatusProvider, std::function<void(state::Ref&, Sink<SyncStatus>)>(
                                                   [this](state::Ref&, Sink<SyncStatus> sink) { statusSink = sink; }));
    container.overrideWith(authStateChangesProvider,
                           std::function<void(state::Ref&, Sink<AuthStateChange>)>([](state::Ref&, auto) {}));
    QVariantMap row{{"id", "u1"},         {"shop_id", "s1"}, {"role", "owner"},
                    {"full_name", "Ali"}, {"is_active", 1},  {"deleted_at", QVariant()}};
    container.overrideWith(currentUserRowProvider, std::function<void(state::Ref&, Sink<std::optional<QVariantMap>>)>(
                                                       [row](state::Ref&, auto sink) { sink.data(row); }));
    test::overrideUnlockedAppLock(container, prefs);
  }
  void TearDown() override {
    setSyncSilenceDelayMs(8000);
    setBackend(std::make_shared<PlaceholderBackendClient>());
  }
};

}  // namespace

TEST_F(StatusFixture, FeedAndFirstSyncGateFollowTheProviders) {
  app::PosAppOptions o;
  o.checkForUpdates = false;
  QElapsedTimer since;
  since.start();
  app::PosApp app(container, o);
  app.resize(1280, 800);
  test::drainEvents();
  // No status yet: not silent at first, silent after the delay. "At first" is only seen when
  // the start took less than the delay: a loaded or instrumented machine may take longer, and
  // the delay's timer, a coarse one, may end up to 5 % early.
  EXPECT_FALSE(app.feed().status());
  const bool silentAtFirst = app.feed().silent();
  if (since.elapsed() < syncSilenceDelayMs() * 19 / 20) {
    EXPECT_FALSE(silentAtFirst);
  }
  ASSERT_TRUE(test::waitUntil([&] { return app.feed().silent(); }, 600000));

  // Connected, first download under way: the first-sync screen stands in for the page.
  SyncStatus s;
  s.connected = true;
  s.downloading = true;
  s.hasSynced = false;
  statusSink.data(s);
  test::drainEvents();
  ASSERT_TRUE(app.feed().status());
  EXPECT_TRUE(app.feed().status()->downloading);
  EXPECT_FALSE(app.feed().silent());
  EXPECT_NE(dynamic_cast<features::FirstSyncScreen*>(app.currentView()), nullptr);

  s.downloading = false;
  s.hasSynced = true;
  s.lastSyncedAt = QDateTime::currentDateTimeUtc();
  statusSink.data(s);
  ASSERT_TRUE(test::waitUntil([&] { return app.shell() != nullptr; }, 600000));
  EXPECT_EQ(app.router().location(), "/home");
  EXPECT_FALSE(test::waitUntil([&] { return app.feed().silent(); }, 200));
}

TEST(RoleLoaded, WithoutAUserRowFollowsHasSyncedOfTheStatusProvider) {
  state::ProviderContainer c;
  Sink<SyncStatus> sink;
  c.overrideWith(syncStatusProvider, std::function<void(state::Ref&, Sink<SyncStatus>)>(
                                         [&](state::Ref&, Sink<SyncStatus> s) { sink = s; }));
  c.overrideWith(currentUserRowProvider, std::function<void(state::Ref&, Sink<std::optional<QVariantMap>>)>(
                                             [](state::Ref&, auto s) { s.data(std::nullopt); }));
  EXPECT_FALSE(c.read(currentUserRoleLoadedProvider));  // no status yet
  SyncStatus st;
  st.hasSynced = false;
  sink.data(st);
  EXPECT_FALSE(c.read(currentUserRoleLoadedProvider));
  st.hasSynced = true;
  sink.data(st);
  EXPECT_TRUE(c.read(currentUserRoleLoadedProvider));
}

// Right after sign-in on a device that has synced before, the user row is still on its way: the
// splash holds instead of a shell with the salesperson's menu, and the owner's shell follows.
TEST_F(StatusFixture, SplashHoldsUntilTheUserRowIsThere) {
  Sink<std::optional<QVariantMap>> rowSink;
  container.overrideWith(currentUserRowProvider, std::function<void(state::Ref&, Sink<std::optional<QVariantMap>>)>(
                                                     [&](state::Ref&, auto sink) { rowSink = sink; }));
  app::PosAppOptions o;
  o.checkForUpdates = false;
  app::PosApp app(container, o);
  app.resize(1280, 800);
  SyncStatus s;
  s.connected = true;
  s.hasSynced = true;
  s.lastSyncedAt = QDateTime::currentDateTimeUtc();
  statusSink.data(s);
  test::drainEvents();
  EXPECT_EQ(app.shell(), nullptr);
  EXPECT_NE(dynamic_cast<features::SplashScreen*>(app.currentView()), nullptr);

  rowSink.data(QVariantMap{{"id", "u1"},
                           {"shop_id", "s1"},
                           {"role", "owner"},
                           {"full_name", "Ali"},
                           {"is_active", 1},
                           {"deleted_at", QVariant()}});
  ASSERT_TRUE(test::waitUntil([&] { return app.shell() != nullptr; }, 600000));
  EXPECT_EQ(container.read(currentUserRoleProvider), AppRole::owner);
}

// After the first sync the home is the fresh shell's first page: its frame and figures reach the
// glass before any of its later parts is made, and those follow without being asked.
TEST_F(StatusFixture, HomeAfterTheFirstSyncPaintsBeforeItsLaterParts) {
  struct FirstPaint : QObject {
    dashboard::DashboardScreen* seen = nullptr;
    bool laterPartAtFirstPaint = false;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Paint && !seen)
        if (auto* d = qobject_cast<dashboard::DashboardScreen*>(o)) {
          seen = d;
          laterPartAtFirstPaint =
              d->findChild<QWidget*>("dashExpensesCard") || d->findChild<QWidget*>("topSellersHeader");
        }
      return false;
    }
  } probe;
  app::PosAppOptions o;
  o.checkForUpdates = false;
  app::PosApp app(container, o);
  app.resize(1280, 800);
  app.show();
  SyncStatus s;
  s.connected = true;
  s.downloading = true;
  statusSink.data(s);
  test::drainEvents();
  qApp->installEventFilter(&probe);
  s.downloading = false;
  s.hasSynced = true;
  s.lastSyncedAt = QDateTime::currentDateTimeUtc();
  statusSink.data(s);
  const bool painted = test::waitUntil([&] { return probe.seen != nullptr; }, 600000);
  qApp->removeEventFilter(&probe);
  ASSERT_TRUE(painted);
  EXPECT_FALSE(probe.laterPartAtFirstPaint);
  EXPECT_TRUE(test::waitUntil([&] { return probe.seen->isBuilt(); }, 600000));
}
