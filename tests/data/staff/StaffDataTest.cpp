// The staff writes and checks on a real store: what a switch, a deletion and an edit change on
// the users row and hand to the upload queue, the list the staff screen reads, and the phone
// check that keeps one live user per number in a shop.
#include "data/staff/StaffQueries.h"
#include "data/staff/StaffAccounts.h"
#include "support/Await.h"
#include "support/RepoFixture.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace zanvo;
using namespace zanvo::test;

namespace {

// Gives each test one shop with an owner, an active, a switched-off and a deleted colleague, plus
// a user of another shop, so that a rule about live users or about the shop has a row on either
// side of it.
class StaffDataTest : public RepoFixture {
protected:
  void SetUp() override {
    // The base set-up comes first, as the sign-in and the rows below need its store and backend.
    RepoFixture::SetUp();
    signInToShop("u1", "shop1", "owner");
    addUser("s1", "Bilal", "salesperson", "03001234567", 1);
    addUser("s2", "Hina", "accountant", "03111234567", 0);  // switched off
    // Deleted yet still flagged active, so only deleted_at can keep this user out of the list and
    // free the number.
    addUser("s3", "Gone", "salesperson", "03221234567", 1, "2025-01-01T00:00:00.000Z");
    addUser("x1", "Other shop", "salesperson", "03331234567", 1, QVariant(), "shop2");
    localStore().execute("DELETE FROM ps_crud");  // the queue holds only what a test writes
  }
  static void addUser(const QString& id, const QString& name, const QString& role, const QString& phone, int active,
                      const QVariant& deletedAt = {}, const QString& shop = "shop1") {
    insert("users", {{"id", id}, {"shop_id", shop}, {"role", role}, {"full_name", name}, {"phone", phone},
                     {"is_active", active}, {"deleted_at", deletedAt}, {"updated_at", "2025-01-01T00:00:00.000Z"}});
  }
  // Each queued change as "OP id {changed columns}".
  static QStringList queue() {
    QStringList out;
    // Ordered by id so that the newest change comes last, which the tests rely on when they take
    // the last entry.
    for (const Row& r : rows("SELECT data FROM ps_crud ORDER BY id")) {
      const QJsonObject o = QJsonDocument::fromJson(r.text("data").toUtf8()).object();
      // QJsonObject keeps its keys sorted, so the columns appear alphabetically whatever order the
      // write named them in. The expected strings in the tests follow that order.
      out << o.value("op").toString() + " " + o.value("type").toString() + " " + o.value("id").toString() + " " +
                 QString::fromUtf8(QJsonDocument(o.value("data").toObject()).toJson(QJsonDocument::Compact));
    }
    return out;
  }
  static Row user(const QString& id) { return localStore().get("SELECT * FROM users WHERE id = ?", {id}); }
};

}  // namespace

TEST_F(StaffDataTest, TheListHoldsTheShopsLiveUsersActiveFirst) {
  const auto staff = valueOf(salespersonsProvider);
  QStringList ids;
  for (const auto& s : staff) ids << s.id;
  EXPECT_EQ(ids, (QStringList{"s1", "u1", "s2"}));  // Bilal, Owner One, then the inactive Hina
  EXPECT_FALSE(staff[2].active);
  EXPECT_EQ(staff[0].phone, QString("03001234567"));
}

TEST_F(StaffDataTest, SwitchingWritesTheFlagAndTheTimeAndQueuesExactlyThat) {
  setSalespersonActive("s1", false);
  // The test clock stands still between the write and this call, so the stamped time can be
  // compared exactly.
  const QString t = now();
  EXPECT_EQ(user("s1").integer("is_active"), 0);
  EXPECT_EQ(user("s1").text("updated_at"), t);
  EXPECT_EQ(queue(), QStringList{"PATCH users s1 {\"is_active\":0,\"updated_at\":\"" + t + "\"}"});
  // Moves the clock on by five seconds, so the second change must carry a new time and cannot pass
  // with the first one's.
  clock_->advanceMs(5000);
  setSalespersonActive("s2", true);
  EXPECT_EQ(queue().last(), "PATCH users s2 {\"is_active\":1,\"updated_at\":\"" + now() + "\"}");
  // The list follows: Hina is active now, Bilal is not.
  const auto staff = valueOf(salespersonsProvider);
  // Hina and Owner One are now the active ones, which leaves Bilal last although his name sorts
  // first.
  EXPECT_EQ(staff.back().id, "s1");
}

TEST_F(StaffDataTest, DeletingStampsOneTimeOnBothColumnsKeepsTheRowAndDropsItFromTheList) {
  deleteStaffPermanently("s1");
  const QString t = now();
  const Row row = user("s1");
  EXPECT_EQ(row.integer("is_active"), 0);
  EXPECT_EQ(row.text("deleted_at"), t);
  EXPECT_EQ(row.text("updated_at"), t);
  // A deletion is queued as a PATCH of three columns, not as a DELETE, so the server is sent an
  // update of the row and not its removal.
  EXPECT_EQ(queue(), QStringList{"PATCH users s1 {\"deleted_at\":\"" + t + "\",\"is_active\":0,\"updated_at\":\"" + t +
                                 "\"}"});
  for (const auto& s : valueOf(salespersonsProvider)) EXPECT_NE(s.id, "s1");
  // Nothing else of the user is touched: their sales keep pointing at the row.
  EXPECT_EQ(row.text("full_name"), "Bilal");
}

