// The upload loop's pauses after failures in a row: growing to a cap instead of a retry every
// few milliseconds, and starting over when the store is connected again (a sign-in).
#include "platform/db/LocalStore.h"
#include "support/Await.h"
#include "support/TestUtil.h"

#include <QCoro/QCoroTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zanvo;

namespace {

struct RefusedConnector : SyncConnector {
  int calls = 0;
  QCoro::Task<std::optional<SyncCredentials>> fetchCredentials() override { co_return SyncCredentials{"http://x", "t"}; }
  QCoro::Task<void> uploadData(LocalStore&) override {
    ++calls;
    throw DataApiError("JWT could not be verified", "PGRST301", 401);
    co_return;
  }
};

}  // namespace

TEST(UploadBackoff, RepeatedRefusalsWaitLongerEachTimeUpToTheCapAndAConnectStartsOver) {
  QTemporaryDir dir;
  Schema schema;
  schema.tables.push_back(Table{"customers", {{"name", ColumnType::Text}}, {}, false});
  auto store = LocalStore::open(dir.filePath("t.db"), schema);
  store->setUploadRetryDelayMs(1000, 30000);
  store->uploadBackoff().setRandom([] { return 1.0; });  // the whole delay, no jitter
  std::vector<int> delays;
  // The clock of the pauses: each is recorded and passes at once.
  store->setUploadSleep([&delays](int ms) -> QCoro::Task<void> {
    delays.push_back(ms);
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
  });
  store->execute("INSERT INTO customers(id, name) VALUES ('a', 'A')");
  auto connector = std::make_shared<RefusedConnector>();
  zanvo::test::await(store->connect(connector));
  ASSERT_TRUE(zanvo::test::waitUntil([&] { return delays.size() >= 8; }, 60000));
  EXPECT_EQ(std::vector<int>(delays.begin(), delays.begin() + 8),
            (std::vector<int>{1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000}));
  EXPECT_EQ(store->pendingUploadCount(), 1);

  // A new connection (a sign-in) starts from the first pause again.
  zanvo::test::await(store->connect(connector));
  const size_t seen = delays.size();
  ASSERT_TRUE(zanvo::test::waitUntil([&] { return delays.size() > seen; }, 60000));
  EXPECT_EQ(delays[seen], 1000);
  zanvo::test::await(store->disconnect());
  ASSERT_TRUE(zanvo::test::waitUntil([&] { return !store->status().uploading; }, 60000));
}

TEST(UploadBackoff, JitterKeepsEachPauseBetweenHalfAndWholeOfItsStep) {
  RetryBackoff b(1000, 8000);
  for (double r : {0.0, 0.5, 0.999}) {
    SCOPED_TRACE(r);
    b.reset();
    b.setRandom([r] { return r; });
    for (int whole : {1000, 2000, 4000, 8000, 8000}) {
      const int d = b.nextDelayMs();
      EXPECT_GE(d, whole / 2);
      EXPECT_LE(d, whole);
      EXPECT_EQ(d, whole / 2 + int(double(whole - whole / 2) * r));
    }
  }
}
