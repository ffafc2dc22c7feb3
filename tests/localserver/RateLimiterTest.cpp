// The local backend's attempt limits as units, on a clock the test moves.
#include "RateLimiter.h"

#include <gtest/gtest.h>

using zanvo::ls::Limits;
using zanvo::ls::RateLimiter;
using zanvo::ls::SignInLimiter;
using namespace std::chrono_literals;

namespace {

struct FakeClock {
  RateLimiter::Clock::time_point t{};
  RateLimiter::Now now() {
    return [this] { return t; };
  }
};

TEST(RateLimiterTest, AKeyGetsItsHitsPerWindowAndTheWindowSlides) {
  FakeClock clock;
  RateLimiter limiter(3, 60, 100, clock.now());
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(limiter.hit("a")) << i;
    clock.t += 10s;
  }
  int retry = 0;
  EXPECT_FALSE(limiter.hit("a", &retry));
  EXPECT_EQ(retry, 30);  // the first hit (at 0 s) leaves the window at 60 s; it is now 30 s
  EXPECT_TRUE(limiter.hit("b"));
  clock.t += 30s;
  EXPECT_TRUE(limiter.hit("a"));
  EXPECT_FALSE(limiter.hit("a"));
}

TEST(RateLimiterTest, KeysWhoseWindowHasPassedAreForgotten) {
  FakeClock clock;
  RateLimiter limiter(5, 60, 100000, clock.now());
  for (int i = 0; i < 50000; ++i) limiter.hit(QString("name-%1").arg(i));
  EXPECT_EQ(limiter.keyCount(), 50000u);
  clock.t += 61s;
  EXPECT_TRUE(limiter.hit("fresh"));
  EXPECT_EQ(limiter.keyCount(), 1u);
}

TEST(RateLimiterTest, PastItsKeyLimitTheKeyTouchedLongestAgoGoesFirst) {
  FakeClock clock;
  RateLimiter limiter(1, 60, 3, clock.now());
  for (const char* k : {"a", "b", "c"}) {
    EXPECT_TRUE(limiter.hit(k));
    clock.t += 1s;
  }
  EXPECT_TRUE(limiter.hit("d"));  // "a" makes room
  EXPECT_EQ(limiter.keyCount(), 3u);
  EXPECT_FALSE(limiter.hit("b"));
  EXPECT_FALSE(limiter.hit("d"));
  EXPECT_TRUE(limiter.hit("a"));
}

TEST(RateLimiterTest, RecordedFailuresCountWithoutGrowingPastTheLimit) {
  FakeClock clock;
  RateLimiter limiter(2, 60, 100, clock.now());
  for (int i = 0; i < 1000; ++i) limiter.record("x");
  EXPECT_FALSE(limiter.allows("x"));
  clock.t += 60s;
  EXPECT_TRUE(limiter.allows("x"));
}

TEST(SignInLimiterTest, OneAddressNeitherLocksOthersOutNorGuessesWithoutEnd) {
  FakeClock clock;
  Limits limits;
  limits.passwordSignInsPerMinute = 3;
  limits.sourceTriesPerMinute = 10;
  limits.loginLookupsPerMinute = 2;
  SignInLimiter limiter(limits, clock.now());

  // Three tries of the owner from the attacker's address, then no more from there...
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(limiter.tryPassword("owner", "10.0.0.9")) << i;
    limiter.failedPassword("owner", "10.0.0.9");
  }
  EXPECT_FALSE(limiter.tryPassword("owner", "10.0.0.9"));
  // ... while the owner's own address still gets in.
  EXPECT_TRUE(limiter.tryPassword("owner", "10.0.0.1"));

  // One address across many accounts: the address limit.
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(limiter.tryPassword(QString("user%1").arg(i), "10.0.0.7")) << i;
  EXPECT_FALSE(limiter.tryPassword("user-next", "10.0.0.7"));
  EXPECT_FALSE(limiter.tryLookup("user-next", "10.0.0.7"));

}

