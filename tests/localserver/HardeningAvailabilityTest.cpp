// The local backend under heavy or hostile use: a refusal comes at once, in the error shape of
// the API asked, and no single caller can take the server away from everyone else.
#include "RawHttp.h"
#include "support/LocalServerProcess.h"

#include <QDir>
#include <QProcess>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <QUuid>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <functional>
#include <map>
#include <memory>
#include <vector>

using namespace zanvo::test;

namespace {

QString enc(const QString& v) { return QString::fromUtf8(QUrl::toPercentEncoding(v)); }
QString uuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }
QByteArray json(const QJsonValue& v) {
  return v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                     : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
}

class HardeningAvailabilityTest : public ::testing::Test {
protected:
  void start(const QStringList& extra = {}) {
    ASSERT_TRUE(server.start({.demo = true, .extraArgs = extra})) << server.log().toStdString();
  }
  RawHeaders api(const QString& token = {}) const {
    const QByteArray key = server.anonKey().toUtf8();
    return {{"apikey", key}, {"Authorization", "Bearer " + (token.isEmpty() ? key : token.toUtf8())},
            {"Content-Type", "application/json"}};
  }
  QByteArray signInRequest(const QString& phone, const QString& password) const {
    return rawRequest("POST", "/auth/v1/token?grant_type=password", api(),
                      json(QJsonObject{{"phone", phone}, {"password", password}}));
  }
  QByteArray streamRequest(const QString& token) const {
    return rawRequest("POST", "/sync/stream", {{"Authorization", "Token " + token.toUtf8()}, {"Content-Type", "application/json"}},
                      json(QJsonObject{{"buckets", QJsonArray{}}, {"client_id", uuid()}}));
  }
  LocalServerProcess::Session owner() {
    auto s = server.signIn(LocalServerProcess::kDemoOwnerEmail, LocalServerProcess::kDemoOwnerPassword);
    EXPECT_TRUE(s.ok()) << server.log().toStdString();
    return s;
  }
  QString shopId(const QString& token) {
    return server.get("/rest/v1/shops?select=id", token).json().array().at(0).toObject()["id"].toString();
  }
  // Opens a sync stream on a connection of its own and answers its status (the connection stays open).
  int openStream(std::vector<std::unique_ptr<RawConnection>>& held, const QString& token, const char* source = nullptr) {
    auto c = std::make_unique<RawConnection>(server.port(), source);
    c->send(streamRequest(token));
    const int status = c->read().status;
    held.push_back(std::move(c));
    return status;
  }

  // The owner of a shop signed up just now (`n` makes its phone and CNIC its own).
  LocalServerProcess::Session signUpShop(int n) {
    const auto r = server.function("signup-shop", {{"password", "Secret123"}, {"owner_name", QString("Greedy %1").arg(n)},
                                                   {"owner_phone", QString("0321555%1").arg(1000 + n)},
                                                   {"owner_cnic", QString("42101-765%1-2").arg(1000 + n)},
                                                   {"business_name", QString("Greedy Shop %1").arg(n)},
                                                   {"business_type", "pharmacy"}});
    EXPECT_EQ(r.status, 200) << r.body.toStdString();
    return server.signIn(r.object()["login_email"].toString(), "Secret123");
  }

  LocalServerProcess server;
};

// ---------------------------------------------------------------- reads that cost too much

TEST_F(HardeningAvailabilityTest, AnEmbeddedSelectThatCyclesBetweenTwoTablesIsRefusedBeforeItRuns) {
  start();
  const auto s = owner();
  // products -> product_variants -> products ... ten levels down.
  QString select = "id";
  for (int level = 10; level >= 1; --level) select = QString(level % 2 ? "product_variants(id,%1)" : "products(id,%1)").arg(select);
  const auto refused = server.get("/rest/v1/products?select=id," + enc(select), s.accessToken);
  EXPECT_EQ(refused.status, 400) << refused.body.toStdString();
  EXPECT_EQ(refused.object()["code"].toString(), "54001");
  EXPECT_TRUE(refused.object()["message"].toString().contains("3 levels")) << refused.body.toStdString();

  const auto threeLevels =
      server.get("/rest/v1/products?limit=5&select=" + enc("id,product_variants(id,products(id,product_variants(id)))"), s.accessToken);
  EXPECT_EQ(threeLevels.status, 200) << threeLevels.body.toStdString();
  EXPECT_EQ(server.get("/health").status, 200);
}

TEST_F(HardeningAvailabilityTest, AReadThatWouldTouchTooManyRowsIsRefused) {
  start();
  const auto s = owner();
  const QString shop = shopId(s.accessToken);
  const QString product = uuid();
  ASSERT_EQ(server.upsert("products", {{"id", product}, {"shop_id", shop}, {"name", "Many sizes"}}, s.accessToken).status, 201);
  QJsonArray sizes;
  for (int i = 0; i < 150; ++i)
    sizes.append(QJsonObject{{"id", uuid()}, {"shop_id", shop}, {"product_id", product}, {"size_label", QString("S%1").arg(i)},
                             {"selling_price", 10}});
  ASSERT_EQ(server.request("POST", "/rest/v1/product_variants", json(sizes), s.accessToken).status, 201);

  // Each of the 150 sizes embeds its product, which embeds all 150 sizes again: 22,801 rows.
  const QString base = "/rest/v1/products?id=eq." + product + "&select=";
  const auto refused = server.get(base + enc("id,product_variants(id,products(id,product_variants(id)))"), s.accessToken);
  EXPECT_EQ(refused.status, 400) << refused.body.left(300).toStdString();
  EXPECT_EQ(refused.object()["code"].toString(), "54001");
  EXPECT_TRUE(refused.object()["message"].toString().contains("rows")) << refused.body.toStdString();

  const auto fine = server.get(base + enc("id,product_variants(id,products(id))"), s.accessToken);
  ASSERT_EQ(fine.status, 200);
  EXPECT_EQ(fine.json().array().at(0).toObject()["product_variants"].toArray().size(), 150);
}

