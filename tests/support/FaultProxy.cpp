/*
 * Spoils HTTP traffic one connection at a time. Client bytes gather in a Conn until a whole
 * request is there, then decide() pipes it, answers it, drops it or passes it to forward(). Unless
 * the connection is piped, the upstream answer is buffered until the server closes, and
 * finishUpstream() then delivers, cuts, holds or discards it. Connections that finish or fail
 * while the proxy runs leave through close(), which may be entered again from the socket signals
 * it causes. The work is driven by Qt signals and timers, so the owning thread must run its event
 * loop.
 */
#include "support/FaultProxy.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace zanvo::test {

const char* faultName(Fault f) {
  switch (f) {
    case Fault::dropBefore: return "drop before forwarding";
    case Fault::dropAfter: return "drop after forwarding";
    case Fault::answer500: return "answer 500";
    case Fault::answer503: return "answer 503";
    case Fault::cutAnswer: return "cut the answer";
    case Fault::delay: return "delay";
    case Fault::cutBody: return "cut the answer's body";
    case Fault::holdAnswer: return "hold the answer";
  }
  return "?";
}

// Parent of both sockets and context object of the signal handlers and timers, so deleting it
// frees the sockets and cancels a pending delay or held answer.
struct FaultProxy::Conn : QObject {
  QTcpSocket* client = nullptr;
  QTcpSocket* upstream = nullptr;
  QByteArray in;        // what the client sent, until the request is whole
  QByteArray response;  // what the server answered, held until it closes
  bool decided = false;
  bool pipe = false;    // passed through untouched
  bool closed = false;
  std::optional<Fault> fault;
};

// The seed is read from options_, not from the moved-from parameter, so options_ must stay
// declared before random_.
FaultProxy::FaultProxy(quint16 upstreamPort, Options options, QObject* parent)
    : QObject(parent), upstreamPort_(upstreamPort), options_(std::move(options)), random_(options_.seed) {
  server_ = new QTcpServer(this);
  server_->listen(QHostAddress::LocalHost, 0);
  connect(server_, &QTcpServer::newConnection, this, &FaultProxy::accept);
}

FaultProxy::~FaultProxy() {
  for (Conn* c : conns_) {
    if (c->client) c->client->abort();
    if (c->upstream) c->upstream->abort();
  }
}

quint16 FaultProxy::port() const { return server_->serverPort(); }
QString FaultProxy::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

void FaultProxy::accept() {
  // One newConnection signal may stand for several waiting sockets, so the queue is emptied.
  while (QTcpSocket* s = server_->nextPendingConnection()) {
    auto* c = new Conn;
    c->setParent(this);
    // The socket belongs to the server at first; moving it under the Conn makes both go together.
    s->setParent(c);
    c->client = s;
    conns_.push_back(c);
    connect(s, &QTcpSocket::readyRead, c, [this, c] { onClientData(c); });
    connect(s, &QTcpSocket::disconnected, c, [this, c] { close(c); });
  }
}

void FaultProxy::onClientData(Conn* c) {
  const QByteArray data = c->client->readAll();
  if (c->pipe) {
    if (c->upstream) c->upstream->write(data);
    else c->in += data;
    return;
  }
  if (c->decided) return;  // one request a connection
  c->in += data;
  const int end = c->in.indexOf("\r\n\r\n");
  if (end < 0) return;
  // Stays 0 without a Content-Length header, so a GET is whole at its blank line.
  qint64 length = 0;
  const QList<QByteArray> lines = c->in.left(end).split('\n');
  for (const QByteArray& raw : lines.mid(1)) {
    const QByteArray line = raw.trimmed();
    if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
  }
  // The 4 is the blank line's "\r\n\r\n". With end = 60 and a length of 10, the request is whole
  // at 74 bytes; until then the next readyRead continues here.
  if (c->in.size() < end + 4 + length) return;
  c->decided = true;
  decide(c);
}