TEST(SignInLimiterTest, WrongPasswordsFromManyAddressesNeverLockTheRightOneOutFromAnother) {
  FakeClock clock;
  SignInLimiter limiter(Limits{}, clock.now());
  // 240 wrong passwords from 12 addresses within a minute.
  int checked = 0;
  for (int i = 0; i < 240; ++i) {
    const QString source = QString("10.3.0.%1").arg(i % 12);
    if (limiter.tryPassword("owner", source)) {
      ++checked;
      limiter.failedPassword("owner", source);
    }
    clock.t += 250ms;
  }
  // Each address: five free, then one try per doubled wait (1, 2, 4, 8, 16 s ...) in the minute.
  EXPECT_LE(checked, 12 * 11);
  EXPECT_FALSE(limiter.tryPassword("owner", "10.3.0.0"));
  EXPECT_TRUE(limiter.tryPassword("owner", "10.9.0.1"));
}

TEST(SignInLimiterTest, EachWrongPasswordPastTheFreeOnesDoublesTheWaitOfThatAddress) {
  FakeClock clock;
  Limits limits;
  limits.freePasswordFailures = 2;
  SignInLimiter limiter(limits, clock.now());
  auto fail = [&] {
    ASSERT_TRUE(limiter.tryPassword("cashier", "10.4.0.1"));
    limiter.failedPassword("cashier", "10.4.0.1");
  };
  fail();
  fail();  // two free
  fail();
  for (const auto wait : {1s, 2s, 4s, 8s}) {
    clock.t += wait - 500ms;
    EXPECT_FALSE(limiter.tryPassword("cashier", "10.4.0.1")) << wait.count();
    EXPECT_TRUE(limiter.tryPassword("cashier", "10.4.0.2")) << "another address waits for nothing";
    clock.t += 500ms;
    fail();
  }
  // The right password clears the address's count.
  clock.t += 16s;
  ASSERT_TRUE(limiter.tryPassword("cashier", "10.4.0.1"));
  limiter.signedIn("cashier", "10.4.0.1");
  fail();
  EXPECT_TRUE(limiter.tryPassword("cashier", "10.4.0.1"));
  // The wait stops growing at a quarter of an hour.
  for (int i = 0; i < 30; ++i) {
    clock.t += 15min;
    fail();
  }
  clock.t += 15min;
  EXPECT_TRUE(limiter.tryPassword("cashier", "10.4.0.1"));
}

}  // namespace

TEST(SignInLimiterTest, LookUpsThatMissAreCountedPerAddressAndPerIdentifierForTenMinutes) {
  FakeClock clock;
  Limits limits;
  limits.loginMissesPer10Minutes = 3;
  SignInLimiter limiter(limits, clock.now());

  // Hits never use up the misses' budget.
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(limiter.tryLookup("424242", "10.0.0.1")) << i;

  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(limiter.tryLookup(QString::number(100000 + i), "10.0.0.2")) << i;
    limiter.lookupMissed(QString::number(100000 + i), "10.0.0.2");
  }
  EXPECT_FALSE(limiter.tryLookup("100003", "10.0.0.2"));
  EXPECT_FALSE(limiter.tryLookup("424242", "10.0.0.2"));  // a hit too: the refusal tells nothing
  EXPECT_TRUE(limiter.tryLookup("424242", "10.0.0.1"));

  // One identifier missed from many addresses.
  for (int i = 0; i < 3; ++i) {
    const QString source = QString("10.2.0.%1").arg(i);
    ASSERT_TRUE(limiter.tryLookup("03449998877", source)) << i;
    limiter.lookupMissed("03449998877", source);
  }
  EXPECT_FALSE(limiter.tryLookup("03449998877", "10.2.1.1"));

  clock.t += 9min;
  EXPECT_FALSE(limiter.tryLookup("100003", "10.0.0.2"));
  clock.t += 1min;
  EXPECT_TRUE(limiter.tryLookup("100003", "10.0.0.2"));
  EXPECT_TRUE(limiter.tryLookup("03449998877", "10.2.1.1"));
}
