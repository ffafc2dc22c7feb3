// Renders the main screens offscreen and writes them as PNG files into the build folder's
// screenshots/ so their look can be checked by eye.
#include "app/PosApp.h"
#include "data/auth/AppLock.h"
#include "data/locale/LanguageController.h"
#include "data/session/Session.h"
#include "data/settings/ShopSettings.h"
#include "i18n/LocaleSettings.h"
#include "platform/backend/BackendClient.h"
#include "platform/prefs/Preferences.h"
#include "ui/router/Router.h"
#include "ui/shell/AppShell.h"
#include "ui/sync/SyncFeed.h"
#include "ui/sync/SyncWidgets.h"
#include "ui/widgets/Overlay.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace zanvo;

namespace {

// A signed-in user without a server: whatever session holds is what currentSession() answers. It
// starts empty, which is the signed-out case; Fixture fills it before any screen is built.
class SignedInBackend : public PlaceholderBackendClient {
public:
  std::optional<AuthSession> session;
  std::optional<AuthSession> currentSession() const override { return session; }
};

// The folder sits beside the one holding the test program. The result of mkpath is not checked
// here; a folder that could not be made shows up in save(), when writing the image fails.
QString shotDir() {
  const QString dir = QCoreApplication::applicationDirPath() + "/../screenshots";
  QDir().mkpath(dir);
  return QDir(dir).absolutePath();
}

// Eight rounds of at least 30 ms, so about a quarter of a second in which queued signals, timers
// and layouts run. It waits for a time, not for a condition: an animation that lasts longer would
// be caught midway.
void settle() {
  for (int i = 0; i < 8; ++i) {
    QCoreApplication::processEvents();
    QTest::qWait(30);
  }
}

// Declare it before the app in a test: the app holds a reference to container and a pointer to
// feed, so it must be destroyed first. The lock's closures keep this, so a Fixture must stay where
// it was built.
struct Fixture {
  std::shared_ptr<SignedInBackend> backend = std::make_shared<SignedInBackend>();
  std::shared_ptr<InMemoryPreferences> prefs = std::make_shared<InMemoryPreferences>();
  state::ProviderContainer container;
  ui::SyncFeed feed;

  Fixture(bool signedIn, AppLanguage language, QString role = "owner") {
    setPreferences(prefs);
    if (signedIn) {
      AuthSession s;
      s.accessToken = "t";
      s.user.id = "u1";
      backend->session = s;
    }
    // The backend, the preferences and the locale are global to the process, so they are set
    // before any widget can read them.
    setBackend(backend);
    LocaleSettings::instance().setLocale(language.locale());
    container.overrideWith(languageProvider, std::function<std::unique_ptr<LanguageNotifier>(state::Ref&)>(
                                                 [language](state::Ref&) { return std::make_unique<LanguageNotifier>(language); }));
    // This stream emits nothing, so no sign-in or sign-out arrives during a test and the state
    // stays as the constructor set it.
    container.overrideWith(authStateChangesProvider,
                           std::function<void(state::Ref&, state::StreamSink<AuthStateChange>)>([](state::Ref&, auto) {}));
    QVariantMap row{{"id", "u1"}, {"shop_id", "s1"}, {"role", role}, {"full_name", "Ali Raza"}, {"is_active", 1},
                    {"deleted_at", QVariant()}};
    container.overrideWith(currentUserRowProvider,
                           std::function<void(state::Ref&, state::StreamSink<std::optional<QVariantMap>>)>(
                               [signedIn, row](state::Ref&, state::StreamSink<std::optional<QVariantMap>> sink) {
                                 // The row has to agree with the session: user u1 in shop s1 when
                                 // signed in, no row when signed out.
                                 sink.data(signedIn ? std::optional<QVariantMap>(row) : std::nullopt);
                               }));
    ShopSettings shop;
    shop.id = "s1";
    shop.businessName = "Ali Kiryana Store";
    shop.businessType = QString("grocery");
    container.overrideWith(shopSettingsProvider,
                           std::function<void(state::Ref&, state::StreamSink<std::optional<ShopSettings>>)>(
                               [shop](state::Ref&, state::StreamSink<std::optional<ShopSettings>> sink) { sink.data(shop); }));
    container.overrideWith(appLockProvider, std::function<std::unique_ptr<AppLock>(state::Ref&)>([this](state::Ref&) {
                             AppLock::Deps d;
                             d.currentUserId = [] { return std::optional<QString>("u1"); };
                             d.prefs = [this]() -> Preferences& { return *prefs; };
                             auto lock = std::make_unique<AppLock>(d);
                             // Loads the lock's state for u1 before anyone sees it. The
                             // preferences it reads are in memory and new for each Fixture, so
                             // nothing is carried over from another test.
                             lock->reload(QString("u1"));
                             return lock;
                           }));
    // Online and synced unless a test sets another status on feed before it builds the app.
    SyncStatus status;
    status.connected = true;
    status.hasSynced = true;
    status.lastSyncedAt = QDateTime::currentDateTimeUtc();
    feed.setStatus(status);
  }
  ~Fixture() { setBackend(std::make_shared<PlaceholderBackendClient>()); }
};

// The images are not compared with anything; a test fails only when one is empty or cannot be
// written. The ASSERT leaves this function alone, so the calling test goes on to its next image.
void save(QWidget* w, const QString& name) {
  const QImage img = w->grab().toImage();
  ASSERT_FALSE(img.isNull());
  EXPECT_TRUE(img.save(shotDir() + "/" + name + ".png")) << name.toStdString();
}

std::unique_ptr<app::PosApp> makeApp(Fixture& f, QSize size) {
  app::PosAppOptions o;
  o.checkForUpdates = false;
  o.feed = &f.feed;
  auto app = std::make_unique<app::PosApp>(f.container, o);
  app->resize(size);
  app->show();
  // Lets the first route and layout finish, so callers can check the location and take an image at
  // once.
  settle();
  return app;
}

}  // namespace

