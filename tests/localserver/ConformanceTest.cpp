// The local backend answers as the hosted services do, for requests sent exactly as widely
// used client libraries send them: headers included, checked on status, headers and body.
#include "support/LocalServerProcess.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>

using zanvo::test::LocalServerProcess;

namespace {

using Headers = QList<QPair<QByteArray, QByteArray>>;

struct Answer {
  // Stays 0 when the wait ends without an HTTP answer, because the missing status attribute
  // converts to 0, so a dead server shows up as a wrong status.
  int status = 0;
  QByteArray body;
  QMap<QByteArray, QByteArray> headers;  // lower-case names
  // The body is wrapped in brackets because QJsonDocument parses an array or object at the top
  // level; this way a bare value parses too. An empty or broken body gives an undefined value,
  // which converts to an empty object or array.
  QJsonValue json() const { return QJsonDocument::fromJson("[" + body + "]").array().at(0); }
  QByteArray header(const char* name) const { return headers.value(QByteArray(name).toLower()); }
};

// One request with exactly the headers given (QNetworkAccessManager adds only its own
// transport headers).
Answer send(const QString& url, const QByteArray& verb, const Headers& headers, const QByteArray& body = {}) {
  QNetworkAccessManager nam;
  QNetworkRequest req{QUrl(url)};
  for (const auto& [k, v] : headers) req.setRawHeader(k, v);
  // HEAD goes through its own call, so Qt expects headers without a body; the other verbs, GET
  // included, are sent as custom requests with the given body.
  QNetworkReply* reply = verb == "HEAD" ? nam.head(req) : nam.sendCustomRequest(req, verb, body);
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QTimer::singleShot(600000, &loop, &QEventLoop::quit);  // a safety net: the answer ends the wait
  loop.exec();
  Answer a;
  a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  a.body = reply->readAll();
  // Names are stored in lower case so that header() finds them however the server spells them. A
  // name sent twice keeps its last value.
  for (const auto& [k, v] : reply->rawHeaderPairs()) a.headers.insert(k.toLower(), v);
  reply->deleteLater();
  return a;
}

// The shape of the data API's errors: exactly code, message, details and hint.
void expectDataError(const Answer& a, int status, const char* code, const char* message) {
  EXPECT_EQ(a.status, status) << a.body.toStdString();
  const QJsonObject o = a.json().toObject();
  // QJsonObject gives its keys sorted, so the expected list is alphabetical. An extra key fails
  // the check as much as a missing one.
  EXPECT_EQ(o.keys(), (QStringList{"code", "details", "hint", "message"})) << a.body.toStdString();
  EXPECT_EQ(o["code"].toString(), code);
  // A null message skips the wording, for callers that pin down the status and code alone.
  if (message) {
    EXPECT_EQ(o["message"].toString(), message);
  }
}

// googletest builds a new fixture object for each test, so each one starts its own server process
// and signs in afresh.
class ConformanceTest : public ::testing::Test {
protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so a server that did not start
    // gives one clear message with its log.
    ASSERT_TRUE(server.start({.demo = true})) << server.log().toStdString();
    owner = server.signIn(LocalServerProcess::kDemoOwnerEmail, LocalServerProcess::kDemoOwnerPassword);
    ASSERT_TRUE(owner.ok());
  }
  // What the JavaScript client sends on a read (its fetch adds "Accept: */*").
  Headers readHeaders(const QString& token, Headers extra = {}) const {
    // The order matters: the schema test replaces the entry at index 2, which is the profile
    // header here and in writeHeaders.
    Headers h{{"apikey", server.anonKey().toUtf8()},
              {"Authorization", "Bearer " + token.toUtf8()},
              {"Accept-Profile", "public"},
              {"X-Client-Info", "supabase-js-node/2.45.0"}};
    // The default is added only when the caller brings no Accept. The extras go last, and since
    // setRawHeader replaces an earlier value of the same name, they win over the defaults.
    if (!std::any_of(extra.begin(), extra.end(), [](const auto& p) { return p.first == "Accept"; })) h.append(qMakePair(QByteArray("Accept"), QByteArray("*/*")));
    return h + extra;
  }
  // Writes name their schema in Content-Profile where reads use Accept-Profile, and no default
  // Accept is added.
  Headers writeHeaders(const QString& token, Headers extra = {}) const {
    return Headers{{"apikey", server.anonKey().toUtf8()},
                   {"Authorization", "Bearer " + token.toUtf8()},
                   {"Content-Profile", "public"},
                   {"Content-Type", "application/json"},
                   {"X-Client-Info", "supabase-js-node/2.45.0"}} +
           extra;
  }
  QString url(const QString& path) const { return server.baseUrl() + path; }
  // How many rows the owner sees for a query, read without any count.
  int visible(const QString& query) {
    // An error answer is an object, not an array, so it counts as 0 rows; the size checks at the
    // start of the count test then stop it.
    return send(url("/rest/v1/products?select=id&" + query), "GET", readHeaders(owner.accessToken)).json().toArray().size();
  }

