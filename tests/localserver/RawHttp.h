#pragma once
// A bare HTTP/1.1 exchange over a socket of its own, for what the Qt client cannot do: a body
// announced but never sent, a chunked body, a hundred headers, another source address on the
// loopback (127.0.0.2 ...), many streams held open, calls from plain threads.
#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <chrono>

namespace zanvo::test {

// How long a test waits for an answer before calling it missing: only a safety net for a
// server that never answers, so generous enough for an instrumented build on a loaded machine.
inline constexpr int kAnswerTimeoutMs = 600000;

struct RawAnswer {
  int status = 0;  // 0: no answer
  QByteArray head;
  QByteArray body;
  QJsonObject object() const { return QJsonDocument::fromJson(body).object(); }
};

using RawHeaders = QList<QPair<QByteArray, QByteArray>>;

inline QByteArray rawRequest(const QByteArray& method, const QByteArray& target, const RawHeaders& headers,
                             const QByteArray& body = {}, bool withLength = true) {
  QByteArray out = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  for (const auto& [k, v] : headers) out += k + ": " + v + "\r\n";
  if (withLength) out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
  return out + "\r\n" + body;
}

class RawConnection {
public:
  explicit RawConnection(int port, const char* source = nullptr) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd_ < 0) return;
    if (source) {
      sockaddr_in from{};
      from.sin_family = AF_INET;
      ::inet_pton(AF_INET, source, &from.sin_addr);
      if (::bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
        close();
        return;
      }
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(quint16(port));
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) close();
  }
  ~RawConnection() { close(); }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool ok() const { return fd_ >= 0; }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  // Sends all of `bytes`; false when the server stopped taking them.
  bool send(const QByteArray& bytes) {
    qsizetype sent = 0;
    while (ok() && sent < bytes.size()) {
      const ssize_t n = ::send(fd_, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += n;
    }
    return ok();
  }

  // Reads one answer: its head, and its body when it has a Content-Length (a chunked answer,
  // a stream, stops after the head).
  RawAnswer read(int timeoutMs = kAnswerTimeoutMs) {
    RawAnswer a;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    qsizetype headEnd = -1;
    while ((headEnd = buf_.indexOf("\r\n\r\n")) < 0)
      if (!more(until)) return a;
    a.head = buf_.left(headEnd);
    buf_.remove(0, headEnd + 4);
    const QList<QByteArray> lines = a.head.split('\n');
    a.status = lines.value(0).split(' ').value(1).toInt();
    qsizetype length = -1;
    for (const QByteArray& l : lines)
      if (l.toLower().startsWith("content-length:")) length = l.mid(15).trimmed().toLongLong();
    if (length < 0) return a;
    while (buf_.size() < length)
      if (!more(until)) break;
    a.body = buf_.left(length);
    buf_.remove(0, length);
    return a;
  }

  // Something came from the server within `ms`.
  bool readable(int ms) {
    if (!buf_.isEmpty()) return true;
    pollfd p{fd_, POLLIN, 0};
    return ok() && ::poll(&p, 1, ms) > 0;
  }

  // The server closed the connection (or the deadline passed first: false).
  bool closedByServer(int timeoutMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < until) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) > 0) {
        char c[4096];
        const ssize_t n = ::recv(fd_, c, sizeof c, 0);
        if (n <= 0) return true;
      }
    }
    return false;
  }

private:
  bool more(std::chrono::steady_clock::time_point until) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
    if (!ok() || left <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, int(left)) <= 0) return false;
    char chunk[16384];
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buf_.append(chunk, n);
    return true;
  }

  int fd_ = -1;
  QByteArray buf_;
};

// One request on a connection of its own.
inline RawAnswer rawCall(int port, const QByteArray& request, const char* source = nullptr, int timeoutMs = kAnswerTimeoutMs) {
  RawConnection c(port, source);
  if (!c.send(request)) return {};
  return c.read(timeoutMs);
}

}  // namespace zanvo::test
