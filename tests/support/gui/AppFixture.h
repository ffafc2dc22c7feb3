#pragma once
// The root view as the screen tests of app/ and features/ meet it (header only; the program
// that includes it links zanvo_app):
// - the pieces every such test sets up: an unlocked app lock for the user, the chosen language,
//   a feed that is synced and online, and the root view shown at a size;
// - Fixture: a signed-in (or signed-out) owner "Muhammad Usman Chaudhry" of "Ali Kiryana Store"
//   on overridden providers, no database, in a chosen language, role and theme.
// Tests over a real database (tests/features/counter/CounterFixture.h) use the pieces alone.
#include "app/PosApp.h"
#include "data/auth/AppLock.h"
#include "data/settings/LanguageController.h"
#include "data/shared/Session.h"
#include "data/settings/ShopSettings.h"
#include "i18n/LocaleSettings.h"
#include "platform/backend/BackendClient.h"
#include "platform/prefs/Preferences.h"
#include "support/TestUtil.h"
#include "ui/router/Router.h"
#include "ui/screens/ScreenRegistry.h"
#include "ui/sync/SyncFeed.h"
#include "ui/theme/Theme.h"

#include <QApplication>
#include <QTest>
#include <memory>

namespace zanvo::test {

// Lets deliveries, queued rebuilds, deferred deletes and short timers run.
inline void settle(int rounds = 6) {
  for (int i = 0; i < rounds; ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTest::qWait(20);
    awaitReadWorkers();
  }
}

// The app lock of `userId`, unlocked, keeping its settings in `prefs`.
inline void overrideUnlockedAppLock(state::ProviderContainer& c, std::shared_ptr<Preferences> prefs,
                                    const QString& userId = QStringLiteral("u1")) {
  c.overrideWith(appLockProvider, std::function<std::unique_ptr<AppLock>(state::Ref&)>([prefs, userId](state::Ref&) {
                   AppLock::Deps d;
                   d.currentUserId = [userId] { return std::optional<QString>(userId); };
                   d.prefs = [prefs]() -> Preferences& { return *prefs; };
                   auto lock = std::make_unique<AppLock>(d);
                   lock->reload(userId);
                   return lock;
                 }));
}

// overrideLanguage: data/settings/LanguageController.h

// Connected, first sync done, synced just now.
inline SyncStatus syncedStatus() {
  SyncStatus status;
  status.connected = true;
  status.hasSynced = true;
  status.lastSyncedAt = QDateTime::currentDateTimeUtc();
  return status;
}

// The root view over `c` with the sync shown by `feed`, no update check, shown at `size`.
inline std::unique_ptr<app::PosApp> showPosApp(state::ProviderContainer& c, ui::SyncFeed& feed, QSize size) {
  app::PosAppOptions o;
  o.checkForUpdates = false;
  o.feed = &feed;
  auto app = std::make_unique<app::PosApp>(c, o);
  app->resize(size);
  app->show();
  settle();
  return app;
}

class SignedInBackend : public PlaceholderBackendClient {
public:
  std::optional<AuthSession> session;
  std::optional<AuthSession> currentSession() const override { return session; }
};

struct Fixture {
  std::shared_ptr<SignedInBackend> backend = std::make_shared<SignedInBackend>();
  std::shared_ptr<InMemoryPreferences> prefs = std::make_shared<InMemoryPreferences>();
  state::ProviderContainer container;
  ui::SyncFeed feed;

  Fixture(bool signedIn, AppLanguage language, const QString& role = QStringLiteral("owner"),
          ui::ThemeMode mode = ui::ThemeMode::light) {
    setPreferences(prefs);
    prefs->setString("theme_mode", mode == ui::ThemeMode::dark ? "dark" : "light");
    if (signedIn) {
      AuthSession s;
      s.accessToken = "t";
      s.user.id = "u1";
      backend->session = s;
    }
    setBackend(backend);
    LocaleSettings::instance().setLocale(language.locale());
    QApplication::setLayoutDirection(language.locale() == AppLocale::ur ? Qt::RightToLeft : Qt::LeftToRight);
    overrideLanguage(container, language);
    container.overrideWith(authStateChangesProvider,
                           std::function<void(state::Ref&, state::StreamSink<AuthStateChange>)>([](state::Ref&, auto) {}));
    QVariantMap row{{"id", "u1"}, {"shop_id", "s1"}, {"role", role}, {"full_name", "Muhammad Usman Chaudhry"},
                    {"is_active", 1}, {"deleted_at", QVariant()}};
    container.overrideWith(currentUserRowProvider,
                           std::function<void(state::Ref&, state::StreamSink<std::optional<QVariantMap>>)>(
                               [signedIn, row](state::Ref&, state::StreamSink<std::optional<QVariantMap>> sink) {
                                 sink.data(signedIn ? std::optional<QVariantMap>(row) : std::nullopt);
                               }));
    ShopSettings shop;
    shop.id = "s1";
    shop.businessName = "Ali Kiryana Store";
    shop.businessType = QString("grocery");
    container.overrideWith(shopSettingsProvider,
                           std::function<void(state::Ref&, state::StreamSink<std::optional<ShopSettings>>)>(
                               [shop](state::Ref&, state::StreamSink<std::optional<ShopSettings>> sink) { sink.data(shop); }));
    overrideUnlockedAppLock(container, prefs);
    feed.setStatus(syncedStatus());
  }
  ~Fixture() {
    setBackend(std::make_shared<PlaceholderBackendClient>());
    LocaleSettings::instance().setLocale(AppLocale::en);
    QApplication::setLayoutDirection(Qt::LeftToRight);
  }
  Fixture(const Fixture&) = delete;
  Fixture& operator=(const Fixture&) = delete;
};

inline std::unique_ptr<app::PosApp> makeApp(Fixture& f, QSize size) { return showPosApp(f.container, f.feed, size); }

// The registered screen `name` built alone over `app`'s router and shown at `size`; none when the
// name has no screen of its own.
inline std::unique_ptr<QWidget> showScreenAlone(Fixture& f, app::PosApp& app, const QString& name, QSize size) {
  ui::ScreenContext ctx;
  ctx.container = &f.container;
  ctx.router = &app.router();
  ctx.host = &app;
  ctx.onAction = [] {};
  std::unique_ptr<QWidget> screen(ui::ScreenRegistry::instance().create(name, ctx));
  if (!screen) return nullptr;
  screen->resize(size);
  screen->show();
  return screen;
}

}  // namespace zanvo::test
