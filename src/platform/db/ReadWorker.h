#pragma once
// A read-only connection to the store's file on a worker thread, for queries too long to run
// on the UI thread (report figures). Jobs run one at a time in the order they were submitted,
// each inside one read transaction (one consistent snapshot of the file, WAL mode lets it
// read while the UI thread writes), and each job's completion is called back on the thread
// that made the worker, in the same order. The worker sees what was committed before the job
// started; statements are prepared once per connection. Completions of jobs that finish while
// more are waiting are handed back together (at most 250 ms after the first of them),
// so the UI thread wakes once for a burst of quick jobs rather than once per job.
#include "platform/db/LocalStore.h"

#include <QObject>
#include <QString>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zanvo {

class ReadWorker : public QObject {
  Q_OBJECT
public:
  // Opens `path` read-only on the worker's own thread when the first job runs.
  explicit ReadWorker(QString path, QObject* parent = nullptr);
  // Waits for the job in hand; jobs not started are dropped and their completions not called.
  ~ReadWorker() override;

  // Runs `job` on the worker; then `done` on this object's thread with the job's exception
  // (null on success). `done` is not called once the worker is gone.
  void submit(std::function<void(SqlExecutor&)> job, std::function<void(std::exception_ptr)> done);

  // Whether a file can be shared with a second connection (not an in-memory database).
  static bool canServe(const QString& path);

private:
  class Connection;
  struct Job {
    std::function<void(SqlExecutor&)> run;
    std::function<void(std::exception_ptr)> done;
  };
  struct Finished {
    std::function<void(std::exception_ptr)> done;
    std::exception_ptr error;
  };
  void loop();
  void handBack(std::vector<Finished> batch);

  QString path_;
  std::unique_ptr<Connection> connection_;  // used on the worker thread only
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace zanvo