  LocalServerProcess server;
  LocalServerProcess::Session owner;
};

// The expected totals come from plain reads made first, so the demo data can change without
// numbers here being edited.
TEST_F(ConformanceTest, ExactCountGivesTheTotalOfMatchingVisibleRows) {
  const int all = visible("");
  const int tracked = visible("track_stock=eq.1&is_weighed=eq.0");
  ASSERT_GT(all, 3);
  // At least three tracked rows are needed for the page of offset 1 and limit 2 to be full, and
  // fewer tracked rows than rows in all shows that the filter counts.
  ASSERT_GT(tracked, 2);
  ASSERT_LT(tracked, all);
  const QString t = owner.accessToken;
  const Headers count{{"Prefer", "count=exact"}};
  struct Case {
    const char* what;
    QByteArray verb;
    QString query;
    Headers headers;
    int status;
    QString range;
    int rows;  // -1: no body (HEAD)
  };
  const std::vector<Case> cases = {
      {"all rows", "GET", "select=id", readHeaders(t, count), 200, QStringLiteral("0-%1/%2").arg(all - 1).arg(all), all},
      {"filtered", "GET", "select=id&track_stock=eq.1&is_weighed=eq.0", readHeaders(t, count), 200,
       QStringLiteral("0-%1/%2").arg(tracked - 1).arg(tracked), tracked},
      {"a page of the filtered rows", "GET", "select=id&track_stock=eq.1&is_weighed=eq.0&limit=2&offset=1",
       readHeaders(t, count), 206, QStringLiteral("1-2/%1").arg(tracked), 2},
      {"head with a filter", "HEAD", "select=id&track_stock=eq.1&is_weighed=eq.0", readHeaders(t, count), 200,
       QStringLiteral("0-%1/%2").arg(tracked - 1).arg(tracked), -1},
      {"head, count only", "HEAD", "select=*", readHeaders(t, {{"Prefer", "count=exact"}}), 200,
       QStringLiteral("0-%1/%2").arg(all - 1).arg(all), -1},
      {"no match", "GET", "select=id&name=eq.Nothing", readHeaders(t, count), 200, "*/0", 0},
      {"offset at the end", "GET", QStringLiteral("select=id&offset=%1").arg(all), readHeaders(t, count), 206,
       QStringLiteral("*/%1").arg(all), 0},
      {"rows another shop cannot see", "GET", "select=id", readHeaders(server.anonKey(), count), 200, "*/0", 0},
      {"planned count as exact", "GET", "select=id&limit=1", readHeaders(t, {{"Prefer", "count=planned"}}), 206,
       QStringLiteral("0-0/%1").arg(all), 1},
      {"no count asked", "GET", "select=id&limit=2", readHeaders(t), 200, "0-1/*", 2},
  };
  for (const auto& c : cases) {
    const Answer a = send(url("/rest/v1/products?" + c.query), c.verb, c.headers);
    EXPECT_EQ(a.status, c.status) << c.what << ": " << a.body.toStdString();
    EXPECT_EQ(QString::fromLatin1(a.header("Content-Range")), c.range) << c.what;
    if (c.rows < 0) {
      EXPECT_TRUE(a.body.isEmpty()) << c.what;
    } else {
      EXPECT_EQ(a.json().toArray().size(), c.rows) << c.what;
    }
  }
  // An offset equal to the total still answered 206 above; one past it is an error. This relies on
  // the demo shop having fewer than 9999 products.
  expectDataError(send(url("/rest/v1/products?select=id&offset=9999"), "GET", readHeaders(t, count)), 416, "PGRST103",
                  "Requested range not satisfiable");
  // Writes tell how many rows they touched when asked.
  const Answer patched = send(url("/rest/v1/products?track_stock=eq.1&is_weighed=eq.0"), "PATCH",
                              writeHeaders(t, {{"Prefer", "return=minimal,count=exact"}}), R"({"low_stock_threshold_grams":5})");
  EXPECT_EQ(patched.status, 204);
  // No rows come back with return=minimal, so the range is a star and the total alone tells how
  // many rows changed.
  EXPECT_EQ(QString::fromLatin1(patched.header("Content-Range")), QStringLiteral("*/%1").arg(tracked));
}

