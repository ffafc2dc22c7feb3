// The staff rules without a screen: seats per role over active members, the role choices the
// sheets offer, the fields and the body of a new staff login, what a failed staff call tells
// the owner (and whether it is reported), and the password change's checks in order.
#include "core/crash/CrashReporting.h"
#include "core/staff/StaffRules.h"
#include "i18n/LocaleSettings.h"
#include "platform/errors/Errors.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace zanvo;
using namespace zanvo::staff;

namespace {

// The seat and role functions take vectors of this test-local struct, so id, role and active are
// all that they can read about a person here.
struct Member {
  QString id;
  QString role;
  bool active;
};

// The locale sits in one process-wide instance, so it is set to English both before and after each
// test. The expected texts below are English literals, and the last test switches to Urdu, which
// would otherwise leak into whatever test runs next in the same process.
class StaffRulesTest : public ::testing::Test {
protected:
  void SetUp() override { LocaleSettings::instance().setLocale(AppLocale::en); }
  void TearDown() override { LocaleSettings::instance().setLocale(AppLocale::en); }
};

// One call of roleHasFreeSeat and its answer. `exclude` is the id of a member to leave out of the
// count, as when that member is the one being edited, and `free` is the expected result.
struct SeatCase {
  const char* name;
  std::vector<Member> staff;
  AppRole role;
  std::optional<QString> exclude;
  bool free;
};

}  // namespace

TEST_F(StaffRulesTest, SeatsAreCountedOverActiveMembersOfTheRole) {
  // The owner stands in most of the lists to show that this row uses up neither the admin's nor
  // the accountant's seat.
  const Member owner{"o", "owner", true};
  // Only active rows with exactly the asked role count against its single seat. With a1 and a2
  // inactive and a3 active the accountant count is 1, so no seat is left. With ad1 excluded from
  // two active admins, ad2 still counts and the answer stays false.
  const std::vector<SeatCase> cases = {
      {"two inactive and one active accountant leave no seat",
       {owner, {"a1", "accountant", false}, {"a2", "accountant", false}, {"a3", "accountant", true}},
       AppRole::accountant, std::nullopt, false},
      {"three inactive accountants leave one",
       {owner, {"a1", "accountant", false}, {"a2", "accountant", false}, {"a3", "accountant", false}},
       AppRole::accountant, std::nullopt, true},
      {"the edited admin is left out of the count", {owner, {"ad", "admin", true}}, AppRole::admin, QString("ad"), true},
      {"leaving out someone else still counts the admin", {owner, {"ad", "admin", true}}, AppRole::admin,
       QString("x"), false},
      {"two active admins: leaving one out still finds the other",
       {owner, {"ad1", "admin", true}, {"ad2", "admin", true}}, AppRole::admin, QString("ad1"), false},
      {"salespeople have no limit", {{"s1", "salesperson", true}, {"s2", "salesperson", true}}, AppRole::salesperson,
       std::nullopt, true},
      {"the owner's seat is the owner's", {owner}, AppRole::owner, std::nullopt, false},
      {"an unknown role text is a salesperson, not an admin", {owner, {"m", "manager", true}}, AppRole::admin,
       std::nullopt, true},
      {"an admin role is exact: 'Admin' is a salesperson", {owner, {"m", "Admin", true}}, AppRole::admin,
       std::nullopt, true},
  };
  for (const auto& c : cases) EXPECT_EQ(roleHasFreeSeat(c.role, c.staff, c.exclude), c.free) << c.name;
}

