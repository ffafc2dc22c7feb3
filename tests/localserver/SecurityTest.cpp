// The local backend's access rules under attack: removed staff, revoked sessions, the
// role-to-permission table on writes, other shops' rows and filters smuggled in a body.
#include "support/LocalServerProcess.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <gtest/gtest.h>
#include <functional>
#include <map>

using zanvo::test::LocalServerProcess;

namespace {

// Runs a nested event loop on this thread for `ms` milliseconds. The replies of Stream deliver
// their signals only while an event loop runs here, so a plain sleep would let the time pass
// without a line arriving.
void spin(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// The sync stream of one session, read as it arrives; knows when the server ended it.
class Stream {
public:
  // Opens the stream with one POST and returns before any answer has come. `messages` and `ended`
  // change only later, while waitUntil() runs the event loop, so a test has to wait before it
  // looks at either.
  Stream(LocalServerProcess& server, const QString& token, const QJsonArray& buckets = {}) {
    QNetworkRequest req(QUrl(server.baseUrl() + "/sync/stream"));
    req.setRawHeader("Authorization", "Token " + token.toUtf8());
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    const QJsonObject body{{"buckets", buckets}, {"include_checksum", true}, {"raw_data", true},
                           {"client_id", "security-test"}, {"parameters", QJsonObject{}}};
    reply_ = nam_.post(req, QJsonDocument(body).toJson(QJsonDocument::Compact));
    // Both handlers capture `this`, so the object must stay at one address as long as the reply
    // can signal. A test that needs a new stream makes a new object instead of reusing the old
    // one.
    QObject::connect(reply_, &QNetworkReply::readyRead, [this] { take(); });
    QObject::connect(reply_, &QNetworkReply::finished, [this] {
      // Reads what is left before `ended` is set, so a test that sees `ended` also has the last
      // complete lines in `messages`.
      take();
      ended = true;
    });
  }
  ~Stream() {
    // abort() emits finished(), which runs the handler above while `buffer_` and `messages` still
    // exist. A stream that has already ended is not aborted again.
    if (!ended) reply_->abort();
    reply_->deleteLater();
  }
  // Gives 0 until the response headers are in, because the attribute is then an invalid QVariant.
  // Read it after `ended` or after a first message.
  int status() const { return reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); }
  // Checks `done` about every 20 ms and stops early once it holds. The condition is evaluated once
  // more after the deadline, so something that arrived during the last spin still counts. The
  // default limit is three minutes.
  bool waitUntil(const std::function<bool()>& done, int ms = 180000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) spin(20);
    return done();
  }
  // Index of the first message at or after `from` that has a `checkpoint_complete` key, or -1. The
  // tests wait for it to be 0 or more, which means that a whole checkpoint has been delivered and
  // puts() can be judged.
  int completeAt(int from = 0) {
    for (int i = from; i < int(messages.size()); ++i)
      if (messages[i].contains("checkpoint_complete")) return i;
    return -1;
  }
  // Every PUT (type/id -> row) of a shop's or user's bucket delivered so far.
  std::map<QString, QJsonObject> puts() const {
    // Keyed by type and id, so when a row is sent twice the later version replaces the earlier
    // one. Operations other than PUT are skipped and take nothing out: a row that was once
    // delivered stays in the result.
    std::map<QString, QJsonObject> out;
    // Messages without a `data` object, such as checkpoints, need no check of their own: Qt turns
    // the missing keys into empty objects and arrays, and the inner loop does not run.
    for (const auto& m : messages)
      for (const auto& v : m["data"].toObject()["data"].toArray()) {
        const QJsonObject op = v.toObject();
        // Rows of `global_data[]` are left out, so the size of the result counts shop and user
        // rows only. The row itself arrives as a string holding JSON, which is why `data` is
        // parsed a second time.
        if (op["op"] == "PUT" && m["data"].toObject()["bucket"] != "global_data[]")
          out[op["object_type"].toString() + "/" + op["object_id"].toString()] =
              QJsonDocument::fromJson(op["data"].toString().toUtf8()).object();
      }
    return out;
  }
  std::vector<QJsonObject> messages;
  bool ended = false;

private:
  // Splits the stream into lines, one JSON object each. A network read can end in the middle of a
  // line, so only text up to a newline is parsed and the rest waits in `buffer_`. Reading
  // `{"a":1}`, a newline and `{"b"` finds the newline at 7, adds one message, removes 8 bytes and
  // keeps `{"b"` for the next call. A line that is not a JSON object adds an empty one.
  void take() {
    buffer_ += reply_->readAll();
    int nl;
    while ((nl = buffer_.indexOf('\n')) >= 0) {
      messages.push_back(QJsonDocument::fromJson(buffer_.left(nl)).object());
      buffer_.remove(0, nl + 1);
    }
  }
  QNetworkAccessManager nam_;
  QNetworkReply* reply_;
  QByteArray buffer_;
};

