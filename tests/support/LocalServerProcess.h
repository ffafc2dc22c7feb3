#pragma once
// Starts the local backend (zanvopos-localserver) for a test: a fresh temporary data folder,
// a free port, and blocking helpers to call it. The process is stopped when this goes away.
//
//   LocalServerProcess server;
//   ASSERT_TRUE(server.start({.demo = true})) << server.log();
//   auto s = server.signIn("owner@demo.zanvopos.local", "owner123");
//   auto r = server.get("/rest/v1/products?select=*", s.accessToken);
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace zanvo::test {

// The server binary: the build's own when the test program knows it.
inline QString defaultLocalServerBinary() {
#ifdef ZANVO_LOCALSERVER_BIN
  return QStringLiteral(ZANVO_LOCALSERVER_BIN);
#else
  return QStringLiteral("zanvopos-localserver");
#endif
}

class LocalServerProcess {
public:
  struct Options {
    bool demo = false;
    QStringList extraArgs{};  // e.g. {"--token-ttl", "5"} or {"--signup-limit", "2"}
    QString dataDir{};        // empty: a temporary folder removed afterwards
    // Key-derivation rounds of the passwords it hashes: few, so sign-ins in tests cost little;
    // 0 leaves the server's own default.
    int passwordRounds = 1000;
    // Waiting ends at the "listening on" line; the limit only bounds a server that never
    // comes up (a server that stops ends the wait at once). Generous: instrumented and beside a
    // CPU hog, writing the demo history took over 90 s.
    int startTimeoutMs = 600000;
    QString binary = defaultLocalServerBinary();
  };

  struct Response {
    int status = 0;  // 0: no answer
    QByteArray body;
    QJsonDocument json() const { return QJsonDocument::fromJson(body); }
    QJsonObject object() const { return json().object(); }
    // Any JSON answer, scalars included (a procedure may answer a bare string, number or null).
    QJsonValue value() const {
      return QJsonDocument::fromJson("[" + body + "]").array().at(0);
    }
  };

  struct Session {
    QString accessToken;
    QString refreshToken;
    QString userId;
    bool ok() const { return !accessToken.isEmpty(); }
  };

  // Demo accounts created by --demo.
  static constexpr const char* kDemoOwnerEmail = "owner@demo.zanvopos.local";
  static constexpr const char* kDemoOwnerPhone = "03001112222";
  static constexpr const char* kDemoOwnerPassword = "owner123";
  static constexpr const char* kDemoSalesPhone = "03003334444";
  static constexpr const char* kDemoSalesPassword = "sales123";

  LocalServerProcess() = default;
  ~LocalServerProcess();
  LocalServerProcess(const LocalServerProcess&) = delete;
  LocalServerProcess& operator=(const LocalServerProcess&) = delete;

  // Starts the binary and waits for its "listening on" line; false on failure (see log()).
  bool start(const Options& options);
  bool start() { return start(Options{}); }
  void stop();
  // Ends the server at once (SIGKILL), as a crash or a power cut would; the data folder stays.
  void kill();
  bool running() const;

  QString baseUrl() const { return baseUrl_; }  // "http://127.0.0.1:<port>"; also the sync endpoint
  int port() const { return port_; }
  QString anonKey() const { return anonKey_; }
  QString dataDir() const { return dataDir_; }
  QString log() const;  // everything the process printed so far

  // Blocking HTTP calls against the server. `token` empty: the anon key is the bearer.
  // Backend routes (/auth, /rest, /functions) get the apikey header; a path starting with
  // /sync or /write-checkpoint gets "Authorization: Token <token>" instead.
  Response request(const QByteArray& verb, const QString& path, const QByteArray& body = {},
                   const QString& token = {}, const QList<QPair<QByteArray, QByteArray>>& headers = {},
                   int timeoutMs = 600000);  // a safety net only: an answer ends the wait
  Response get(const QString& path, const QString& token = {}) { return request("GET", path, {}, token); }
  Response post(const QString& path, const QJsonObject& body, const QString& token = {});
  Response rpc(const QString& name, const QJsonObject& args, const QString& token = {});
  Response function(const QString& name, const QJsonObject& body, const QString& token = {});
  // Upsert as the upload connector does it (merge-duplicates, return=minimal).
  Response upsert(const QString& table, const QJsonObject& row, const QString& token);

  // Password sign-in with an e-mail, or a phone number when it has no "@".
  Session signIn(const QString& emailOrPhone, const QString& password);

private:
  std::unique_ptr<QProcess> process_;
  std::unique_ptr<QTemporaryDir> tempDir_;
  QString dataDir_;
  QString baseUrl_;
  QString anonKey_;
  int port_ = 0;
  QByteArray output_;
};

}  // namespace zanvo::test
