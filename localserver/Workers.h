#pragma once
// The threads of the local backend's HTTP front: a fixed set of request workers that a long
// answer (a sync stream) leaves for a thread of its own, and the count of open sync streams
// per account and in all.
#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <httplib.h>

namespace zanvo::ls {

// The request workers. A fixed number of threads take connections; a thread that starts a
// long answer calls leave() and a new worker takes its place; when the long answer ends
// (rejoin()) the set is one too big and the next worker to go idle retires.
class WorkerPool : public httplib::TaskQueue {
public:
  explicit WorkerPool(size_t workers);
  ~WorkerPool() override;
  void enqueue(std::function<void()> fn) override;
  void shutdown() override;
  void leave();
  void rejoin();

private:
  void spawnLocked();
  void loop();

  const size_t target_;
  size_t workers_ = 0;  // threads counted as request workers, idle or busy
  bool shutdown_ = false;
  std::deque<std::function<void()>> jobs_;
  std::map<std::thread::id, std::thread> threads_;
  std::vector<std::thread::id> finished_;
  std::mutex mu_;
  std::condition_variable cv_;
};

// Open sync streams per account and in all.
class StreamSlots {
public:
  enum class Result { Granted, UserFull, AllFull };
  StreamSlots(int perUser, int total) : perUser_(perUser), total_(total) {}
  Result acquire(const QString& userId);
  void release(const QString& userId);

private:
  const int perUser_;
  const int total_;
  int open_ = 0;
  std::map<QString, int> byUser_;
  std::mutex mu_;
};

}  // namespace zanvo::ls
