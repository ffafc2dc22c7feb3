#include "HttpFront.h"

#include <QJsonDocument>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>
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

// The path of a request line ("GET /rest/v1/products?... HTTP/1.1"), as far as it goes.
std::string pathOf(const std::string& head) {
  const size_t start = head.find(' ');
  if (start == std::string::npos) return {};
  const size_t end = head.find_first_of(" ?\r\n", start + 1);
  return head.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
}

// What a request's head says of the body after it.
struct Framing {
  bool chunked = false;            // Transfer-Encoding names chunked
  bool hasLength = false;          // a Content-Length that is a number
  unsigned long long length = 0;   // ~0 when it does not fit
  bool expectContinue = false;     // the client waits for "100 Continue" before its body
};

Framing framingOf(std::string_view head) {
  Framing f;
  bool lengthSeen = false;
  const size_t firstLine = head.find('\n');
  head.remove_prefix(firstLine == std::string_view::npos ? head.size() : firstLine + 1);
  while (!head.empty()) {
    const size_t eol = head.find('\n');
    const std::string_view line = head.substr(0, eol);
    head.remove_prefix(eol == std::string_view::npos ? head.size() : eol + 1);
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view name = trimmed(line.substr(0, colon));
    const std::string_view value = trimmed(line.substr(colon + 1));
    if (equalsNoCase(name, "Content-Length") && !lengthSeen) {
      // The first one counts, as httplib reads it.
      lengthSeen = true;
      unsigned long long length = 0;
      bool number = !value.empty();
      for (char d : value) {
        if (d < '0' || d > '9') {
          number = false;
          break;
        }
        length = length > (~0ULL - 9) / 10 ? ~0ULL : length * 10 + unsigned(d - '0');
      }
      f.hasLength = number;
      f.length = number ? length : 0;
    } else if (equalsNoCase(name, "Transfer-Encoding")) {
      for (size_t i = 0; i + 7 <= value.size(); ++i)
        if (equalsNoCase(value.substr(i, 7), "chunked")) f.chunked = true;
    } else if (equalsNoCase(name, "Expect") && equalsNoCase(value, "100-continue")) {
      f.expectContinue = true;
    }
  }
  return f;
}

// How much of a chunked body has come: all of it (with its trailers), not all yet, or enough
// to stop waiting (bad framing, or more than `cap` bytes of data), which reading it refuses.
enum class ChunkScan { Complete, Incomplete, Stop };

ChunkScan scanChunks(std::string_view body, size_t cap) {
  constexpr auto npos = std::string_view::npos;
  size_t pos = 0;
  size_t data = 0;
  for (;;) {
    const size_t eol = body.find('\n', pos);
    if (eol == npos) return body.size() - pos > 1024 ? ChunkScan::Stop : ChunkScan::Incomplete;
    std::string_view line = body.substr(pos, eol - pos);
    pos = eol + 1;
    line = trimmed(line.substr(0, line.find(';')));
    if (line.empty() || line.size() > 16) return ChunkScan::Stop;
    size_t size = 0;
    for (char h : line) {
      const int v = std::isdigit(static_cast<unsigned char>(h)) ? h - '0'
                    : (h >= 'a' && h <= 'f')                    ? h - 'a' + 10
                    : (h >= 'A' && h <= 'F')                    ? h - 'A' + 10
                                                                : -1;
      if (v < 0) return ChunkScan::Stop;
      size = size * 16 + size_t(v);
      if (size > cap) return ChunkScan::Stop;
    }
    if (size == 0) {
      // Trailers, up to the empty line that ends the body.
      for (;;) {
        const size_t end = body.find('\n', pos);
        if (end == npos) return body.size() - pos > 8192 ? ChunkScan::Stop : ChunkScan::Incomplete;
        const std::string_view trailer = trimmed(body.substr(pos, end - pos));
        pos = end + 1;
        if (trailer.empty()) return ChunkScan::Complete;
      }
    }
    data += size;
    if (data > cap) return ChunkScan::Stop;
    if (body.size() < pos + size + 2) return ChunkScan::Incomplete;
    pos += size;
    if (body.substr(pos, 2) != "\r\n") return ChunkScan::Stop;
    pos += 2;
  }
}

