// The shop's details and refund limit, changed on one device through the settings writes,
// reach another device of the same shop through the local backend.
#include "data/auth/SignIn.h"
#include "data/settings/ShopSettings.h"
#include "data/store/AppSchema.h"
#include "data/store/Store.h"
#include "data/sync/SupabaseConnector.h"
#include "platform/backend/HttpBackendClient.h"
#include "platform/sync/StreamingSyncDownloader.h"
#include "support/Await.h"
#include "support/LocalServerProcess.h"
#include "support/TestUtil.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zanvo;
using zanvo::test::LocalServerProcess;
using zanvo::test::waitUntil;

namespace {

// One signed-in device: its own database file, backend client, upload and download.
struct Device {
  QTemporaryDir dir;
  std::unique_ptr<LocalStore> store;
  std::unique_ptr<HttpBackendClient> backend;
  std::shared_ptr<SupabaseConnector> connector;
  std::shared_ptr<StreamingSyncDownloader> downloader;

  Device(const QString& baseUrl, const QString& anonKey) {
    store = LocalStore::open(dir.filePath("pos_app.db"), appSchema());
    store->setUploadRetryDelayMs(150);
    HttpBackendClient::Options o;
    o.url = baseUrl;
    o.anonKey = anonKey;
    o.requestTimeoutMs = 5000;
    backend = std::make_unique<HttpBackendClient>(o);
    connector = std::make_shared<SupabaseConnector>(*backend, baseUrl);
    StreamingSyncDownloader::Options d;
    d.retryDelayMs = 100;
    d.maxRetryDelayMs = 400;
    downloader = std::make_shared<StreamingSyncDownloader>(d);
    store->setDownloader(downloader);
  }
  ~Device() {
    zanvo::test::await(store->disconnect());
    store->setDownloader(nullptr);
  }
  bool signIn(const QString& who, const QString& password) {
    SignInDeps deps;
    deps.store = store.get();
    deps.wipe = [this] { return store->disconnectAndClear(); };
    deps.connect = [this] { return store->connect(connector); };
    deps.resetCredentials = [] {};
    deps.setSignInOwnsConnect = [](bool) {};
    deps.setSyncConnected = [](bool) {};
    deps.signOutBackend = [this] { return backend->signOut(); };
    auto action = [this, who, password]() -> QCoro::Task<void> { co_await backend->signInWithPassword(who, password); };
    return zanvo::test::await(signInAndAwaitData(action, [this] { return backend->currentSession()->user.id; }, deps), 60000);
  }
  QString shopId() {
    const QString user = backend->currentSession()->user.id;
    return store->get("SELECT shop_id FROM users WHERE id = ?", {user}).text("shop_id");
  }
  Row shop(const QString& id) { return store->get("SELECT * FROM shops WHERE id = ?", {id}); }
};

struct SettingsE2E : ::testing::Test {
  LocalServerProcess server;
  QTemporaryDir data;
  void SetUp() override {
    LocalServerProcess::Options o;
    o.demo = true;
    o.dataDir = data.path();
    ASSERT_TRUE(server.start(o)) << server.log().toStdString();
  }
  std::unique_ptr<Device> owner() {
    auto d = std::make_unique<Device>(server.baseUrl(), server.anonKey());
    EXPECT_TRUE(d->signIn(LocalServerProcess::kDemoOwnerEmail, LocalServerProcess::kDemoOwnerPassword));
    return d;
  }
};

}  // namespace

TEST_F(SettingsE2E, NameAndRefundLimitReachASecondDevice) {
  auto a = owner();
  auto b = owner();
  const QString shop = a->shopId();
  ASSERT_FALSE(shop.isEmpty());
  const Row before = a->shop(shop);
  updateShopSettings(shop, "Bismillah Traders", before.textOrNull("address_line"), before.textOrNull("city"),
                     before.textOrNull("phone"), before.textOrNull("tax_mode").value_or("none"),
                     before.real("default_tax_rate"), before.textOrNull("tax_label"), a->store.get());
  updateRefundWindow(3, shop, a->store.get());
  ASSERT_TRUE(waitUntil([&] { return a->store->pendingUploadCount() == 0; }, 15000));
  ASSERT_TRUE(waitUntil(
      [&] {
        const Row r = b->shop(shop);
        return r.text("business_name") == "Bismillah Traders" && r.integerOrNull("refund_window_days") == 3;
      },
      15000))
      << b->shop(shop).text("business_name").toStdString();
  // No limit travels as NULL.
  updateRefundWindow(std::nullopt, shop, a->store.get());
  ASSERT_TRUE(waitUntil([&] { return b->shop(shop).isNull("refund_window_days"); }, 15000));
  EXPECT_EQ(b->shop(shop).text("business_name"), "Bismillah Traders");
}
