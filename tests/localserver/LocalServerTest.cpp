// End-to-end checks of the local backend binary over HTTP.
#include "Store.h"
#include "support/LocalServerProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QEventLoop>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrlQuery>
#include <sqlite3.h>
#include <gtest/gtest.h>
#include <functional>

using zanvo::test::LocalServerProcess;

namespace {

// Percent-encodes one filter value as UTF-8, so that spaces, brackets, commas and quotes survive
// in a query string: "Rice (loose)" becomes Rice%20%28loose%29. Use it on values alone, since it
// would also escape the & and = that hold a query together.
QString enc(const QString& v) { return QString::fromUtf8(QUrl::toPercentEncoding(v)); }

// Each TEST_F gets a new fixture object, and so its own server process started with the demo data.
// The helpers below return values, so they can't use ASSERT_*, which needs a void function: a
// failed EXPECT in them is recorded and the test carries on.
class LocalServerTest : public ::testing::Test {
protected:
  // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a server that
  // did not start. The server's log goes into the message, as the cause is found there.
  void SetUp() override { ASSERT_TRUE(server.start({.demo = true})) << server.log().toStdString(); }

  LocalServerProcess::Session owner() {
    auto s = server.signIn(LocalServerProcess::kDemoOwnerEmail, LocalServerProcess::kDemoOwnerPassword);
    EXPECT_TRUE(s.ok());
    return s;
  }
  LocalServerProcess::Session salesperson() {
    auto s = server.signIn(LocalServerProcess::kDemoSalesPhone, LocalServerProcess::kDemoSalesPassword);
    EXPECT_TRUE(s.ok());
    return s;
  }

  // The path must already be encoded. An error body is a JSON object, for which array() gives an
  // empty array; at(0) on that is undefined and toObject() then empty, so the callers' chains end
  // in failed comparisons and not in a crash.
  QJsonArray rows(const QString& pathAndQuery, const QString& token) {
    auto r = server.get(pathAndQuery, token);
    EXPECT_EQ(r.status, 200) << r.body.toStdString();
    return r.json().array();
  }

  // Asks for shops without a filter and takes the first row, so it gives the caller's own shop
  // only because the row rules show a signed-in user no other.
  QJsonObject shopOf(const QString& token) { return rows("/rest/v1/shops?select=*", token).at(0).toObject(); }

  // A second shop signed up through the edge function; answers its owner's session.
  LocalServerProcess::Session signUpSecondShop(const QString& phone = "03215556666") {
    // The e-mail is sent as null, so the address to sign in with has to be read from the answer's
    // login_email. Phone and identity number are new ones, as a taken phone is refused with 409.
    auto r = server.function("signup-shop", {{"email", QJsonValue::Null},
                                             {"password", "Secret123"},
                                             {"owner_name", "Hina Pervaiz"},
                                             {"owner_phone", phone},
                                             {"owner_cnic", "42101-7654321-2"},
                                             {"business_name", "Hina Pharmacy"},
                                             {"business_type", "pharmacy"},
                                             {"address_line", "Tariq Road"},
                                             {"city", "Karachi"}});
    EXPECT_EQ(r.status, 200) << r.body.toStdString();
    return server.signIn(r.object().value("login_email").toString(), "Secret123");
  }

  // Reads the variant afresh at each call, so a test can call it again after an upload to see the
  // stock as it is now. It relies on the demo shop having a product of this name whose stock is
  // held per variant.
  QJsonObject firstTrackedVariant(const QString& token) {
    const QJsonArray products = rows("/rest/v1/products?select=*,product_variants(*)&name=eq.Cooking%20Oil", token);
    return products.at(0).toObject().value("product_variants").toArray().at(0).toObject();
  }

