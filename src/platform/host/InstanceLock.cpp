/*
 * Takes the data folder's lock by opening or creating the lock file and calling flock on it; the
 * returned object owns the descriptor, and destroying it gives the lock up.
 */
#include "platform/host/InstanceLock.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zanvo {

std::unique_ptr<InstanceLock> InstanceLock::tryAcquire(const QString& folder, Result* result, QString* reason) {
  const QString path = QDir(folder).filePath(lockFileName());
  const QByteArray p = QFile::encodeName(path);
  // Close-on-exec: a restart in place must not carry the lock into the new run, which takes
  // it afresh.
  const int fd = ::open(p.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (result) *result = Result::unavailable;
    if (reason) *reason = path + ": " + QString::fromLocal8Bit(std::strerror(errno));
    return nullptr;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved before close, which may overwrite errno: both the result and the reason are worked out
    // from it.
    const int err = errno;
    ::close(fd);
    if (result) *result = err == EWOULDBLOCK ? Result::heldByOther : Result::unavailable;
    if (reason) *reason = path + ": " + QString::fromLocal8Bit(std::strerror(err));
    return nullptr;
  }
  if (result) *result = Result::acquired;
  // The constructor is private, so std::make_unique could not call it.
  return std::unique_ptr<InstanceLock>(new InstanceLock(path, fd));
}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
  }
}

}  // namespace zanvo
