#pragma once
// End-to-end helpers over the local backend (data layer): a "device" is its own database file,
// backend client, upload connector and download stream; DemoShopTest starts the backend with
// its demo shop and hands out devices, signed in as the demo owner or salesperson or not at
// all. Tests add what they read of a device in a subclass of SyncDevice.
#include "data/auth/SignIn.h"
#include "data/shared/AppSchema.h"
#include "data/sync/SupabaseConnector.h"
#include "platform/backend/HttpBackendClient.h"
#include "platform/db/LocalStore.h"
#include "platform/sync/StreamingSyncDownloader.h"
#include "support/Await.h"
#include "support/LocalServerProcess.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace zanvo::test {

struct SyncDevice {
  QTemporaryDir dir;
  std::unique_ptr<LocalStore> store;
  std::unique_ptr<HttpBackendClient> backend;
  std::shared_ptr<SupabaseConnector> connector;
  std::shared_ptr<StreamingSyncDownloader> downloader;

  // `tune` changes the backend client's options (its clocks, say) before it is made.
  SyncDevice(const QString& baseUrl, const QString& anonKey,
             const std::function<void(HttpBackendClient::Options&)>& tune = {}) {
    store = LocalStore::open(dir.filePath("pos_app.db"), appSchema());
    store->setUploadRetryDelayMs(150);
    HttpBackendClient::Options o;
    o.url = baseUrl;
    o.anonKey = anonKey;
    o.requestTimeoutMs = 5000;
    if (tune) tune(o);
    backend = std::make_unique<HttpBackendClient>(o);
    connector = std::make_shared<SupabaseConnector>(*backend, baseUrl);
    StreamingSyncDownloader::Options d;
    d.retryDelayMs = 100;
    d.maxRetryDelayMs = 400;
    downloader = std::make_shared<StreamingSyncDownloader>(d);
    store->setDownloader(downloader);
  }
  virtual ~SyncDevice() {
    await(store->disconnect());
    store->setDownloader(nullptr);
  }
  SyncDevice(const SyncDevice&) = delete;
  SyncDevice& operator=(const SyncDevice&) = delete;

  // Signs in as the program does (wiping another account's data, connecting, waiting for the
  // first download); false when that did not finish.
  bool signIn(const QString& who, const QString& password) {
    SignInDeps deps;
    deps.store = store.get();
    deps.wipe = [this] { return store->disconnectAndClear(); };
    deps.connect = [this] { return store->connect(connector); };
    deps.resetCredentials = [] {};
    deps.setSignInOwnsConnect = [](bool) {};
    deps.setSyncConnected = [](bool) {};
    deps.signOutBackend = [this] { return backend->signOut(); };
    // The sign-in's clock runs ten times slower here, so its 45 s wait for the account row is a
    // net of seven and a half minutes: an instrumented server on a loaded machine can take
    // longer than a shop's real one to send the first rows.
    deps.now = [start = QDateTime::currentDateTimeUtc(), clock = std::make_shared<QElapsedTimer>()] {
      if (!clock->isValid()) clock->start();
      return start.addMSecs(clock->elapsed() / 10);
    };
    auto action = [this, who, password]() -> QCoro::Task<void> { co_await backend->signInWithPassword(who, password); };
    return await(signInAndAwaitData(action, [this] { return backend->currentSession()->user.id; }, deps), 600000);
  }
  QString userId() const { return backend->currentSession()->user.id; }
  QString token() const { return backend->currentSession()->accessToken; }
  QString shopId() { return store->get("SELECT shop_id FROM users WHERE id = ?", {userId()}).text("shop_id"); }
};

struct DemoShopTest : ::testing::Test {
  LocalServerProcess server;
  QTemporaryDir data;

  void SetUp() override {
    LocalServerProcess::Options o;
    o.demo = true;
    o.dataDir = data.path();
    ASSERT_TRUE(server.start(o)) << server.log().toStdString();
  }
  template <class D = SyncDevice>
  std::unique_ptr<D> device() {
    return std::make_unique<D>(server.baseUrl(), server.anonKey());
  }
  template <class D = SyncDevice>
  std::unique_ptr<D> signedIn(const char* who, const char* password) {
    auto d = device<D>();
    EXPECT_TRUE(d->signIn(who, password));
    return d;
  }
  template <class D = SyncDevice>
  std::unique_ptr<D> owner() {
    return signedIn<D>(LocalServerProcess::kDemoOwnerEmail, LocalServerProcess::kDemoOwnerPassword);
  }
  template <class D = SyncDevice>
  std::unique_ptr<D> salesperson() {
    return signedIn<D>(LocalServerProcess::kDemoSalesPhone, LocalServerProcess::kDemoSalesPassword);
  }
};

}  // namespace zanvo::test