TEST_F(HardeningAvailabilityTest, LogicTreesTooDeepOrTooWideAreRefusedWithAClearAnswer) {
  start();
  const auto s = owner();
  auto nested = [](int depth) { return QString("or(").repeated(depth) + "name.eq.x" + QString(")").repeated(depth); };
  QStringList wide;
  for (int i = 0; i < 201; ++i) wide << QString("name.eq.n%1").arg(i);
  struct Case {
    const char* what;
    QString filter;
    int status;
  };
  const Case cases[] = {
      {"1,300 levels (SQLite's parser overflows)", "or=(" + nested(1300) + ")", 400},
      {"eleven levels", "or=(" + nested(11) + ")", 400},
      {"201 conditions", "or=(" + wide.join(',') + ")", 400},
      {"nine levels", "or=(" + nested(9) + ")", 200},
      {"200 conditions", "or=(" + wide.mid(1).join(',') + ")", 200},
  };
  for (const auto& c : cases) {
    const auto r = server.get("/rest/v1/products?select=id&" + c.filter, s.accessToken);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body.left(300).toStdString();
    if (c.status == 400) {
      EXPECT_EQ(r.object()["code"].toString(), "PGRST100") << c.what;
    }
  }
}

// ---------------------------------------------------------------- request size

TEST_F(HardeningAvailabilityTest, ABodyAnnouncedPastTheCapIsRefusedUnreadInEachApisShape) {
  start();
  struct Case {
    QByteArray target;
    std::function<bool(const QJsonObject&)> shaped;
  };
  const Case cases[] = {
      {"/rest/v1/products", [](const QJsonObject& o) { return o["code"].toString() == "54000" && o.contains("hint"); }},
      {"/auth/v1/token?grant_type=password",
       [](const QJsonObject& o) { return o["code"].toInt() == 413 && o["error_code"].toString() == "request_too_large"; }},
      {"/functions/v1/signup-shop", [](const QJsonObject& o) { return o["code"].toString() == "request_too_large" && o.contains("error"); }},
      {"/sync/stream", [](const QJsonObject& o) { return o["error"].toObject()["code"].toString() == "request_too_large"; }},
  };
  for (const auto& c : cases) {
    RawConnection conn(server.port());
    // 200 MB announced, none of it sent: the answer must come without waiting for the body.
    ASSERT_TRUE(conn.send(rawRequest("POST", c.target, api() + RawHeaders{{"Content-Length", "200000000"}}, {}, false)));
    const RawAnswer a = conn.read();
    EXPECT_EQ(a.status, 413) << c.target.toStdString() << " " << a.head.toStdString();
    EXPECT_TRUE(c.shaped(a.object())) << c.target.toStdString() << " " << a.body.toStdString();
    EXPECT_TRUE(conn.closedByServer(kAnswerTimeoutMs)) << c.target.toStdString();
  }
  EXPECT_TRUE(owner().ok());
}

TEST_F(HardeningAvailabilityTest, AChunkedBodyIsCountedAsItArrives) {
  start();
  RawConnection big(server.port());
  ASSERT_TRUE(big.send(rawRequest("POST", "/rest/v1/products", api() + RawHeaders{{"Transfer-Encoding", "chunked"}}, {}, false)));
  const QByteArray chunk = "4000\r\n" + QByteArray(0x4000, 'a') + "\r\n";
  for (int sent = 0; sent < 200 && !big.readable(0) && big.send(chunk); ++sent) {
  }  // up to 3.2 MB, until the answer comes
  const RawAnswer refused = big.read();
  EXPECT_EQ(refused.status, 413) << refused.head.toStdString();
  EXPECT_EQ(refused.object()["code"].toString(), "54000");

  // A chunked body under the cap is read as any other.
  const QByteArray body = json(QJsonObject{{"email", LocalServerProcess::kDemoOwnerEmail}, {"password", LocalServerProcess::kDemoOwnerPassword}});
  const QByteArray chunked = QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n0\r\n\r\n";
  const RawAnswer ok = rawCall(server.port(), rawRequest("POST", "/auth/v1/token?grant_type=password",
                                                         api() + RawHeaders{{"Transfer-Encoding", "chunked"}}, chunked, false));
  EXPECT_EQ(ok.status, 200) << ok.body.toStdString();
}

TEST_F(HardeningAvailabilityTest, TooManyOrTooLargeHeadersAreRefused) {
  start();
  RawHeaders many = api();
  for (int i = 0; i < 150; ++i) many.append({"X-Filler-" + QByteArray::number(i), "x"});
  RawHeaders large = api();
  for (int i = 0; i < 6; ++i) large.append({"X-Large-" + QByteArray::number(i), QByteArray(7000, 'y')});
  RawHeaders fine = api();
  for (int i = 0; i < 60; ++i) fine.append({"X-Filler-" + QByteArray::number(i), "x"});
  const QByteArray body = json(QJsonObject{{"email", LocalServerProcess::kDemoOwnerEmail}, {"password", LocalServerProcess::kDemoOwnerPassword}});
  const QByteArray target = "/auth/v1/token?grant_type=password";

  for (const auto& [what, headers] : {std::pair{"150 headers", many}, std::pair{"42 KB of headers", large}}) {
    const RawAnswer a = rawCall(server.port(), rawRequest("POST", target, headers, body));
    EXPECT_EQ(a.status, 431) << what << " " << a.head.toStdString();
    EXPECT_EQ(a.object()["error_code"].toString(), "request_headers_too_large") << what;
  }
  EXPECT_EQ(rawCall(server.port(), rawRequest("POST", target, fine, body)).status, 200);
}

TEST_F(HardeningAvailabilityTest, TextsPastTheCapAreRefusedAndNothingIsStored) {
  start();
  const auto s = owner();
  const QString shop = shopId(s.accessToken);
  const QString tooLong = uuid();
  const auto refused = server.upsert("products", {{"id", tooLong}, {"shop_id", shop}, {"name", QString(5000, 'n')}}, s.accessToken);
  EXPECT_EQ(refused.status, 400) << refused.body.left(300).toStdString();
  EXPECT_EQ(refused.object()["code"].toString(), "23514");
  EXPECT_TRUE(refused.object()["message"].toString().contains("\"name\"")) << refused.body.left(300).toStdString();
  EXPECT_TRUE(server.get("/rest/v1/products?select=id&id=eq." + tooLong, s.accessToken).json().array().isEmpty());

  const QString fits = uuid();
  ASSERT_EQ(server.upsert("products", {{"id", fits}, {"shop_id", shop}, {"name", QString(4000, 'n')}}, s.accessToken).status, 201);
  const auto patch = server.request("PATCH", "/rest/v1/products?id=eq." + fits, json(QJsonObject{{"brand", QString(4097, 'x')}}),
                                    s.accessToken);
  EXPECT_EQ(patch.status, 400) << patch.body.left(300).toStdString();
  EXPECT_EQ(patch.object()["code"].toString(), "23514");
}