void FaultProxy::decide(Conn* c) {
  const QList<QByteArray> first = c->in.left(c->in.indexOf("\r\n")).split(' ');
  Request req{first.value(0), first.value(1)};
  // Checked first, so piped requests are not counted, never reach the rule and use up no random
  // numbers.
  for (const QString& p : options_.passThrough) {
    if (QString::fromLatin1(req.target).startsWith(p)) {
      c->pipe = true;
      forward(c);
      return;
    }
  }
  ++requests_;
  std::optional<Fault> fault;
  // An empty outer optional leaves the choice to the random draw. A set outer optional holding an
  // empty inner one forwards the request unspoiled, without a draw.
  std::optional<std::optional<Fault>> ruled = rule_ ? rule_(req) : std::nullopt;
  if (ruled) {
    fault = *ruled;
  } else if (!options_.faults.empty() && random_.generateDouble() < options_.spoilRate) {
    fault = options_.faults[random_.bounded(quint32(options_.faults.size()))];
  }
  c->fault = fault;
  if (fault) ++spoiled_;
  if (!fault) {
    forward(c);
    return;
  }
  switch (*fault) {
    case Fault::dropBefore:
      close(c);
      return;
    case Fault::answer500:
    case Fault::answer503: {
      const QByteArray status = *fault == Fault::answer500 ? "500 Internal Server Error" : "503 Service Unavailable";
      const QByteArray body = "upstream failed";
      c->client->write("HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\nContent-Length: " +
                       QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
      // Closes only after the pending answer is written; the disconnected handler then calls
      // close().
      c->client->disconnectFromHost();
      return;
    }
    case Fault::delay:
      QTimer::singleShot(options_.delayMs, c, [this, c] { forward(c); });
      return;
    case Fault::dropAfter:
    case Fault::cutAnswer:
    case Fault::cutBody:
    case Fault::holdAnswer:
      // These faults touch only the answer, so the request goes out normally and finishUpstream()
      // applies them.
      forward(c);
      return;
  }
}

void FaultProxy::forward(Conn* c) {
  // A delayed call can arrive after the client has gone but before the Conn is deleted.
  if (c->closed) return;
  c->upstream = new QTcpSocket(c);
  QByteArray request = c->in;
  c->in.clear();
  if (!c->pipe) {
    // One request upstream per connection: the server closes after answering, which marks
    // the end of the answer whatever its framing.
    const int end = request.indexOf("\r\n\r\n");
    QList<QByteArray> lines = request.left(end).split('\n');
    QByteArray head;
    for (int i = 0; i < lines.size(); ++i) {
      const QByteArray line = lines[i].trimmed();
      // The client's own Connection header, such as keep-alive, would contradict the one added
      // below. Index 0 is the request line and is kept.
      if (i > 0 && line.toLower().startsWith("connection:")) continue;
      head += line + "\r\n";
    }
    head += "Connection: close\r\n\r\n";
    request = head + request.mid(end + 4);
  }
  connect(c->upstream, &QTcpSocket::connected, c, [c, request] { c->upstream->write(request); });
  connect(c->upstream, &QTcpSocket::readyRead, c, [c] {
    const QByteArray data = c->upstream->readAll();
    if (c->pipe) c->client->write(data);
    else c->response += data;
  });
  connect(c->upstream, &QTcpSocket::disconnected, c, [this, c] { finishUpstream(c); });
  connect(c->upstream, &QTcpSocket::errorOccurred, c, [this, c](QAbstractSocket::SocketError e) {
    // A remote close also emits disconnected, which is handled above. A refused connection does
    // not, so it has to finish here, with an empty response.
    if (e != QAbstractSocket::RemoteHostClosedError) finishUpstream(c);
  });
  c->upstream->connectToHost(QHostAddress::LocalHost, upstreamPort_);
}

void FaultProxy::finishUpstream(Conn* c) {
  // close() aborts the upstream socket, whose disconnected signal leads back here.
  if (c->closed) return;
  if (c->pipe) {
    c->client->write(c->upstream->readAll());
    c->client->disconnectFromHost();
    return;
  }
  c->response += c->upstream->readAll();
  if (c->fault == Fault::dropAfter) {
    close(c);
    return;
  }
  if (c->fault == Fault::cutAnswer || c->fault == Fault::cutBody) {
    // Half of everything, which may end inside the headers: 200 bytes become 100.
    qsizetype keep = c->response.size() / 2;
    if (c->fault == Fault::cutBody) {
      // The status and headers arrive whole (a 200 with its length), then half the body.
      const qsizetype head = c->response.indexOf("\r\n\r\n");
      // With the blank line at 80 and 184 bytes in all, the body is 100 bytes and 80 + 4 + 50 =
      // 134 are sent.
      if (head >= 0) keep = head + 4 + (c->response.size() - head - 4) / 2;
    }
    c->client->write(c->response.left(keep));
    // close() aborts the socket, which would discard bytes still in its write buffer, so the half
    // answer has to leave first.
    c->client->waitForBytesWritten(5000);
    close(c);
    return;
  }
  const auto answer = [c] {
    // Closed once the client has read it all and gone (the disconnected handler).
    c->client->write(c->response);
    c->client->disconnectFromHost();
  };
  // A client that gives up meanwhile closes the connection, and the held answer goes with it.
  if (c->fault == Fault::holdAnswer) QTimer::singleShot(options_.holdAnswerMs, c, answer);
  else answer();
}

void FaultProxy::close(Conn* c) {
  auto it = std::find(conns_.begin(), conns_.end(), c);
  // Aborting the client below emits disconnected and calls this again; the second call finds the
  // Conn gone from the list and stops.
  if (it == conns_.end()) return;
  conns_.erase(it);
  c->closed = true;
  if (c->client->state() != QAbstractSocket::UnconnectedState) c->client->abort();
  if (c->upstream) c->upstream->abort();
  // Deferred because this often runs inside a signal of one of the sockets the Conn owns.
  c->deleteLater();
}

}  // namespace zanvo::test