  LocalServerProcess server;
};

TEST_F(LocalServerTest, PasswordSignInRefreshAndErrors) {
  auto byEmail = owner();
  auto byPhone = server.signIn(LocalServerProcess::kDemoOwnerPhone, LocalServerProcess::kDemoOwnerPassword);
  // Phone and e-mail are two ways into one account: the user ids agree, while the two sign-ins
  // stay separate sessions, which the sign-out check at the end depends on.
  EXPECT_EQ(byPhone.userId, byEmail.userId);

  auto wrong = server.post("/auth/v1/token?grant_type=password",
                           {{"email", LocalServerProcess::kDemoOwnerEmail}, {"password", "owner124"}});
  EXPECT_EQ(wrong.status, 400);
  EXPECT_EQ(wrong.object().value("error_code").toString(), "invalid_credentials");
  auto unknown = server.post("/auth/v1/token?grant_type=password", {{"phone", "03119998888"}, {"password", "x"}});
  // An unknown phone gets the same error code as a wrong password, so the code does not tell a
  // caller whether the account exists.
  EXPECT_EQ(unknown.object().value("error_code").toString(), "invalid_credentials");

  auto refreshed = server.post("/auth/v1/token?grant_type=refresh_token", {{"refresh_token", byEmail.refreshToken}});
  ASSERT_EQ(refreshed.status, 200);
  EXPECT_EQ(refreshed.object().value("user").toObject().value("id").toString(), byEmail.userId);
  // Asked again at once (the answer lost on the way): the same new token, no new rotation.
  auto reused = server.post("/auth/v1/token?grant_type=refresh_token", {{"refresh_token", byEmail.refreshToken}});
  ASSERT_EQ(reused.status, 200) << reused.body.toStdString();
  EXPECT_EQ(reused.object().value("refresh_token").toString(), refreshed.object().value("refresh_token").toString());

  // After sign-out the session's token is refused.
  EXPECT_EQ(server.request("POST", "/auth/v1/logout?scope=local", {}, byPhone.accessToken).status, 204);
  EXPECT_EQ(server.get("/auth/v1/user", byPhone.accessToken).status, 403);
  // The sign-out had scope=local: it ends the phone session at once, though its access token has
  // not run out, and leaves the same user's e-mail session working.
  EXPECT_EQ(server.get("/auth/v1/user", byEmail.accessToken).status, 200);
}

TEST_F(LocalServerTest, PasswordUpdateRules) {
  auto s = salesperson();
  auto weak = server.request("PUT", "/auth/v1/user", R"({"password":"abc"})", s.accessToken);
  EXPECT_EQ(weak.object().value("error_code").toString(), "weak_password");
  // This and the weak password are tried before the real change, because "same" is judged against
  // the password now in force. Neither refusal may alter it.
  auto same = server.request("PUT", "/auth/v1/user", R"({"password":"sales123"})", s.accessToken);
  EXPECT_EQ(same.object().value("error_code").toString(), "same_password");
  ASSERT_EQ(server.request("PUT", "/auth/v1/user", R"({"password":"Newpass99"})", s.accessToken).status, 200);
  EXPECT_TRUE(server.signIn(LocalServerProcess::kDemoSalesPhone, "Newpass99").ok());
  // The new password replaces the old one and is not added beside it, so the old one has to fail
  // from now on.
  EXPECT_FALSE(server.signIn(LocalServerProcess::kDemoSalesPhone, "sales123").ok());
}

TEST_F(LocalServerTest, ResolveLoginIdentityByPhoneAndShopCode) {
  auto s = owner();
  // The code is read from the shop's row, as the test has no fixed value for it. Phone and shop
  // code must both lead to the owner's e-mail, and the lookups carry no token because they come
  // before sign-in.
  const QString code = shopOf(s.accessToken).value("business_code").toString();
  EXPECT_EQ(server.rpc("resolve_login_identity", {{"p_identifier", "03001112222"}}).value().toString(),
            LocalServerProcess::kDemoOwnerEmail);
  EXPECT_EQ(server.rpc("resolve_login_identity", {{"p_identifier", code}}).value().toString(),
            LocalServerProcess::kDemoOwnerEmail);
  const auto none = server.rpc("resolve_login_identity", {{"p_identifier", "03990000000"}});
  EXPECT_EQ(none.status, 200);
  // An identifier nobody has is no error: the answer is 200 with a JSON null. The raw body is
  // compared, so that an empty body would not pass for null.
  EXPECT_EQ(none.body.trimmed(), "null");
  // The staff's made-up login e-mail signs them in.
  const QString staffEmail =
      server.rpc("resolve_login_identity", {{"p_identifier", "03003334444"}}).value().toString();
  EXPECT_TRUE(server.signIn(staffEmail, LocalServerProcess::kDemoSalesPassword).ok());
}

TEST(LocalServerLimits, LoginLookupAndSignupAreRateLimited) {
  // This test starts its own server instead of using the fixture, because the limits are given on
  // the command line.
  LocalServerProcess server;
  ASSERT_TRUE(server.start({.extraArgs = {"--login-limit", "2", "--signup-limit", "1"}})) << server.log().toStdString();
  // With a login limit of 2 the first two lookups answer 200, and the third, with the very same
  // identifier, carries P0429 in its body.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(server.rpc("resolve_login_identity", {{"p_identifier", "424242"}}).status, 200);
  auto limited = server.rpc("resolve_login_identity", {{"p_identifier", "424242"}});
  EXPECT_EQ(limited.object().value("code").toString(), "P0429");

  const QJsonObject body{{"password", "Secret123"}, {"owner_name", "A"}, {"owner_phone", "03125550000"},
                         {"owner_cnic", "4210112345671"}, {"business_name", "B"}, {"business_type", "bakery"}};
  EXPECT_EQ(server.function("signup-shop", body).status, 200);
  // The same body again would also clash on the phone, which answers 409. Getting 429 shows that
  // the limit of 1 is applied before the shop's data is looked at.
  auto again = server.function("signup-shop", body);
  EXPECT_EQ(again.status, 429);
  EXPECT_EQ(again.object().value("code").toString(), "rate_limited");
  // toInt() gives 0 for a missing or non-numeric value, so this also checks that retry_after is
  // there as a number.
  EXPECT_GE(again.object().value("retry_after").toInt(), 1);
}

TEST_F(LocalServerTest, SignupCreatesShopOwnerAndCategoriesAndRefusesTakenPhone) {
  auto b = signUpSecondShop();
  ASSERT_TRUE(b.ok());
  const QJsonObject shop = shopOf(b.accessToken);
  EXPECT_EQ(shop.value("business_type").toString(), "pharmacy");
  EXPECT_EQ(shop.value("business_code").toString().size(), 6);
  // The row in users has the same id as the login account, which is how a session is tied to its
  // role and shop.
  const QJsonArray me = rows("/rest/v1/users?select=*&id=eq." + b.userId, b.accessToken);
  EXPECT_EQ(me.at(0).toObject().value("role").toString(), "owner");
  const QJsonArray cats = rows("/rest/v1/categories?select=name&order=display_order.asc", b.accessToken);
  ASSERT_GE(cats.size(), 3);
  EXPECT_EQ(cats.at(0).toObject().value("name").toString(), "Tablets & Capsules");

  EXPECT_EQ(server.rpc("check_phone_available", {{"p_phone", "03215556666"}}).body.trimmed(), "false");
  EXPECT_EQ(server.rpc("check_phone_available", {{"p_phone", "03215556667"}}).body.trimmed(), "true");
  // The number was signed up with dashes and is asked for here without them, so the comparison has
  // to ignore the dashes.
  EXPECT_EQ(server.rpc("check_cnic_available", {{"p_cnic", "4210176543212"}}).body.trimmed(), "false");
  // The demo owner's address in a different case still counts as taken: the comparison ignores
  // case.
  EXPECT_EQ(server.rpc("check_email_available", {{"p_email", "OWNER@demo.zanvopos.local"}}).body.trimmed(), "false");

  // Only the phone clashes here, since it is the demo owner's while the identity number is a new
  // one. The body also leaves out e-mail, address and city, so the refusal must be about the phone
  // and not about those.
  auto taken = server.function("signup-shop", {{"password", "Secret123"}, {"owner_name", "X"},
                                               {"owner_phone", "03001112222"}, {"owner_cnic", "42101-1111111-1"},
                                               {"business_name", "Y"}, {"business_type", "kiryana"}});
  EXPECT_EQ(taken.status, 409);
  EXPECT_EQ(taken.object().value("code").toString(), "phone_taken");
}

TEST_F(LocalServerTest, RowRulesKeepShopsApart) {
  auto a = owner();
  auto b = signUpSecondShop();
  const QString shopA = shopOf(a.accessToken).value("id").toString();
  const QJsonObject productA = rows("/rest/v1/products?select=*&limit=1", a.accessToken).at(0).toObject();

  // Shop B sees none of shop A's rows.
  EXPECT_TRUE(rows("/rest/v1/products?select=*&id=eq." + productA.value("id").toString(), b.accessToken).isEmpty());
  EXPECT_TRUE(rows("/rest/v1/users?select=*&shop_id=eq." + shopA, b.accessToken).isEmpty());

  // Each call is kept as a function and run in the loop below, so that all cases share one set of
  // checks and `what` names the one that failed.
  struct Case {
    const char* what;
    std::function<LocalServerProcess::Response()> call;
  };
  const QString pid = productA.value("id").toString();
  // In the first case the row names shop B, the caller's own shop, and only its id belongs to a
  // product of shop A. Checking the new values alone would let it through; the row already stored
  // under that id has to be checked as well.
  const std::vector<Case> cases = {
      {"upsert over another shop's row",
       [&] { return server.upsert("products", {{"id", pid}, {"shop_id", shopOf(b.accessToken)["id"]}, {"name", "Mine"}}, b.accessToken); }},
      {"insert into another shop",
       [&] { return server.upsert("categories", {{"shop_id", shopA}, {"name", "Sneaky"}}, b.accessToken); }},
      {"anonymous write", [&] { return server.upsert("categories", {{"shop_id", shopA}, {"name", "Anon"}}, {}); }},
  };
  for (const auto& c : cases) {
    auto r = c.call();
    // Either status will do, as a caller without a token and one without the right may be answered
    // differently. The body's code must be 42501, the SQLSTATE for insufficient privilege, in all
    // cases.
    EXPECT_TRUE(r.status == 401 || r.status == 403) << c.what << ": " << r.status;
    EXPECT_EQ(r.object().value("code").toString(), "42501") << c.what << ": " << r.body.toStdString();
  }
  // An update or delete by filter never finds another shop's row: nothing matches.
  EXPECT_EQ(server.request("PATCH", "/rest/v1/products?id=eq." + pid, R"({"name":"Hacked"})", b.accessToken).status, 204);
  EXPECT_EQ(server.request("DELETE", "/rest/v1/products?id=eq." + pid, {}, b.accessToken).status, 204);
  // The 204 answers above prove nothing by themselves, because a filter that matches no row also
  // answers 204. Reading the product back with shop A's token shows that it still exists and kept
  // its name.
  EXPECT_EQ(rows("/rest/v1/products?select=name&id=eq." + pid, a.accessToken).at(0).toObject()["name"],
            productA["name"]);
}

TEST_F(LocalServerTest, OnlyTheOwnerChangesRolesAndNobodyRaisesTheirOwn) {
  auto o = owner();
  auto s = salesperson();
  const QString ownerId = o.userId, salesId = s.userId;
  auto patchUser = [&](const QString& id, const QByteArray& body, const QString& token) {
    return server.request("PATCH", "/rest/v1/users?id=eq." + id, body, token);
  };
  // Role changes are tried by the salesperson first and made by the owner further down. The order
  // matters, since the owner's changes alter what this salesperson may do in the rest of the test.
  EXPECT_EQ(patchUser(salesId, R"({"role":"admin"})", s.accessToken).object()["code"].toString(), "42501");
  // The owner's row is in the salesperson's own shop, so the refusal is an explicit 42501. A row
  // of another shop would just not match and answer 204.
  EXPECT_EQ(patchUser(ownerId, R"({"is_active":0})", s.accessToken).object()["code"].toString(), "42501");
  // Their own login time is theirs to write; their name only with "profile.edit".
  EXPECT_EQ(patchUser(salesId, R"({"last_login_at":"2025-01-01T00:00:00.000Z"})", s.accessToken).status, 204);
  EXPECT_EQ(patchUser(salesId, R"({"full_name":"Ali R."})", s.accessToken).object()["code"].toString(), "42501");
  EXPECT_EQ(patchUser(salesId, R"({"role":"accountant"})", o.accessToken).status, 204);
  EXPECT_EQ(patchUser(salesId, R"({"is_active":0})", o.accessToken).status, 204);
  // A deactivated user can no longer write, except their own login time.
  auto r = server.upsert("categories", {{"shop_id", shopOf(o.accessToken)["id"]}, {"name", "X"}}, s.accessToken);
  // The token dates from before the deactivation and is still accepted as a login. The refusal
  // therefore comes from the user's present state, looked up at the time of the write, and not
  // from anything fixed at sign-in.
  EXPECT_EQ(r.object()["code"].toString(), "42501");
  EXPECT_EQ(patchUser(salesId, R"({"full_name":"Still Me"})", s.accessToken).object()["code"].toString(), "42501");
  EXPECT_EQ(patchUser(salesId, R"({"last_login_at":"2025-02-01T00:00:00.000Z"})", s.accessToken).status, 204);
}

TEST_F(LocalServerTest, ConstraintViolationsAnswerTheirSqlState) {
  auto o = owner();
  const QString shop = shopOf(o.accessToken).value("id").toString();
  // Signing in is only a way to learn the salesperson's user id, which the role case needs in its
  // path.
  const QString salesId = salesperson().userId;
  const QString cat = rows("/rest/v1/categories?select=id&limit=1", o.accessToken).at(0).toObject()["id"].toString();
  struct Case {
    const char* what;
    QByteArray verb;
    QString path;
    QJsonObject body;
    QByteArray prefer;
    int status;
    const char* code;
  };
  // Each row breaks one rule and must answer that rule's own code: 23505 unique, 23502 not null,
  // 23514 check, 23503 foreign key and 22P02 unreadable value are SQLSTATEs, while PGRST204 is the
  // API's own code for an unknown column. The clashes with stored rows, unique and foreign key,
  // are 409; the others are 400.
  const std::vector<Case> cases = {
      {"duplicate id without merge", "POST", "/rest/v1/categories", {{"id", cat}, {"shop_id", shop}, {"name", "Dup"}}, "return=minimal", 409, "23505"},
      {"missing required name", "POST", "/rest/v1/categories", {{"shop_id", shop}, {"name", QJsonValue::Null}}, "", 400, "23502"},
      {"role outside the list", "PATCH", "/rest/v1/users?id=eq." + salesId, {{"role", "king"}}, "", 400, "23514"},
      {"line of a sale that does not exist", "POST", "/rest/v1/sale_items", {{"shop_id", shop}, {"sale_id", "nope"}, {"quantity", 1}}, "", 409, "23503"},
      {"text in an integer column", "POST", "/rest/v1/categories", {{"shop_id", shop}, {"name", "Z"}, {"display_order", "abc"}}, "", 400, "22P02"},
      {"unknown column", "POST", "/rest/v1/categories", {{"shop_id", shop}, {"name", "Z"}, {"colour", "red"}}, "", 400, "PGRST204"},
  };
  for (const auto& c : cases) {
    // Sent with its own Prefer header, because that decides what a repeated id means. The first
    // case asks only for return=minimal and not for merging, so the second row with that id is an
    // error and not an update.
    auto r = server.request(c.verb, c.path, QJsonDocument(c.body).toJson(), o.accessToken, {{"Prefer", c.prefer}});
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body.toStdString();
    EXPECT_EQ(r.object().value("code").toString(), c.code) << c.what;
  }
}

TEST_F(LocalServerTest, SaleAndRefundUploadsMoveStockOfTrackedProductsOnce) {
  auto o = owner();
  const QString shop = shopOf(o.accessToken).value("id").toString();
  const QJsonObject variant = firstTrackedVariant(o.accessToken);
  // Stock is read before the uploads and checked as a difference, so the test does not depend on
  // the demo data's amounts. Sized products count pieces on the variant; weighed ones count grams
  // on the product itself.
  const qint64 pieces = variant["stock_quantity"].toInteger();
  const QJsonObject atta = rows("/rest/v1/products?select=*&name=eq." + enc("Atta (Chakki)"), o.accessToken).at(0).toObject();
  const qint64 grams = atta["current_stock_grams"].toInteger();

  // A fatal failure in here leaves only the lambda, not the test, so later checks still run and
  // may fail as a result.
  auto upload = [&](const QString& table, const QJsonObject& row) {
    auto r = server.upsert(table, row, o.accessToken);
    ASSERT_EQ(r.status, 201) << table.toStdString() << ": " << r.body.toStdString();
  };
  // The sale has to be uploaded before its lines: a line whose sale does not exist is refused with
  // 23503. Its is_return also decides which way the lines move the stock.
  upload("sales", {{"id", "sale-1"}, {"shop_id", shop}, {"receipt_number", 1}, {"is_return", 0}, {"total_amount", 1400}});
  const QJsonObject line{{"id", "line-1"}, {"shop_id", shop}, {"sale_id", "sale-1"},
                         {"product_variant_id", variant["id"]}, {"quantity", 2}, {"unit_price", 560}};
  upload("sale_items", line);
  upload("sale_items", line);  // a retried batch sends the same line again
  upload("sale_items", {{"id", "line-2"}, {"shop_id", shop}, {"sale_id", "sale-1"}, {"product_id", atta["id"]},
                        {"quantity_grams", 750}, {"rate_at_sale", 140}});

  auto stockNow = [&] {
    return firstTrackedVariant(o.accessToken)["stock_quantity"].toInteger();
  };
  auto gramsNow = [&] {
    return rows("/rest/v1/products?select=current_stock_grams&id=eq." + atta["id"].toString(), o.accessToken)
        .at(0).toObject()["current_stock_grams"].toInteger();
  };
  // The line of 2 was sent twice and counts once: 10 pieces would become 8, not 6. The repeat
  // still answers 201, so a client can resend a batch without harm.
  EXPECT_EQ(stockNow(), pieces - 2);
  EXPECT_EQ(gramsNow(), grams - 750);

  upload("sales", {{"id", "refund-1"}, {"shop_id", shop}, {"receipt_number", 2}, {"is_return", 1}, {"original_sale_id", "sale-1"}});
  upload("sale_items", {{"id", "line-3"}, {"shop_id", shop}, {"sale_id", "refund-1"},
                        {"product_variant_id", variant["id"]}, {"quantity", 1}});
  // The refund's line also has a positive quantity; is_return on its sale makes it add to the
  // stock. From the start that is -2 + 1 = -1.
  EXPECT_EQ(stockNow(), pieces - 1);
  const QJsonArray moves = rows("/rest/v1/stock_movements?select=*&order=created_at.asc", o.accessToken);
  // One movement each for line-1, line-2 and line-3. The repeated line-1 must not leave a second
  // one, and the count also relies on the demo data bringing none.
  EXPECT_EQ(moves.size(), 3);

  // An untracked product keeps its stock.
  auto untracked = rows("/rest/v1/products?select=*&track_stock=eq.0&limit=1", o.accessToken);
  EXPECT_TRUE(untracked.isEmpty());  // every demo product is tracked; add one that is not
  upload("products", {{"id", "p-free"}, {"shop_id", shop}, {"name", "Loose Candy"}, {"is_weighed", 1},
                      {"current_stock_grams", 100}, {"track_stock", 0}});
  // Hangs on the same sale as the tracked lines, so track_stock = 0 is the reason that the 50
  // grams are not taken off the 100.
  upload("sale_items", {{"id", "line-4"}, {"shop_id", shop}, {"sale_id", "sale-1"}, {"product_id", "p-free"}, {"quantity_grams", 50}});
  EXPECT_EQ(rows("/rest/v1/products?select=current_stock_grams&id=eq.p-free", o.accessToken).at(0).toObject()["current_stock_grams"].toInteger(), 100);
}

TEST_F(LocalServerTest, DataApiFiltersOrderAndPaging) {
  // The token is empty: templates can be read without signing in.
  auto q = [&](const QString& query) { return rows("/rest/v1/global_product_templates?select=name&" + query, {}); };
  auto names = [](const QJsonArray& a) {
    QStringList n;
    for (const auto& v : a) n << v.toObject()["name"].toString();
    return n;
  };
  EXPECT_EQ(names(q("business_type_id=eq.wholesaler&order=name.asc&limit=2")),
            (QStringList{"Cola Crate", "Cooking Oil Carton"}));
  // The second page begins right where the first one ended. Paging needs the order, since without
  // one the rows of two requests need not line up.
  EXPECT_EQ(names(q("business_type_id=eq.wholesaler&order=name.asc&limit=2&offset=2")),
            (QStringList{"Flour Bag", "Rice (loose)"}));
  // The * stands for any run of characters, as % does in SQL. ilike ignores case and finds "Cola
  // Crate"; the same pattern with like in the next check finds nothing.
  EXPECT_EQ(names(q("business_type_id=eq.wholesaler&name=ilike.*CRATE*")), QStringList{"Cola Crate"});
  EXPECT_EQ(names(q("business_type_id=eq.wholesaler&name=like.*CRATE*")), QStringList{});
  // An and() nested in an or(): either the exact name, or a name from "Flour" up to but not
  // including "Flour zz". "Flour Bag" falls in that range because B sorts before z. The expression
  // is encoded whole, brackets and commas included.
  EXPECT_EQ(names(q("business_type_id=eq.wholesaler&order=name.asc&or=" +
                    enc("(name.eq.Sugar Sack,and(name.gte.Flour,name.lt.Flour zz))"))),
            (QStringList{"Flour Bag", "Sugar Sack"}));
  // The name with brackets is quoted within the in-list, because bare brackets and commas are part
  // of the list's own syntax.
  EXPECT_EQ(names(q("business_type_id=eq.wholesaler&brand=is.null&order=display_order.desc.nullslast&name=in." +
                    enc("(\"Rice (loose)\",Sugar Sack)"))),
            (QStringList{"Sugar Sack", "Rice (loose)"}));
  auto bad = server.get("/rest/v1/global_product_templates?nosuchcolumn=eq.1");
  EXPECT_EQ(bad.status, 400);
  // A filter on an unknown column answers 42703, the SQLSTATE for an undefined column, whereas an
  // unknown column in a written body answers PGRST204. An unknown table is a plain 404.
  EXPECT_EQ(bad.object()["code"].toString(), "42703");
  EXPECT_EQ(server.get("/rest/v1/nosuchtable?select=*").status, 404);
  // Templates come with their sizes, and is_weighed as a boolean.
  const QJsonObject rice = q("business_type_id=eq.wholesaler&name=eq." + enc("Rice (loose)")).at(0).toObject();
  const QJsonObject full = rows("/rest/v1/global_product_templates?select=*,global_variant_templates(*)&id=eq." +
                                    rows("/rest/v1/global_product_templates?select=id&name=eq.Flour%20Bag", {}).at(0).toObject()["id"].toString(), {})
                               .at(0).toObject();
  // isBool() checks the type itself; toBool() would return false for a number 0 as well and so
  // hide a wrong type.
  EXPECT_TRUE(full["is_weighed"].isBool());
  EXPECT_EQ(full["global_variant_templates"].toArray().size(), 2);
  EXPECT_FALSE(rice.isEmpty());
}

TEST_F(LocalServerTest, StaffAccountsAndTemplateSeeding) {
  auto o = owner();
  auto s = salesperson();
  const QJsonObject staff{{"full_name", "Zara"}, {"password", "Counter12"}, {"phone", "03451234567"}, {"role", "accountant"}};
  auto refused = server.function("create-staff-user", staff, s.accessToken);
  EXPECT_EQ(refused.status, 403);
  // Same body as the refused call, with only the caller changed. It also shows that the refusal
  // left nothing behind, as a half-made account would turn this answer into phone_taken.
  auto created = server.function("create-staff-user", staff, o.accessToken);
  ASSERT_EQ(created.status, 200) << created.body.toStdString();
  const QString email = created.object()["email"].toString();
  ASSERT_FALSE(email.isEmpty());
  auto zara = server.signIn(email, "Counter12");
  ASSERT_TRUE(zara.ok());
  EXPECT_EQ(rows("/rest/v1/users?select=role&id=eq." + zara.userId, o.accessToken).at(0).toObject()["role"].toString(), "accountant");
  EXPECT_EQ(server.function("create-staff-user", staff, o.accessToken).object()["code"].toString(), "phone_taken");

  EXPECT_EQ(server.function("reset-staff-password", {{"user_id", zara.userId}, {"password", "Fresh1234"}}, s.accessToken).status, 403);
  EXPECT_EQ(server.function("reset-staff-password", {{"user_id", zara.userId}, {"password", "Fresh1234"}}, o.accessToken).status, 200);
  // The address stays the same after a reset by the owner, and the new password works at once.
  EXPECT_TRUE(server.signIn(email, "Fresh1234").ok());

  const QJsonArray tpl = rows("/rest/v1/global_product_templates?select=id,name&business_type_id=eq.kiryana&name=in." +
                                  enc("(Shampoo,Tea)"), {});
  // Must be exactly two, as both entries are used by index just below.
  ASSERT_EQ(tpl.size(), 2);
  QJsonArray ids{tpl[0].toObject()["id"], tpl[1].toObject()["id"], "no-such-template"};
  auto seeded = server.rpc("seed_shop_products", {{"p_template_ids", ids}}, o.accessToken);
  ASSERT_EQ(seeded.status, 200) << seeded.body.toStdString();
  // Tea is already in the demo shop, so it is skipped like the unknown id.
  EXPECT_EQ(seeded.object()["products_created"].toInt(), 1);
  // Three ids go in: Shampoo is created with its two sizes, Tea and the made-up id are skipped.
  // That gives 1 product, 2 variants and 2 skipped, so one bad id does not fail the whole call.
  EXPECT_EQ(seeded.object()["variants_created"].toInt(), 2);
  EXPECT_EQ(seeded.object()["skipped"].toInt(), 2);
  // Starter products keep their stock like the program's own: tracked.
  const QJsonArray shampoo = rows("/rest/v1/products?select=id,track_stock&name=eq.Shampoo", o.accessToken);
  ASSERT_EQ(shampoo.size(), 1);
  // Going through a QVariant accepts both 1 and true, as toInt() on a JSON boolean would give 0.
  EXPECT_EQ(shampoo[0].toObject()["track_stock"].toVariant().toInt(), 1);
  EXPECT_EQ(server.rpc("seed_shop_products", {{"p_template_ids", ids}}, s.accessToken).object()["code"].toString(), "42501");

  const QJsonArray people = server.rpc("list_active_salespersons", {}).json().array();
  ASSERT_FALSE(people.isEmpty());
  EXPECT_TRUE(people[0].toObject().contains("full_name"));
}

// Reads the newline-delimited sync stream as it arrives.
class StreamReader {
public:
  // Opens the stream as a client that holds nothing: the empty bucket list makes the server send
  // every bucket from its beginning. Nothing arrives until an event loop runs, which waitFor()
  // takes care of.
  StreamReader(LocalServerProcess& server, const QString& token, const QString& clientId) {
    QNetworkRequest req(QUrl(server.baseUrl() + "/sync/stream"));
    req.setRawHeader("Authorization", "Token " + token.toUtf8());
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    const QJsonObject body{{"buckets", QJsonArray{}}, {"include_checksum", true}, {"raw_data", true},
                           {"client_id", clientId}, {"parameters", QJsonObject{}}};
    reply_ = nam_.post(req, QJsonDocument(body).toJson(QJsonDocument::Compact));
    // A readyRead may bring part of a line or several lines. The buffer keeps what follows the
    // last line break until its rest arrives: {"a":1}\n{"b" gives one message and leaves {"b"
    // waiting.
    QObject::connect(reply_, &QNetworkReply::readyRead, [this] {
      buffer_ += reply_->readAll();
      int nl;
      while ((nl = buffer_.indexOf('\n')) >= 0) {
        lines.push_back(buffer_.left(nl));
        // A line that does not parse becomes an empty object and is not dropped, so messages[i] is
        // always the parsed form of lines[i].
        messages.push_back(QJsonDocument::fromJson(lines.back()).object());
        buffer_.remove(0, nl + 1);
      }
    });
  }
  ~StreamReader() {
    // The stream stays open for new changes, so the request has to be cut off here.
    reply_->abort();
    reply_->deleteLater();
  }
  // Waits until `pred` holds for some message from index `from` on; answers its index or -1.
  int waitFor(const std::function<bool(const QJsonObject&)>& pred, int from = 0, int ms = 180000) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
      // Looks through all messages from `from` again on each round, so one that arrived before the
      // call is found as well. Callers pass a later index to keep an older message from matching.
      for (int i = from; i < int(messages.size()); ++i)
        if (pred(messages[i])) return i;
      // Runs the event loop for 20 ms. This is what lets readyRead fire and messages grow; a plain
      // sleep would block the network and the wait would end in -1.
      QEventLoop loop;
      QTimer::singleShot(20, &loop, &QEventLoop::quit);
      loop.exec();
    }
    return -1;
  }
  std::vector<QJsonObject> messages;
  std::vector<QByteArray> lines;  // as they came, without the line break