// ---------------------------------------------------------------- idle and trickling connections

TEST_F(HardeningAvailabilityTest, SilentAndTricklingConnectionsDoNotStopTheAnswersOfOthers) {
  start();
  const auto s = owner();
  // From the shop's own address, as a program on the same machine would be: 200 connections
  // that never send a byte and 100 that send a request line, then a header every second, never
  // the blank line that ends the head.
  std::vector<std::unique_ptr<RawConnection>> silent, trickling;
  for (int i = 0; i < 200; ++i) silent.push_back(std::make_unique<RawConnection>(server.port()));
  for (int i = 0; i < 100; ++i) {
    trickling.push_back(std::make_unique<RawConnection>(server.port()));
    trickling.back()->send("GET /rest/v1/products HTTP/1.1\r\nHost: 127.0.0.1\r\n");
  }
  std::atomic<bool> done{false};
  std::thread trickle([&] {
    for (int line = 0; !done; ++line) {
      for (auto& c : trickling) c->send("X-Line-" + QByteArray::number(line) + ": x\r\n");
      for (int i = 0; i < 10 && !done; ++i) QThread::msleep(100);
    }
  });
  // A read of the shop's till answers, and so does the next one on the same connection.
  // (The limit only tells "no answer" from "an answer"; it comes in milliseconds.)
  RawConnection till(server.port());
  const QByteArray read = rawRequest("GET", "/rest/v1/products?select=id&limit=1", api(s.accessToken));
  ASSERT_TRUE(till.send(read));
  EXPECT_EQ(till.read(30000).status, 200);
  ASSERT_TRUE(till.send(read));
  EXPECT_EQ(till.read(30000).status, 200);
  // A head that never ends is answered 408 in the data API's shape and the connection closed.
  const RawAnswer late = trickling.front()->read(120000);
  done = true;
  trickle.join();
  EXPECT_EQ(late.status, 408) << late.head.toStdString();
  EXPECT_EQ(late.object()["code"].toString(), "57014") << late.body.toStdString();
  EXPECT_TRUE(trickling.front()->closedByServer(30000));
}

TEST_F(HardeningAvailabilityTest, SlowBodiesTakeNoWorkerAndOneThatNeverEndsIsAnswered408) {
  start({"--workers", "4"});
  const auto s = owner();
  // Four times as many uploads as workers, from another address, whose bodies (200,000 bytes
  // announced) come a byte a second.
  std::vector<std::unique_ptr<RawConnection>> slow;
  for (int i = 0; i < 16; ++i) {
    slow.push_back(std::make_unique<RawConnection>(server.port(), "127.0.0.2"));
    slow.back()->send(rawRequest("POST", "/rest/v1/products", api(s.accessToken) + RawHeaders{{"Content-Length", "200000"}}, "[",
                                 /*withLength=*/false));
  }
  std::atomic<bool> done{false};
  std::thread trickle([&] {
    while (!done) {
      for (auto& c : slow) c->send(" ");
      for (int i = 0; i < 10 && !done; ++i) QThread::msleep(100);
    }
  });
  // The till's read is answered meanwhile (the limit only tells "no answer" from "an answer").
  const RawAnswer read = rawCall(server.port(), rawRequest("GET", "/rest/v1/products?select=id&limit=1", api(s.accessToken)),
                                 nullptr, 60000);
  EXPECT_EQ(read.status, 200);
  // A body that never ends is answered 408 in the data API's shape, and the connection closed.
  const RawAnswer late = slow.front()->read(120000);
  done = true;
  trickle.join();
  EXPECT_EQ(late.status, 408) << late.head.toStdString();
  EXPECT_EQ(late.object()["code"].toString(), "57014") << late.body.toStdString();
  EXPECT_TRUE(slow.front()->closedByServer(30000));
}

TEST_F(HardeningAvailabilityTest, ABodyThatPausesIsAnsweredAsIfItHadComeAtOnce) {
  start();
  const auto s = owner();
  const QString shop = shopId(s.accessToken);
  struct Case {
    const char* name;
    RawHeaders headers;
    bool chunked;
    bool expectContinue;
  };
  const Case cases[] = {
      {"with its length", {}, false, false},
      {"in chunks", {{"Transfer-Encoding", "chunked"}}, true, false},
      {"after 100 Continue", {{"Expect", "100-continue"}}, false, true},
  };
  // Each sends half its body, all pause together, then each sends the rest.
  std::vector<std::unique_ptr<RawConnection>> conns;
  std::vector<QByteArray> rests;
  for (const Case& c : cases) {
    const QByteArray body = json(QJsonObject{{"id", uuid()}, {"shop_id", shop}, {"name", QString("Paused %1").arg(c.name)}});
    const qsizetype half = body.size() / 2;
    RawHeaders headers = api(s.accessToken) + c.headers;
    if (!c.chunked) headers.append({"Content-Length", QByteArray::number(body.size())});
    auto frame = [&](const QByteArray& part) { return c.chunked ? QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n" : part; };
    conns.push_back(std::make_unique<RawConnection>(server.port()));
    ASSERT_TRUE(conns.back()->send(rawRequest("POST", "/rest/v1/products", headers, {}, /*withLength=*/false)));
    if (c.expectContinue) {
      EXPECT_EQ(conns.back()->read(60000).status, 100) << c.name;
    }
    ASSERT_TRUE(conns.back()->send(frame(body.left(half))));
    rests.push_back(frame(body.mid(half)) + (c.chunked ? "0\r\n\r\n" : ""));
  }
  QThread::sleep(6);  // longer than a read of the socket waits
  for (size_t i = 0; i < conns.size(); ++i) {
    ASSERT_TRUE(conns[i]->send(rests[i]));
    const RawAnswer a = conns[i]->read(60000);
    EXPECT_EQ(a.status, 201) << cases[i].name << " " << a.head.toStdString() << a.body.toStdString();
  }
  const auto stored = server.get("/rest/v1/products?select=id&name=like.Paused*", s.accessToken);
  EXPECT_EQ(stored.json().array().size(), 3) << stored.body.toStdString();
}

// ---------------------------------------------------------------- sync streams

TEST_F(HardeningAvailabilityTest, SixtyFourStreamsOfOneUserLeaveSignInAnswering) {
  start();
  const auto s = owner();
  std::vector<std::unique_ptr<RawConnection>> held;
  std::vector<int> statuses;
  for (int i = 0; i < 64; ++i) statuses.push_back(openStream(held, s.accessToken));
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 200), 8);
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 429), 56);

  auto extra = std::make_unique<RawConnection>(server.port());
  extra->send(streamRequest(s.accessToken));
  const RawAnswer refused = extra->read();
  EXPECT_EQ(refused.object()["error"].toObject()["code"].toString(), "too_many_streams") << refused.body.toStdString();

  EXPECT_EQ(server.get("/health").status, 200);
  EXPECT_TRUE(server.signIn(LocalServerProcess::kDemoSalesPhone, LocalServerProcess::kDemoSalesPassword).ok());
  EXPECT_EQ(server.get("/rest/v1/products?select=id&limit=1", s.accessToken).status, 200);
}

