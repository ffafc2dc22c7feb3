#pragma once
// Hands finished envelopes to the crash-report service. The client talks only to this
// interface; the program uses the HTTP transport, tests a capturing fake.
#include "platform/crash/CrashEvent.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QUrl>
#include <functional>

class QNetworkAccessManager;

namespace zanvo::crash {

struct EnvelopeRequest {
  QUrl url;
  QList<QPair<QByteArray, QByteArray>> headers;
  QByteArray body;
  CrashEvent event;  // the scrubbed event the body was made from
};

class CrashTransport {
public:
  virtual ~CrashTransport() = default;
  // Starts delivery and returns at once. `done` runs later on the calling thread with true
  // when the service accepted the envelope; it may never run if delivery hangs.
  virtual void send(EnvelopeRequest request, std::function<void(bool)> done) = 0;
};

// POSTs each envelope with Qt Network. Lives on the thread that made it (the UI thread).
class HttpCrashTransport : public QObject, public CrashTransport {
  Q_OBJECT
public:
  explicit HttpCrashTransport(QObject* parent = nullptr);
  ~HttpCrashTransport() override;
  void send(EnvelopeRequest request, std::function<void(bool)> done) override;
  // A reply that takes longer than this is aborted so sockets are not held forever.
  void setTransferTimeoutMs(int ms) { transferTimeoutMs_ = ms; }

private:
  QNetworkAccessManager* manager();
  QNetworkAccessManager* manager_ = nullptr;
  int transferTimeoutMs_ = 30000;
};

}  // namespace zanvo::crash
