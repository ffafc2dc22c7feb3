#pragma once
// One running copy per data folder: an exclusive lock (flock) on "pos_app.db.lock" beside the
// database, taken before the database is opened and held until the program ends or restarts.
// Two copies on one file would each keep an upload queue and take the same next receipt
// number. The system drops the lock when the process dies, so a crash leaves nothing behind.
#include <QString>
#include <memory>

namespace zanvo {

class InstanceLock {
public:
  enum class Result {
    acquired,
    heldByOther,  // another live process holds it
    unavailable,  // the lock file cannot be made (the folder is missing or may not be written)
  };
  // Tries once, without waiting.
  static std::unique_ptr<InstanceLock> tryAcquire(const QString& folder, Result* result, QString* reason = nullptr);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  const QString& path() const { return path_; }
  static QString lockFileName() { return QStringLiteral("pos_app.db.lock"); }

private:
  InstanceLock(QString path, int fd) : path_(std::move(path)), fd_(fd) {}
  QString path_;
  int fd_ = -1;
};

}  // namespace zanvo