TEST_F(ConformanceTest, ObjectRequestsAnswerOneBareObjectOr406) {
  const QString t = owner.accessToken;
  // This media type asks for one bare object in place of an array.
  const Headers single{{"Accept", "application/vnd.pgrst.object+json"}};
  // Relies on the demo data holding exactly one product called Sugar.
  const Answer one = send(url("/rest/v1/products?select=id,name&name=eq.Sugar"), "GET", readHeaders(t, single));
  EXPECT_EQ(one.status, 200) << one.body.toStdString();
  EXPECT_TRUE(one.header("Content-Type").startsWith("application/vnd.pgrst.object+json")) << one.header("Content-Type").toStdString();
  EXPECT_TRUE(one.json().isObject());
  EXPECT_EQ(one.json().toObject()["name"].toString(), "Sugar");

  // The count in the details is what was found: 0 for the unknown name, and 3 for the limit, as
  // the demo shop has more than three products.
  for (const auto& [query, n] : {std::pair{QString("name=eq.Nothing"), 0}, std::pair{QString("limit=3"), 3}}) {
    const Answer a = send(url("/rest/v1/products?select=id&" + query), "GET", readHeaders(t, single));
    expectDataError(a, 406, "PGRST116", "JSON object requested, multiple (or no) rows returned");
    EXPECT_EQ(a.json().toObject()["details"].toString(), QStringLiteral("The result contains %1 rows").arg(n));
    // The key has to be there holding null: isNull is false for a key that is absent.
    EXPECT_TRUE(a.json().toObject()["hint"].isNull());
  }

  // insert(...).select().single(): the new row as an object.
  const QString shop = send(url("/rest/v1/shops?select=id"), "GET", readHeaders(t, single)).json().toObject()["id"].toString();
  const Answer made = send(url("/rest/v1/customers?select=*"), "POST",
                           writeHeaders(t, {{"Prefer", "return=representation"}, {"Accept", "application/vnd.pgrst.object+json"}}),
                           QJsonDocument(QJsonObject{{"shop_id", shop}, {"name", "Bilal"}}).toJson());
  EXPECT_EQ(made.status, 201) << made.body.toStdString();
  // The bare object can be read without indexing into an array, which is what the single() call
  // relies on.
  EXPECT_EQ(made.json().toObject()["name"].toString(), "Bilal");
  // update(...).select().single() over several rows: refused, and nothing is changed.
  const Answer many = send(url("/rest/v1/products?select=id&is_weighed=eq.1"), "PATCH",
                           writeHeaders(t, {{"Prefer", "return=representation"}, {"Accept", "application/vnd.pgrst.object+json"}}),
                           R"({"brand":"Changed"})");
  expectDataError(many, 406, "PGRST116", nullptr);
  // The read after the refusal proves that the update was undone, not just that its answer was an
  // error.
  EXPECT_EQ(send(url("/rest/v1/products?select=id&brand=eq.Changed"), "GET", readHeaders(t)).json().toArray().size(), 0);
}

