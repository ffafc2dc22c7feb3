#pragma once
// Checkpoints of the store's write-ahead log, run on a thread of their own with a connection of
// their own, so a commit on the UI thread never copies pages into the main file or waits on the
// disk for it. SQLite would otherwise checkpoint inside the commit that takes the log past its
// mark, and while a long read (a year of report figures) holds an older snapshot the checkpoint
// cannot finish, so it was tried again inside every later commit while the log kept growing.
//
// The writer tells the checkpointer the log's size after each commit (`logGrew`, cheap: no
// lock is waited on); once it reaches the mark the thread runs a passive checkpoint, which
// copies what no reader still needs and never blocks the writer or a reader. When it has copied
// everything, the writer's next transaction starts the log again from its beginning.
#include <QString>

#include <condition_variable>
#include <mutex>
#include <thread>

struct sqlite3;

namespace zanvo {

class WalCheckpointer {
public:
  // SQLite's own mark for its automatic checkpoint.
  static constexpr int kDefaultPages = 1000;

  explicit WalCheckpointer(QString path, int pages = kDefaultPages);
  // Waits for the checkpoint in hand and closes the connection without checkpointing again.
  ~WalCheckpointer();
  WalCheckpointer(const WalCheckpointer&) = delete;
  WalCheckpointer& operator=(const WalCheckpointer&) = delete;

  int pages() const { return pages_; }
  // The log holds `pages` pages after a commit: asks for a checkpoint once it reaches the mark.
  void logGrew(int pages);
  // Returns once no checkpoint is asked for or running; true when the last one copied the
  // whole log (a reader still on an older snapshot keeps its frames in the log).
  bool settle();

private:
  void loop();
  void checkpoint();

  QString path_;
  int pages_;
  sqlite3* db_ = nullptr;  // the checkpointing thread's own; opened on its first checkpoint
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  bool asked_ = false;
  bool running_ = false;
  bool stopping_ = false;
  bool warned_ = false;
  bool copiedAll_ = true;  // the last checkpoint's outcome
  std::thread thread_;
};

}  // namespace zanvo