TEST_F(HardeningAvailabilityTest, OpenStreamsDoNotTakeTheRequestWorkers) {
  start({"--workers", "2", "--max-streams-per-user", "6"});
  const auto s = owner();
  std::vector<std::unique_ptr<RawConnection>> held;
  for (int i = 0; i < 6; ++i) ASSERT_EQ(openStream(held, s.accessToken), 200) << i;
  // Six streams, two workers: requests still answer, one after another and side by side.
  EXPECT_EQ(server.get("/health").status, 200);
  EXPECT_TRUE(server.signIn(LocalServerProcess::kDemoSalesPhone, LocalServerProcess::kDemoSalesPassword).ok());
  std::vector<std::unique_ptr<RawConnection>> side;
  for (int i = 0; i < 4; ++i) {
    side.push_back(std::make_unique<RawConnection>(server.port()));
    side.back()->send(rawRequest("GET", "/rest/v1/products?select=id&limit=1", api(s.accessToken) + RawHeaders{{"Connection", "close"}}));
  }
  for (auto& c : side) EXPECT_EQ(c->read().status, 200);
}

TEST_F(HardeningAvailabilityTest, TheStreamCapCoversEveryAccountAndAClosedStreamGivesItsPlaceBack) {
  start({"--max-streams", "2"});
  const auto s = owner();
  const auto sales = server.signIn(LocalServerProcess::kDemoSalesPhone, LocalServerProcess::kDemoSalesPassword);
  std::vector<std::unique_ptr<RawConnection>> held;
  ASSERT_EQ(openStream(held, s.accessToken), 200);
  ASSERT_EQ(openStream(held, s.accessToken), 200);
  auto busy = std::make_unique<RawConnection>(server.port());
  busy->send(streamRequest(sales.accessToken));
  const RawAnswer refused = busy->read();
  EXPECT_EQ(refused.status, 503);
  EXPECT_EQ(refused.object()["error"].toObject()["code"].toString(), "busy");

  held.front()->close();  // the client goes away; its stream ends and frees the place
  int status = 0;
  for (int attempt = 0; attempt < 600 && status != 200; ++attempt) {
    std::vector<std::unique_ptr<RawConnection>> probe;
    status = openStream(probe, sales.accessToken);
    if (status != 200) QThread::msleep(100);
  }
  EXPECT_EQ(status, 200);
}

TEST_F(HardeningAvailabilityTest, StreamsFromOneAddressOrOfSomeShopsLeaveAStreamForEveryOtherShop) {
  // Eight streams in all, at most three from one address; the last two only for a shop that
  // holds none.
  start({"--max-streams", "8", "--max-streams-per-address", "3", "--max-streams-per-user", "8", "--signup-limit", "100"});
  auto shopOwner = [&](int n) { return signUpShop(n); };
  std::vector<std::unique_ptr<RawConnection>> held;
  // One address, two shops, eight streams asked for each: three are open.
  const auto a = shopOwner(1), b = shopOwner(2);
  std::map<int, int> statuses;
  for (const auto* who : {&a, &b})
    for (int i = 0; i < 8; ++i) ++statuses[openStream(held, who->accessToken, "127.0.0.2")];
  EXPECT_EQ(statuses[200], 3);
  EXPECT_EQ(statuses[429], 13);
  auto refused = std::make_unique<RawConnection>(server.port(), "127.0.0.2");
  refused->send(streamRequest(b.accessToken));
  EXPECT_EQ(refused->read().object()["error"].toObject()["code"].toString(), "too_many_streams");
  // Two more addresses take what the shops holding streams may share.
  for (const char* source : {"127.0.0.3", "127.0.0.4"})
    for (int i = 0; i < 3; ++i) openStream(held, a.accessToken, source);
  // A shop without a stream still gets one; its second waits.
  const auto s = owner();
  EXPECT_EQ(openStream(held, s.accessToken), 200);
  EXPECT_EQ(openStream(held, s.accessToken), 503);
  const auto c = shopOwner(3);
  EXPECT_EQ(openStream(held, c.accessToken), 200);
  EXPECT_EQ(openStream(held, c.accessToken), 503);
}

TEST_F(HardeningAvailabilityTest, ShopsSignedUpByTheDozenFromThreeAddressesLeaveATillOfAnotherAddressItsStream) {
  // 32 streams in all, the last 8 for shops that hold none; at most 16 from one address.
  start({"--max-streams", "32", "--max-streams-per-address", "16", "--max-streams-per-user", "8", "--signup-limit", "100"});
  std::vector<std::unique_ptr<RawConnection>> held;
  // Three addresses, five shops each, every shop asking for eight streams.
  int shop = 10;
  for (const char* source : {"127.0.0.2", "127.0.0.3", "127.0.0.4"})
    for (int i = 0; i < 5; ++i) {
      const auto greedy = signUpShop(shop++);
      for (int j = 0; j < 8; ++j) openStream(held, greedy.accessToken, source);
    }
  // A real till from a fourth address still gets its stream.
  const auto s = owner();
  EXPECT_EQ(openStream(held, s.accessToken, "127.0.0.5"), 200);
}

TEST_F(HardeningAvailabilityTest, OneShopsAccountsTogetherHoldNoMoreStreamsThanItsCap) {
  start({"--max-streams-per-shop", "10"});
  const auto s = owner();
  const auto sales = server.signIn(LocalServerProcess::kDemoSalesPhone, LocalServerProcess::kDemoSalesPassword);
  std::vector<std::unique_ptr<RawConnection>> held;
  std::map<int, int> statuses;
  for (const auto* who : {&s, &sales})
    for (int i = 0; i < 8; ++i) ++statuses[openStream(held, who->accessToken)];
  EXPECT_EQ(statuses[200], 10);
  EXPECT_EQ(statuses[429], 6);
  auto refused = std::make_unique<RawConnection>(server.port());
  refused->send(streamRequest(sales.accessToken));
  const RawAnswer a = refused->read();
  EXPECT_EQ(a.object()["error"].toObject()["code"].toString(), "too_many_streams") << a.body.toStdString();
  // Another shop is not touched.
  EXPECT_EQ(openStream(held, signUpShop(1).accessToken), 200);
}

