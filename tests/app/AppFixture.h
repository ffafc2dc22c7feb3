/*
 * Prepares what a root view reads, then builds and shows the view on it. The fixture sets
 * process-wide state (preferences, backend, locale, layout direction) and fills its own container
 * and feed, so two fixtures alive at once would overwrite each other's globals. The app gets a
 * pointer to the feed, so the fixture must outlive it: declare the fixture first.
 */
#pragma once
// A signed-in (or signed-out) root view on overridden providers, for the screen tests of app/:
// an owner "Muhammad Usman Chaudhry" of "Ali Kiryana Store", synced and online, in a chosen
// language.
#include "app/PosApp.h"
#include "data/auth/AppLock.h"
#include "data/locale/LanguageController.h"
#include "data/session/Session.h"
#include "data/settings/ShopSettings.h"
#include "i18n/LocaleSettings.h"
#include "platform/backend/BackendClient.h"
#include "platform/prefs/Preferences.h"
#include "ui/sync/SyncFeed.h"

#include <QApplication>
#include <QTest>

namespace zanvo::testing {

class SignedInBackend : public PlaceholderBackendClient {
public:
  std::optional<AuthSession> session;
  // Reads the field at each call, so a test signs the user out by resetting `session`.
  std::optional<AuthSession> currentSession() const override { return session; }
};

// Handling one event often posts the next (layout, then paint), so the queue is run six times with
// pauses between, at least 120 ms in all.
inline void settle() {
  for (int i = 0; i < 6; ++i) {
    QCoreApplication::processEvents();
    QTest::qWait(20);
  }
}

struct Fixture {
  std::shared_ptr<SignedInBackend> backend = std::make_shared<SignedInBackend>();
  std::shared_ptr<InMemoryPreferences> prefs = std::make_shared<InMemoryPreferences>();
  state::ProviderContainer container;
  ui::SyncFeed feed;

  Fixture(bool signedIn, AppLanguage language) {
    setPreferences(prefs);
    if (signedIn) {
      AuthSession s;
      s.accessToken = "t";
      s.user.id = "u1";
      backend->session = s;
    }
    setBackend(backend);
    LocaleSettings::instance().setLocale(language.locale());
    QApplication::setLayoutDirection(language.locale() == AppLocale::ur ? Qt::RightToLeft : Qt::LeftToRight);
    container.overrideWith(languageProvider, std::function<std::unique_ptr<LanguageNotifier>(state::Ref&)>(
                                                 [language](state::Ref&) { return std::make_unique<LanguageNotifier>(language); }));
    // This stream sends nothing, so a test that changes the backend's session has to make the
    // router look again itself.
    container.overrideWith(authStateChangesProvider,
                           std::function<void(state::Ref&, state::StreamSink<AuthStateChange>)>([](state::Ref&, auto) {}));
    // The ids have to agree: "u1" is also the user of the session and of the lock, and "s1" the id
    // of the shop settings below.
    QVariantMap row{{"id", "u1"}, {"shop_id", "s1"}, {"role", "owner"}, {"full_name", "Muhammad Usman Chaudhry"},
                    {"is_active", 1}, {"deleted_at", QVariant()}};
    container.overrideWith(currentUserRowProvider,
                           std::function<void(state::Ref&, state::StreamSink<std::optional<QVariantMap>>)>(
                               [signedIn, row](state::Ref&, state::StreamSink<std::optional<QVariantMap>> sink) {
                                 // Signed out, an empty row is still sent, so listeners get an
                                 // answer instead of waiting for one.
                                 sink.data(signedIn ? std::optional<QVariantMap>(row) : std::nullopt);
                               }));
    ShopSettings shop;
    shop.id = "s1";
    shop.businessName = "Ali Kiryana Store";
    shop.businessType = QString("grocery");
    container.overrideWith(shopSettingsProvider,
                           std::function<void(state::Ref&, state::StreamSink<std::optional<ShopSettings>>)>(
                               [shop](state::Ref&, state::StreamSink<std::optional<ShopSettings>> sink) { sink.data(shop); }));
    // The lock reads `prefs` through `this`, so the fixture must not be moved. `container` is
    // declared after `prefs` and is therefore destroyed before it.
    container.overrideWith(appLockProvider, std::function<std::unique_ptr<AppLock>(state::Ref&)>([this](state::Ref&) {
                             AppLock::Deps d;
                             d.currentUserId = [] { return std::optional<QString>("u1"); };
                             d.prefs = [this]() -> Preferences& { return *prefs; };
                             auto lock = std::make_unique<AppLock>(d);
                             lock->reload(QString("u1"));
                             return lock;
                           }));
    // A test may set another status on the feed before building the app, to start in a different
    // sync state.
    SyncStatus status;
    status.connected = true;
    status.hasSynced = true;
    status.lastSyncedAt = QDateTime::currentDateTimeUtc();
    feed.setStatus(status);
  }
  // Puts these globals back so that the next test does not start in Urdu, right to left or signed
  // in.
  ~Fixture() {
    setBackend(std::make_shared<PlaceholderBackendClient>());
    LocaleSettings::instance().setLocale(AppLocale::en);
    QApplication::setLayoutDirection(Qt::LeftToRight);
  }
};

inline std::unique_ptr<app::PosApp> makeApp(Fixture& f, QSize size) {
  app::PosAppOptions o;
  o.checkForUpdates = false;
  o.feed = &f.feed;
  auto app = std::make_unique<app::PosApp>(f.container, o);
  // Sized before it is shown, so the first layout is already at the size under test.
  app->resize(size);
  app->show();
  settle();
  return app;
}

}  // namespace zanvo::testing