private:
  QNetworkAccessManager nam_;
  QNetworkReply* reply_;
  QByteArray buffer_;
};

TEST_F(LocalServerTest, SyncStreamDeliversOwnShopThenNewOpsAndWriteCheckpoints) {
  auto o = owner();
  auto b = signUpSecondShop();
  const QString shop = shopOf(o.accessToken).value("id").toString();
  StreamReader stream(server, o.accessToken, "client-1");
  const int done = stream.waitFor([](const QJsonObject& m) { return m.contains("checkpoint_complete"); });
  // Fatal, because `done` bounds the loop below: message 0 is the checkpoint, the data lies
  // between, and `done` is the line that closes the first batch.
  ASSERT_GE(done, 0) << server.log().toStdString();

  const QJsonObject cp = stream.messages[0]["checkpoint"].toObject();
  ASSERT_FALSE(cp.isEmpty());
  std::map<QString, quint32> sums;
  QSet<QString> shopIds, tables;
  for (int i = 1; i < done; ++i) {
    const QJsonObject d = stream.messages[i]["data"].toObject();
    for (const auto& v : d["data"].toArray()) {
      const QJsonObject op = v.toObject();
      // A bucket's checksum is the sum of its ops' checksums in 32 bits. Unsigned arithmetic wraps
      // as intended: 4294967295 + 2 gives 1.
      sums[d["bucket"].toString()] += quint32(op["checksum"].toInteger());
      if (op["op"] == "PUT") {
        tables << op["object_type"].toString();
        // The row travels as JSON text inside a JSON string, so it has to be parsed a second time.
        const QJsonObject row = QJsonDocument::fromJson(op["data"].toString().toUtf8()).object();
        if (row.contains("shop_id")) shopIds << row["shop_id"].toString();
      }
    }
  }
  EXPECT_EQ(shopIds, QSet<QString>{shop});  // nothing of the other shop
  EXPECT_TRUE(tables.contains("users") && tables.contains("products") && tables.contains("shops"));
  for (const auto& v : cp["buckets"].toArray()) {
    const QJsonObject bk = v.toObject();
    // Both sides are cut to signed 32 bits, so it does not matter whether the server writes a sum
    // as -1 or as 4294967295. A bucket for which no op came counts as 0 here, and its checksum has
    // to be 0 as well.
    EXPECT_EQ(qint32(sums[bk["bucket"].toString()]), qint32(bk["checksum"].toInteger())) << bk["bucket"].toString().toStdString();
  }

  // A change uploaded now reaches the open stream promptly.
  const qint64 before = cp["last_op_id"].toString().toLongLong();
  ASSERT_EQ(server.upsert("categories", {{"id", "cat-new"}, {"shop_id", shop}, {"name", "Frozen"}}, o.accessToken).status, 201);
  const int put = stream.waitFor([](const QJsonObject& m) {
    for (const auto& v : m["data"].toObject()["data"].toArray())
      if (v.toObject()["object_id"] == "cat-new") return true;
    return false;
  }, done + 1);
  ASSERT_GE(put, 0);
  // Changes of the other shop do not reach this stream.
  ASSERT_EQ(server.upsert("categories", {{"id", "cat-b"}, {"shop_id", shopOf(b.accessToken)["id"]}, {"name", "B"}}, b.accessToken).status, 201);

  auto wcp = server.request("GET", "/write-checkpoint2.json?client_id=client-1", {}, o.accessToken);
  ASSERT_EQ(wcp.status, 200);
  const qint64 target = wcp.object()["data"].toObject()["write_checkpoint"].toString().toLongLong();
  EXPECT_GT(target, before);
  // The write checkpoint tells a client that its own uploads are contained in what the stream has
  // sent. Messages without that key read as 0 and so stay below the target. The search starts at
  // `put`, the message that brought the new category.
  const int applied = stream.waitFor([&](const QJsonObject& m) {
    return m["checkpoint"].toObject()["write_checkpoint"].toString().toLongLong() >= target;
  }, put);
  EXPECT_GE(applied, 0);
  // Checked only now on purpose: the checkpoint just awaited was asked for after cat-b had been
  // stored, so cat-b is missing because it is kept out and not because it is late.
  for (const auto& m : stream.messages)
    for (const auto& v : m["data"].toObject()["data"].toArray()) EXPECT_NE(v.toObject()["object_id"], "cat-b");

  EXPECT_EQ(server.request("POST", "/sync/stream", "{}", "not-a-token").status, 401);
}

}  // namespace