class SecurityTest : public ::testing::Test {
protected:
  using Session = LocalServerProcess::Session;
  using Response = LocalServerProcess::Response;

  // Every test starts a demo server of its own, so changes to accounts, prices or sales do not
  // reach the next test. The shop id is read with the owner's token, hence after the sign-in. A
  // failed ASSERT here keeps the test body from running.
  void SetUp() override {
    ASSERT_TRUE(server.start({.demo = true})) << server.log().toStdString();
    owner = server.signIn(LocalServerProcess::kDemoOwnerEmail, LocalServerProcess::kDemoOwnerPassword);
    sales = server.signIn(LocalServerProcess::kDemoSalesPhone, LocalServerProcess::kDemoSalesPassword);
    ASSERT_TRUE(owner.ok() && sales.ok());
    shop = rows("/rest/v1/shops?select=id", owner.accessToken).at(0).toObject()["id"].toString();
  }

  // Also expects status 200, so an empty array means that the request was accepted and no row was
  // visible. An error body is an object and would give an empty array too, but the status check
  // reports it. It is an EXPECT because ASSERT cannot be used in a function that returns a value.
  QJsonArray rows(const QString& pathAndQuery, const QString& token) {
    auto r = server.get(pathAndQuery, token);
    EXPECT_EQ(r.status, 200) << pathAndQuery.toStdString() << ": " << r.body.toStdString();
    return r.json().array();
  }
  Response patch(const QString& pathAndQuery, const QJsonObject& body, const QString& token) {
    return server.request("PATCH", pathAndQuery, QJsonDocument(body).toJson(QJsonDocument::Compact), token);
  }
  // Passes no access token, so the answer depends on the refresh token alone. Tests use it to tell
  // whether a session can still be renewed, apart from whether its access token still works.
  Response refresh(const Session& s) {
    return server.post("/auth/v1/token?grant_type=refresh_token", {{"refresh_token", s.refreshToken}});
  }
  // A staff account made by the owner, signed in.
  Session staff(const QString& name, const QString& phone, const QString& role) {
    // The password is the same for every account made here, which lets a test open a second
    // session for the same phone with "Counter12". Callers give each account a different phone and
    // check ok() on the result.
    auto r = server.function("create-staff-user",
                             {{"full_name", name}, {"phone", phone}, {"role", role}, {"password", "Counter12"}},
                             owner.accessToken);
    EXPECT_EQ(r.status, 200) << r.body.toStdString();
    return server.signIn(r.object()["email"].toString(), "Counter12");
  }

  LocalServerProcess server;
  Session owner, sales;
  QString shop;
};