TEST_F(HardeningAvailabilityTest, AHundredClientsConnectingAtOnceAreAllAnswered) {
  start();
  std::vector<std::unique_ptr<RawConnection>> clients;
  for (int i = 0; i < 100; ++i) clients.push_back(std::make_unique<RawConnection>(server.port()));
  for (auto& c : clients) c->send(rawRequest("GET", "/health", {{"Connection", "close"}}));
  int answered = 0;
  for (auto& c : clients) answered += c->read().status == 200 ? 1 : 0;
  EXPECT_EQ(answered, 100);
}

// ---------------------------------------------------------------- refusals in the API's shape

TEST_F(HardeningAvailabilityTest, ALongUrlIsRefusedInTheShapeOfItsApi) {
  start();
  const auto s = owner();
  struct Case {
    QByteArray method;
    QByteArray path;
    std::function<bool(const QJsonObject&)> shaped;
  };
  const Case cases[] = {
      {"GET", "/rest/v1/products", [](const QJsonObject& o) { return o["code"].toString() == "54000" && o.contains("hint"); }},
      {"POST", "/auth/v1/token",
       [](const QJsonObject& o) { return o["code"].toInt() == 414 && o["error_code"].toString() == "request_uri_too_long"; }},
      {"POST", "/functions/v1/signup-shop",
       [](const QJsonObject& o) { return o["code"].toString() == "request_uri_too_long" && o.contains("error"); }},
      {"POST", "/sync/stream", [](const QJsonObject& o) { return o["error"].toObject()["code"].toString() == "request_uri_too_long"; }},
  };
  for (const int kb : {9, 30})
    for (const auto& c : cases) {
      const QByteArray target = c.path + "?select=id&name=eq." + QByteArray(kb * 1024, 'n');
      const RawAnswer a = rawCall(server.port(), rawRequest(c.method, target, api(s.accessToken), "{}"));
      EXPECT_EQ(a.status, 414) << kb << " KB " << c.path.toStdString();
      EXPECT_TRUE(c.shaped(a.object())) << kb << " KB " << c.path.toStdString() << ": " << a.body.toStdString();
    }
}

TEST_F(HardeningAvailabilityTest, AStreamRequestThatIsNotAnObjectAndAFilterWithANulAreRefused) {
  start();
  const auto s = owner();
  for (const QByteArray& body : {QByteArray("[]"), QByteArray("\"buckets\""), QByteArray("{\"buckets\":"),
                                QByteArray("{\"buckets\":7}"), QByteArray("")}) {
    RawConnection c(server.port());
    c.send(rawRequest("POST", "/sync/stream", {{"Authorization", "Token " + s.accessToken.toUtf8()}, {"Content-Type", "application/json"}},
                      body));
    const RawAnswer a = c.read();
    EXPECT_EQ(a.status, 400) << body.toStdString() << ": " << a.head.toStdString();
    EXPECT_EQ(a.object()["error"].toObject()["code"].toString(), "invalid_request") << body.toStdString();
  }
  std::vector<std::unique_ptr<RawConnection>> held;
  EXPECT_EQ(openStream(held, s.accessToken), 200);

  for (const char* filter : {"name=eq.a%00b", "name=eq.%00", "or=(name.eq.x,name.like.%00*)", "name=eq.%FF%FE", "na%00me=eq.x"}) {
    const auto r = server.get(QString("/rest/v1/products?select=id&") + filter, s.accessToken);
    EXPECT_EQ(r.status, 400) << filter << ": " << r.body.toStdString();
    EXPECT_EQ(r.object()["code"].toString(), "22021") << filter;
  }
  EXPECT_EQ(server.get("/rest/v1/products?select=id&name=eq.%D8%A2%D9%B9%D8%A7", s.accessToken).status, 200);
}

// ---------------------------------------------------------------- sign-in limits

TEST_F(HardeningAvailabilityTest, WrongPasswordsFromOneAddressDoNotLockTheOwnerOut) {
  start();
  std::vector<int> statuses;
  for (int i = 0; i < 32; ++i)
    statuses.push_back(rawCall(server.port(), signInRequest(LocalServerProcess::kDemoOwnerPhone, "wrong-guess"), "127.0.0.2").status);
  // Five free, then each wrong one makes the next wait longer; at most 30 a minute.
  EXPECT_GE(std::count(statuses.begin(), statuses.end(), 400), 6);
  EXPECT_LE(std::count(statuses.begin(), statuses.end(), 400), 30);
  EXPECT_EQ(statuses.back(), 429);
  // The owner, from their own address, still signs in.
  EXPECT_TRUE(server.signIn(LocalServerProcess::kDemoOwnerPhone, LocalServerProcess::kDemoOwnerPassword).ok());
}

TEST_F(HardeningAvailabilityTest, WrongPasswordsFromManyAddressesDoNotLockTheOwnerOut) {
  start();
  // 240 wrong passwords for the owner from 12 addresses, as fast as they are answered.
  int checked = 0;
  for (int i = 0; i < 240; ++i) {
    const QByteArray source = "127.0.0." + QByteArray::number(10 + i % 12);
    const RawAnswer a = rawCall(server.port(), signInRequest(LocalServerProcess::kDemoOwnerPhone, "wrong-guess"), source.constData());
    ASSERT_TRUE(a.status == 400 || a.status == 429) << a.status;
    checked += a.status == 400 ? 1 : 0;
  }
  EXPECT_LT(checked, 240);
  // The right password from another address signs in.
  const RawAnswer owner =
      rawCall(server.port(), signInRequest(LocalServerProcess::kDemoOwnerPhone, LocalServerProcess::kDemoOwnerPassword), "127.0.0.50");
  EXPECT_EQ(owner.status, 200) << owner.body.toStdString();
}