namespace {

// A stream's first line waits for its buckets' checksum sums: what it reads of the oplog for
// them comes from one index alone, not from the rows.
TEST_F(LocalServerTest, BucketChecksumSumReadsTheIndexAlone) {
  sqlite3* db = nullptr;
  // Opened read-only, as the server is running and using the same file.
  ASSERT_EQ(sqlite3_open_v2(QDir(server.dataDir()).filePath("backend.db").toUtf8().constData(), &db, SQLITE_OPEN_READONLY,
                            nullptr),
            SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  // Explains the server's own statement text, so the check follows whenever that statement
  // changes. Its parameters need no values, because the statement is planned and never run.
  ASSERT_EQ(sqlite3_prepare_v2(db, (QByteArray("EXPLAIN QUERY PLAN ") + zanvo::ls::kOpsAfterSumSql).constData(), -1, &st,
                               nullptr),
            SQLITE_OK)
      << sqlite3_errmsg(db);
  QStringList plan;
  while (sqlite3_step(st) == SQLITE_ROW) plan << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
  // The statement has to go before the connection: sqlite3_close refuses to close while one is
  // still open.
  sqlite3_finalize(st);
  sqlite3_close(db);
  // Column 3 of each plan row is its readable text. A single row means one lookup, with no further
  // step such as a temporary tree for sorting. SQLite says COVERING when the index holds every
  // column that is needed.
  ASSERT_EQ(plan.size(), 1) << plan.join(" | ").toStdString();
  EXPECT_TRUE(plan[0].contains("USING COVERING INDEX")) << plan[0].toStdString();
}

// The stream writes its rows' text out itself: every character that JSON escapes, and text
// beyond ASCII, arrives as it was stored.
TEST_F(LocalServerTest, SyncStreamCarriesTextThatNeedsEscapingUnchanged) {
  auto o = owner();
  const QString shop = shopOf(o.accessToken).value("id").toString();
  const QString names[] = {QStringLiteral("Say \"cheese\" \\ back\\slash"), QStringLiteral("line\nbreak\rreturn\ttab"),
                           QStringLiteral("bell\x01 and\x1f unit"), QStringLiteral("\u0646\u0645\u06A9 \u2014 \U0001F600")};
  for (int i = 0; i < 4; ++i)
    ASSERT_EQ(server.upsert("categories", {{"id", QStringLiteral("cat-esc-%1").arg(i)}, {"shop_id", shop}, {"name", names[i]}},
                            o.accessToken)
                  .status,
              201)
        << i;
  // Opened after the uploads, so that the four rows belong to the first batch, before
  // checkpoint_complete.
  StreamReader stream(server, o.accessToken, "client-esc");
  const int done = stream.waitFor([](const QJsonObject& m) { return m.contains("checkpoint_complete"); });
  ASSERT_GE(done, 0) << server.log().toStdString();
  QMap<QString, QString> got;
  for (int i = 1; i < done; ++i)
    for (const auto& v : stream.messages[i]["data"].toObject()["data"].toArray()) {
      const QJsonObject op = v.toObject();
      if (op["object_id"].toString().startsWith("cat-esc-"))
        got[op["object_id"].toString()] = QJsonDocument::fromJson(op["data"].toString().toUtf8()).object()["name"].toString();
    }
  // value() gives an empty string for a row that never came, so a missing row fails here too.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(got.value(QStringLiteral("cat-esc-%1").arg(i)), names[i]) << i;
  // JSON allows no raw control character inside a string; a lenient reader would not notice.
  for (int i = 0; i <= done; ++i) {
    const QByteArray& raw = stream.lines[size_t(i)];
    // The cast is needed where char is signed: the bytes of non-ASCII UTF-8 text would be negative
    // there and count as below 0x20. The line break is no problem, as it is not kept in `lines`.
    EXPECT_TRUE(std::none_of(raw.begin(), raw.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; })) << i;
  }
}

TEST_F(LocalServerTest, DeletedRowGoesOutAsRemoveAndReconnectStartsAfterLastOp) {
  auto o = owner();
  const QString shop = shopOf(o.accessToken).value("id").toString();
  // A vendor link: the one kind of row the program deletes.
  ASSERT_EQ(server.upsert("vendors", {{"id", "vendor-gone"}, {"shop_id", shop}, {"name", "Temp"}}, o.accessToken).status, 201);
  // The vendor and the product come before the link that points to them.
  ASSERT_EQ(server.upsert("products", {{"id", "product-gone"}, {"shop_id", shop}, {"name", "Temp"}}, o.accessToken).status, 201);
  ASSERT_EQ(server.upsert("product_vendors", {{"id", "link-gone"}, {"shop_id", shop}, {"product_id", "product-gone"},
                                              {"vendor_id", "vendor-gone"}}, o.accessToken).status, 201);
  qint64 lastOp = 0;
  {
    StreamReader first(server, o.accessToken, "client-2");
    const int done = first.waitFor([](const QJsonObject& m) { return m.contains("checkpoint_complete"); });
    ASSERT_GE(done, 0);
    // Taken from the line that closes the batch: everything up to this op has been delivered, the
    // link's PUT included. The block then ends the first stream before the delete happens.
    lastOp = first.messages[done]["checkpoint_complete"].toObject()["last_op_id"].toString().toLongLong();
  }
  ASSERT_EQ(server.request("DELETE", "/rest/v1/product_vendors?id=eq.link-gone", {}, o.accessToken).status, 204);

  // A client that already holds everything up to lastOp gets only the newer ops.
  QNetworkAccessManager nam;
  QNetworkRequest req(QUrl(server.baseUrl() + "/sync/stream"));
  req.setRawHeader("Authorization", "Token " + o.accessToken.toUtf8());
  req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
  QJsonArray buckets;
  // The bucket names have to match the server's exactly, with the shop's id as a quoted string in
  // brackets. "after" is the last op the client holds, so sending starts with the one after it.
  for (const QString& b : {QStringLiteral("global_data[]"), QStringLiteral("shop_data[\"%1\"]").arg(shop)})
    buckets.append(QJsonObject{{"name", b}, {"after", QString::number(lastOp)}});
  QNetworkReply* reply = nam.post(req, QJsonDocument(QJsonObject{{"buckets", buckets}, {"client_id", "client-2"}}).toJson());
  QByteArray got;
  QElapsedTimer t;
  t.start();
  while (!got.contains("checkpoint_complete") && t.elapsed() < 180000) {
    QEventLoop loop;
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
    got += reply->readAll();
  }
  reply->abort();
  reply->deleteLater();
  ASSERT_TRUE(got.contains("checkpoint_complete")) << got.toStdString();
  QJsonArray ops;
  // The text is split only after reading. The last piece may be empty or cut short, as the wait
  // ends on the word and not on the line's end; it then parses to nothing and adds no op.
  for (const QByteArray& l : got.split('\n'))
    for (const auto& v : QJsonDocument::fromJson(l).object()["data"].toObject()["data"].toArray()) ops.append(v);
  // Exactly one op: the link's earlier PUT lies at or before lastOp and must not be sent again.
  ASSERT_EQ(ops.size(), 1) << got.toStdString();
  EXPECT_EQ(ops[0].toObject()["op"].toString(), "REMOVE");
  EXPECT_EQ(ops[0].toObject()["object_id"].toString(), "link-gone");
}

// A stream's checkpoint against the ops it sends: every bucket's checksum sum and count agree.
void expectCheckpointMatchesOps(LocalServerProcess& server, const QString& token, const QString& clientId) {
  StreamReader stream(server, token, clientId);
  const int done = stream.waitFor([](const QJsonObject& m) { return m.contains("checkpoint_complete"); });
  ASSERT_GE(done, 0) << server.log().toStdString();
  // Per bucket, the wrapping 32-bit sum of the checksums and the number of ops received.
  std::map<QString, std::pair<quint32, qint64>> got;
  for (int i = 1; i < done; ++i) {
    const QJsonObject d = stream.messages[size_t(i)]["data"].toObject();
    for (const auto& v : d["data"].toArray()) {
      got[d["bucket"].toString()].first += quint32(v.toObject()["checksum"].toInteger());
      ++got[d["bucket"].toString()].second;
    }
  }
  const QJsonArray buckets = stream.messages[0]["checkpoint"].toObject()["buckets"].toArray();
  ASSERT_FALSE(buckets.isEmpty());
  for (const auto& v : buckets) {
    const QJsonObject b = v.toObject();
    // Looking up a bucket without ops creates a 0, 0 entry, so an empty bucket must be announced
    // with checksum 0 and count 0.
    const auto& [sum, count] = got[b["bucket"].toString()];
    EXPECT_EQ(qint32(sum), qint32(b["checksum"].toInteger())) << b["bucket"].toString().toStdString();
    EXPECT_EQ(count, b["count"].toInteger()) << b["bucket"].toString().toStdString();
  }
}

// The checkpoint's sums are kept as ops are added; a folder from before they were kept gets them
// at start, and both agree with the ops after more writes (a replaced row, a removed one).
TEST(LocalServerData, CheckpointSumsHoldOnAnOlderFolderAndAfterWrites) {
  // The folder outlives the first server run, which is what lets the second one start on its data.
  // Declared before the server object, it is also removed after it.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  LocalServerProcess server;
  ASSERT_TRUE(server.start({.demo = true, .dataDir = dir.path()})) << server.log().toStdString();
  // The server is stopped before the file is changed directly, and the connection is closed again
  // before the next start.
  server.stop();
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QDir(dir.path()).filePath("backend.db").toUtf8().constData(), &db), SQLITE_OK);
    // Dropping the table turns the folder into one from before the sums were kept, so the next
    // start has to work them out from the ops already stored.
    EXPECT_EQ(sqlite3_exec(db, "DROP TABLE bucket_sums", nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  }
  // No demo option this time: the accounts and rows are in the folder already, and the sign-in
  // below depends on that.
  ASSERT_TRUE(server.start({.dataDir = dir.path()})) << server.log().toStdString();
  auto s = server.signIn(LocalServerProcess::kDemoOwnerEmail, LocalServerProcess::kDemoOwnerPassword);
  ASSERT_TRUE(s.ok());
  expectCheckpointMatchesOps(server, s.accessToken, "client-old");
  const QString shop = server.get("/rest/v1/users?select=shop_id", s.accessToken).json().array().at(0).toObject()["shop_id"].toString();
  ASSERT_EQ(server.upsert("products", {{"id", "product-sum"}, {"shop_id", shop}, {"name", "Temp"}}, s.accessToken).status, 201);
  for (const char* name : {"Temp", "Temp 2"})  // the second replaces the first
    ASSERT_EQ(server.upsert("vendors", {{"id", "vendor-sum"}, {"shop_id", shop}, {"name", name}}, s.accessToken).status, 201);
  ASSERT_EQ(server.upsert("product_vendors", {{"id", "link-sum"}, {"shop_id", shop}, {"product_id", "product-sum"},
                                              {"vendor_id", "vendor-sum"}}, s.accessToken)
                .status,
            201);
  ASSERT_EQ(server.request("DELETE", "/rest/v1/product_vendors?id=eq.link-sum", {}, s.accessToken).status, 204);
  // Runs once more as a client that holds nothing, so all ops are read again and compared with
  // sums that were carried forward through the insert, the replaced vendor and the removed link.
  expectCheckpointMatchesOps(server, s.accessToken, "client-new");
}

