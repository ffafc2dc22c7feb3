/*
 * Checks the PIN lock, first through its plain helpers and then through AppLock on in-memory
 * preferences and a clock moved by hand. The fixture passes lambdas that read its members when
 * called, so changing `user` or `nowMs` affects the next call on an existing lock. What must last
 * is kept in preferences under per-user keys, so a second lock from makeLock behaves like a
 * restarted program. After a change of user the tests call reload themselves, except the last one,
 * where the provider follows the signed-in user.
 */
#include "data/auth/AppLock.h"

#include <gtest/gtest.h>

#include <climits>

using namespace zanvo;

namespace {

// Bytes 0 to 15 in order. A fixed salt makes the stored salt and hash repeatable, so they can be
// compared with literals.
QByteArray countingSalt() {
  QByteArray salt(16, '\0');
  for (int i = 0; i < 16; ++i) salt[i] = static_cast<char>(i);
  return salt;
}

class AppLockTest : public ::testing::Test {
protected:
  InMemoryPreferences prefs;
  std::optional<QString> user = QStringLiteral("user-a");
  qint64 nowMs = 1'700'000'000'000;

  // The lambdas hold `this`, so a lock must not outlive the fixture. The salt source gives at most
  // 16 bytes, whatever length is asked for.
  AppLock::Deps deps() {
    AppLock::Deps d;
    d.currentUserId = [this] { return user; };
    d.prefs = [this]() -> Preferences& { return prefs; };
    d.nowMs = [this] { return nowMs; };
    d.randomBytes = [](int n) { return countingSalt().left(n); };
    return d;
  }
  // reload reads what the preferences hold for the user, so the state is filled in before the test
  // sees the lock.
  std::unique_ptr<AppLock> makeLock() {
    auto lock = std::make_unique<AppLock>(deps());
    lock->reload(user);
    return lock;
  }
  // An absent key counts as 0, which is also how a reset count looks. A user must be set.
  qint64 failCount() { return prefs.getInt(applock::failCountKey(*user)).value_or(0); }
};

}  // namespace

TEST(AppLockHash, KnownVector) {
  // If the derivation changes, this fails first; PINs already stored would then no longer match.
  EXPECT_EQ(pbkdf2Sha256("1234", countingSalt()).toBase64(), QByteArray("362gcf8kfmvsN3NtvtG6k6WK+JqggRdqGgJsrAOCI74="));
}

TEST(AppLockHash, LockoutTable) {
  // The wait doubles from 30 s at the fifth failure: the eleventh gives 30 * 64 = 1920, and the
  // twelfth would give 3840 but is cut to 3600. The INT_MAX row catches a doubling that overflows
  // before the cap applies.
  const std::vector<std::pair<int, int>> cases = {{0, 0},    {4, 0},    {5, 30},   {6, 60},   {7, 120},
                                                  {8, 240},  {9, 480},  {10, 960}, {11, 1920}, {12, 3600},
                                                  {13, 3600}, {40, 3600}, {INT_MAX, 3600}};
  for (auto [failures, seconds] : cases) EXPECT_EQ(lockoutSecondsFor(failures), seconds) << failures;
}

TEST(AppLockHash, ValidPinIsExactlyFourAsciiDigits) {
  // The trailing newline catches a pattern whose end anchor also matches before a final line
  // break, and the Arabic digits catch a digit test that accepts all of Unicode.
  const std::vector<std::pair<QString, bool>> cases = {
      {"1234", true},  {"0000", true},   {"123", false},  {"12345", false}, {"1234\n", false},
      {"\n1234", false}, {"12\n34", false}, {"1234 ", false}, {"", false},      {QString::fromUtf8("١٢٣٤"), false},
  };
  for (const auto& [pin, ok] : cases) EXPECT_EQ(applock::isValidPin(pin), ok) << pin.toStdString();
}

TEST(AppLockHash, ConstantTimeEquals) {
  EXPECT_TRUE(applock::constantTimeEquals("abc", "abc"));
  EXPECT_FALSE(applock::constantTimeEquals("abc", "abd"));
  EXPECT_FALSE(applock::constantTimeEquals("abc", "abcd"));
}

