#include "HttpFront.h"

#include <QJsonDocument>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>

namespace zanvo::ls {

Api apiOf(const std::string& path) {
  auto starts = [&](const char* p) { return path.rfind(p, 0) == 0; };
  if (starts("/auth/")) return Api::Auth;
  if (starts("/rest/")) return Api::Data;
  if (starts("/functions/")) return Api::Functions;
  if (starts("/sync/") || starts("/write-checkpoint")) return Api::Sync;
  return Api::Other;
}

QJsonObject errorBody(Api api, int status, const QString& code, const QString& pgCode, const QString& message) {
  switch (api) {
    case Api::Auth: return QJsonObject{{"code", status}, {"error_code", code}, {"msg", message}};
    case Api::Functions: return QJsonObject{{"code", code}, {"error", message}};
    case Api::Sync: return QJsonObject{{"error", QJsonObject{{"code", code}, {"description", message}}}};
    case Api::Data:
    case Api::Other: break;
  }
  return QJsonObject{{"code", pgCode}, {"message", message}, {"details", QJsonValue::Null}, {"hint", QJsonValue::Null}};
}

// ---------------------------------------------------------------- connections

namespace {

enum class Refusal { None, Headers, Body };

bool waitFor(socket_t sock, short events, time_t sec, time_t usec) {
  pollfd p{sock, events, 0};
  const int ms = int(sec * 1000 + usec / 1000);
  for (;;) {
    const int r = ::poll(&p, 1, ms);
    if (r < 0 && errno == EINTR) continue;
    return r > 0;
  }
}

bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

void ipAndPort(const sockaddr_storage& addr, std::string& ip, int& port) {
  char text[INET6_ADDRSTRLEN] = {0};
  if (addr.ss_family == AF_INET) {
    const auto* a = reinterpret_cast<const sockaddr_in*>(&addr);
    ::inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
    port = ntohs(a->sin_port);
  } else if (addr.ss_family == AF_INET6) {
    const auto* a = reinterpret_cast<const sockaddr_in6*>(&addr);
    ::inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
    port = ntohs(a->sin6_port);
  }
  ip = text;
}

// After a refusal of a body by its length: a body announced up to this size (or four times
// the cap, if more) is read and dropped while bytes keep coming (an idle gap ends it), for at
// most this long in all.
constexpr size_t kDrainAtLeast = 8u << 20;
constexpr time_t kDrainIdleSeconds = 2;
constexpr int kDrainSeconds = 30;

// The socket of one connection as httplib reads and writes it. It counts the bytes of each
// request's line and headers, looks at the body's announced length when the headers end, and
// counts the bytes of a chunked body; past a limit it refuses the request (reads fail, what
// httplib writes next is dropped) and the connection answers the refusal itself.
class GuardedStream final : public httplib::Stream {
public:
  GuardedStream(socket_t sock, const HttpLimits& limits, time_t readSec, time_t readUsec, time_t writeSec,
                time_t writeUsec)
      : sock_(sock), limits_(limits), readSec_(readSec), readUsec_(readUsec), writeSec_(writeSec), writeUsec_(writeUsec) {}

  void beginRequest() {
    closeAfter_ = false;
    inHeaders_ = true;
    head_.clear();
    lines_ = 0;
    chunked_ = false;
    bodyBytes_ = 0;
    announced_ = 0;
  }
  bool hasBuffered() const { return pos_ < len_; }
  Refusal refusal() const { return refusal_; }
  void setCloseAfter() { closeAfter_ = true; }
  bool closeAfter() const { return closeAfter_; }

  bool is_readable() const override { return hasBuffered() || waitFor(sock_, POLLIN, readSec_, readUsec_); }
  bool is_writable() const override { return refusal_ != Refusal::None || waitFor(sock_, POLLOUT, writeSec_, writeUsec_); }