TEST(LocalServerTokens, ExpiredTokensAreRefusedAndTheStreamSaysSo) {
  LocalServerProcess server;
  ASSERT_TRUE(server.start({.demo = true, .extraArgs = {"--token-ttl", "2"}})) << server.log().toStdString();
  auto s = server.signIn(LocalServerProcess::kDemoOwnerEmail, LocalServerProcess::kDemoOwnerPassword);
  ASSERT_TRUE(s.ok());
  StreamReader stream(server, s.accessToken, "client-3");
  EXPECT_GE(stream.waitFor([](const QJsonObject& m) { return m.contains("checkpoint_complete"); }), 0);
  // The contains() is needed: toInt() on a missing key gives 0, so without it the first message of
  // another kind would pass for an expired token.
  EXPECT_GE(stream.waitFor([](const QJsonObject& m) {
    return m.contains("token_expires_in") && m["token_expires_in"].toInt() <= 0;
  }), 0);
  // The wait above ends once the server itself has called the token expired, so no sleep is needed
  // before this check.
  auto r = server.get("/rest/v1/products?select=id", s.accessToken);
  EXPECT_EQ(r.status, 401);
  EXPECT_EQ(r.object()["code"].toString(), "PGRST303");
  EXPECT_EQ(server.request("POST", "/sync/stream", "{}", s.accessToken).status, 401);
  // The refresh token still gives a fresh session.
  auto fresh = server.post("/auth/v1/token?grant_type=refresh_token", {{"refresh_token", s.refreshToken}});
  ASSERT_EQ(fresh.status, 200);
  EXPECT_EQ(server.get("/rest/v1/products?select=id&limit=1", fresh.object()["access_token"].toString()).status, 200);
}

}  // namespace