TEST_F(HardeningAvailabilityTest, OneAddressIsLimitedAcrossAccountsForSignInsAndLookUps) {
  start({"--source-limit", "5"});
  for (int i = 0; i < 5; ++i) {
    const RawAnswer a = rawCall(server.port(), signInRequest(QString("0312%1").arg(1000000 + i), "guess"), "127.0.0.3");
    EXPECT_EQ(a.status, 400) << i << " " << a.body.toStdString();
  }
  const RawAnswer limited = rawCall(server.port(), signInRequest("03129999999", "guess"), "127.0.0.3");
  EXPECT_EQ(limited.status, 429);
  EXPECT_EQ(limited.object()["error_code"].toString(), "over_request_rate_limit");
  auto lookUp = [&](const char* source, const QString& id) {
    return rawCall(server.port(), rawRequest("POST", "/rest/v1/rpc/resolve_login_identity", api(), json(QJsonObject{{"p_identifier", id}})),
                   source);
  };
  EXPECT_EQ(lookUp("127.0.0.3", "03001112222").object()["code"].toString(), "P0429");
  // Look-ups alone count too, the availability checks of sign-up among them.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(lookUp("127.0.0.4", QString("0313%1").arg(1000000 + i)).status, 200) << i;
  const auto check = [&](const QString& phone) {
    return rawCall(server.port(), rawRequest("POST", "/rest/v1/rpc/check_phone_available", api(), json(QJsonObject{{"p_phone", phone}})),
                   "127.0.0.4");
  };
  EXPECT_EQ(check("03139999999").status, 200);
  EXPECT_EQ(check("03138888888").object()["code"].toString(), "P0429");
  EXPECT_EQ(lookUp("127.0.0.4", "03001112222").object()["code"].toString(), "P0429");
  // Other addresses are not touched.
  EXPECT_EQ(lookUp("127.0.0.5", "03001112222").status, 200);
  EXPECT_TRUE(server.signIn(LocalServerProcess::kDemoOwnerEmail, LocalServerProcess::kDemoOwnerPassword).ok());
}

TEST_F(HardeningAvailabilityTest, EachSpellingOfANumberCountsAsTheNumberInTheLookUpLimit) {
  start();
  // A free number in fourteen spellings (%1: its last four digits), each from an address of its
  // own: past the ten misses of one number, every look-up of it is refused, whatever its spelling.
  const QStringList spellings = {"0321555%1",     "+92321555%1",    "92321555%1",      "0092321555%1",    "321555%1",
                                 "0321-555%1",    "0321 555%1",     "+92 321 555%1",   "+92-321-555%1",   "(0321) 555%1",
                                 "0321.555.%1",   "92 321 555 %1",  "+92 (321) 555%1", "0092-321-555%1"};
  struct Case {
    const char* procedure;
    const char* argument;
    const char* lastDigits;
    int firstSource;
  };
  for (const Case& c : {Case{"check_phone_available", "p_phone", "9999", 20}, Case{"resolve_login_identity", "p_identifier", "8888", 40}}) {
    SCOPED_TRACE(c.procedure);
    std::vector<int> statuses;
    for (int i = 0; i < spellings.size(); ++i) {
      const QString spelled = spellings[i].arg(c.lastDigits);
      const QByteArray source = "127.0.0." + QByteArray::number(c.firstSource + i);
      const RawAnswer a = rawCall(server.port(), rawRequest("POST", QByteArray("/rest/v1/rpc/") + c.procedure, api(),
                                                            json(QJsonObject{{c.argument, spelled}})),
                                  source.constData());
      statuses.push_back(a.status);
      if (i >= 10) {
        EXPECT_EQ(a.object()["code"].toString(), "P0429") << spelled.toStdString() << " " << a.body.toStdString();
      }
    }
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 200), 10);
  }
}

// Password checks run a few at a time: a flood of guesses leaves reads and uploads answered,
// its excess is refused 429, and the owner's right password from another address gets in.
TEST(HardeningPasswordFloodTest, PasswordChecksRunAFewAtATimeAndTheRestOfTheServerKeepsAnswering) {
  QTemporaryDir dir;
  {
    LocalServerProcess first;
    ASSERT_TRUE(first.start({.demo = true, .dataDir = dir.path()})) << first.log().toStdString();
  }
  // The salesperson's hash made costly past any test's length: a guess at it holds its key
  // derivation for as long as the test runs.
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QDir(dir.path()).filePath("backend.db").toUtf8().constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "UPDATE auth_users SET password_hash = 'pbkdf2_sha256$2000000000$00' WHERE phone = '03003334444'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    EXPECT_EQ(sqlite3_changes(db), 1);
    sqlite3_close(db);
  }
  LocalServerProcess server;
  ASSERT_TRUE(server.start({.extraArgs = {"--password-checks", "2"}, .dataDir = dir.path()})) << server.log().toStdString();
  const auto owner = server.signIn(LocalServerProcess::kDemoOwnerEmail, LocalServerProcess::kDemoOwnerPassword);
  ASSERT_TRUE(owner.ok());
  const QByteArray key = server.anonKey().toUtf8();
  auto signIn = [&](const char* phone, const char* password) {
    return rawRequest("POST", "/auth/v1/token?grant_type=password", {{"apikey", key}, {"Content-Type", "application/json"}},
                      json(QJsonObject{{"phone", phone}, {"password", password}}));
  };
  // An address that guessed wrong once; then six guesses from it at once at the costly hash.
  EXPECT_EQ(rawCall(server.port(), signIn(LocalServerProcess::kDemoOwnerPhone, "wrong-guess"), "127.0.0.2").status, 400);
  std::vector<std::unique_ptr<RawConnection>> guesses;
  for (int i = 0; i < 6; ++i) {
    guesses.push_back(std::make_unique<RawConnection>(server.port(), "127.0.0.2"));
    ASSERT_TRUE(guesses.back()->send(signIn(LocalServerProcess::kDemoSalesPhone, "guess")));
  }
  // One runs (on and on); the others wait a moment and are refused.
  std::vector<RawAnswer> refused;
  std::set<size_t> answered;
  for (int round = 0; round < 300 && answered.size() < 5; ++round)
    for (size_t i = 0; i < guesses.size(); ++i)
      if (!answered.count(i) && guesses[i]->readable(100)) {
        answered.insert(i);
        refused.push_back(guesses[i]->read(60000));
      }
  ASSERT_EQ(answered.size(), 5u);
  for (const RawAnswer& a : refused) {
    EXPECT_EQ(a.status, 429) << a.body.toStdString();
    EXPECT_EQ(a.object()["error_code"].toString(), "over_request_rate_limit") << a.body.toStdString();
  }
  // While that check runs: a read and an upload are answered, and the owner signs in from
  // another address.
  EXPECT_EQ(server.get("/rest/v1/products?select=id&limit=1", owner.accessToken).status, 200);
  const QString shop = server.get("/rest/v1/shops?select=id", owner.accessToken).json().array().at(0).toObject()["id"].toString();
  EXPECT_EQ(server.upsert("customers", {{"id", uuid()}, {"shop_id", shop}, {"name", "Walk-in during a flood"}}, owner.accessToken).status,
            201);
  const RawAnswer right =
      rawCall(server.port(), signIn(LocalServerProcess::kDemoOwnerPhone, LocalServerProcess::kDemoOwnerPassword), "127.0.0.9");
  EXPECT_EQ(right.status, 200) << right.body.toStdString();
}