TEST_F(StaffDataTest, TheEditStoresTheNormalisedPhoneAndTheRoleName) {
  // The spaces and the dash go and the +92 prefix becomes a leading 0, so "+92 300-765 4321" is
  // stored as 03007654321.
  updateStaffMember("s1", "Bilal Ahmed", "+92 300-765 4321", AppRole::admin);
  const Row row = user("s1");
  EXPECT_EQ(row.text("full_name"), "Bilal Ahmed");
  EXPECT_EQ(row.text("phone"), "03007654321");
  EXPECT_EQ(row.text("role"), "admin");
  EXPECT_EQ(row.text("updated_at"), now());
  // Four columns changed in a single queued entry, so the edit is uploaded as one change.
  EXPECT_EQ(queue().size(), 1);
}

TEST_F(StaffDataTest, APhoneIsTakenByLiveColleaguesOnlyOfTheSameShop) {
  struct Case {
    const char* name;
    QString userId, phone;
    bool taken;
  };
  // The user id is the person who would get the number, and that person's own row does not count:
  // 03001234567 is taken for u1 because s1 has it, but free for s1.
  const std::vector<Case> cases = {
      {"an active colleague's number", "u1", "03001234567", true},
      {"typed with a dash and a prefix", "u1", "+92 300-1234567", true},
      {"a disabled colleague's number still counts", "u1", "0311-1234567", true},
      {"a deleted colleague's number is free", "u1", "03221234567", false},
      {"another shop's number is not this shop's business", "u1", "03331234567", false},
      {"one's own number", "s1", "03001234567", false},
      {"a new number", "s1", "03451234567", false},
  };
  for (const auto& c : cases) EXPECT_EQ(phoneUsedByAnotherUser(c.userId, c.phone), c.taken) << c.name;
}

TEST_F(StaffDataTest, TheProfileSaveStoresTheDashedPhoneInCanonicalForm) {
  updateMyProfile("Owner Two", "0300-1112223", "u1");
  EXPECT_EQ(user("u1").text("phone"), "03001112223");
  EXPECT_EQ(user("u1").text("full_name"), "Owner Two");
  // The check compares that stored form.
  EXPECT_TRUE(phoneUsedByAnotherUser("s1", "0300 1112223"));
}

TEST_F(StaffDataTest, StaffCallsGoToTheBackendWithTheirBodies) {
  std::vector<std::pair<QString, QJsonObject>> calls;
  // The parameters are taken by value because a coroutine keeps its own copies of them, while
  // references could outlast the caller's arguments.
  backend_->onFunction = [&](QString name, QJsonObject body) -> QCoro::Task<QJsonValue> {
    calls.emplace_back(name, body);
    if (name == "create-staff-user") co_return QJsonObject{{"user_id", "n1"}, {"email", "p03451234567@staff.local"}};
    co_return QJsonObject{{"ok", true}};
  };
  const QJsonObject body{{"full_name", "Sara"}, {"password", "12345678"}, {"phone", "03451234567"}, {"role", "salesperson"}};
  // The result is the email from the reply, the login the new user will have, and not the user_id.
  EXPECT_EQ(await(createStaffUser(body)), QString("p03451234567@staff.local"));
  await(resetStaffPassword(QJsonObject{{"user_id", "s1"}, {"password", "abcdefgh"}}));
  // An assertion that ends the test, because the lines below index both calls.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].first, "create-staff-user");
  EXPECT_EQ(calls[0].second, body);
  EXPECT_EQ(calls[1].first, "reset-staff-password");
  // No local row: the new user arrives by sync.
  EXPECT_TRUE(rows("SELECT id FROM users WHERE id = 'n1'").empty());
  EXPECT_TRUE(queue().isEmpty());
}

TEST_F(StaffDataTest, ThePasswordChangeSignsInAgainThenUpdates) {
  QStringList steps;
  backend_->onSignIn = [&](QString email, QString password) -> QCoro::Task<AuthSession> {
    steps << "sign in " + email + " " + password;
    // Returns a copy of the current session, so the test must still be signed in when the password
    // is changed.
    co_return *backend_->session;
  };
  backend_->session->user.email = "p03001234567@owner.local";
  EXPECT_EQ(sessionLoginEmail(), QString("p03001234567@owner.local"));
  await(changeMyPassword("p03001234567@owner.local", "old pass", "new pass"));
  // Exactly one sign-in, made with the old password: that is how the current password is proved
  // before the change.
  EXPECT_EQ(steps, QStringList{"sign in p03001234567@owner.local old pass"});
  // The local data stays: a re-authentication is not a fresh sign-in.
  EXPECT_FALSE(rows("SELECT id FROM users").empty());
  // Cleared only at the end, since the sign-in handler above dereferences the session. Without a
  // session there is no login email, and the result is nullopt, not an empty string.
  backend_->session.reset();
  EXPECT_EQ(sessionLoginEmail(), std::nullopt);
}