namespace {

TEST(LocalServerData, RestartKeepsDataKeyAndDemoWithoutDoubling) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  LocalServerProcess server;
  ASSERT_TRUE(server.start({.demo = true, .dataDir = dir.path()})) << server.log().toStdString();
  const QString key = server.anonKey();
  auto s = server.signIn(LocalServerProcess::kDemoOwnerEmail, LocalServerProcess::kDemoOwnerPassword);
  const QString shop = server.get("/rest/v1/shops?select=id", s.accessToken).json().array().at(0).toObject()["id"].toString();
  // Written in the first run and looked for in the second, using a session that is also from the
  // first.
  ASSERT_EQ(server.upsert("categories", {{"id", "kept"}, {"shop_id", shop}, {"name", "Kept"}}, s.accessToken).status, 201);
  server.stop();

  ASSERT_TRUE(server.start({.demo = true, .dataDir = dir.path()})) << server.log().toStdString();
  EXPECT_EQ(server.anonKey(), key);
  QFile keyFile(dir.filePath("anon_key"));
  ASSERT_TRUE(keyFile.open(QIODevice::ReadOnly));
  // The key is compared with its file as well as across the runs, so the file in the data folder
  // and the key in use are the same.
  EXPECT_EQ(QString::fromUtf8(keyFile.readAll()).trimmed(), key);
  // The old session survives the restart too.
  EXPECT_EQ(server.get("/rest/v1/categories?select=id&id=eq.kept", s.accessToken).json().array().size(), 1);
  auto again = server.signIn(LocalServerProcess::kDemoOwnerEmail, LocalServerProcess::kDemoOwnerPassword);
  EXPECT_EQ(server.get("/rest/v1/shops?select=id", again.accessToken).json().array().size(), 1);
  // Started with the demo option twice on one folder, there is still one shop with two users, the
  // owner and the salesperson.
  EXPECT_EQ(server.get("/rest/v1/users?select=id", again.accessToken).json().array().size(), 2);
}