  ssize_t read(char* ptr, size_t size) override {
    if (refusal_ != Refusal::None || size == 0) return -1;
    if (!hasBuffered() && !fill()) return -1;
    return inHeaders_ ? readHeaders(ptr, size) : readBody(ptr, size);
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (refusal_ != Refusal::None) return ssize_t(size);  // the refusal is answered instead
    if (!waitFor(sock_, POLLOUT, writeSec_, writeUsec_)) return -1;
    ssize_t n;
    do n = ::send(sock_, ptr, size, MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
    return n;
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (::getpeername(sock_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) ipAndPort(addr, ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (::getsockname(sock_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) ipAndPort(addr, ip, port);
  }
  socket_t socket() const override { return sock_; }

  // The path of the refused request, as far as its first line was seen.
  std::string requestPath() const {
    const size_t start = head_.find(' ');
    if (start == std::string::npos) return {};
    const size_t end = head_.find_first_of(" ?\r\n", start + 1);
    return head_.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
  }

  // Writes the refusal, stops sending and reads and drops what the client still sends, so the
  // answer is not lost to a reset: a client that sends its whole body before it reads (many
  // do) finds the answer waiting. The body announced (else whatever comes) is read up to a
  // bound and while it keeps coming; then the connection closes.
  void answerRefusal() {
    const bool body = refusal_ == Refusal::Body;
    const int status = body ? 413 : 431;
    const QString message =
        body ? QStringLiteral("The request body is too large (at most %1 bytes)").arg(limits_.maxBodyBytes)
             : QStringLiteral("The request line and headers are too large (at most %1 bytes and %2 headers)")
                   .arg(limits_.maxHeaderBytes)
                   .arg(limits_.maxHeaderCount);
    const QJsonObject err = errorBody(apiOf(requestPath()), status, body ? "request_too_large" : "request_headers_too_large",
                                      "54000", message);
    const QByteArray json = QJsonDocument(err).toJson(QJsonDocument::Compact);
    std::string out = std::string("HTTP/1.1 ") + std::to_string(status) +
                      (body ? " Payload Too Large" : " Request Header Fields Too Large") +
                      "\r\nContent-Type: application/json; charset=utf-8\r\nConnection: close\r\nContent-Length: " +
                      std::to_string(json.size()) + "\r\n\r\n" + json.toStdString();
    size_t sent = 0;
    while (sent < out.size() && waitFor(sock_, POLLOUT, writeSec_, writeUsec_)) {
      const ssize_t n = ::send(sock_, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += size_t(n);
    }
    ::shutdown(sock_, SHUT_WR);
    // What is buffered already counts towards the body (past the headers' last byte, which
    // the refusal left unread).
    if (body && announced_ > 0 && pos_ < len_) ++pos_;
    size_t drained = len_ - std::min(pos_, len_);
    pos_ = len_ = 0;
    // A body announced within the bound is read to its end while it keeps coming; anything
    // else (a body too large to wait for, a chunked one, headers) for a moment only.
    const size_t cap = std::max<size_t>(kDrainAtLeast, limits_.maxBodyBytes * 4);
    const bool whole = body && announced_ > 0 && announced_ <= cap;
    const size_t want = whole ? size_t(announced_) : drained + 256 * 1024;
    const auto until = std::chrono::steady_clock::now() + (whole ? std::chrono::milliseconds(kDrainSeconds * 1000)
                                                                 : std::chrono::milliseconds(500));
    const time_t idleSec = whole ? kDrainIdleSeconds : 0;
    const time_t idleUsec = whole ? 0 : 100000;
    char sink[16384];
    while (drained < want && std::chrono::steady_clock::now() < until && waitFor(sock_, POLLIN, idleSec, idleUsec)) {
      ssize_t n;
      do n = ::recv(sock_, sink, std::min(sizeof sink, want - drained), 0);
      while (n < 0 && errno == EINTR);
      if (n <= 0) break;
      drained += size_t(n);
    }
  }

  int refusedStatus() const { return refusal_ == Refusal::Body ? 413 : refusal_ == Refusal::Headers ? 431 : 0; }

private:
  bool fill() {
    if (!waitFor(sock_, POLLIN, readSec_, readUsec_)) return false;
    ssize_t n;
    do n = ::recv(sock_, buf_, sizeof buf_, 0);
    while (n < 0 && errno == EINTR);
    if (n <= 0) return false;
    pos_ = 0;
    len_ = size_t(n);
    return true;
  }

  ssize_t readHeaders(char* ptr, size_t size) {
    size_t n = 0;
    while (n < size && hasBuffered()) {
      const char c = buf_[pos_];
      head_.push_back(c);
      if (c == '\n') ++lines_;
      // The request line, the headers and the empty line that ends them.
      if (head_.size() > limits_.maxHeaderBytes || lines_ > limits_.maxHeaderCount + 2) {
        refusal_ = Refusal::Headers;
        return -1;
      }
      const bool end = c == '\n' && (head_.size() >= 2 && (head_.compare(head_.size() - 2, 2, "\n\n") == 0 ||
                                                            (head_.size() >= 4 && head_.compare(head_.size() - 4, 4, "\r\n\r\n") == 0)));
      if (end && !bodyAcceptable()) {
        refusal_ = Refusal::Body;
        return -1;
      }
      ptr[n++] = c;
      ++pos_;
      if (end) {
        inHeaders_ = false;
        break;
      }
    }
    return ssize_t(n);
  }

  ssize_t readBody(char* ptr, size_t size) {
    const size_t n = std::min(size, len_ - pos_);
    bodyBytes_ += n;
    // A chunked body is counted as it comes, with room for the chunk framing.
    if (chunked_ && bodyBytes_ > limits_.maxBodyBytes + limits_.maxBodyBytes / 32 + 4096) {
      refusal_ = Refusal::Body;
      return -1;
    }
    std::memcpy(ptr, buf_ + pos_, n);
    pos_ += n;
    return ssize_t(n);
  }

  // At the end of the headers: a body announced larger than the limit is refused unread.
  bool bodyAcceptable() {
    std::string_view rest(head_);
    const size_t firstLine = rest.find('\n');
    rest.remove_prefix(firstLine == std::string_view::npos ? rest.size() : firstLine + 1);
    while (!rest.empty()) {
      const size_t eol = rest.find('\n');
      const std::string_view line = rest.substr(0, eol);
      rest.remove_prefix(eol == std::string_view::npos ? rest.size() : eol + 1);
      const size_t colon = line.find(':');
      if (colon == std::string_view::npos) continue;
      const std::string_view name = trimmed(line.substr(0, colon));
      const std::string_view value = trimmed(line.substr(colon + 1));
      if (equalsNoCase(name, "Content-Length")) {
        unsigned long long length = 0;
        for (char d : value) {
          if (d < '0' || d > '9') return true;  // not a number: httplib refuses it
          if (length > (~0ULL - 9) / 10) return false;
          length = length * 10 + unsigned(d - '0');
        }
        announced_ = length;
        if (length > limits_.maxBodyBytes) return false;
      } else if (equalsNoCase(name, "Transfer-Encoding")) {
        for (size_t i = 0; i + 7 <= value.size(); ++i)
          if (equalsNoCase(value.substr(i, 7), "chunked")) chunked_ = true;
      }
    }
    return true;
  }

  socket_t sock_;
  const HttpLimits& limits_;
  time_t readSec_, readUsec_, writeSec_, writeUsec_;
  char buf_[16384];
  size_t pos_ = 0;
  size_t len_ = 0;
  bool inHeaders_ = true;
  std::string head_;
  int lines_ = 0;
  bool chunked_ = false;
  size_t bodyBytes_ = 0;
  unsigned long long announced_ = 0;  // the body's Content-Length
  Refusal refusal_ = Refusal::None;
  bool closeAfter_ = false;
};

thread_local GuardedStream* tlsStream = nullptr;

}  // namespace

HttpFront::HttpFront(const HttpLimits& limits) : limits_(limits) {
  new_task_queue = [this] {
    pool_ = new WorkerPool(size_t(std::max(1, limits_.workers)));
    return pool_;
  };
}

int HttpFront::bindLoopback(int port) {
  const int bound = port == 0 ? bind_to_any_port("127.0.0.1") : (bind_to_port("127.0.0.1", port) ? port : -1);
  // httplib listens with a backlog of 5: fifty clients connecting at once overflowed it and
  // some of them waited a second and then failed. Listening again only widens the queue.
  if (bound > 0) ::listen(svr_sock_, 1024);
  return bound;
}

std::function<void()> HttpFront::detachFromWorkers() {
  WorkerPool* pool = pool_;
  if (!pool) return [] {};
  pool->leave();
  return [pool] { pool->rejoin(); };
}

bool HttpFront::peerClosed() {
  if (!tlsStream) return false;
  pollfd p{tlsStream->socket(), POLLIN, 0};
  if (::poll(&p, 1, 0) <= 0) return false;
  if (p.revents & (POLLHUP | POLLERR)) return true;
  char c;
  return ::recv(tlsStream->socket(), &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

void HttpFront::closeAfterResponse(httplib::Response& res) {
  res.set_header("Connection", "close");
  if (tlsStream) tlsStream->setCloseAfter();
}

int HttpFront::refusedStatus() { return tlsStream ? tlsStream->refusedStatus() : 0; }

bool HttpFront::process_and_close_socket(socket_t sock) {
  // An answer's head and body go out as two writes; without this the body waits for the
  // client's delayed acknowledgement of the head (tens of milliseconds per call).
  const int one = 1;
  ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  GuardedStream strm(sock, limits_, read_timeout_sec_, read_timeout_usec_, write_timeout_sec_, write_timeout_usec_);
  tlsStream = &strm;
  // Waits for the next request of a kept-alive connection, watching for the server's stop.
  auto nextRequest = [&] {
    if (strm.hasBuffered()) return true;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(keep_alive_timeout_sec_);
    while (svr_sock_ != INVALID_SOCKET) {
      if (waitFor(sock, POLLIN, 0, 50000)) return true;
      if (std::chrono::steady_clock::now() >= until) return false;
    }
    return false;
  };
  bool ret = false;
  for (size_t left = keep_alive_max_count_; left > 0 && nextRequest(); --left) {
    strm.beginRequest();
    bool closed = false;
    ret = process_request(strm, left == 1, closed, nullptr);
    if (strm.refusal() != Refusal::None) {
      strm.answerRefusal();
      break;
    }
    if (!ret || closed || strm.closeAfter()) break;
  }
  tlsStream = nullptr;
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return ret;
}

}  // namespace zanvo::ls
