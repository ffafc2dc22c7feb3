#pragma once
// The real root view over the local backend, set up as start-up does it (header only; the
// program that includes it links zanvo_app): a fresh program's state (no store, no lifecycle,
// no session, in-memory preferences, English), the backend started with the given options,
// the HTTP backend client, the sync lifecycle with quick download retries and its database in
// a temporary folder, and a provider container in English. TearDown undoes all of it, so the
// next test starts from nothing.
//
//   struct LoginE2E : test::LocalBackendAppTest {};
//   TEST_F(LoginE2E, ...) {
//     ASSERT_NO_FATAL_FAILURE(startBackend({.demo = true}));
//     auto& app = showApp();
#include "app/PosApp.h"
#include "data/settings/LanguageController.h"
#include "data/shared/Store.h"
#include "data/sync/SyncLifecycle.h"
#include "i18n/LocaleSettings.h"
#include "platform/backend/HttpBackendClient.h"
#include "platform/prefs/Preferences.h"
#include "platform/sync/StreamingSyncDownloader.h"
#include "support/LocalServerProcess.h"
#include "support/TestUtil.h"

#include <QCoro/QCoroTask>
#include <QSize>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace zanvo::test {

class LocalBackendAppTest : public ::testing::Test {
protected:
  // Call with ASSERT_NO_FATAL_FAILURE: a backend that does not start ends the test.
  void startBackend(const LocalServerProcess::Options& options) {
    SyncLifecycle::resetForTests();
    setLocalStore(nullptr);
    setPreferences(std::make_shared<InMemoryPreferences>());
    LocaleSettings::instance().setLocale(AppLocale::en);

    ASSERT_TRUE(server.start(options)) << server.log().toStdString();

    HttpBackendClient::Options b;
    b.url = server.baseUrl();
    b.anonKey = server.anonKey();
    b.sessionFile = dir.filePath("auth_session.json");
    b.requestTimeoutMs = 10000;
    client = std::make_shared<HttpBackendClient>(b);
    setBackend(client);

    auto& lifecycle = SyncLifecycle::instance();
    lifecycle.setDownloaderFactory([] {
      StreamingSyncDownloader::Options d;
      d.retryDelayMs = 100;
      d.maxRetryDelayMs = 400;
      return std::make_shared<StreamingSyncDownloader>(d);
    });
    QCoro::waitFor(lifecycle.initPowerSync(server.baseUrl(), *client, dir.path()));
    ASSERT_TRUE(hasLocalStore());
    ASSERT_FALSE(lifecycle.localOnly());

    container = std::make_unique<state::ProviderContainer>();
    overrideLanguage(*container, AppLanguage::english);
    state::setProviders(container.get());
  }

  // The root view as the program shows it; an empty size keeps the window's own.
  app::PosApp& showApp(QSize size = {}) {
    window = app::createPosApp(*container);
    if (size.isValid()) window->resize(size);
    window->show();
    auto* posApp = qobject_cast<app::PosApp*>(window.get());
    EXPECT_NE(posApp, nullptr);
    return *posApp;
  }

  void TearDown() override {
    window.reset();
    if (hasLocalStore()) QCoro::waitFor(localStore().disconnect());
    drainEvents();
    state::setProviders(nullptr);
    container.reset();
    SyncLifecycle::resetForTests();
    setLocalStore(nullptr);
    setBackend(std::make_shared<PlaceholderBackendClient>());
    client.reset();
  }

  LocalServerProcess server;
  QTemporaryDir dir;
  std::shared_ptr<HttpBackendClient> client;
  std::unique_ptr<state::ProviderContainer> container;
  std::unique_ptr<QWidget> window;
};

}  // namespace zanvo::test