TEST(Screenshots, LoginScreen) {
  Fixture f(false, AppLanguage::english);
  auto app = makeApp(f, {1280, 800});
  EXPECT_EQ(app->router().location(), "/login");
  save(app.get(), "login");
}

TEST(Screenshots, ShellWideAndNarrow) {
  Fixture f(true, AppLanguage::english);
  auto app = makeApp(f, {1280, 800});
  EXPECT_EQ(app->router().location(), "/home");
  ASSERT_NE(app->shell(), nullptr);
  EXPECT_TRUE(app->shell()->wideLayout());
  EXPECT_TRUE(app->shell()->visibleLabels().contains("Home"));
  save(app.get(), "shell-1280x800");
  app->resize(800, 600);
  // The layout is checked only after the resize has been worked through: wide at 1280 pixels,
  // narrow at 800, where the drawer is then opened.
  settle();
  EXPECT_FALSE(app->shell()->wideLayout());
  save(app.get(), "shell-800x600");
  app->shell()->openDrawer();
  settle();
  save(app.get(), "shell-800x600-drawer");
  app->shell()->closeDrawer();
}

TEST(Screenshots, ShellUrduRightToLeft) {
  Fixture f(true, AppLanguage::urdu);
  auto app = makeApp(f, {1280, 800});
  EXPECT_EQ(app->layoutDirection(), Qt::RightToLeft);
  save(app.get(), "shell-urdu-1280x800");
  app->resize(800, 600);
  settle();
  app->shell()->openDrawer();
  settle();
  save(app.get(), "shell-urdu-800x600-drawer");
  // ~Fixture does not restore the locale or the layout direction, so without these two lines a
  // later test in the same process could start right to left.
  LocaleSettings::instance().setLocale(AppLocale::en);
  QApplication::setLayoutDirection(Qt::LeftToRight);
}

TEST(Screenshots, OfflineBannerAndDiagnostics) {
  Fixture f(true, AppLanguage::english);
  SyncStatus offline;
  offline.hasSynced = true;
  // Replaces the online status from the constructor, with connected left at its default and an
  // earlier sync on record, which brings up the banner checked below.
  f.feed.setStatus(offline);
  f.feed.setDroppedWrites({{"sales", "3f2a-91c0", "23505", "duplicate key value violates unique constraint"},
                           {"sale_items", "77ab-1d20", "23514", "new row violates check constraint"}});
  f.feed.setLastUploadIssues(QString("SKIPPED \u00b7 put sales/3f2a-91c0 \u2192 23505: duplicate key value"));
  f.feed.pendingUploadQueue = [] {
    return std::vector<PendingUploadOp>{{12, "PUT", "sales", "3f2a-91c0", {"shop_id", "total_amount", "sold_at"}},
                                        {12, "PUT", "sale_items", "77ab-1d20", {"sale_id", "quantity"}},
                                        {13, "PATCH", "products", "aa10-22bc", {"current_stock_grams"}}};
  };
  auto app = makeApp(f, {1280, 800});
  auto* banner = app->findChild<ui::OfflineBanner*>();
  ASSERT_NE(banner, nullptr);
  EXPECT_TRUE(banner->isVisible());
  EXPECT_EQ(banner->text(), "You're offline - changes will sync when reconnected.");
  save(app.get(), "offline-banner");
  // The sheet is given only the feed, while the image is taken of the app, so it appears there
  // only when drawn inside that window.
  ui::SyncDiagnosticsSheet::open(f.feed);
  settle();
  save(app.get(), "diagnostics-sheet");
}