TEST_F(StaffRulesTest, RoleChoicesMarkTakenSeatsButKeepTheEditedUsersRole) {
  // The accountant is inactive, so the admin seat is taken while the accountant seat is still
  // free.
  const std::vector<Member> staff = {{"o", "owner", true}, {"ad", "admin", true}, {"ac", "accountant", false}};
  const auto add = roleChoices(staff);
  // This has to be an ASSERT: the lines after it index the list, and a shorter list would be read
  // past its end.
  ASSERT_EQ(add.size(), 3u);
  // A taken role stays in the list with a changed label and a false flag instead of being dropped,
  // so the positions hold: admin 0, accountant 1, salesperson 2. The owner role is not offered.
  EXPECT_EQ(add[0], (RoleChoice{AppRole::admin, "Admin (seat taken)", false}));
  EXPECT_EQ(add[1], (RoleChoice{AppRole::accountant, "Accountant", true}));
  EXPECT_EQ(add[2], (RoleChoice{AppRole::salesperson, "Salesperson", true}));
  // Editing the admin: its own seat is free again.
  EXPECT_EQ(roleChoices(staff, QString("ad"), AppRole::admin)[0], (RoleChoice{AppRole::admin, "Admin", true}));
  // An inactive accountant whose seat another active accountant holds keeps its role choosable.
  const std::vector<Member> two = {{"ac1", "accountant", true}, {"ac2", "accountant", false}};
  // Leaving out ac2 does not free the seat, because ac1 is active and still counts. The choice is
  // open only because the third argument names accountant as the role the edited person already
  // has.
  EXPECT_EQ(roleChoices(two, QString("ac2"), AppRole::accountant)[1], (RoleChoice{AppRole::accountant, "Accountant", true}));
  // The same staff and the same exclusion give no free seat here, which shows that the exception
  // for the current role belongs to roleChoices and not to the seat count.
  EXPECT_FALSE(roleHasFreeSeat(AppRole::accountant, two, QString("ac2")));
  EXPECT_EQ(roleTakenLine(AppRole::admin),
            "This shop already has an active Admin. Deactivate them first, or pick a different role.");
}

TEST_F(StaffRulesTest, RowTextsReadTheStoredValues) {
  EXPECT_EQ(staffDisplayName(""), "(no name)");
  EXPECT_EQ(staffDisplayName("Ali"), "Ali");
  // The phone is joined to the role only when there is one. A missing phone and an empty one both
  // leave the bare role with no trailing separator, as the next two lines show.
  EXPECT_EQ(staffRoleLine("salesperson", QString("03001234567")), "Salesperson · 03001234567");
  // An unknown role is shown as stored, with a capital first letter, although the seat rules count
  // the same text as a salesperson. Only an empty role is displayed as Salesperson.
  EXPECT_EQ(staffRoleLine("manager", std::nullopt), "Manager");
  EXPECT_EQ(staffRoleLine("owner", QString("")), "Owner");
  EXPECT_EQ(staffRoleLine("", std::nullopt), "Salesperson");
  EXPECT_TRUE(deleteConfirmBody("").startsWith("This staff member will no longer be able to log in"));
  EXPECT_EQ(deletedMessage(""), "Staff member deleted");
  EXPECT_EQ(deletedMessage("Bilal"), "Bilal deleted");
}

TEST_F(StaffRulesTest, FieldsOfTheStaffSheets) {
  // The name is judged after trimming, so three spaces are as good as nothing, while blanks around
  // a real name do no harm.
  EXPECT_EQ(staffNameError("   "), QString("Required"));
  EXPECT_EQ(staffNameError(" Ali "), std::nullopt);
  const QString needed = "Required - they log in with this number";
  // Every kind of phone fault reads the same: why the number is needed.
  for (const char* bad : {"", "0300123456", "04001234567", "03801234567", "03100000000"})
    EXPECT_EQ(staffPhoneError(bad), needed) << bad;
  // Spaces, a dash and the country code as +92 or 0092 are all accepted, because the number is
  // reduced to its local digits before it is judged.
  for (const char* good : {"03001234567", "0300-1234567", "+92 300 1234567", "0092 300 1234567"})
    EXPECT_EQ(staffPhoneError(good), std::nullopt) << good;
  EXPECT_EQ(staffPasswordError("1234567"), QString("At least 8 characters"));
  EXPECT_EQ(staffPasswordError("12345678"), std::nullopt);
  // Length is measured on the untrimmed text: two blanks, four letters and two blanks make 8 and
  // pass. With three letters the same shape makes 7 and is refused.
  EXPECT_EQ(staffPasswordError("  abcd  "), std::nullopt);  // spaces count
  EXPECT_EQ(staffPasswordError("  abc  "), QString("At least 8 characters"));
}