// A body must have come in full this long after its head: a base, and a second for each
// 64 KB announced (a chunked body is given the time of the largest one allowed). A sender
// slower than that is answered 408.
constexpr int kBodyBaseSeconds = 10;
constexpr size_t kBodyBytesPerSecond = 64 * 1024;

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
    hasLength_ = false;
    bodyFailed_ = false;
  }
  bool hasBuffered() const { return pos_ < in_.size(); }
  // The bytes of the buffered request's head, its blank line included; 0 while it is not all here.
  size_t bufferedHeadSize() const {
    const std::string_view rest(in_.data() + pos_, in_.size() - pos_);
    const size_t crlf = rest.find("\r\n\r\n");
    const size_t lf = rest.find("\n\n");
    if (crlf == std::string_view::npos && lf == std::string_view::npos) return 0;
    return crlf < lf ? crlf + 4 : lf + 2;
  }
  // A whole request is buffered, its body included, so a worker answers it without waiting
  // for its sender; or enough of one to refuse it (a head or body past its cap, a chunked
  // body that is not framed as one), which reading it does at once.
  bool requestBuffered() const {
    if (!hasBuffered()) return false;
    const std::string_view rest(in_.data() + pos_, in_.size() - pos_);
    const size_t head = bufferedHeadSize();
    if (head == 0) return rest.size() > limits_.maxHeaderBytes;
    if (head > limits_.maxHeaderBytes || std::count(rest.begin(), rest.begin() + head, '\n') > limits_.maxHeaderCount + 2)
      return true;
    const Framing f = framingOf(rest.substr(0, head));
    if (f.chunked) return scanChunks(rest.substr(head), limits_.maxBodyBytes) != ChunkScan::Incomplete;
    if (!f.hasLength || f.length > limits_.maxBodyBytes) return true;
    return rest.size() - head >= f.length;
  }
  // How long the buffered request's body may take after its head, when its head is all here.
  std::optional<std::chrono::seconds> bodyAllowance() const {
    const size_t head = bufferedHeadSize();
    if (head == 0) return std::nullopt;
    const Framing f = framingOf(std::string_view(in_.data() + pos_, head));
    const size_t bytes = f.chunked ? limits_.maxBodyBytes : size_t(std::min<unsigned long long>(f.length, limits_.maxBodyBytes));
    return std::chrono::seconds(kBodyBaseSeconds + int(bytes / kBodyBytesPerSecond));
  }
  // A client that waits for leave to send its body is given it while its body is awaited
  // without a worker; httplib's own "100 Continue" for that request is then not sent again.
  void continueIfAsked() {
    const size_t head = bufferedHeadSize();
    if (continueSent_ || head == 0 || !framingOf(std::string_view(in_.data() + pos_, head)).expectContinue) return;
    continueSent_ = true;
    static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
    [[maybe_unused]] const ssize_t n = ::send(sock_, kContinue.data(), kContinue.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  }
  void endRequest() { continueSent_ = false; }
  // Reads what has arrived without waiting: the bytes read, 0 for none yet, -1 when the
  // client has gone.
  ssize_t pull() {
    if (!hasBuffered()) {
      in_.clear();
      pos_ = 0;
    }
    char chunk[65536];
    ssize_t total = 0;
    // What has come, up to a bound, so a large body is not read a few kilobytes per wake.
    while (total < ssize_t(4 * sizeof chunk)) {
      ssize_t n;
      do n = ::recv(sock_, chunk, sizeof chunk, MSG_DONTWAIT);
      while (n < 0 && errno == EINTR);
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      if (n <= 0) return total > 0 ? total : -1;
      in_.append(chunk, size_t(n));
      total += n;
    }
    return total;
  }
  // The path of the request whose head is buffered, as far as it came.
  std::string bufferedPath() const { return pathOf(in_.substr(pos_, 8192)); }
  Refusal refusal() const { return refusal_; }
  void setCloseAfter() { closeAfter_ = true; }
  bool closeAfter() const { return closeAfter_; }

  bool is_readable() const override { return hasBuffered() || waitFor(sock_, POLLIN, readSec_, readUsec_); }
  bool is_writable() const override { return refusal_ != Refusal::None || waitFor(sock_, POLLOUT, writeSec_, writeUsec_); }

  ssize_t read(char* ptr, size_t size) override {
    if (refusal_ != Refusal::None || size == 0) return -1;
    // A request with neither a length nor chunks has no body: nothing is awaited.
    if (!inHeaders_ && !hasLength_ && !chunked_) return 0;
    if (!hasBuffered() && !fill()) {
      if (!inHeaders_) bodyFailed_ = true;
      return -1;
    }
    return inHeaders_ ? readHeaders(ptr, size) : readBody(ptr, size);
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (refusal_ != Refusal::None) return ssize_t(size);  // the refusal is answered instead
    if (continueSent_ && std::string_view(ptr, size) == "HTTP/1.1 100 Continue\r\n\r\n") {
      continueSent_ = false;
      return ssize_t(size);
    }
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

  // The path of the request being read, as far as its first line was seen.
  std::string requestPath() const { return pathOf(head_); }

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
    if (body && announced_ > 0 && hasBuffered()) ++pos_;
    size_t drained = in_.size() - std::min(pos_, in_.size());
    in_.clear();
    pos_ = 0;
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
  // The request's body stopped coming before its end.
  bool bodyFailed() const { return bodyFailed_; }

private:
  bool fill() {
    if (!waitFor(sock_, POLLIN, readSec_, readUsec_)) return false;
    return pull() > 0;
  }

  ssize_t readHeaders(char* ptr, size_t size) {
    size_t n = 0;
    while (n < size && hasBuffered()) {
      const char c = in_[pos_];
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
    const size_t n = std::min(size, in_.size() - pos_);
    bodyBytes_ += n;
    // A chunked body is counted as it comes, with room for the chunk framing.
    if (chunked_ && bodyBytes_ > limits_.maxBodyBytes + limits_.maxBodyBytes / 32 + 4096) {
      refusal_ = Refusal::Body;
      return -1;
    }
    std::memcpy(ptr, in_.data() + pos_, n);
    pos_ += n;
    return ssize_t(n);
  }

  // At the end of the headers: a body announced larger than the limit is refused unread.
  bool bodyAcceptable() {
    const Framing f = framingOf(head_);
    chunked_ = f.chunked;
    hasLength_ = f.hasLength;
    announced_ = f.length;
    return !f.hasLength || f.length <= limits_.maxBodyBytes;
  }

  socket_t sock_;
  const HttpLimits& limits_;
  time_t readSec_, readUsec_, writeSec_, writeUsec_;
  std::string in_;  // what has arrived and is not yet read
  size_t pos_ = 0;
  bool inHeaders_ = true;
  std::string head_;
  int lines_ = 0;
  bool chunked_ = false;
  size_t bodyBytes_ = 0;
  unsigned long long announced_ = 0;  // the body's Content-Length
  bool hasLength_ = false;
  bool bodyFailed_ = false;
  bool continueSent_ = false;
  Refusal refusal_ = Refusal::None;
  bool closeAfter_ = false;
};

thread_local GuardedStream* tlsStream = nullptr;

// A request's line and headers must all be in this long after their first byte; a client that
// sends them a line at a time is answered 408 and closed.
constexpr int kHeadSeconds = 10;
// Connections of one address that wait for their next request; past this the one waiting
// longest is closed.
constexpr size_t kMaxWaitingPerAddress = 256;

}  // namespace

// One client connection, from its accept to its close.
struct Connection {
  Connection(socket_t s, const HttpLimits& limits, time_t readSec, time_t readUsec, time_t writeSec, time_t writeUsec)
      : sock(s), strm(s, limits, readSec, readUsec, writeSec, writeUsec) {
    int port = 0;
    strm.get_remote_ip_and_port(address, port);
  }
  ~Connection() {
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  socket_t sock;
  GuardedStream strm;
  std::string address;
  size_t requestsLeft = 0;
  std::chrono::steady_clock::time_point waitingSince;
  std::optional<std::chrono::steady_clock::time_point> headSince;  // the first byte of the next head
  std::optional<std::chrono::steady_clock::time_point> bodyDue;    // when its body must all be here

  // Notes the time a request's head began and, once the head is all here, when its body is due.
  void track(std::chrono::steady_clock::time_point now) {
    if (!headSince && strm.hasBuffered()) headSince = now;
    if (!bodyDue) {
      if (const auto allowance = strm.bodyAllowance()) {
        bodyDue = now + *allowance;
        strm.continueIfAsked();
      }
    }
  }
  void nextRequest() {
    headSince.reset();
    bodyDue.reset();
    strm.endRequest();
  }
};

// Connections between requests: watched by one thread until a whole request, head and body, has
// come, so an idle or slow client holds no request worker. An idle one is closed after the
// keep-alive time; a head still incomplete kHeadSeconds after its first byte, or a body not all
// here within its allowance after its head, is answered 408.
class WaitingRoom {
public:
  WaitingRoom(HttpFront& front, int idleSeconds) : front_(front), idle_(std::chrono::seconds(std::max(1, idleSeconds))) {
    ep_ = ::epoll_create1(EPOLL_CLOEXEC);
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = wake_;
    ::epoll_ctl(ep_, EPOLL_CTL_ADD, wake_, &ev);
    thread_ = std::thread([this] { loop(); });
  }
  ~WaitingRoom() {
    stop();
    ::close(ep_);
    ::close(wake_);
  }

  void park(std::shared_ptr<Connection> c) {
    std::lock_guard lock(mu_);
    if (stopped_) return;  // closed with the last reference
    const auto now = std::chrono::steady_clock::now();
    c->waitingSince = now;
    c->track(now);
    for (;;) {
      std::deque<int>& mine = byAddress_[c->address];
      if (mine.size() < kMaxWaitingPerAddress) break;
      const int oldest = mine.front();
      if (!takeLocked(oldest)) mine.pop_front();
    }
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLRDHUP;
    ev.data.fd = c->sock;
    if (::epoll_ctl(ep_, EPOLL_CTL_ADD, c->sock, &ev) != 0) return;
    byAddress_[c->address].push_back(c->sock);
    waiting_.emplace(c->sock, std::move(c));
  }

  // Closes every waiting connection; later ones close as they come.
  void stop() {
    {
      std::lock_guard lock(mu_);
      if (stopped_) return;
      stopped_ = true;
      for (const auto& [fd, c] : waiting_) ::epoll_ctl(ep_, EPOLL_CTL_DEL, fd, nullptr);
      waiting_.clear();
      byAddress_.clear();
    }
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t w = ::write(wake_, &one, sizeof one);
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
  }

private:
  std::shared_ptr<Connection> takeLocked(int fd) {
    auto it = waiting_.find(fd);
    if (it == waiting_.end()) return nullptr;
    std::shared_ptr<Connection> c = std::move(it->second);
    waiting_.erase(it);
    ::epoll_ctl(ep_, EPOLL_CTL_DEL, fd, nullptr);
    auto a = byAddress_.find(c->address);
    if (a != byAddress_.end()) {
      a->second.erase(std::remove(a->second.begin(), a->second.end(), fd), a->second.end());
      if (a->second.empty()) byAddress_.erase(a);
    }
    return c;
  }
  void dropLocked(int fd) { takeLocked(fd); }

  // A head or body that did not come in time: 408 in the shape of the API it was for, then close.
  static void answerTimeout(Connection& c) {
    const QString message =
        c.bodyDue ? QStringLiteral("The request body did not arrive in time (%1 seconds after the headers, and a second more "
                                   "for each %2 KB)")
                        .arg(kBodyBaseSeconds)
                        .arg(kBodyBytesPerSecond / 1024)
                  : QStringLiteral("The request line and headers did not arrive within %1 seconds").arg(kHeadSeconds);
    const QJsonObject err = errorBody(apiOf(c.strm.bufferedPath()), 408, "request_timeout", "57014", message);
    const QByteArray json = QJsonDocument(err).toJson(QJsonDocument::Compact);
    const std::string out = "HTTP/1.1 408 Request Timeout\r\nContent-Type: application/json; charset=utf-8\r\n"
                            "Connection: close\r\nContent-Length: " + std::to_string(json.size()) + "\r\n\r\n" + json.toStdString();
    [[maybe_unused]] const ssize_t n = ::send(c.sock, out.data(), out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    // What the client sent is read first: closing over unread bytes would reset the
    // connection and could lose the answer.
    ::shutdown(c.sock, SHUT_WR);
    while (c.strm.pull() > 0) {
    }
  }

  void loop() {
    epoll_event events[256];
    auto lastSweep = std::chrono::steady_clock::now();
    for (;;) {
      const int n = ::epoll_wait(ep_, events, 256, 100);
      std::vector<std::shared_ptr<Connection>> ready;
      {
        std::lock_guard lock(mu_);
        if (stopped_) return;
        const auto now = std::chrono::steady_clock::now();
        for (int i = 0; i < n; ++i) {
          const int fd = events[i].data.fd;
          auto it = waiting_.find(fd);
          if (it == waiting_.end()) continue;
          Connection& c = *it->second;
          if (c.strm.pull() < 0) {
            dropLocked(fd);
            continue;
          }
          c.track(now);
          if (c.strm.requestBuffered()) ready.push_back(takeLocked(fd));
        }
        if (now - lastSweep >= std::chrono::milliseconds(100)) {
          lastSweep = now;
          std::vector<int> late;
          for (const auto& [fd, c] : waiting_) {
            const bool due = c->bodyDue    ? now >= *c->bodyDue
                             : c->headSince ? now - *c->headSince >= std::chrono::seconds(kHeadSeconds)
                                            : now - c->waitingSince >= idle_;
            if (due) {
              if (c->headSince) answerTimeout(*c);
              late.push_back(fd);
            }
          }
          for (int fd : late) dropLocked(fd);
        }
      }
      for (auto& c : ready) front_.handOff(std::move(c));
    }
  }

  HttpFront& front_;
  const std::chrono::seconds idle_;
  int ep_ = -1;
  int wake_ = -1;
  std::mutex mu_;
  bool stopped_ = false;
  std::unordered_map<int, std::shared_ptr<Connection>> waiting_;
  std::map<std::string, std::deque<int>> byAddress_;  // waiting connections of each address, oldest first
  std::thread thread_;
};

HttpFront::HttpFront(const HttpLimits& limits) : limits_(limits) {
  new_task_queue = [this] {
    auto* pool = new WorkerPool(size_t(std::max(1, limits_.workers)));
    // Once the workers stop, waiting connections close and no more are handed to them.
    pool->setOnShutdown([this] {
      {
        std::lock_guard lock(poolMu_);
        pool_ = nullptr;
      }
      if (waiting_) waiting_->stop();
    });
    std::lock_guard lock(poolMu_);
    waiting_ = std::make_unique<WaitingRoom>(*this, int(keep_alive_timeout_sec_));
    pool_ = pool;
    return pool;
  };
}

HttpFront::~HttpFront() = default;

int HttpFront::bindLoopback(int port) {
  const int bound = port == 0 ? bind_to_any_port("127.0.0.1") : (bind_to_port("127.0.0.1", port) ? port : -1);
  // httplib listens with a backlog of 5: fifty clients connecting at once overflowed it and
  // some of them waited a second and then failed. Listening again only widens the queue.
  if (bound > 0) ::listen(svr_sock_, 1024);
  return bound;
}

std::function<void()> HttpFront::detachFromWorkers() {
  WorkerPool* pool = nullptr;
  {
    std::lock_guard lock(poolMu_);
    pool = pool_;
  }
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

bool HttpFront::bodyFailed() { return tlsStream && tlsStream->bodyFailed(); }

std::string HttpFront::requestPath() { return tlsStream ? tlsStream->requestPath() : std::string(); }

bool HttpFront::process_and_close_socket(socket_t sock) {
  // An answer's head and body go out as two writes; without this the body waits for the
  // client's delayed acknowledgement of the head (tens of milliseconds per call).
  const int one = 1;
  ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  auto c = std::make_shared<Connection>(sock, limits_, read_timeout_sec_, read_timeout_usec_, write_timeout_sec_,
                                        write_timeout_usec_);
  c->requestsLeft = keep_alive_max_count_;
  // Most clients send their request with the connection: answered at once. Others wait
  // without a worker.
  c->strm.pull();
  if (c->strm.requestBuffered()) serve(std::move(c));
  else park(std::move(c));
  return true;
}

void HttpFront::park(std::shared_ptr<Connection> c) {
  std::lock_guard lock(poolMu_);
  if (pool_ && waiting_ && svr_sock_ != INVALID_SOCKET) waiting_->park(std::move(c));
}

void HttpFront::handOff(std::shared_ptr<Connection> c) {
  std::lock_guard lock(poolMu_);
  if (pool_) pool_->enqueue([this, c] { serve(c); });
}

void HttpFront::serve(std::shared_ptr<Connection> c) {
  GuardedStream& strm = c->strm;
  for (;;) {
    tlsStream = &strm;
    strm.beginRequest();
    bool closed = false;
    const bool ok = process_request(strm, c->requestsLeft == 1, closed, nullptr);
    tlsStream = nullptr;
    c->nextRequest();
    if (strm.refusal() != Refusal::None) {
      strm.answerRefusal();
      return;
    }
    if (!ok || closed || strm.closeAfter() || --c->requestsLeft == 0 || svr_sock_ == INVALID_SOCKET) return;
    // The next request of a kept-alive connection: answered now if all of it is here, else
    // it waits without a worker.
    if (!strm.requestBuffered()) strm.pull();
    if (strm.requestBuffered()) continue;
    park(std::move(c));
    return;
  }
}

}  // namespace zanvo::ls
