#pragma once
// Sliding-window attempt counter per key (an identifier, a client address, or both) with
// bounded memory: a key whose window has passed is forgotten, and past `maxKeys` the key
// touched longest ago goes first.
#include <QHash>
#include <QString>
#include <chrono>
#include <functional>
#include <list>
#include <mutex>
#include <vector>

namespace zanvo::ls {

class RateLimiter {
public:
  using Clock = std::chrono::steady_clock;
  using Now = std::function<Clock::time_point()>;

  RateLimiter(int maxHits, int windowSeconds, size_t maxKeys = 20000, Now now = {});

  // Records an attempt; false (nothing recorded) when the key is over its limit, and then
  // `retryAfter` tells the seconds to wait.
  bool hit(const QString& key, int* retryAfter = nullptr);
  // Whether an attempt would pass, without recording one.
  bool allows(const QString& key, int* retryAfter = nullptr);
  // Records an attempt that already happened (a failed password), limit or not.
  void record(const QString& key);

  size_t keyCount();

private:
  struct Entry {
    QString key;
    std::vector<Clock::time_point> hits;  // oldest first, at most maxHits
  };
  using Lru = std::list<Entry>;  // most recently touched first

  Entry* find(const QString& key, Clock::time_point now);  // requires mu_
  Entry& touch(const QString& key, Clock::time_point now);  // requires mu_
  void forgetOld(Clock::time_point now);                     // requires mu_
  bool over(const Entry* e, Clock::time_point now, int* retryAfter) const;

  const int max_;
  const Clock::duration window_;
  const size_t maxKeys_;
  const Now now_;
  std::mutex mu_;
  Lru lru_;
  QHash<QString, Lru::iterator> index_;
};

// Wrong passwords per key with a growing wait: the first few are free, then each one doubles
// the wait before the next try (1 s, 2 s, 4 s ... at most 15 minutes). A key quiet for an hour
// is forgotten; past `maxKeys` the key that failed longest ago goes first.
class FailureDelay {
public:
  using Clock = RateLimiter::Clock;
  FailureDelay(int freeFailures, size_t maxKeys = 20000, RateLimiter::Now now = {});
  bool allows(const QString& key, int* retryAfter = nullptr);
  void failed(const QString& key);
  void succeeded(const QString& key);

private:
  struct Entry {
    int failures = 0;
    Clock::time_point last{};
  };
  Clock::duration waitAfter(int failures) const;
  const int free_;
  const size_t maxKeys_;
  const RateLimiter::Now now_;
  std::mutex mu_;
  QHash<QString, Entry> entries_;
};

struct Limits {
  int loginLookupsPerMinute = 20;     // "resolve_login_identity" per identifier and client address
  int signupsPer10Minutes = 30;       // "signup-shop" per client address
  int passwordSignInsPerMinute = 30;  // password sign-ins per identifier and client address
  int sourceTriesPerMinute = 60;      // sign-ins and identity look-ups per client address
  // "resolve_login_identity" look-ups that find no account, per client address and per
  // identifier: hits cost nothing here, so real users sign in as often as they like while
  // a walk through every shop code or phone number crawls.
  int loginMissesPer10Minutes = 10;
  // Wrong passwords of one identifier from one address before each further one makes the
  // next try wait. Kept per identifier and address, so a flood of wrong passwords from many
  // addresses never locks the right one out from another.
  int freePasswordFailures = 5;
};

// The sign-in limits: per client address, per identifier from one address, and a growing wait
// after wrong passwords of an identifier from one address.
class SignInLimiter {
public:
  explicit SignInLimiter(const Limits& limits, RateLimiter::Now now = {});
  // Counts a try of `identifier` from `source`; false when any limit is reached.
  bool tryPassword(const QString& identifier, const QString& source);
  void failedPassword(const QString& identifier, const QString& source);
  void signedIn(const QString& identifier, const QString& source);
  // Over the misses of the address or of the identifier every look-up is refused, hit or
  // not, so the refusal tells nothing about the account.
  bool tryLookup(const QString& identifier, const QString& source);
  void lookupMissed(const QString& identifier, const QString& source);

private:
  RateLimiter perSource_;
  RateLimiter passwordPerIdentifier_;
  RateLimiter lookupPerIdentifier_;
  FailureDelay failures_;
  RateLimiter lookupMissesPerSource_;
  RateLimiter lookupMissesPerIdentifier_;
};

}  // namespace zanvo::ls
