/*
 * Counts attempts per key to decide whether the next may go on, and combines such counters into
 * the rules for sign-ins. RateLimiter keeps a list of keys with their attempt times and a hash of
 * iterators into it, and the two must change together. A sign-in passes tryPassword first, then
 * its outcome goes to failedPassword or signedIn; a look-up passes tryLookup and reports only a
 * miss. Each counter has its own mutex, so a check over several of them is not one atomic step.
 */
#include "RateLimiter.h"

#include <algorithm>

namespace zanvo::ls {

RateLimiter::RateLimiter(int maxHits, int windowSeconds, size_t maxKeys, Now now)
    : max_(std::max(1, maxHits)),
      window_(std::chrono::seconds(std::max(1, windowSeconds))),
      maxKeys_(std::max<size_t>(1, maxKeys)),
      now_(now ? std::move(now) : Now([] { return Clock::now(); })) {}

// Walks from the back and stops at the first key still within its window, so a call pays only for
// the keys it drops.
void RateLimiter::forgetOld(Clock::time_point now) {
  // The least recently touched key has the oldest last attempt of all.
  while (!lru_.empty() && (lru_.back().hits.empty() || now - lru_.back().hits.back() >= window_)) {
    index_.remove(lru_.back().key);
    lru_.pop_back();
  }
}

RateLimiter::Entry* RateLimiter::find(const QString& key, Clock::time_point now) {
  forgetOld(now);
  auto it = index_.find(key);
  if (it == index_.end()) return nullptr;
  auto& hits = (*it)->hits;
  // Attempts are in time order, so the expired ones form a prefix; forgetOld has already dropped a
  // key with none left.
  hits.erase(hits.begin(), std::find_if(hits.begin(), hits.end(), [&](auto t) { return now - t < window_; }));
  return &**it;
}

RateLimiter::Entry& RateLimiter::touch(const QString& key, Clock::time_point now) {
  if (find(key, now)) {
    auto it = index_.value(key);
    // splice relinks the node without moving the entry, so the iterator held in index_ stays
    // valid.
    lru_.splice(lru_.begin(), lru_, it);
    return lru_.front();
  }
  while (lru_.size() >= maxKeys_) {
    index_.remove(lru_.back().key);
    lru_.pop_back();
  }
  lru_.push_front(Entry{key, {}});
  index_.insert(key, lru_.begin());
  return lru_.front();
}

// A full key opens again when its oldest attempt leaves the window, so the wait is measured from
// the front.
bool RateLimiter::over(const Entry* e, Clock::time_point now, int* retryAfter) const {
  if (!e || int(e->hits.size()) < max_) return false;
  if (retryAfter) {
    using namespace std::chrono;
    *retryAfter = int(std::max<long long>(1, duration_cast<seconds>(window_ - (now - e->hits.front())).count()));
  }
  return true;
}

bool RateLimiter::hit(const QString& key, int* retryAfter) {
  std::lock_guard lock(mu_);
  const auto now = now_();
  // A refused attempt is not stored, so retrying while blocked does not lengthen the wait.
  if (over(find(key, now), now, retryAfter)) return false;
  touch(key, now).hits.push_back(now);
  return true;
}

bool RateLimiter::allows(const QString& key, int* retryAfter) {
  std::lock_guard lock(mu_);
  const auto now = now_();
  return !over(find(key, now), now, retryAfter);
}

void RateLimiter::record(const QString& key) {
  std::lock_guard lock(mu_);
  const auto now = now_();
  auto& hits = touch(key, now).hits;
  if (int(hits.size()) >= max_) hits.erase(hits.begin());  // the window keeps the newest
  hits.push_back(now);
}

size_t RateLimiter::keyCount() {
  std::lock_guard lock(mu_);
  forgetOld(now_());
  return lru_.size();
}

// ---------------------------------------------------------------- growing wait after failures

FailureDelay::FailureDelay(int freeFailures, size_t maxKeys, RateLimiter::Now now)
    : free_(std::max(0, freeFailures)),
      maxKeys_(std::max<size_t>(1, maxKeys)),
      now_(now ? std::move(now) : RateLimiter::Now([] { return Clock::now(); })) {}

FailureDelay::Clock::duration FailureDelay::waitAfter(int failures) const {
  using namespace std::chrono;
  if (failures <= free_) return Clock::duration::zero();
  // With 5 free failures, the 6th gives 1 s, the 7th 2 s, the 15th 512 s, and the 16th 1024 s, cut
  // to 900.
  const int doublings = std::min(failures - free_ - 1, 10);  // 2^10 s passes the cap
  return std::min<Clock::duration>(seconds(1LL << doublings), minutes(15));
}

bool FailureDelay::allows(const QString& key, int* retryAfter) {
  std::lock_guard lock(mu_);
  auto it = entries_.find(key);
  if (it == entries_.end()) return true;
  const auto ready = it->last + waitAfter(it->failures);
  const auto now = now_();
  if (now >= ready) return true;
  // Rounded up, so a client that waits as told is not early: 1.2 s left is reported as 2.
  if (retryAfter) {
    using namespace std::chrono;
    *retryAfter = int(std::max<long long>(1, duration_cast<seconds>(ready - now + 999ms).count()));
  }
  return false;
}

void FailureDelay::failed(const QString& key) {
  std::lock_guard lock(mu_);
  const auto now = now_();
  if (!entries_.contains(key)) {
    // Keys quiet for an hour are forgotten first, then the one that failed longest ago.
    for (auto it = entries_.begin(); it != entries_.end();)
      it = now - it->last >= std::chrono::hours(1) ? entries_.erase(it) : std::next(it);
    while (entries_.size() >= qsizetype(maxKeys_)) {
      auto oldest = entries_.begin();
      for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (it->last < oldest->last) oldest = it;
      entries_.erase(oldest);
    }
  }
  Entry& e = entries_[key];
  // The sweep above runs only for a new key, so a known key's quiet hour is checked here.
  if (e.failures > 0 && now - e.last >= std::chrono::hours(1)) e.failures = 0;
  e.failures = std::min(e.failures + 1, 1000);
  e.last = now;
}

void FailureDelay::succeeded(const QString& key) {
  std::lock_guard lock(mu_);
  entries_.remove(key);
}

// ---------------------------------------------------------------- sign-in limits

namespace {

// One address's tries of one identifier; long identifiers are cut, they match no account.
QString pairKey(const QString& identifier, const QString& source) { return identifier.left(320) + QChar(0) + source; }

}  // namespace

SignInLimiter::SignInLimiter(const Limits& limits, RateLimiter::Now now)
    : perSource_(limits.sourceTriesPerMinute, 60, 20000, now),
      passwordPerIdentifier_(limits.passwordSignInsPerMinute, 60, 20000, now),
      lookupPerIdentifier_(limits.loginLookupsPerMinute, 60, 20000, now),
      failures_(limits.freePasswordFailures, 20000, now),
      lookupMissesPerSource_(limits.loginMissesPer10Minutes, 600, 20000, now),
      lookupMissesPerIdentifier_(limits.loginMissesPer10Minutes, 600, 20000, now) {}

// The order matters: a try made during the wait stops at failures_ and uses up neither counter,
// while one refused by the last check has already been counted against the address.
bool SignInLimiter::tryPassword(const QString& identifier, const QString& source) {
  return failures_.allows(pairKey(identifier, source)) && perSource_.hit(source) &&
         passwordPerIdentifier_.hit(pairKey(identifier, source));
}

void SignInLimiter::failedPassword(const QString& identifier, const QString& source) {
  failures_.failed(pairKey(identifier, source));
}

// Clears the failures and their wait only; tries already counted this minute stay.
void SignInLimiter::signedIn(const QString& identifier, const QString& source) {
  failures_.succeeded(pairKey(identifier, source));
}

bool SignInLimiter::tryLookup(const QString& identifier, const QString& source) {
  return lookupMissesPerSource_.allows(source) && lookupMissesPerIdentifier_.allows(identifier.left(320)) &&
         perSource_.hit(source) && lookupPerIdentifier_.hit(pairKey(identifier, source));
}

// Unlike hit, record stores a miss even at the limit, which overlapping look-ups can reach. The
// identifier is cut as in tryLookup, or the two would use different keys.
void SignInLimiter::lookupMissed(const QString& identifier, const QString& source) {
  lookupMissesPerSource_.record(source);
  lookupMissesPerIdentifier_.record(identifier.left(320));
}


}  // namespace zanvo::ls
