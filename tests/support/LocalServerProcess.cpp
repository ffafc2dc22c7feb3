/*
 * Runs the server binary as a child process and learns its address and anon key from what it
 * prints. start() has to succeed before the HTTP helpers are used, since request() builds on both
 * values. The helpers all end in request(), which waits in a local event loop and so lets other
 * queued events of the thread run meanwhile. Process output is collected in output_, which
 * outlives the process, so log() still works after stop() or kill().
 */
#include "support/LocalServerProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

namespace zanvo::test {

LocalServerProcess::~LocalServerProcess() { stop(); }

bool LocalServerProcess::start(const Options& options) {
  // Ends an earlier run first, so the same object can be started repeatedly.
  stop();
  output_.clear();
  if (options.dataDir.isEmpty()) {
    // Replacing the pointer deletes the folder of an earlier run, so each start without a dataDir
    // begins empty.
    tempDir_ = std::make_unique<QTemporaryDir>();
    if (!tempDir_->isValid()) return false;
    dataDir_ = tempDir_->path();
  } else {
    // tempDir_ is left alone, so a restart that passes the dataDir() of an earlier run still finds
    // that folder and its data.
    dataDir_ = options.dataDir;
  }
  const QString bin = options.binary;
  QStringList args{"--port", "0", "--data", dataDir_};
  if (options.demo) args << "--demo";
  if (options.passwordRounds > 0) args << "--password-rounds" << QString::number(options.passwordRounds);
  args << options.extraArgs;
  process_ = std::make_unique<QProcess>();
  // Error output joins standard output, so one read collects both for the log.
  process_->setProcessChannelMode(QProcess::MergedChannels);
  process_->start(bin, args);
  if (!process_->waitForStarted(options.startTimeoutMs)) {
    // Nothing was printed by a process that never started, so the reason is put where log() shows
    // it.
    output_ += "could not start " + bin.toUtf8() + ": " + process_->errorString().toUtf8();
    return false;
  }
  static const QRegularExpression listening("listening on (http://127\\.0\\.0\\.1:(\\d+))");
  static const QRegularExpression key("anon key: (\\S+)");
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < options.startTimeoutMs) {
    // Waits in slices of 100 ms so that the deadline and an early exit are noticed. The whole
    // output is matched again each time because a line may arrive in pieces.
    if (process_->waitForReadyRead(100)) output_ += process_->readAll();
    const QString text = QString::fromUtf8(output_);
    const auto m = listening.match(text);
    if (m.hasMatch()) {
      baseUrl_ = m.captured(1);
      port_ = m.captured(2).toInt();
      anonKey_ = key.match(text).captured(1);
      // The key has to be in the output by the time the listening line matches; without it the
      // start counts as failed, though the process keeps running until stop() or kill().
      return !anonKey_.isEmpty();
    }
    if (process_->state() == QProcess::NotRunning) return false;
  }
  output_ += "\n[test] no \"listening on\" line within " + QByteArray::number(options.startTimeoutMs) + " ms";
  return false;
}

void LocalServerProcess::stop() {
  if (!process_) return;
  if (process_->state() != QProcess::NotRunning) {
    process_->terminate();
    // Gives the server 5 seconds to shut down by itself before it is killed.
    if (!process_->waitForFinished(5000)) {
      process_->kill();
      process_->waitForFinished(2000);
    }
  }
  // Unread output would be lost with the QProcess, so it is taken before the reset.
  output_ += process_->readAll();
  process_.reset();
}

// Skips the polite request that stop() makes. The address, port and key keep their old values, so
// a later request() goes to the old port.
void LocalServerProcess::kill() {
  if (!process_) return;
  process_->kill();
  process_->waitForFinished(5000);
  output_ += process_->readAll();
  process_.reset();
}

bool LocalServerProcess::running() const { return process_ && process_->state() == QProcess::Running; }

QString LocalServerProcess::log() const {
  QByteArray all = output_;
  // Peeking leaves the bytes in the process buffer for start(), stop() or kill() to read, so they
  // don't appear twice in output_.
  if (process_) all += process_->peek(process_->bytesAvailable());
  return QString::fromUtf8(all);
}

LocalServerProcess::Response LocalServerProcess::request(const QByteArray& verb, const QString& path,
                                                         const QByteArray& body, const QString& token,
                                                         const QList<QPair<QByteArray, QByteArray>>& headers,
                                                         int timeoutMs) {
  // A manager for each call means no connection or cookie carries over between requests.
  QNetworkAccessManager nam;
  QNetworkRequest req(QUrl(baseUrl_ + path));
  req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
  // On these paths the token is sent as given, even when empty; the anon key does not stand in for
  // it.
  if (path.startsWith("/sync") || path.startsWith("/write-checkpoint")) {
    req.setRawHeader("Authorization", "Token " + token.toUtf8());
  } else {
    req.setRawHeader("apikey", anonKey_.toUtf8());
    req.setRawHeader("Authorization", "Bearer " + (token.isEmpty() ? anonKey_ : token).toUtf8());
  }
  // Set last, so a caller's header replaces a default of the same name.
  for (const auto& [k, v] : headers) req.setRawHeader(k, v);
  QNetworkReply* reply = nam.sendCustomRequest(req, verb, body);
  QEventLoop loop;
  QTimer timeout;
  timeout.setSingleShot(true);
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
  timeout.start(timeoutMs);
  // Ends at the answer or the timeout, whichever comes first; isFinished() below tells which.
  loop.exec();
  Response r;
  if (reply->isFinished()) {
    // An HTTP error such as 404 still gives its status and body. A refused connection has no
    // status attribute, which converts to 0.
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.body = reply->readAll();
  } else {
    reply->abort();
  }
  reply->deleteLater();
  return r;
}

LocalServerProcess::Response LocalServerProcess::post(const QString& path, const QJsonObject& body, const QString& token) {
  return request("POST", path, QJsonDocument(body).toJson(QJsonDocument::Compact), token);
}

LocalServerProcess::Response LocalServerProcess::rpc(const QString& name, const QJsonObject& args, const QString& token) {
  return post("/rest/v1/rpc/" + name, args, token);
}

LocalServerProcess::Response LocalServerProcess::function(const QString& name, const QJsonObject& body,
                                                          const QString& token) {
  return post("/functions/v1/" + name, body, token);
}

LocalServerProcess::Response LocalServerProcess::upsert(const QString& table, const QJsonObject& row,
                                                        const QString& token) {
  // Calls request() directly because post() takes no extra headers.
  return request("POST", "/rest/v1/" + table, QJsonDocument(row).toJson(QJsonDocument::Compact), token,
                 {{"Prefer", "resolution=merge-duplicates,return=minimal"}});
}

LocalServerProcess::Session LocalServerProcess::signIn(const QString& emailOrPhone, const QString& password) {
  const QJsonObject body = emailOrPhone.contains('@') ? QJsonObject{{"email", emailOrPhone}, {"password", password}}
                                                      : QJsonObject{{"phone", emailOrPhone}, {"password", password}};
  const Response r = post("/auth/v1/token?grant_type=password", body);
  Session s;
  // A refused sign-in returns the empty session, so ok() is false.
  if (r.status != 200) return s;
  const QJsonObject o = r.object();
  // A missing field reads as an empty string, so a 200 without an access token also fails ok().
  s.accessToken = o.value("access_token").toString();
  s.refreshToken = o.value("refresh_token").toString();
  s.userId = o.value("user").toObject().value("id").toString();
  return s;
}

}  // namespace zanvo::test