TEST(LocalServerData, BadCommandLineIsRefusedWithAMessage) {
  const std::vector<QStringList> cases = {
      {"--data", "/tmp/x"},                       // no port
      {"--port", "abc", "--data", "/tmp/x"},      // port not a number
      {"--port", "0", "--data", "/tmp/x", "--what"},
  };
  for (const auto& args : cases) {
    QProcess p;
    // Joins both output channels, so the usage text is found whichever of them it is written to.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(zanvo::test::defaultLocalServerBinary(), args);
    // Run directly as a process because it is expected to end by itself: a server that accepted
    // the arguments would keep running and fail here.
    ASSERT_TRUE(p.waitForFinished(600000));
    EXPECT_EQ(p.exitCode(), 2) << args.join(' ').toStdString();
    EXPECT_TRUE(p.readAll().contains("usage:")) << args.join(' ').toStdString();
  }
}

}  // namespace

// Embedded rows are read for all parents at once: each parent still gets exactly its own
// children in the order they were written, a key pointing the other way gets its one row, and
// a second level hangs under the right first-level rows.
TEST_F(LocalServerTest, EmbeddedRowsLandUnderTheirOwnParents) {
  const QString token = owner().accessToken;
  // Goes down two levels and back up: each product has its variants, and each variant has its
  // product again. The way back lets every inner row be checked against the product it hangs
  // under.
  const QJsonArray products = rows("/rest/v1/products?select=id,product_variants(id,product_id,products(id))&order=name.asc", token);
  ASSERT_GT(products.size(), 3);
  int variantsSeen = 0;
  for (const QJsonValue& p : products) {
    const QString id = p.toObject().value("id").toString();
    QStringList embedded, alone;
    for (const QJsonValue& v : p.toObject().value("product_variants").toArray()) {
      embedded << v.toObject().value("id").toString();
      EXPECT_EQ(v.toObject().value("product_id").toString(), id);
      EXPECT_EQ(v.toObject().value("products").toObject().value("id").toString(), id);
    }
    for (const QJsonValue& v : rows("/rest/v1/product_variants?select=id&product_id=eq." + id, token))
      alone << v.toObject().value("id").toString();
    // Comparing the lists checks content and order together: a child under the wrong parent, a
    // missing one or a swapped pair all fail.
    EXPECT_EQ(embedded, alone) << id.toStdString();
    variantsSeen += int(embedded.size());
  }
  // Guards against an empty success. With more variants than products, say 5 over 4, at least one
  // product must have two, so there is an order to compare.
  EXPECT_GT(variantsSeen, products.size());  // some product has more than one size
  // A parent with no key gets null, and one with a key gets that row.
  int withCategory = 0;
  for (const QJsonValue& p : rows("/rest/v1/products?select=id,category_id,categories(id)", token)) {
    const QJsonObject o = p.toObject();
    if (o.value("category_id").isNull()) {
      // isNull() is false for a key that is absent, so the embedded key has to be there and hold
      // null.
      EXPECT_TRUE(o.value("categories").isNull());
    } else {
      ++withCategory;
      EXPECT_EQ(o.value("categories").toObject().value("id"), o.value("category_id"));
    }
  }
  // Without at least one product that has a category, the comparison above would never have run.
  EXPECT_GT(withCategory, 0);
}