TEST_F(StaffRulesTest, TheNewLoginBodySendsElevenDigitsAndThePasswordAsTyped) {
  // The name is trimmed and the phone rewritten, but the password keeps its outer blanks; trimming
  // it would store a different password from the one typed. "0092 300 123 4567" loses its spaces
  // and its 0092 becomes a single 0, giving 03001234567.
  const QJsonObject body = createStaffBody("  Bilal Ahmed ", "0092 300 123 4567", " pass word ", AppRole::accountant);
  // QJsonObject keeps its keys sorted, so the compact text has one fixed order whatever order the
  // body was filled in, and it can be compared as a whole.
  EXPECT_EQ(QJsonDocument(body).toJson(QJsonDocument::Compact),
            R"({"full_name":"Bilal Ahmed","password":" pass word ","phone":"03001234567","role":"accountant"})");
  EXPECT_EQ(createStaffBody("A", "92 3001234567", "x", AppRole::salesperson).value("phone"), "03001234567");
  const QJsonObject reset = resetPasswordBody("u7", " new one ");
  // The size check makes an extra key in the body fail, which the two value checks alone would let
  // through.
  EXPECT_EQ(reset.size(), 2);
  EXPECT_EQ(reset.value("user_id"), "u7");
  EXPECT_EQ(reset.value("password"), " new one ");
  // The e-mail is read from the answer only if the answer is an object and the value is a string.
  // A missing key, the number 5 and a bare "ok" each give an empty optional instead of an error.
  EXPECT_EQ(createdLoginEmail(QJsonObject{{"user_id", "u"}, {"email", "p03001234567@staff.local"}}),
            QString("p03001234567@staff.local"));
  EXPECT_EQ(createdLoginEmail(QJsonObject{{"user_id", "u"}}), std::nullopt);
  EXPECT_EQ(createdLoginEmail(QJsonObject{{"email", 5}}), std::nullopt);
  EXPECT_EQ(createdLoginEmail(QJsonValue("ok")), std::nullopt);
}