// ---------------------------------------------------------------- a full disk

TEST_F(HardeningAvailabilityTest, OnAFullDiskEachApiSaysDiskFullInItsOwnShape) {
  // The database may not grow past its size after the demo shop: the next pages are "the disk".
  start({"--max-db-pages", "1", "--signin-limit", "1000", "--source-limit", "1000"});
  const auto s = owner();
  ASSERT_TRUE(s.ok());
  const QString shop = shopId(s.accessToken);

  int stored = 0;
  LocalServerProcess::Response full;
  for (int i = 0; i < 400; ++i) {
    full = server.upsert("products", {{"id", uuid()}, {"shop_id", shop}, {"name", QString("Fill %1 ").arg(i) + QString(3000, 'f')}},
                         s.accessToken);
    if (full.status != 201) break;
    ++stored;
  }
  EXPECT_EQ(full.status, 507) << full.body.toStdString();
  EXPECT_EQ(full.object()["code"].toString(), "53100");
  EXPECT_EQ(full.object()["message"].toString(), "disk full");
  // The refused write left nothing half-written, and reads still answer.
  const auto filled = server.get("/rest/v1/products?select=id&name=like.Fill*", s.accessToken);
  ASSERT_EQ(filled.status, 200);
  EXPECT_EQ(filled.json().array().size(), stored);

  LocalServerProcess::Response edge;
  for (int i = 0; i < 60; ++i) {
    edge = server.function("create-staff-user", {{"full_name", QString("Staff %1").arg(i)}, {"phone", QString("0345%1").arg(2000000 + i)},
                                                 {"role", "salesperson"}, {"password", "staffpass1"}},
                           s.accessToken);
    if (edge.status != 200) break;
  }
  EXPECT_EQ(edge.status, 507) << edge.body.toStdString();
  EXPECT_EQ(edge.object(), (QJsonObject{{"code", "disk_full"}, {"error", "disk full"}}));

  LocalServerProcess::Response auth;
  for (int i = 0; i < 100; ++i) {
    auth = server.post("/auth/v1/token?grant_type=password",
                       {{"email", LocalServerProcess::kDemoOwnerEmail}, {"password", LocalServerProcess::kDemoOwnerPassword}});
    if (auth.status != 200) break;
  }
  EXPECT_EQ(auth.status, 507) << auth.body.toStdString();
  EXPECT_EQ(auth.object(), (QJsonObject{{"code", 507}, {"error_code", "disk_full"}, {"msg", "disk full"}}));

  LocalServerProcess::Response checkpoint;
  for (int i = 0; i < 200; ++i) {
    checkpoint = server.get("/write-checkpoint2.json?client_id=" + uuid(), s.accessToken);
    if (checkpoint.status != 200) break;
  }
  EXPECT_EQ(checkpoint.status, 507) << checkpoint.body.toStdString();
  EXPECT_EQ(checkpoint.object(), (QJsonObject{{"error", QJsonObject{{"code", "disk_full"}, {"description", "disk full"}}}}));
  EXPECT_EQ(server.get("/health").status, 200);
}

// ---------------------------------------------------------------- a folder it cannot write

// A folder or database the server may not write stops it at start with a line naming it,
// instead of a server that answers every write and sign-in 500. Made read-only with the
// immutable flag, which binds the superuser too; skipped where that flag cannot be set.
TEST(HardeningReadOnlyTest, AFolderOrDatabaseTheServerCannotWriteStopsItAtStartNamingIt) {
  QTemporaryDir dir;
  {
    LocalServerProcess first;
    ASSERT_TRUE(first.start({.demo = true, .dataDir = dir.path()})) << first.log().toStdString();
  }
  const QString db = QDir(dir.path()).filePath("backend.db");
  for (const QString& locked : {dir.path(), db}) {
    if (QProcess::execute("chattr", {"+i", locked}) != 0) GTEST_SKIP() << "the immutable flag cannot be set here";
    LocalServerProcess server;
    const bool started = server.start({.dataDir = dir.path()});
    QProcess::execute("chattr", {"-i", locked});
    EXPECT_FALSE(started) << locked.toStdString();
    EXPECT_TRUE(server.log().contains(locked)) << server.log().toStdString();
    EXPECT_TRUE(server.log().contains("not writable")) << server.log().toStdString();
  }
  // Writable again, it starts and keeps the shop.
  LocalServerProcess again;
  ASSERT_TRUE(again.start({.dataDir = dir.path()})) << again.log().toStdString();
  EXPECT_TRUE(again.signIn(LocalServerProcess::kDemoOwnerEmail, LocalServerProcess::kDemoOwnerPassword).ok());
}

// A small disk of its own (tmpfs) for the data folder, to be filled or made read-only; absent
// where the test may not mount one.
class SmallDisk {
public:
  SmallDisk() {
    ok_ = dir_.isValid() && QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=8m", "tmpfs", dir_.path()}) == 0;
  }
  ~SmallDisk() {
    if (ok_) QProcess::execute("umount", {dir_.path()});
  }
  bool ok() const { return ok_; }
  QString path() const { return dir_.path(); }
  // Writes a file until the disk takes no more.
  void fill() {
    QFile f(QDir(path()).filePath("filler"));
    if (!f.open(QIODevice::WriteOnly)) return;
    const QByteArray block(64 * 1024, 'x');
    while (f.write(block) == block.size() && f.flush()) {
    }
  }
  void makeRoom() { QFile::remove(QDir(path()).filePath("filler")); }
  bool setReadOnly(bool readOnly) {
    return QProcess::execute("mount", {"-o", readOnly ? "remount,ro" : "remount,rw", path()}) == 0;
  }

private:
  QTemporaryDir dir_;
  bool ok_ = false;
};