TEST_F(ConformanceTest, MediaTypesAndSchemasTheBackendCannotServeAre406) {
  const QString t = owner.accessToken;
  expectDataError(send(url("/rest/v1/products?select=id"), "GET", readHeaders(t, {{"Accept", "text/csv"}})), 406, "PGRST107",
                  "None of these media types are available: text/csv");
  // The Python client's default Accept, and a browser's, are fine.
  EXPECT_EQ(send(url("/rest/v1/products?select=id"), "GET", readHeaders(t, {{"Accept", "application/json"}})).status, 200);
  // Neither of the named types is JSON; the request is served through the wildcard at the end of
  // the list.
  EXPECT_EQ(send(url("/rest/v1/products?select=id"), "GET", readHeaders(t, {{"Accept", "text/html,application/xml;q=0.9,*/*;q=0.8"}})).status, 200);
  Headers other = readHeaders(t);
  // Index 2 is Accept-Profile in the list readHeaders builds.
  other[2].second = "private";
  expectDataError(send(url("/rest/v1/products?select=id"), "GET", other), 406, "PGRST106", nullptr);
  // A function call is a POST, so its schema is taken from Content-Profile, again at index 2.
  Headers otherWrite = writeHeaders(t);
  otherWrite[2].second = "private";
  expectDataError(send(url("/rest/v1/rpc/check_phone_available"), "POST", otherWrite, R"({"p_phone":"03001112222"})"), 406,
                  "PGRST106", nullptr);
}

TEST_F(ConformanceTest, WeakPasswordCarriesItsReasons) {
  const Answer a = send(url("/auth/v1/user"), "PUT",
                        {{"apikey", server.anonKey().toUtf8()},
                         {"Authorization", "Bearer " + owner.accessToken.toUtf8()},
                         {"Content-Type", "application/json;charset=UTF-8"},
                         {"X-Supabase-Api-Version", "2024-01-01"},
                         {"X-Client-Info", "gotrue-js/2.65.0"}},
                        R"({"password":"abc"})");
  EXPECT_EQ(a.status, 422);
  const QJsonObject o = a.json().toObject();
  EXPECT_EQ(o["error_code"].toString(), "weak_password");
  // In the auth API "code" is the numeric status and the textual code sits in "error_code", unlike
  // the data API, where "code" is text.
  EXPECT_EQ(o["code"].toInt(), 422);
  EXPECT_FALSE(o["msg"].toString().isEmpty());
  // The array must match exactly: three letters fail on length, and no other reason may be listed.
  EXPECT_EQ(o["weak_password"].toObject()["reasons"].toArray(), QJsonArray{"length"});
}

TEST_F(ConformanceTest, FullTextOperatorsAreRefusedInTheDataApisShape) {
  // The five filters cover the plain, phrase, web and prefix-named operators, one with a language
  // in brackets and one negated, so the refusal has to recognise the operator in each of these
  // spellings.
  for (const char* filter : {"name=fts.sugar", "name=plfts.white%20sugar", "name=phfts(english).white%20sugar",
                             "name=wfts.sugar%20-salt", "name=not.fts.sugar"}) {
    const Answer a = send(url("/rest/v1/products?select=id&") + filter, "GET", readHeaders(owner.accessToken));
    expectDataError(a, 501, "0A000", "full-text search is not supported by the local backend");
  }
}

}  // namespace