TEST_F(StaffRulesTest, AFailedStaffCallTellsWhatHappenedAndOnlyUnexpectedOnesAreReported) {
  struct Case {
    const char* name;
    EdgeFunctionError error;
    QString message;
    bool reported;
  };
  const QString unknown = "Something went wrong. Nothing was saved. Please try again.";
  // A known code in the body picks its own text, and 429 reads as busy without any code. 500 and
  // 502 share the server text whatever the body holds, while a 403 with an unlisted code and
  // status 0 fall through to the general text.
  const std::vector<Case> cases = {
      {"phone taken", EdgeFunctionError("conflict", 409, QJsonObject{{"code", "phone_taken"}}),
       "This mobile number is already registered. Sign in instead, or use another number.", false},
      {"weak password", EdgeFunctionError("bad", 400, QJsonObject{{"code", "weak_password"}}),
       "The password must be at least 8 characters.", false},
      {"busy", EdgeFunctionError("slow down", 429, QJsonObject{{"retry_after", 30}}),
       "The server is busy right now. Please try again in a moment.", false},
      {"server", EdgeFunctionError("boom", 500, QJsonValue("Internal")),
       "The server could not complete this. Nothing was saved. Please try again.", true},
      {"gateway", EdgeFunctionError("bad gateway", 502, QJsonValue()),
       "The server could not complete this. Nothing was saved. Please try again.", true},
      {"forbidden, unknown code", EdgeFunctionError("no", 403, QJsonObject{{"code", "forbidden"}}), unknown, true},
      {"never answered", EdgeFunctionError("unreachable", 0, QJsonValue()), unknown, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(describeForUser(c.error).message, c.message) << c.name;
    // An empty summary means there is nothing to report. Text and report come from two separate
    // functions, so each row checks both on the same error to keep them in step.
    EXPECT_EQ(operationFailureSummary(c.error).has_value(), c.reported) << c.name;
  }
}

TEST_F(StaffRulesTest, PasswordChangeChecksRunInOrderAndFallBackToTheLoginEmail) {
  // `problem` is the refusal, or empty when the change may go ahead. `email` is the login to use
  // then, and it stays empty in each row that has a problem.
  struct Case {
    const char* name;
    QString current, next, confirm;
    std::optional<QString> profileEmail, sessionEmail;
    std::optional<QString> problem;
    QString email;
  };
  const std::optional<QString> none;
  const QString tooShort = "Use at least 8 characters.", mismatch = "Passwords do not match.",
                same = "New password must differ from the current one.",
                unavailable = "This account has no sign-in email, so its password cannot be changed here.";
  // The first rows break two rules at once to fix the order: "1234567" is too short and also
  // differs from "x", and the length is what gets named. The later rows fix the e-mail's source:
  // the profile's first, then the session's when the profile's is missing or blank, and a refusal
  // when neither has text.
  const std::vector<Case> cases = {
      {"short beats the mismatch", "old", "1234567", "x", QString("a@b.pk"), none, tooShort, ""},
      {"mismatch beats sameness", "12345678", "12345678", "12345679", QString("a@b.pk"), none, mismatch, ""},
      {"same as current", "12345678", "12345678", "12345678", QString("a@b.pk"), none, same, ""},
      {"a trailing blank makes it differ", "12345678", "12345678 ", "12345678 ", QString("a@b.pk"), none, none,
       "a@b.pk"},
      {"exactly 8 passes with the profile's e-mail", "old pass", "newpass1", "newpass1", QString("a@b.pk"),
       QString("login@x.pk"), none, "a@b.pk"},
      {"no profile e-mail: the session's login", "old pass", "newpass12", "newpass12", none,
       QString("p03001234567@staff.local"), none, "p03001234567@staff.local"},
      {"blank profile e-mail: the session's login", "old pass", "newpass12", "newpass12", QString(" "),
       QString("owner@login.pk"), none, "owner@login.pk"},
      {"neither: said plainly", "old pass", "newpass12", "newpass12", none, QString(""), unavailable, ""},
  };
  for (const auto& c : cases) {
    const PasswordChangePlan plan = planPasswordChange(c.current, c.next, c.confirm, c.profileEmail, c.sessionEmail);
    EXPECT_EQ(plan.problem, c.problem) << c.name;
    EXPECT_EQ(plan.email, c.email) << c.name;
  }
}

TEST_F(StaffRulesTest, AWrongCurrentPasswordIsNamedAndNotReported) {
  const AuthError wrong("Invalid login credentials", "invalid_credentials", 400);
  EXPECT_EQ(passwordChangeFailure(wrong).message, "Current password is incorrect.");
  EXPECT_FALSE(operationFailureSummary(wrong).has_value());
  // The code is empty and the text is in lower case, so recognising a wrong password must not hang
  // on the code alone or on exact capitals.
  EXPECT_EQ(passwordChangeFailure(AuthError("invalid login credentials", "", 400)).message,
            "Current password is incorrect.");
  EXPECT_EQ(passwordChangeFailure(AuthError("Password is too weak", "weak_password", 422)).message,
            "Your session has ended. Please sign in again.");
  // Nothing waits on the device for a later sync, so the offline text must not promise one.
  const QString offline = "No internet, so nothing was changed. Connect to the internet and try again.";
  EXPECT_EQ(passwordChangeFailure(AuthConnectionError("no route")).message, offline);
  EXPECT_EQ(passwordChangeFailure(AuthConnectionError("no route")).fate, WorkFate::notSaved);
  // A socket error outside the sign-in calls gets the same offline text, while an error that the
  // server did answer keeps its own message, as the next check shows.
  EXPECT_EQ(onlineCallFailure(SocketError("refused")).message, offline);
  EXPECT_EQ(onlineCallFailure(EdgeFunctionError("x", 409, QJsonObject{{"code", "phone_taken"}})).message,
            "This mobile number is already registered. Sign in instead, or use another number.");
}

TEST_F(StaffRulesTest, MessagesFollowTheLanguage) {
  LocaleSettings::instance().setLocale(AppLocale::ur);
  // Only the difference from the English text is checked, so the Urdu wording can be edited
  // without touching this test.
  EXPECT_NE(staffPhoneError(""), QString("Required - they log in with this number"));
  // "b" is one character long, so the length check answers first and the missing e-mails are not
  // reached.
  const auto problem = planPasswordChange("a", "b", "b", std::nullopt, std::nullopt).problem;
  // The ASSERT guards the dereference below, since reading an empty optional is undefined.
  ASSERT_TRUE(problem.has_value());
  EXPECT_NE(*problem, QString("Use at least 8 characters."));
}
