#pragma once
// A scripted HTTP/1.1 server on 127.0.0.1 for client tests: each request goes to `handler`;
// a reply marked `stream` stays open (chunked) so a test can push lines into it one by one.
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>
#include <functional>
#include <memory>
#include <vector>

namespace zanvo::test {

struct HttpRequest {
  QByteArray method;
  QByteArray target;  // path and query as sent (still percent-encoded)
  QMap<QByteArray, QByteArray> headers;  // names in lower case
  QByteArray body;
  QByteArray path() const { return target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?')); }
  QByteArray rawQuery() const { return target.indexOf('?') < 0 ? QByteArray() : target.mid(target.indexOf('?') + 1); }
  // One decoded query value.
  QString query(const QString& key) const {
    return QUrlQuery(QString::fromUtf8(rawQuery())).queryItemValue(key, QUrl::FullyDecoded);
  }
};

struct HttpReply {
  int status = 200;
  QByteArray body;
  bool stream = false;  // keep open; lines come from pushLine()
  QList<QPair<QByteArray, QByteArray>> headers = {};  // more header lines ("Location", ...)
};

class FakeHttpServer : public QObject {
public:
  std::function<HttpReply(const HttpRequest&)> handler = [](const HttpRequest&) { return HttpReply{404, "{}"}; };
  std::vector<HttpRequest> requests;

  FakeHttpServer() {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (auto* s = server_.nextPendingConnection()) {
        auto buf = std::make_shared<QByteArray>();
        QObject::connect(s, &QTcpSocket::readyRead, this, [this, s, buf] {
          buf->append(s->readAll());
          serve(s, *buf);
        });
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
      }
    });
  }
  QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }
  int count(const QByteArray& pathPrefix) const {
    int n = 0;
    for (const auto& r : requests) n += r.path().startsWith(pathPrefix);
    return n;
  }
  int openStreams() {
    int n = 0;
    for (auto& s : streams_) n += s && s->state() == QAbstractSocket::ConnectedState;
    return n;
  }
  // Sends one line (a newline is added) to every open stream.
  void pushLine(const QByteArray& line) {
    for (auto& s : streams_)
      if (s && s->state() == QAbstractSocket::ConnectedState) writeChunk(s, line + '\n');
  }
  // Ends every open stream cleanly.
  void endStreams() {
    for (auto& s : streams_)
      if (s) { s->write("0\r\n\r\n"); s->flush(); s->disconnectFromHost(); }
    streams_.clear();
  }
  // Drops every connection as a lost network would.
  void dropStreams() {
    for (auto& s : streams_)
      if (s) s->abort();
    streams_.clear();
  }
  void close() {
    dropStreams();
    server_.close();
  }

private:
  static void writeChunk(QTcpSocket* s, const QByteArray& data) {
    s->write(QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n");
    s->flush();
  }

  void serve(QTcpSocket* s, QByteArray& buf) {
    for (;;) {
      const int end = buf.indexOf("\r\n\r\n");
      if (end < 0) return;
      const QList<QByteArray> lines = buf.left(end).split('\n');
      HttpRequest req;
      const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
      req.method = first.value(0);
      req.target = first.value(1);
      for (int i = 1; i < lines.size(); ++i) {
        const int c = lines[i].indexOf(':');
        if (c > 0) req.headers[lines[i].left(c).trimmed().toLower()] = lines[i].mid(c + 1).trimmed();
      }
      const int len = req.headers.value("content-length", "0").toInt();
      if (buf.size() < end + 4 + len) return;
      req.body = buf.mid(end + 4, len);
      buf.remove(0, end + 4 + len);
      requests.push_back(req);
      const HttpReply reply = handler(req);
      QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " X\r\nContent-Type: application/json\r\n";
      for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
      if (reply.stream) {
        s->write(head + "Transfer-Encoding: chunked\r\n\r\n");
        s->flush();
        streams_.push_back(s);
        // A chunk per line, as a streaming server sends them.
        for (qsizetype at = 0; at < reply.body.size();) {
          qsizetype end = reply.body.indexOf('\n', at);
          end = end < 0 ? reply.body.size() : end + 1;
          writeChunk(s, reply.body.mid(at, end - at));
          at = end;
        }
        return;
      }
      s->write(head + "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n" + reply.body);
      s->flush();
    }
  }

  QTcpServer server_;
  std::vector<QPointer<QTcpSocket>> streams_;
};

}  // namespace zanvo::test
