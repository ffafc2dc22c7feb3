#pragma once
// The system print spooler (CUPS): its queues and raw jobs. A stored queue name is only ever
// passed to the spooler's own interface, never to a shell or a path.
#include "platform/errors/Errors.h"

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <vector>

namespace zanvo {

// Where the spooler listens; an empty host means the system's configured server.
struct SpoolerServer {
  QString host;
  int port = 0;
};

struct SpoolerQueue {
  QString name;
  QString info;           // the queue's description, may be empty
  bool stopped = false;
  bool accepting = true;
  // Printable now: the queue is not stopped and accepts jobs.
  bool connected() const { return !stopped && accepting; }
  bool operator==(const SpoolerQueue&) const = default;
};

enum class SpoolerOutcome {
  sent,
  notConnected,  // no such queue, stopped, refusing jobs, or the spooler is not running
  notDelivered,  // the job was not taken in full
};

struct SpoolerSendResult {
  SpoolerOutcome outcome = SpoolerOutcome::sent;
  QString detail;  // the spooler's own words on a failure, for reports
};

// The spooler could not be asked at all.
class SpoolerError : public AppError {
public:
  using AppError::AppError;
  QString kindName() const override { return QStringLiteral("SpoolerError"); }
};

// Blocking calls: run them on a worker (each opens its own connection).
// Every queue, in the spooler's order; throws SpoolerError when the spooler cannot be reached.
std::vector<SpoolerQueue> listSpoolerQueues(const SpoolerServer& server = {});
// Sends the bytes as one raw job to the queue of that exact name, when it is listed now and
// connected.
SpoolerSendResult sendRawToSpooler(const QString& queue, const QByteArray& bytes, const QString& title,
                                   const SpoolerServer& server = {});

QFuture<std::vector<SpoolerQueue>> listSpoolerQueuesAsync(const SpoolerServer& server = {});
QFuture<SpoolerSendResult> sendRawToSpoolerAsync(const QString& queue, const QByteArray& bytes, const QString& title,
                                                 const SpoolerServer& server = {});

}  // namespace zanvo
