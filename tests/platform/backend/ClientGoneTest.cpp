// A backend client that goes while a request is out ends that request with an error, so the
// upload awaiting it finishes: the change stays queued, and the next connection uploads it.
// (Before, the awaiting upload waited forever on a reply that went with the client: its frame
// leaked and the store never uploaded again.)
#include "platform/backend/HttpBackendClient.h"
#include "platform/db/LocalStore.h"
#include "support/Await.h"
#include "support/TestUtil.h"

#include <QHostAddress>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zanvo;

namespace {

// Accepts connections and reads requests, never answering.
struct SilentServer {
  QTcpServer server;
  qint64 received = 0;
  SilentServer() {
    server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* s = server.nextPendingConnection())
        QObject::connect(s, &QTcpSocket::readyRead, [this, s] { received += s->readAll().size(); });
    });
  }
  QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()); }
};

// Uploads the queue's first change through a real client.
struct ClientConnector : SyncConnector {
  HttpBackendClient& client;
  explicit ClientConnector(HttpBackendClient& c) : client(c) {}
  QCoro::Task<std::optional<SyncCredentials>> fetchCredentials() override { co_return SyncCredentials{"http://x", "t"}; }
  QCoro::Task<void> uploadData(LocalStore&) override {
    QJsonObject values;
    values.insert(QString("name"), QString("A"));
    co_await client.update(QString("customers"), QString("a"), values);
  }
};

struct CountingConnector : SyncConnector {
  int calls = 0;
  QCoro::Task<std::optional<SyncCredentials>> fetchCredentials() override { co_return SyncCredentials{"http://x", "t"}; }
  QCoro::Task<void> uploadData(LocalStore&) override {
    ++calls;
    co_return;
  }
};

}  // namespace

TEST(ClientGone, AnUploadInFlightEndsWithTheClientAndTheNextConnectionUploads) {
  QTemporaryDir dir;
  Schema schema;
  schema.tables.push_back(Table{"customers", {{"name", ColumnType::Text}}, {}, false});
  auto store = LocalStore::open(dir.filePath("t.db"), schema);
  store->execute("INSERT INTO customers(id, name) VALUES ('a', 'A')");
  SilentServer server;
  ASSERT_TRUE(server.server.isListening());
  HttpBackendClient::Options options;
  options.url = server.url();
  options.anonKey = "anon";
  auto client = std::make_unique<HttpBackendClient>(options);
  zanvo::test::await(store->connect(std::make_shared<ClientConnector>(*client)));
  ASSERT_TRUE(zanvo::test::waitUntil([&] { return server.received > 0; })) << "the upload never reached the server";

  zanvo::test::await(store->disconnect());
  client.reset();
  EXPECT_EQ(store->pendingUploadCount(), 1) << "the change must stay queued";

  auto next = std::make_shared<CountingConnector>();
  zanvo::test::await(store->connect(next));
  EXPECT_TRUE(zanvo::test::waitUntil([&] { return next->calls > 0; })) << "the store never uploaded again";
  zanvo::test::await(store->disconnect());
}
