// One real delivery: the HTTP transport posts an envelope to a tiny server on 127.0.0.1.
#include "core/crash/CrashReporting.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

using namespace zanvo;

namespace {

struct ReceivedRequest {
  QByteArray requestLine;
  QMap<QByteArray, QByteArray> headers;  // names lower-cased
  QByteArray body;
};

// Answers every complete request with 200 and keeps it.
class EnvelopeSink : public QObject {
public:
  EnvelopeSink() {
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        connect(s, &QTcpSocket::readyRead, this, [this, s] { onData(s); });
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
      }
    });
  }
  bool listen() { return server_.listen(QHostAddress::LocalHost, 0); }
  quint16 port() const { return server_.serverPort(); }
  QList<ReceivedRequest> received;

private:
  void onData(QTcpSocket* s) {
    QByteArray& buf = buffers_[s];
    buf += s->readAll();
    const int end = buf.indexOf("\r\n\r\n");
    if (end < 0) return;
    ReceivedRequest r;
    const QList<QByteArray> lines = buf.left(end).split('\n');
    r.requestLine = lines.value(0).trimmed();
    for (int i = 1; i < lines.size(); ++i) {
      const int colon = lines[i].indexOf(':');
      if (colon > 0) r.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    const int length = r.headers.value("content-length").toInt();
    if (buf.size() < end + 4 + length) return;
    r.body = buf.mid(end + 4, length);
    buffers_.remove(s);
    received.append(r);
    s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}");
    s->flush();
    s->disconnectFromHost();
  }
  QTcpServer server_;
  QHash<QTcpSocket*, QByteArray> buffers_;
};

}  // namespace

TEST(CrashLoopback, RealEnvelopeReachesTheService) {
  QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
  EnvelopeSink sink;
  ASSERT_TRUE(sink.listen());
  const QString dsn = QString("http://pubkey42@127.0.0.1:%1/7").arg(sink.port());

  CrashReporter reporter;
  ASSERT_TRUE(reporter.start("  " + dsn + "  ", "zanvopos@1.0.0+1"));
  QCoro::waitFor(reporter.setCrashContext("user-1", "shop-1", "admin"));
  QCoro::waitFor(reporter.reportOperationFailure(SocketError("connect to 0321-7654321 failed", 111), "at connect()",
                                                 "sync.upload"));
  ASSERT_TRUE(test::waitUntil([&] { return !sink.received.isEmpty(); }, 600000));

  const ReceivedRequest& r = sink.received[0];
  EXPECT_EQ(r.requestLine, "POST /api/7/envelope/ HTTP/1.1");
  EXPECT_EQ(r.headers.value("content-type"), "application/x-sentry-envelope");
  EXPECT_TRUE(r.headers.value("x-sentry-auth").startsWith("Sentry sentry_version=7, sentry_key=pubkey42, sentry_client=zanvopos/"))
      << r.headers.value("x-sentry-auth").constData();

  QList<QByteArray> lines = r.body.split('\n');
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  ASSERT_EQ(lines.size(), 3) << r.body.constData();

  const QJsonObject header = QJsonDocument::fromJson(lines[0]).object();
  const QString eventId = header.value("event_id").toString();
  EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(eventId).hasMatch()) << eventId.toStdString();
  EXPECT_EQ(header.value("dsn").toString(), dsn);
  EXPECT_FALSE(header.value("sent_at").toString().isEmpty());
  EXPECT_EQ(QJsonDocument::fromJson(lines[1]).object(), QJsonObject({{"type", "event"}}));

  const QJsonObject event = QJsonDocument::fromJson(lines[2]).object();
  EXPECT_EQ(event.value("event_id").toString(), eventId);
  EXPECT_EQ(event.value("platform").toString(), "native");
  EXPECT_EQ(event.value("environment").toString(), "production");
  EXPECT_EQ(event.value("release").toString(), "zanvopos@1.0.0+1");
  EXPECT_EQ(event.value("user").toObject(), QJsonObject({{"id", "user-1"}}));
  const QJsonObject tags = event.value("tags").toObject();
  EXPECT_EQ(tags.value("context").toString(), "sync.upload");
  EXPECT_EQ(tags.value("shop_id").toString(), "shop-1");
  EXPECT_EQ(tags.value("role").toString(), "admin");
  EXPECT_EQ(tags.value("what_broke").toString(), "The device could not reach the server.");
  EXPECT_EQ(event.value("contexts").toObject().value("In plain words").toObject().value("Where it happened").toString(),
            "Uploading this shop changes to the server.");
  const QJsonObject exception = event.value("exception").toObject().value("values").toArray().at(0).toObject();
  EXPECT_EQ(exception.value("type").toString(), "ReportedFailure");
  EXPECT_EQ(exception.value("value").toString(), "Operation failed: SocketError [111]");
  EXPECT_FALSE(r.body.contains("7654321"));
}
