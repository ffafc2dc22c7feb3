#include "platform/db/WalCheckpointer.h"

#include <QDebug>
#include <sqlite3.h>

#include <utility>

namespace zanvo {

WalCheckpointer::WalCheckpointer(QString path, int pages) : path_(std::move(path)), pages_(pages) {
  thread_ = std::thread([this] { loop(); });
}

WalCheckpointer::~WalCheckpointer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
  if (db_) sqlite3_close_v2(db_);
}

void WalCheckpointer::logGrew(int pages) {
  if (pages < pages_) return;
  {
    std::lock_guard lock(mutex_);
    if (asked_) return;
    asked_ = true;
  }
  wake_.notify_one();
}

bool WalCheckpointer::settle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return stopping_ || (!asked_ && !running_); });
  return copiedAll_;
}

void WalCheckpointer::loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || asked_; });
    if (stopping_) break;
    asked_ = false;
    running_ = true;
    lock.unlock();
    checkpoint();
    lock.lock();
    running_ = false;
    if (!asked_) idle_.notify_all();
  }
  idle_.notify_all();
}

void WalCheckpointer::checkpoint() {
  if (!db_) {
    const QByteArray file = path_.toUtf8();
    // Never created here: a file set aside or removed is not brought back empty.
    const int rc = sqlite3_open_v2(file.constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
      if (!warned_) qWarning().noquote() << "WAL checkpoint: cannot open" << path_ << ":" << sqlite3_errstr(rc);
      warned_ = true;
      sqlite3_close_v2(db_);
      db_ = nullptr;
      return;
    }
    // Whatever the writer leaves in the log when it closes is its own business.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  }
  // A connection learns the file is in WAL mode, and opens the log, only when it first reads;
  // until then a checkpoint on it does nothing at all.
  sqlite3_exec(db_, "SELECT 1 FROM sqlite_master LIMIT 1", nullptr, nullptr, nullptr);
  // Passive: copies the frames no reader still needs, waits for no one. SQLITE_BUSY only means
  // another checkpoint holds the log (the sync's truncating one); the next commit asks again.
  int logFrames = 0, copied = 0;
  const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copied);
  {
    std::lock_guard lock(mutex_);
    copiedAll_ = rc == SQLITE_OK && copied == logFrames;
  }
  if (rc != SQLITE_OK && rc != SQLITE_BUSY && !warned_) {
    warned_ = true;
    qWarning().noquote() << "WAL checkpoint failed:" << sqlite3_errmsg(db_);
  }
}

}  // namespace zanvo