TEST_F(AppLockTest, SetPinStoresSaltAndHashUnderTheUsersKeys) {
  auto lock = makeLock();
  lock->setPin("1234");
  EXPECT_EQ(prefs.getString("lock_pin_salt_user-a"), QString("AAECAwQFBgcICQoLDA0ODw=="));
  EXPECT_EQ(prefs.getString("lock_pin_hash_user-a"), QString("362gcf8kfmvsN3NtvtG6k6WK+JqggRdqGgJsrAOCI74="));
  // The last two values are hasPin and locked: setting a PIN does not lock the screen.
  EXPECT_EQ(lock->state(), (AppLockState{true, true, false}));
}

TEST_F(AppLockTest, MalformedPinsChangeNothing) {
  auto lock = makeLock();
  for (const QString& pin : QStringList{"123", "12345", "12a4", "", " 1234", QString::fromUtf8("١٢٣٤"), "1234\n"}) {
    lock->setPin(pin);
    // Checked after each PIN, so a refused one may not leave even a salt behind.
    EXPECT_TRUE(prefs.values().isEmpty()) << pin.toStdString();
  }
  EXPECT_FALSE(lock->state().hasPin);
}

TEST_F(AppLockTest, TriesLeftThenGrowingWaits) {
  auto lock = makeLock();
  lock->setPin("1234");
  for (int left : {4, 3, 2, 1}) EXPECT_EQ(lock->verify("0000"), PinCheck(PinWrong{left, 0}));
  EXPECT_EQ(lock->verify("0000"), PinCheck(PinWrong{0, 30}));
  // The wait is stored as the moment it ends, not as a length, so it can be judged from the clock
  // alone.
  EXPECT_EQ(prefs.getInt("lock_wait_until_user-a"), nowMs + 30'000);

  nowMs += 30'000;  // the wait is over exactly now
  // The end moment itself no longer waits. This attempt is therefore counted as the sixth failure
  // and doubles the wait to 60 s.
  EXPECT_EQ(lock->verify("0000"), PinCheck(PinWrong{0, 60}));
  nowMs += 60'000;
  EXPECT_EQ(lock->verify("0000"), PinCheck(PinWrong{0, 120}));
}

TEST_F(AppLockTest, AttemptDuringWaitIsRefusedWithoutCounting) {
  auto lock = makeLock();
  lock->setPin("1234");
  for (int i = 0; i < 5; ++i) lock->verify("9999");
  ASSERT_EQ(failCount(), 5);

  nowMs += 10'500;  // 19.5 s left: rounded up
  EXPECT_EQ(lock->verify("9999"), PinCheck(PinMustWait{20}));
  EXPECT_EQ(lock->verify("1234"), PinCheck(PinMustWait{20}));  // even the right PIN waits
  // Refused attempts leave the count alone, so trying during a wait does not make the next one
  // longer.
  EXPECT_EQ(failCount(), 5);
  // 10,500 + 19,499 = 29,999 ms have passed, so 1 ms is left and still rounds up to a full second,
  // not down to 0.
  nowMs += 19'499;
  EXPECT_EQ(lock->verify("9999"), PinCheck(PinMustWait{1}));
  EXPECT_EQ(failCount(), 5);
}

TEST_F(AppLockTest, RightPinResetsTheCountAndUnlocks) {
  auto lock = makeLock();
  lock->setPin("1234");
  lock->lock();
  ASSERT_TRUE(lock->state().locked);
  lock->verify("1111");
  lock->verify("2222");
  EXPECT_EQ(lock->verify("1234"), PinCheck(PinOk{}));
  EXPECT_EQ(lock->state(), (AppLockState{true, true, false}));
  EXPECT_FALSE(prefs.contains("lock_fail_count_user-a"));
  EXPECT_EQ(prefs.getBool("lock_is_locked_user-a"), false);
  // The count started again: without the reset this third wrong PIN would leave 2 tries, not 4.
  EXPECT_EQ(lock->verify("1111"), PinCheck(PinWrong{4, 0}));
}

TEST_F(AppLockTest, WaitIsCappedAtAnHour) {
  auto lock = makeLock();
  lock->setPin("1234");
  int longest = 0;
  for (int i = 0; i < 20; ++i) {
    auto check = lock->verify("0000");
    ASSERT_TRUE(std::holds_alternative<PinWrong>(check)) << i;
    longest = std::max(longest, std::get<PinWrong>(check).waitSeconds);
    // An hour is as long as the longest wait, so no attempt is refused and all twenty count as
    // failures.
    nowMs += 3'600'000;
  }
  EXPECT_EQ(longest, 3600);
}

TEST_F(AppLockTest, NewPinClearsTheWait) {
  auto lock = makeLock();
  lock->setPin("1234");
  for (int i = 0; i < 5; ++i) lock->verify("0000");
  // The clock has not moved since the fifth failure, so if the old wait were kept even the right
  // PIN would get PinMustWait.
  lock->setPin("5678");
  EXPECT_EQ(lock->verify("5678"), PinCheck(PinOk{}));
}

TEST_F(AppLockTest, VerifyWithoutPinIsWrongAndWritesNothing) {
  auto lock = makeLock();
  // With no PIN there is nothing to count against, so no tries are offered and no wait builds up.
  EXPECT_EQ(lock->verify("1234"), PinCheck(PinWrong{0, 0}));
  EXPECT_TRUE(prefs.values().isEmpty());
  user.reset();
  EXPECT_EQ(lock->verify("1234"), PinCheck(PinWrong{0, 0}));
}

TEST_F(AppLockTest, LockNeedsAPinAndSurvivesARestart) {
  auto lock = makeLock();
  lock->lock();
  EXPECT_FALSE(lock->state().locked);
  EXPECT_TRUE(prefs.values().isEmpty());

  lock->setPin("1234");
  lock->lock();
  EXPECT_TRUE(lock->state().locked);
  // Only the preferences are shared with the first lock, so the locked flag must have been stored
  // there.
  auto restarted = makeLock();
  EXPECT_EQ(restarted->state(), (AppLockState{true, true, true}));
}

TEST_F(AppLockTest, UsersKeepSeparatePinsAndLocks) {
  auto lock = makeLock();
  lock->setPin("1234");
  lock->lock();

  user = "user-b";
  // Changing `user` alone is not enough: reload brings in the other user's stored state.
  lock->reload(user);
  EXPECT_EQ(lock->state(), (AppLockState{true, false, false}));
  lock->setPin("9876");
  EXPECT_FALSE(lock->state().locked);
  // The first user's PIN is simply a wrong one here, and it counts against user-b alone.
  EXPECT_EQ(lock->verify("1234"), PinCheck(PinWrong{4, 0}));
  EXPECT_EQ(lock->verify("9876"), PinCheck(PinOk{}));

  user = "user-a";
  lock->reload(user);
  EXPECT_EQ(lock->state(), (AppLockState{true, true, true}));
}

TEST_F(AppLockTest, ClearRemovesTheUsersFiveKeysOnly) {
  auto lock = makeLock();
  prefs.setString("app_language", "en");
  lock->setPin("1234");
  lock->lock();
  // Five failures are needed for the wait key to exist; with salt, hash, count and locked flag
  // that makes five keys, and app_language is the sixth.
  for (int i = 0; i < 5; ++i) lock->verify("0000");
  ASSERT_EQ(prefs.values().size(), 6);
  lock->clearForCurrentUser();
  EXPECT_EQ(prefs.values().keys(), QStringList{"app_language"});
  EXPECT_EQ(lock->state(), (AppLockState{true, false, false}));
}

TEST_F(AppLockTest, ProviderFollowsTheSignedInUser) {
  // A stored hash is enough for hasPin; its value does not matter because no PIN is checked in
  // this test.
  prefs.setString(applock::hashKey("user-b"), "x");
  prefs.setBool(applock::lockedKey("user-b"), true);

  state::ProviderContainer container;
  // Filled when the overridden provider first runs, so the container must be listened to before
  // anything is sent through it.
  std::optional<state::StreamSink<std::optional<QString>>> sink;
  container.overrideWith(authUserIdProvider,
                         std::function<void(state::Ref&, state::StreamSink<std::optional<QString>>)>(
                             [&](state::Ref&, state::StreamSink<std::optional<QString>> s) {
                               sink = s;
                               s.data(std::nullopt);
                             }));
  container.overrideWith(appLockProvider,
                         std::function<std::unique_ptr<AppLock>(state::Ref&)>([&](state::Ref& ref) { return createAppLock(ref, deps()); }));

  int changes = 0;
  auto sub = container.listen(appLockProvider, [&] { ++changes; });
  EXPECT_EQ(container.read(appLockProvider).state(), (AppLockState{true, false, false}));

  sink->data(QStringLiteral("user-b"));
  EXPECT_EQ(container.read(appLockProvider).state(), (AppLockState{true, true, true}));
  EXPECT_GE(changes, 1);

  sink->data(std::nullopt);  // signed out
  EXPECT_EQ(container.read(appLockProvider).state(), (AppLockState{true, false, false}));
}