TEST_F(SecurityTest, DeactivatedOrRemovedStaffKeepOnlyTheirOwnRow) {
  struct Case {
    const char* what;
    QJsonObject change;
  };
  // The same switch-off in three forms: the number 0, 0 together with a deletion time, and a JSON
  // false. All of them must lead to the same outcome below.
  const std::vector<Case> cases = {
      {"deactivated", {{"is_active", 0}}},
      {"removed", {{"is_active", 0}, {"deleted_at", "2025-03-01T10:00:00.000Z"}}},
      {"deactivated with a boolean", {{"is_active", false}}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The counter supplies the last digit, so the cases use 03450000000, 03450000001 and
    // 03450000002. One digit is enough for up to ten cases; an eleventh would make the number
    // longer.
    const Session s = staff("Temp", QStringLiteral("0345000000%1").arg(n++), "salesperson");
    ASSERT_TRUE(s.ok());
    // Shows that the account could read products before the change. Without this, the empty lists
    // below could have another cause.
    ASSERT_FALSE(rows("/rest/v1/products?select=id", s.accessToken).isEmpty());
    ASSERT_EQ(patch("/rest/v1/users?id=eq." + s.userId, c.change, owner.accessToken).status, 204);

    // The old access token is still answered with 200, which rows() checks, but the shop's data is
    // filtered out. This differs from a signed-out session, which gets 401.
    EXPECT_TRUE(rows("/rest/v1/products?select=id", s.accessToken).isEmpty());
    EXPECT_TRUE(rows("/rest/v1/shops?select=id", s.accessToken).isEmpty());
    const QJsonArray users = rows("/rest/v1/users?select=id,is_active", s.accessToken);
    ASSERT_EQ(users.size(), 1);  // their own row, for the account-disabled screen
    EXPECT_EQ(users[0].toObject()["id"].toString(), s.userId);
    EXPECT_EQ(users[0].toObject()["is_active"].toInt(), 0);
    // Writing is refused as well as reading. 42501 is PostgreSQL's code for insufficient
    // privilege.
    EXPECT_EQ(server.upsert("customers", {{"shop_id", shop}, {"name", "X"}}, s.accessToken).object()["code"], "42501");
    auto r = refresh(s);
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(r.object()["error_code"].toString(), "refresh_token_not_found");
    // The control: the owner still sees products, so the empty lists above come from the account's
    // state and not from missing data.
    EXPECT_FALSE(rows("/rest/v1/products?select=id", owner.accessToken).isEmpty());
  }
}

TEST_F(SecurityTest, SignOutPasswordChangeAndResetEndSessions) {
  struct Case {
    const char* what;
    std::function<void(const Session& acting, const Session& other)> act;
    bool actingSurvives;
    bool otherSurvives;
  };
  // Each case acts on two sessions of one account and states which of them must outlive the
  // action. With scope local, for example, the acting session must fail and the other must go on
  // working; scope others is the reverse.
  const std::vector<Case> cases = {
      {"sign-out without a scope (global)",
       [&](const Session& a, const Session&) { server.request("POST", "/auth/v1/logout", {}, a.accessToken); }, false, false},
      {"sign-out, scope global",
       [&](const Session& a, const Session&) { server.request("POST", "/auth/v1/logout?scope=global", {}, a.accessToken); }, false, false},
      {"sign-out, scope local",
       [&](const Session& a, const Session&) { server.request("POST", "/auth/v1/logout?scope=local", {}, a.accessToken); }, false, true},
      {"sign-out, scope others",
       [&](const Session& a, const Session&) { server.request("POST", "/auth/v1/logout?scope=others", {}, a.accessToken); }, true, false},
      {"own password change", [&](const Session& a, const Session&) {
         // An ASSERT inside a lambda leaves only the lambda. The failure is recorded, and the
         // session checks of this case still run.
         ASSERT_EQ(server.request("PUT", "/auth/v1/user", R"({"password":"Another99"})", a.accessToken).status, 200);
       }, true, false},
      {"password reset by the owner", [&](const Session& a, const Session&) {
         ASSERT_EQ(server.function("reset-staff-password", {{"user_id", a.userId}, {"password", "Fresh1234"}}, owner.accessToken).status, 200);
       }, false, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString phone = QStringLiteral("0346000000%1").arg(n++);
    const Session acting = staff("Temp", phone, "accountant");
    ASSERT_TRUE(acting.ok());
    // The second session has to be opened before the action runs, because two of the cases replace
    // the password and "Counter12" would then no longer be the right one.
    const Session other = server.signIn(phone, "Counter12");
    ASSERT_TRUE(other.ok());
    c.act(acting, other);
    // Both tokens of both sessions are tried. A surviving session gets 200 twice; an ended one
    // gets 401 for its access token and 400 for its refresh token. Checking just one would miss a
    // session that is closed on one path and open on the other.
    for (const auto& [s, survives] : {std::pair{acting, c.actingSurvives}, std::pair{other, c.otherSurvives}}) {
      EXPECT_EQ(server.get("/rest/v1/products?select=id&limit=1", s.accessToken).status, survives ? 200 : 401);
      EXPECT_EQ(refresh(s).status, survives ? 200 : 400);
    }
  }
}

TEST_F(SecurityTest, OpenSyncStreamClosesWhenTheUserIsDeactivatedAndThenCarriesOnlyTheirRow) {
  // Held by pointer because the test goes through several streams with one token, and each
  // assignment below closes the previous one.
  auto stream = std::make_unique<Stream>(server, sales.accessToken);
  ASSERT_TRUE(stream->waitUntil([&] { return stream->completeAt() >= 0; })) << server.log().toStdString();
  ASSERT_EQ(patch("/rest/v1/users?id=eq." + sales.userId, {{"is_active", 0}}, owner.accessToken).status, 204);
  // Written by the owner after the switch-off, so it must not reach the open stream. The same row
  // is looked for again at the end, once the account is back on.
  ASSERT_EQ(server.upsert("categories", {{"id", "after-deactivation"}, {"shop_id", shop}, {"name", "Secret"}},
                          owner.accessToken).status, 201);
  EXPECT_TRUE(stream->waitUntil([&] { return stream->ended; }));
  EXPECT_FALSE(stream->puts().count("categories/after-deactivation"));

  // Back again with the same token: only the user's own row, with checksums that add up.
  stream = std::make_unique<Stream>(server, sales.accessToken);
  ASSERT_TRUE(stream->waitUntil([&] { return stream->completeAt() >= 0; }));
  const auto puts = stream->puts();
  // puts() leaves out `global_data[]`, so a size of 1 means that no shop row came along with the
  // user's own.
  ASSERT_EQ(puts.size(), 1u) << "only the user's row";
  ASSERT_TRUE(puts.count("users/" + sales.userId));
  EXPECT_EQ(puts.at("users/" + sales.userId)["is_active"].toInt(), 0);
  // Relies on the first line of a stream being the checkpoint, which lists each bucket with its
  // expected checksum.
  const QJsonArray buckets = stream->messages[0]["checkpoint"].toObject()["buckets"].toArray();
  ASSERT_EQ(buckets.size(), 2);
  for (const auto& b : buckets) {
    const QString name = b.toObject()["bucket"].toString();
    EXPECT_FALSE(name.startsWith("shop_data")) << name.toStdString();
    // Adds up the checksums of all operations in the bucket, not just PUTs, and lets the sum wrap
    // at 32 bits: 4294967295 + 2 becomes 1. Both sides are then compared as signed 32-bit values,
    // so -1 and 4294967295 count as the same checksum.
    quint32 sum = 0;
    for (const auto& m : stream->messages)
      if (m["data"].toObject()["bucket"] == name)
        for (const auto& op : m["data"].toObject()["data"].toArray()) sum += quint32(op.toObject()["checksum"].toInteger());
    EXPECT_EQ(qint32(sum), qint32(b.toObject()["checksum"].toInteger())) << name.toStdString();
  }

  // Turned back on: this stream ends too, and the next one carries the shop again.
  ASSERT_EQ(patch("/rest/v1/users?id=eq." + sales.userId, {{"is_active", 1}}, owner.accessToken).status, 204);
  EXPECT_TRUE(stream->waitUntil([&] { return stream->ended; }));
  stream = std::make_unique<Stream>(server, sales.accessToken);
  ASSERT_TRUE(stream->waitUntil([&] { return stream->completeAt() >= 0; }));
  // The row written while the account was off arrives now, so it had been withheld and not lost.
  EXPECT_TRUE(stream->puts().count("categories/after-deactivation"));

  // Signing out ends the open stream at once, and a new one is refused.
  server.request("POST", "/auth/v1/logout", {}, sales.accessToken);
  EXPECT_TRUE(stream->waitUntil([&] { return stream->ended; }));
  Stream refused(server, sales.accessToken);
  // A refused request finishes as well, so waiting for `ended` covers it, and the status is known
  // by then.
  ASSERT_TRUE(refused.waitUntil([&] { return refused.ended; }));
  EXPECT_EQ(refused.status(), 401);
}

TEST_F(SecurityTest, WritesFollowTheProgramsPermissionTable) {
  const Session admin = staff("Adeel", "03451110001", "admin");
  const Session accountant = staff("Saima", "03451110002", "accountant");
  ASSERT_TRUE(admin.ok() && accountant.ok());
  // Fetches the product and its variants in one request. The price read here is the base for the
  // admin's change in the table and for the check after it.
  const QJsonObject product = rows("/rest/v1/products?select=id,product_variants(id,selling_price)&name=eq.Cooking%20Oil",
                                   owner.accessToken).at(0).toObject();
  const QString productId = product["id"].toString();
  const QString variantId = product["product_variants"].toArray().at(0).toObject()["id"].toString();
  const double price = product["product_variants"].toArray().at(0).toObject()["selling_price"].toDouble();
  const QString ownerId = owner.userId;
  // One sale by the owner and one by the salesperson, each written with its seller's own token.
  // The refund cases differ mainly in which of the two they name as `original_sale_id`.
  ASSERT_EQ(server.upsert("sales", {{"id", "owners-sale"}, {"shop_id", shop}, {"salesperson_id", ownerId}, {"is_return", 0}},
                          owner.accessToken).status, 201);
  ASSERT_EQ(server.upsert("sales", {{"id", "ali-sale"}, {"shop_id", shop}, {"salesperson_id", sales.userId}, {"is_return", 0}},
                          sales.accessToken).status, 201);

  // One request and its expected answer. `who` points to a session that lives through the whole
  // test, and an empty `body` is sent as no bytes at all, not as `{}`.
  struct Case {
    const char* what;
    const Session* who;
    QByteArray verb;
    QString path;
    QJsonObject body;
    int status;
    const char* code;  // "" when the write goes through
  };
  const QString variant = "/rest/v1/product_variants?id=eq." + variantId;
  const QString prod = "/rest/v1/products?id=eq." + productId;
  const QString ownerRow = "/rest/v1/users?id=eq." + ownerId;
  const QString salesRow = "/rest/v1/users?id=eq." + sales.userId;
  // The cases run in order against one database, and accepted changes stay, so a new case must not
  // switch off or demote an account that later ones use. 403 means the role may not do it; 409
  // with 23505, PostgreSQL's unique violation, means the role may, but the phone is taken. "+92
  // 300 1112222" must collide with 03001112222, so the two spellings count as one number. The
  // staff functions answer "forbidden" instead of an SQL code.
  const std::vector<Case> cases = {
      {"salesperson changes a price", &sales, "PATCH", variant, {{"selling_price", 1}}, 403, "42501"},
      {"salesperson changes a weighed rate", &sales, "PATCH", prod, {{"current_rate_per_unit", 1}}, 403, "42501"},
      {"salesperson archives a product", &sales, "PATCH", prod, {{"deleted_at", "2025-01-01T00:00:00Z"}}, 403, "42501"},
      {"salesperson deletes a product", &sales, "DELETE", prod, {}, 403, "42501"},
      {"salesperson renames the owner", &sales, "PATCH", ownerRow, {{"full_name", "Ali the Owner"}}, 403, "42501"},
      {"salesperson moves the owner's phone", &sales, "PATCH", ownerRow, {{"phone", "03009990000"}}, 403, "42501"},
      {"salesperson changes their phone", &sales, "PATCH", salesRow, {{"phone", "03009990001"}}, 403, "42501"},
      {"accountant takes the owner's phone", &accountant, "PATCH", "/rest/v1/users?id=eq." + accountant.userId,
       {{"phone", "03001112222"}}, 409, "23505"},
      {"accountant takes it in another form", &accountant, "PATCH", "/rest/v1/users?id=eq." + accountant.userId,
       {{"phone", "+92 300 1112222"}}, 409, "23505"},
      {"salesperson makes themself admin", &sales, "PATCH", salesRow, {{"role", "admin"}}, 403, "42501"},
      {"accountant makes themself admin", &accountant, "PATCH", "/rest/v1/users?id=eq." + accountant.userId,
       {{"role", "admin"}}, 403, "42501"},
      {"admin switches a salesperson off", &admin, "PATCH", salesRow, {{"is_active", 0}}, 403, "42501"},
      {"admin removes a salesperson", &admin, "PATCH", salesRow,
       {{"is_active", 0}, {"deleted_at", "2025-01-01T00:00:00Z"}}, 403, "42501"},
      {"admin makes a salesperson accountant", &admin, "PATCH", salesRow, {{"role", "accountant"}}, 403, "42501"},
      {"owner steps down to admin", &owner, "PATCH", ownerRow, {{"role", "admin"}}, 403, "42501"},
      {"salesperson renames themself", &sales, "PATCH", salesRow, {{"full_name", "Ali R."}}, 403, "42501"},
      {"accountant renames themself", &accountant, "PATCH", "/rest/v1/users?id=eq." + accountant.userId,
       {{"full_name", "Saima B."}}, 204, ""},
      {"salesperson refunds the owner's sale", &sales, "POST", "/rest/v1/sales",
       {{"shop_id", shop}, {"is_return", 1}, {"original_sale_id", "owners-sale"}, {"salesperson_id", sales.userId}}, 403, "42501"},
      {"salesperson marks the owner's sale refunded", &sales, "PATCH", "/rest/v1/sales?id=eq.owners-sale",
       {{"refunded_at", "2025-01-01T00:00:00Z"}}, 403, "42501"},
      {"salesperson refunds their own sale", &sales, "POST", "/rest/v1/sales",
       {{"shop_id", shop}, {"is_return", 1}, {"original_sale_id", "ali-sale"}, {"salesperson_id", sales.userId}}, 201, ""},
      {"salesperson adds a customer", &sales, "POST", "/rest/v1/customers", {{"shop_id", shop}, {"name", "Bilal"}}, 201, ""},
      {"salesperson records an expense", &sales, "POST", "/rest/v1/expenses", {{"shop_id", shop}, {"amount", 50}}, 403, "42501"},
      {"accountant records an expense", &accountant, "POST", "/rest/v1/expenses", {{"shop_id", shop}, {"amount", 50}}, 201, ""},
      {"accountant makes a sale", &accountant, "POST", "/rest/v1/sales", {{"shop_id", shop}, {"is_return", 0}}, 403, "42501"},
      {"accountant changes a price", &accountant, "PATCH", variant, {{"selling_price", 1}}, 403, "42501"},
      {"accountant changes shop settings", &accountant, "PATCH", "/rest/v1/shops?id=eq." + shop, {{"city", "Multan"}}, 403, "42501"},
      {"admin changes shop settings", &admin, "PATCH", "/rest/v1/shops?id=eq." + shop, {{"city", "Multan"}}, 204, ""},
      {"admin hands the shop to themself", &admin, "PATCH", "/rest/v1/shops?id=eq." + shop, {{"owner_user_id", admin.userId}}, 403, "42501"},
      {"admin renames a salesperson", &admin, "PATCH", salesRow, {{"full_name", "X"}}, 403, "42501"},
      {"admin changes a price", &admin, "PATCH", variant, {{"selling_price", price + 10}}, 204, ""},
      {"admin adds staff", &admin, "POST", "/functions/v1/create-staff-user",
       {{"full_name", "Extra"}, {"phone", "03451110009"}, {"role", "admin"}, {"password", "Counter12"}}, 403, "forbidden"},
      {"admin resets a salesperson's password", &admin, "POST", "/functions/v1/reset-staff-password",
       {{"user_id", sales.userId}, {"password", "Taken1234"}}, 403, "forbidden"},
      {"owner makes a second owner", &owner, "PATCH", salesRow, {{"role", "owner"}}, 403, "42501"},
      {"owner gives a salesperson the admin's phone", &owner, "PATCH", salesRow, {{"phone", "03451110001"}}, 409, "23505"},
      {"owner renames a salesperson", &owner, "PATCH", salesRow, {{"full_name", "Ali Raza"}}, 204, ""},
  };
  for (const auto& c : cases) {
    auto r = server.request(c.verb, c.path, c.body.isEmpty() ? QByteArray() : QJsonDocument(c.body).toJson(QJsonDocument::Compact),
                            c.who->accessToken);
    // An EXPECT, so one wrong row of the table does not hide the results of the others.
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body.toStdString();
    if (*c.code) {
      EXPECT_EQ(r.object()["code"].toString(), c.code) << c.what;
    }
  }
  // The refused writes left the rows as they were.
  const QJsonObject v = rows("/rest/v1/product_variants?select=selling_price&id=eq." + variantId, owner.accessToken).at(0).toObject();
  // The expected price is the admin's accepted change, not the starting one: a price of 500 would
  // have to read 510 here.
  EXPECT_EQ(v["selling_price"].toDouble(), price + 10);
  const QJsonObject o = rows("/rest/v1/users?select=full_name,phone&id=eq." + ownerId, owner.accessToken).at(0).toObject();
  EXPECT_EQ(o["phone"].toString(), "03001112222");
  EXPECT_EQ(o["full_name"].toString(), "Muhammad Usman");
  EXPECT_EQ(rows("/rest/v1/products?select=id&id=eq." + productId, owner.accessToken).size(), 1);
  // The owner's phone still signs in the owner.
  EXPECT_EQ(server.signIn("03001112222", LocalServerProcess::kDemoOwnerPassword).userId, ownerId);
}

TEST_F(SecurityTest, UpdatesAndDeletesNeverFindAnotherShopsRows) {
  auto r = server.function("signup-shop", {{"password", "Secret123"}, {"owner_name", "Hina"}, {"owner_phone", "03215556666"},
                                           {"owner_cnic", "42101-7654321-2"}, {"business_name", "Hina Pharmacy"},
                                           {"business_type", "pharmacy"}});
  ASSERT_EQ(r.status, 200) << r.body.toStdString();
  // The new owner's account belongs to a different shop, and all probes below are sent with its
  // token.
  const Session other = server.signIn(r.object()["login_email"].toString(), "Secret123");
  ASSERT_TRUE(other.ok());
  // Filters that match a row of the demo shop, and the same filters matching nothing.
  const std::vector<std::pair<QString, QString>> probes = {
      {"/rest/v1/users?phone=eq.03001112222", "/rest/v1/users?phone=eq.03001119999"},
      {"/rest/v1/users?cnic=eq.35202-1234567-1", "/rest/v1/users?cnic=eq.35202-0000000-0"},
      {"/rest/v1/products?name=eq.Cooking%20Oil", "/rest/v1/products?name=eq.Nothing%20Here"},
  };
  // Both requests must get the same status and the same body. A difference would tell the caller
  // that a phone, CNIC or product exists in some other shop.
  for (const auto& [hit, miss] : probes) {
    for (const QByteArray verb : {"PATCH", "DELETE"}) {
      // `{}` is valid JSON that changes no column, so a PATCH is judged by its filter alone.
      // DELETE carries no body.
      const QByteArray body = verb == "PATCH" ? "{}" : "";
      auto a = server.request(verb, hit, body, other.accessToken);
      auto b = server.request(verb, miss, body, other.accessToken);
      EXPECT_EQ(a.status, b.status) << verb.constData() << " " << hit.toStdString() << ": " << a.body.toStdString();
      EXPECT_EQ(a.body, b.body) << hit.toStdString();
      EXPECT_EQ(a.status, 204);
    }
  }
  // Equal answers do not prove that nothing happened, so the owner checks that the product and the
  // account are still there after the DELETEs.
  EXPECT_EQ(rows("/rest/v1/products?select=id&name=eq.Cooking%20Oil", owner.accessToken).size(), 1);
  EXPECT_EQ(rows("/rest/v1/users?select=id&phone=eq.03001112222", owner.accessToken).size(), 1);
}

TEST_F(SecurityTest, AFormEncodedBodyIsNeverAFilter) {
  // Vendor links: the rows the program deletes.
  const QString product = rows("/rest/v1/products?select=id&name=eq.Cooking%20Oil", owner.accessToken).at(0).toObject()["id"].toString();
  QStringList links;
  for (const char* name : {"Bilal Traders", "Kamran & Sons"}) {
    // `links` keeps the ids of the link rows only. The vendor is written first because the link
    // row refers to its id.
    const QString vendor = QUuid::createUuid().toString(QUuid::WithoutBraces);
    links << QUuid::createUuid().toString(QUuid::WithoutBraces);
    ASSERT_EQ(server.upsert("vendors", {{"id", vendor}, {"shop_id", shop}, {"name", name}}, owner.accessToken).status, 201);
    ASSERT_EQ(server.upsert("product_vendors", {{"id", links.back()}, {"shop_id", shop}, {"product_id", product}, {"vendor_id", vendor}},
                            owner.accessToken).status, 201);
  }
  // The URL has no filter, and the body, if read as form parameters, would match every link. The
  // request must be refused with 21000, PostgreSQL's cardinality violation, and not run on all
  // rows.
  auto r = server.request("DELETE", "/rest/v1/product_vendors", "id=not.is.null", owner.accessToken,
                          {{"Content-Type", "application/x-www-form-urlencoded"}});
  EXPECT_EQ(r.status, 400) << r.body.toStdString();
  EXPECT_EQ(r.object()["code"].toString(), "21000");
  // A filter in the query string still works, and the body does not widen it.
  auto one = server.request("PATCH", "/rest/v1/product_vendors?id=eq." + links[0], "created_at=x&id=not.is.null", owner.accessToken,
                            {{"Content-Type", "application/x-www-form-urlencoded"}});
  EXPECT_EQ(one.status, 400);  // not JSON
  // Both links are still there, which covers the refused DELETE as well as the refused PATCH.
  EXPECT_EQ(rows("/rest/v1/product_vendors?select=id&id=in.(" + links.join(',') + ")", owner.accessToken).size(), 2);
  // The query string names one link while the body would match both. Success here must remove
  // links[0] and nothing else.
  EXPECT_EQ(server.request("DELETE", "/rest/v1/product_vendors?id=eq." + links[0], "id=not.is.null", owner.accessToken,
                           {{"Content-Type", "application/x-www-form-urlencoded"}}).status, 204);
  const QJsonArray left = rows("/rest/v1/product_vendors?select=id&id=in.(" + links.join(',') + ")", owner.accessToken);
  ASSERT_EQ(left.size(), 1);
  // The survivor has to be the link that the query string did not name; a count of one alone would
  // not show which was deleted.
  EXPECT_EQ(left.at(0).toObject()["id"].toString(), links[1]);
}

}  // namespace
