// The version check's real read path (the network transport) against a loopback server that
// answers with raw bytes: redirects refused, a short body, a body without a length that grows
// past the limit, and a server trickling past the whole-read limit on an injected clock.
#include "data/update/Update.h"
#include "platform/errors/Errors.h"
#include "support/Await.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using namespace zanvo;
using namespace zanvo::test;

namespace {

// Sends `head` as soon as a request arrives, then each of `chunks` `gapMs` apart, then closes.
class RawServer : public QObject {
public:
  QByteArray head;
  QList<QByteArray> chunks;
  int gapMs = 0;
  int requests = 0;

  RawServer() {
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        connect(s, &QTcpSocket::readyRead, s, [this, s] {
          if (!s->readAll().contains("\r\n\r\n") || s->property("answered").toBool()) return;
          s->setProperty("answered", true);
          ++requests;
          s->write(head);
          s->flush();
          sendFrom(s, 0);
        });
      }
    });
  }
  quint16 port() const { return server_.serverPort(); }

private:
  void sendFrom(QPointer<QTcpSocket> s, int i) {
    if (!s) return;
    if (i >= chunks.size()) {
      s->disconnectFromHost();
      return;
    }
    s->write(chunks[i]);
    s->flush();
    QTimer::singleShot(gapMs, this, [this, s, i] { sendFrom(s, i + 1); });
  }
  QTcpServer server_;
};

// The program's own network transport, pointed at the loopback server instead of the release
// host; it counts the body bytes it handed on.
class LoopbackTransport : public UpdateTransport {
public:
  LoopbackTransport(quint16 port, qint64* received) : inner_(makeNetworkTransport(8000, 8000)), port_(port), received_(received) {}
  QCoro::Task<Head> open(QUrl url) override {
    url.setScheme("http");
    url.setHost("127.0.0.1");
    url.setPort(port_);
    co_return co_await inner_->open(url);
  }
  QCoro::Task<std::optional<QByteArray>> nextChunk() override {
    auto chunk = co_await inner_->nextChunk();
    if (chunk) *received_ += chunk->size();
    co_return chunk;
  }

private:
  std::unique_ptr<UpdateTransport> inner_;
  quint16 port_;
  qint64* received_;
};

class UpdateCheckTest : public ::testing::Test {
protected:
  UpdateCheckDeps deps(qint64 stepMs = 0) {
    UpdateCheckDeps d;
    const quint16 port = server.port();
    qint64* received = &bytes;
    d.transport = [port, received] { return std::make_unique<LoopbackTransport>(port, received); };
    d.nowMs = [this, stepMs] { return clockMs += stepMs; };
    d.windows = true;  // the feed below is the Windows build's
    return d;
  }
  // The check's failure text and kind, or "" when it succeeded.
  std::pair<QString, QString> failureOf(UpdateCheckDeps d) {
    try {
      await(checkForUpdate("1.0.0", std::move(d)));
    } catch (const AppError& e) {
      return {e.message(), e.kindName()};
    }
    return {};
  }
  RawServer server;
  qint64 bytes = 0;
  qint64 clockMs = 1'700'000'000'000;
};

QByteArray feed(const QString& version) {
  return QStringLiteral(R"({"windows":{"version":"%1","notes":"Faster printing","url":"https://x/y.exe"}})").arg(version).toUtf8();
}

}  // namespace

TEST_F(UpdateCheckTest, AGoodFeedGivesTheOffer) {
  const QByteArray body = feed("1.2.0");
  server.head = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
  server.chunks = {body};
  const AppUpdateInfo info = await(checkForUpdate("1.0.0", deps()));
  EXPECT_TRUE(info.updateAvailable);
  EXPECT_EQ(info.latestVersion, "1.2.0");
  EXPECT_EQ(info.notes, "Faster printing");
}

TEST_F(UpdateCheckTest, ARedirectIsNotFollowed) {
  server.head = "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:1/elsewhere\r\nContent-Length: 0\r\n\r\n";
  EXPECT_EQ(failureOf(deps()).first, "Invalid update feed");
  EXPECT_EQ(server.requests, 1);
}

TEST_F(UpdateCheckTest, ABodyShorterThanDeclaredIsTruncated) {
  server.head = "HTTP/1.1 200 OK\r\nContent-Length: 500\r\nConnection: close\r\n\r\n";
  server.chunks = {QByteArray(400, ' ')};
  EXPECT_EQ(failureOf(deps()).first, "Truncated update feed");
}

TEST_F(UpdateCheckTest, ABodyWithoutLengthFailsAtTheChunkCrossingTheLimit) {
  server.head = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
  for (int i = 0; i < 20; ++i) server.chunks << QByteArray(10000, ' ');  // 200,000 bytes offered
  server.gapMs = 20;
  EXPECT_EQ(failureOf(deps()).first, "Update feed too large");
  // Read up to and including the chunk that crossed the limit, and not a chunk more.
  EXPECT_GT(bytes, kFeedMaxBytes);
  EXPECT_LT(bytes, kFeedMaxBytes + 2 * 10000);
}

TEST_F(UpdateCheckTest, AServerTricklingPastEightSecondsInTotalTimesOut) {
  server.head = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
  for (int i = 0; i < 50; ++i) server.chunks << QByteArray("{");
  server.gapMs = 10;
  // Each look at the clock moves it 1.5 s: every gap is short, the whole read is not.
  const auto [message, kind] = failureOf(deps(1500));
  EXPECT_EQ(kind, "TimeoutError");
  EXPECT_LT(bytes, 50);
}

// Nothing listens on the port: the reply ends without headers, and the check must fail then
// instead of waiting for headers that never come.
TEST_F(UpdateCheckTest, AnUnreachableServerFailsWithoutWaiting) {
  quint16 closedPort = 0;
  {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    closedPort = probe.serverPort();
  }
  UpdateCheckDeps d = deps();
  qint64* received = &bytes;
  d.transport = [closedPort, received] { return std::make_unique<LoopbackTransport>(closedPort, received); };
  EXPECT_EQ(failureOf(std::move(d)).second, SocketError("").kindName());
  EXPECT_EQ(bytes, 0);
}