// A server restarted on a full disk starts, serves reads and the sync stream to the tills
// signed in, and answers what needs room 507 "disk full"; with room again, writes go on.
TEST(HardeningFullDiskTest, AServerRestartedOnAFullDiskStartsServesReadsAndSaysDiskFull) {
  SmallDisk disk;
  if (!disk.ok()) GTEST_SKIP() << "a small disk cannot be mounted here";
  const QString data = QDir(disk.path()).filePath("data");
  LocalServerProcess::Session owner;
  QString shop;
  {
    LocalServerProcess first;
    ASSERT_TRUE(first.start({.demo = true, .dataDir = data})) << first.log().toStdString();
    owner = first.signIn(LocalServerProcess::kDemoOwnerEmail, LocalServerProcess::kDemoOwnerPassword);
    ASSERT_TRUE(owner.ok());
    shop = first.get("/rest/v1/shops?select=id", owner.accessToken).json().array().at(0).toObject()["id"].toString();
  }
  disk.fill();
  LocalServerProcess server;
  ASSERT_TRUE(server.start({.dataDir = data})) << server.log().toStdString();
  EXPECT_TRUE(server.log().contains("full")) << server.log().toStdString();
  EXPECT_EQ(server.get("/rest/v1/products?select=id&limit=1", owner.accessToken).status, 200);
  RawConnection stream(server.port());
  stream.send(rawRequest("POST", "/sync/stream", {{"Authorization", "Token " + owner.accessToken.toUtf8()}, {"Content-Type", "application/json"}},
                         json(QJsonObject{{"buckets", QJsonArray{}}, {"client_id", uuid()}})));
  EXPECT_EQ(stream.read().status, 200);
  const QJsonObject customer{{"id", uuid()}, {"shop_id", shop}, {"name", QString("Written on a full disk ") + QString(3000, 'x')}};
  LocalServerProcess::Response write;
  for (int i = 0; i < 200 && write.status != 507; ++i) {
    QJsonObject row = customer;
    row["id"] = uuid();
    write = server.upsert("customers", row, owner.accessToken);
  }
  EXPECT_EQ(write.status, 507) << write.body.toStdString();
  EXPECT_EQ(write.object()["code"].toString(), "53100") << write.body.toStdString();
  EXPECT_EQ(write.object()["message"].toString(), "disk full");
  // Room again: the next write is kept.
  disk.makeRoom();
  EXPECT_EQ(server.upsert("customers", customer, owner.accessToken).status, 201);
  EXPECT_EQ(server.get("/rest/v1/customers?select=id&id=eq." + customer["id"].toString(), owner.accessToken).json().array().size(), 1);
}

// On a read-only disk the server says why it cannot start, and only that.
TEST(HardeningReadOnlyTest, OnAReadOnlyDiskTheServerSaysTheErrorOnly) {
  SmallDisk disk;
  if (!disk.ok()) GTEST_SKIP() << "a small disk cannot be mounted here";
  const QString data = QDir(disk.path()).filePath("data");
  {
    LocalServerProcess first;
    ASSERT_TRUE(first.start({.demo = true, .dataDir = data})) << first.log().toStdString();
  }
  ASSERT_TRUE(disk.setReadOnly(true));
  LocalServerProcess server;
  const bool started = server.start({.dataDir = data});
  disk.setReadOnly(false);
  EXPECT_FALSE(started);
  EXPECT_TRUE(server.log().contains("not writable")) << server.log().toStdString();
  EXPECT_TRUE(server.log().contains(data)) << server.log().toStdString();
  EXPECT_FALSE(server.log().contains("listening on")) << server.log().toStdString();
}

// ---------------------------------------------------------------- kill -9 under writers

// Six writers upsert new customers while the server is killed (SIGKILL) three times; after
// each restart every acknowledged row is there exactly once and the file passes SQLite's
// integrity check.
TEST(HardeningKillTest, KillNineUnderWritersLosesNothingAcknowledged) {
  QTemporaryDir dir;
  LocalServerProcess server;
  std::set<QString> acked;  // names of acknowledged rows
  std::mutex mu;
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(server.start({.demo = round == 0, .dataDir = dir.path()})) << server.log().toStdString();
    const auto s = server.signIn(LocalServerProcess::kDemoOwnerEmail, LocalServerProcess::kDemoOwnerPassword);
    ASSERT_TRUE(s.ok());
    const QString shop = server.get("/rest/v1/shops?select=id", s.accessToken).json().array().at(0).toObject()["id"].toString();
    const QByteArray key = server.anonKey().toUtf8();
    const RawHeaders headers{{"apikey", key},
                             {"Authorization", "Bearer " + s.accessToken.toUtf8()},
                             {"Content-Type", "application/json"},
                             {"Prefer", "resolution=merge-duplicates,return=minimal"}};
    std::atomic<bool> stop{false};
    std::atomic<int> ackedThisRound{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < 6; ++w)
      writers.emplace_back([&, w] {
        for (int n = 0; !stop; ++n) {
          const QString name = QString("kill-%1-%2-%3").arg(round).arg(w).arg(n);
          const QJsonObject row{{"id", uuid()}, {"shop_id", shop}, {"name", name}, {"customer_type", "individual"}};
          const RawAnswer a = rawCall(server.port(), rawRequest("POST", "/rest/v1/customers", headers, json(row)));
          if (a.status == 201) {
            std::lock_guard lock(mu);
            acked.insert(name);
            ++ackedThisRound;
          }
        }
      });
    for (int waited = 0; ackedThisRound < 60 && waited < 6000; ++waited) QThread::msleep(20);
    server.kill();
    stop = true;
    for (auto& t : writers) t.join();
    EXPECT_GE(ackedThisRound.load(), 60) << "round " << round;
  }

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(QDir(dir.path()).filePath("backend.db").toUtf8().constData(), &db), SQLITE_OK);
  std::map<QString, int> seen;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT name FROM customers WHERE name LIKE 'kill-%'", -1, &st, nullptr);
  while (sqlite3_step(st) == SQLITE_ROW) ++seen[QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)))];
  sqlite3_finalize(st);
  QString integrity;
  sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr);
  if (sqlite3_step(st) == SQLITE_ROW) integrity = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
  sqlite3_finalize(st);
  sqlite3_close(db);

  EXPECT_EQ(integrity, "ok");
  int missing = 0;
  for (const QString& name : acked) missing += seen.count(name) ? 0 : 1;
  EXPECT_EQ(missing, 0) << "of " << acked.size() << " acknowledged";
  for (const auto& [name, n] : seen) EXPECT_EQ(n, 1) << name.toStdString();
}

}  // namespace
