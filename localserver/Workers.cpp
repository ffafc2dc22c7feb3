/*
 * Runs queued jobs on threads that retire and are replaced as long answers come and go, and counts
 * open streams against several caps. Each class guards its state with one mutex. A job that calls
 * leave() must later call rejoin(), and each granted acquire() needs one release() with the same
 * keys.
 */
#include "Workers.h"

#include <algorithm>
#include <utility>

namespace zanvo::ls {

// ---------------------------------------------------------------- workers

WorkerPool::WorkerPool(size_t workers) : target_(std::max<size_t>(1, workers)) {
  std::lock_guard lock(mu_);
  for (size_t i = 0; i < target_; ++i) spawnLocked();
}

WorkerPool::~WorkerPool() { shutdown(); }

// The caller holds mu_. The new thread's loop() blocks on it until the thread is in threads_, so
// it cannot retire before it can be found there.
void WorkerPool::spawnLocked() {
  // Threads that retired are joined here, so their number stays small.
  for (const auto& id : finished_) {
    auto it = threads_.find(id);
    if (it != threads_.end()) {
      it->second.join();
      threads_.erase(it);
    }
  }
  finished_.clear();
  ++workers_;
  std::thread t([this] { loop(); });
  const auto id = t.get_id();
  threads_.emplace(id, std::move(t));
}

void WorkerPool::loop() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mu_);
      cv_.wait(lock, [&] { return shutdown_ || !jobs_.empty() || workers_ > target_; });
      // Queued jobs come before retiring or stopping, so shutdown still drains the queue.
      if (jobs_.empty()) {
        --workers_;
        finished_.push_back(std::this_thread::get_id());
        return;
      }
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // Runs without mu_, which leave() and rejoin() lock from inside the job.
    job();
  }
}

void WorkerPool::enqueue(std::function<void()> fn) {
  {
    std::lock_guard lock(mu_);
    jobs_.push_back(std::move(fn));
  }
  cv_.notify_one();
}

void WorkerPool::leave() {
  std::lock_guard lock(mu_);
  --workers_;
  // With a target of 4, leaving drops the count to 3 and the spawn restores 4; rejoin() then makes
  // 5.
  if (!shutdown_ && workers_ < target_) spawnLocked();
}

void WorkerPool::rejoin() {
  {
    std::lock_guard lock(mu_);
    ++workers_;
  }
  cv_.notify_all();  // one worker too many: an idle one retires
}

void WorkerPool::shutdown() {
  // The exchange empties the callback, so the destructor's second shutdown() does not run it
  // again.
  if (auto fn = std::exchange(onShutdown_, nullptr)) fn();
  {
    std::lock_guard lock(mu_);
    shutdown_ = true;
  }
  cv_.notify_all();
  // Threads still running a job (a stream sees the stop within its wait) are joined as they end.
  for (;;) {
    std::thread t;
    {
      std::lock_guard lock(mu_);
      if (threads_.empty()) break;
      auto it = threads_.begin();
      t = std::move(it->second);
      threads_.erase(it);
    }
    // Joined without mu_, because an ending worker needs it to count itself out.
    if (t.joinable()) t.join();
  }
}

// ---------------------------------------------------------------- stream slots

StreamSlots::Result StreamSlots::acquire(const QString& userId, const QString& shopId, const QString& address) {
  std::lock_guard lock(mu_);
  auto count = [](const std::map<QString, int>& counts, const QString& key) {
    auto it = counts.find(key);
    return it == counts.end() ? 0 : it->second;
  };
  if (count(byUser_, userId) >= perUser_) return Result::UserFull;
  if (count(byShop_, shopId) >= perShop_) return Result::ShopFull;
  if (count(byAddress_, address) >= perAddress_) return Result::AddressFull;
  // With a total of 100, shared_ is 75 and the address cap 3: streams 76 to 100 go only to shops
  // with none, from addresses holding at most 2.
  const bool newcomer = count(byShop_, shopId) == 0 && count(byAddress_, address) < newcomerAddressCap_;
  if (open_ >= total_ || (open_ >= shared_ && !newcomer)) return Result::AllFull;
  ++byUser_[userId];
  ++byAddress_[address];
  ++byShop_[shopId];
  ++open_;
  return Result::Granted;
}

void StreamSlots::release(const QString& userId, const QString& shopId, const QString& address) {
  std::lock_guard lock(mu_);
  auto drop = [](std::map<QString, int>& counts, const QString& key) {
    auto it = counts.find(key);
    // Erasing at zero keeps only keys with open streams in the maps.
    if (it != counts.end() && --it->second <= 0) counts.erase(it);
  };
  drop(byUser_, userId);
  drop(byAddress_, address);
  drop(byShop_, shopId);
  --open_;
}

}  // namespace zanvo::ls
