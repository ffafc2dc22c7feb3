#pragma once
// A TCP proxy between the program's HTTP client and the real local backend that spoils
// requests: it may drop the connection before forwarding, drop it after forwarding (the server
// did the work, the answer is lost), answer 500 or 503 itself, cut the answer halfway (or keep
// its head whole and cut its body halfway), hold the request back for a while, or hold the
// server's whole answer back for a while (a slow link: the server did the work at once). Each request is sent upstream on a connection of its own
// ("Connection: close"), so every request is decided alone. The choice is made by a seeded
// random generator (same seed, same choices for the same order of requests) or by a rule the
// test gives. Requests whose path starts with one of `passThrough` (the sync stream) are piped
// untouched.
//
//   FaultProxy proxy(server.port(), {.spoilRate = 0.2, .seed = 7});
//   device(proxy.baseUrl() ...);
#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace zanvo::test {

enum class Fault { dropBefore, dropAfter, answer500, answer503, cutAnswer, delay, cutBody, holdAnswer };
const char* faultName(Fault f);

class FaultProxy : public QObject {
  Q_OBJECT
public:
  struct Options {
    double spoilRate = 0.0;  // share of requests spoiled, 0..1
    quint32 seed = 1;
    // The faults drawn from when a request is spoiled (each as likely).
    std::vector<Fault> faults{Fault::dropBefore, Fault::dropAfter, Fault::answer500, Fault::answer503,
                              Fault::cutAnswer, Fault::delay};
    int delayMs = 300;
    int holdAnswerMs = 6000;
    // Paths piped untouched and never spoiled.
    QStringList passThrough{QStringLiteral("/sync/")};
  };
  struct Request {
    QByteArray method;
    QByteArray target;  // path and query as sent
  };
  // Decides a request before the random choice: a fault, or none to fall through to it.
  // Return `std::optional<Fault>{}` to let the random choice decide.
  using Rule = std::function<std::optional<std::optional<Fault>>(const Request&)>;

  FaultProxy(quint16 upstreamPort, Options options, QObject* parent = nullptr);
  ~FaultProxy() override;

  QString baseUrl() const;
  quint16 port() const;
  void setRule(Rule rule) { rule_ = std::move(rule); }
  void setSpoilRate(double rate) { options_.spoilRate = rate; }

  int requests() const { return requests_; }
  int spoiled() const { return spoiled_; }

private:
  struct Conn;
  void accept();
  void onClientData(Conn* c);
  void decide(Conn* c);
  void forward(Conn* c);
  void finishUpstream(Conn* c);
  void close(Conn* c);

  quint16 upstreamPort_;
  Options options_;
  QTcpServer* server_ = nullptr;
  QRandomGenerator random_;
  Rule rule_;
  std::vector<Conn*> conns_;
  int requests_ = 0;
  int spoiled_ = 0;
};

}  // namespace zanvo::test
