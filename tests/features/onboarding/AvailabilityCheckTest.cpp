// The availability checks of the sign-up form on a fake clock: the debounce, an answer for a
// value the field no longer holds, and a failed call.
#include "features/onboarding/AvailabilityCheck.h"
#include "features/onboarding/OnboardingTestSupport.h"

using namespace zanvo;
using namespace zanvo::features;
using onboarding::Availability;
using onboarding::CheckKind;

namespace {

class AvailabilityCheckTest : public test::OnboardingScreenTest {
protected:
  struct Call {
    QString value;
    std::shared_ptr<test::Deferred<bool>> answer = std::make_shared<test::Deferred<bool>>();
  };
  std::vector<Call> calls;
  std::vector<QString> reported;
  std::unique_ptr<AvailabilityCheck> make(CheckKind kind) {
    return std::make_unique<AvailabilityCheck>(
        kind,
        [this](CheckKind, QString value) -> QCoro::Task<bool> {
          calls.push_back({value});
          auto answer = calls.back().answer;
          co_return co_await *answer;
        },
        [this](std::exception_ptr, const QString& tag) { reported.push_back(tag); });
  }
};

TEST_F(AvailabilityCheckTest, WaitsForTheTypingToPauseThenAsksOnce) {
  auto check = make(CheckKind::phone);
  check->fieldChanged("0300123456");  // 10 digits: not checked
  EXPECT_FALSE(check->state().checking);
  check->fieldChanged("03001234567");
  EXPECT_TRUE(check->state().checking);
  EXPECT_EQ(check->state().answer, Availability::none);
  advance(349);
  EXPECT_TRUE(calls.empty());
  check->fieldChanged("03001234568");  // starts the wait again
  advance(349);
  EXPECT_TRUE(calls.empty());
  advance(1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].value, "03001234568");
  calls[0].answer->resolve(false);
  EXPECT_EQ(check->state().answer, Availability::taken);
  EXPECT_FALSE(check->state().checking);
}

TEST_F(AvailabilityCheckTest, ALateAnswerForAnEarlierValueChangesNothing) {
  auto check = make(CheckKind::cnic);
  check->fieldChanged("42101-1234567-8");
  advance(350);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].value, "4210112345678");  // digits only
  check->fieldChanged("42101-1234567-9");  // superseded while in flight
  advance(350);
  ASSERT_EQ(calls.size(), 2u);
  calls[1].answer->resolve(true);
  EXPECT_EQ(check->state().answer, Availability::available);
  calls[0].answer->resolve(false);  // the old value's answer arrives last
  EXPECT_EQ(check->state().answer, Availability::available);
  // A value that stops qualifying clears the answer at once, and a late answer stays ignored.
  check->fieldChanged("42101");
  EXPECT_EQ(check->state().answer, Availability::none);
  EXPECT_FALSE(check->state().checking);
}

TEST_F(AvailabilityCheckTest, AFailedCallIsReportedAndShownAsFailed) {
  auto check = make(CheckKind::email);
  check->fieldChanged(" owner@shop.pk ");
  advance(350);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].value, "owner@shop.pk");
  calls[0].answer->fail(std::make_exception_ptr(SocketError("offline")));
  EXPECT_EQ(check->state().answer, Availability::failed);
  EXPECT_FALSE(check->state().checking);
  EXPECT_EQ(reported, std::vector<QString>{"auth.signup.check_email"});

  // A failure of a superseded check is reported but leaves the newer check alone.
  check->fieldChanged("a@b.pk");
  advance(350);
  check->fieldChanged("a@b.pkk");
  calls[1].answer->fail(std::make_exception_ptr(SocketError("offline")));
  EXPECT_EQ(reported.size(), 2u);
  EXPECT_TRUE(check->state().checking);
  EXPECT_EQ(check->state().answer, Availability::none);
}

TEST_F(AvailabilityCheckTest, NothingRunsAfterTheFormIsGone) {
  auto check = make(CheckKind::phone);
  check->fieldChanged("03001234567");
  check.reset();
  advance(1000);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(clock.pendingTimers(), 0);
}

}  // namespace
