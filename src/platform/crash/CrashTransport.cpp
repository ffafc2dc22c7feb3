/*
 * Posts each envelope through one lazily made network manager and turns the finished reply into a
 * single true or false for the caller.
 */
#include "platform/crash/CrashTransport.h"
#include "platform/backend/OriginRedirects.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace zanvo::crash {

HttpCrashTransport::HttpCrashTransport(QObject* parent) : QObject(parent) {}
HttpCrashTransport::~HttpCrashTransport() = default;

QNetworkAccessManager* HttpCrashTransport::manager() {
  if (!manager_) manager_ = new QNetworkAccessManager(this);
  return manager_;
}

void HttpCrashTransport::send(EnvelopeRequest request, std::function<void(bool)> done) {
  QNetworkRequest req(request.url);
  for (const auto& [name, value] : request.headers) req.setRawHeader(name, value);
  req.setTransferTimeout(transferTimeoutMs_);
  keepRedirectsInOrigin(req);  // the report and its key go to the service's own host only
  QNetworkReply* reply = manager()->post(req, request.body);
  // With `this` as context, the connection ends with the transport, so `done` doesn't run after
  // its destruction. A timeout aborts the reply, which still finishes and reports false.
  connect(reply, &QNetworkReply::finished, this, [reply, done = std::move(done)] {
    // Without an HTTP response the attribute is invalid and reads as 0, which fails the range
    // check.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool ok = reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
    reply->deleteLater();
    if (done) done(ok);
  });
}

}  // namespace zanvo::crash
