#pragma once
// The threads of the local backend's HTTP front: a fixed set of request workers that a long
// answer (a sync stream) leaves for a thread of its own, and the count of open sync streams
// per account and in all.
#include <QString>
#include <algorithm>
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
  // Called once, as shutdown() begins.
  void setOnShutdown(std::function<void()> fn) { onShutdown_ = std::move(fn); }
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
  std::function<void()> onShutdown_;
};

// Open sync streams, shared fairly: at most so many per account, per shop and per client
// address, and the last quarter of the cap only for a shop that holds no stream yet, asked
// from an address that holds hardly any (fewer than an eighth of that quarter, at least two):
// shops signed up by the dozen from a few addresses fill the shared part and a few places of
// the last quarter, never all of it, so a till from any other address still gets its stream.
class StreamSlots {
public:
  enum class Result { Granted, UserFull, ShopFull, AddressFull, AllFull };
  StreamSlots(int perUser, int perShop, int perAddress, int total)
      : perUser_(perUser),
        perShop_(perShop),
        perAddress_(perAddress),
        total_(total),
        shared_(total - total / 4),
        newcomerAddressCap_(std::max(2, (total / 4) / 8)) {}
  Result acquire(const QString& userId, const QString& shopId, const QString& address);
  void release(const QString& userId, const QString& shopId, const QString& address);

private:
  const int perUser_;
  const int perShop_;
  const int perAddress_;
  const int total_;
  const int shared_;              // past this many open streams, only a newcomer gets one:
  const int newcomerAddressCap_;  // a shop without one, from an address holding fewer than this
  int open_ = 0;
  std::map<QString, int> byUser_;
  std::map<QString, int> byAddress_;
  std::map<QString, int> byShop_;
  std::mutex mu_;
};

}  // namespace zanvo::ls
