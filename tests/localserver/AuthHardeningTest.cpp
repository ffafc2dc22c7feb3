// The local backend's sign-in, refresh and password rules against a server whose clock the
// test moves (a file of seconds added to the system clock), and what its data folder lets
// other users of the machine read.
#include "RawHttp.h"
#include "support/LocalServerProcess.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QPasswordDigestor>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

using namespace zanvo::test;

namespace {

constexpr qint64 kDay = 24 * 3600;

QByteArray json(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

// A few statements on the server's database file, as another program on the machine would.
class DbFile {
public:
  explicit DbFile(const QString& dir) { sqlite3_open(QDir(dir).filePath("backend.db").toUtf8().constData(), &db_); }
  ~DbFile() { sqlite3_close(db_); }
  QStringList column(const char* sql) {
    QStringList out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK) return {QString("error: ") + sqlite3_errmsg(db_)};
    while (sqlite3_step(st) == SQLITE_ROW) out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return out;
  }
  bool exec(const QString& sql) { return sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK; }

private:
  sqlite3* db_ = nullptr;
};

QString sha256(const QString& s) { return QString::fromLatin1(QCryptographicHash::hash(s.toLatin1(), QCryptographicHash::Sha256).toHex()); }

class AuthHardeningTest : public ::testing::Test {
protected:
  void start(QStringList extra = {}, int passwordRounds = 1000) {
    ASSERT_TRUE(data.isValid());
    extra << "--clock-file" << clockPath();
    ASSERT_TRUE(server.start({.demo = true, .extraArgs = extra, .dataDir = data.path(), .passwordRounds = passwordRounds}))
        << server.log().toStdString();
  }
  QString clockPath() const { return clockDir.filePath("clock"); }
  void advance(qint64 seconds) {
    offset += seconds;
    QFile f(clockPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray::number(offset));
  }
  LocalServerProcess::Session owner() {
    auto s = server.signIn(LocalServerProcess::kDemoOwnerEmail, LocalServerProcess::kDemoOwnerPassword);
    EXPECT_TRUE(s.ok()) << server.log().toStdString();
    return s;
  }
  LocalServerProcess::Response refresh(const QString& token) {
    return server.post("/auth/v1/token?grant_type=refresh_token", {{"refresh_token", token}});
  }
  static QString errorCode(const LocalServerProcess::Response& r) { return r.object().value("error_code").toString(); }
  static QString refreshTokenOf(const LocalServerProcess::Response& r) { return r.object().value("refresh_token").toString(); }

  QTemporaryDir data;
  QTemporaryDir clockDir;
  qint64 offset = 0;
  LocalServerProcess server;
};

// ---------------------------------------------------------------- refresh tokens

TEST_F(AuthHardeningTest, ARefreshAskedAgainWithinTheReuseIntervalAnswersTheCurrentTokenAndLaterEndsTheSession) {
  start();
  const auto s = owner();
  const auto first = refresh(s.refreshToken);
  ASSERT_EQ(first.status, 200) << first.body.toStdString();
  const QString t1 = refreshTokenOf(first);

  // The first answer was lost: the same token again gives the pair it carried.
  advance(5);  // the real clock runs on too: the check is only that it is within ten seconds
  const auto again = refresh(s.refreshToken);
  ASSERT_EQ(again.status, 200) << again.body.toStdString();
  EXPECT_EQ(refreshTokenOf(again), t1);
  EXPECT_EQ(server.get("/auth/v1/user", again.object().value("access_token").toString()).status, 200);

  // The client moved on with it; the old token, still within its interval, gives the current one.
  const auto second = refresh(t1);
  ASSERT_EQ(second.status, 200) << second.body.toStdString();
  const QString t2 = refreshTokenOf(second);
  EXPECT_NE(t2, t1);
  EXPECT_EQ(refreshTokenOf(refresh(s.refreshToken)), t2);

  // Past the ten seconds a reuse is a stolen token: the whole session ends.
  advance(6);
  const auto late = refresh(s.refreshToken);
  EXPECT_EQ(late.status, 400);
  EXPECT_EQ(errorCode(late), "refresh_token_already_used");
  EXPECT_EQ(errorCode(refresh(t2)), "refresh_token_not_found");
  EXPECT_EQ(server.get("/auth/v1/user", second.object().value("access_token").toString()).status, 403);
  // Other sessions of the user go on.
  EXPECT_EQ(refresh(owner().refreshToken).status, 200);
}

TEST_F(AuthHardeningTest, TheReuseIntervalIsAnOption) {
  start({"--refresh-reuse-seconds", "0"});
  const auto s = owner();
  ASSERT_EQ(refresh(s.refreshToken).status, 200);
  EXPECT_EQ(errorCode(refresh(s.refreshToken)), "refresh_token_already_used");
}

TEST_F(AuthHardeningTest, ARefreshTokenUnusedForThirtyDaysIsDead) {
  start();
  const auto kept = owner();
  const auto idle = owner();
  advance(29 * kDay);
  const auto used = refresh(kept.refreshToken);
  ASSERT_EQ(used.status, 200) << used.body.toStdString();
  advance(kDay + 1);  // thirty days and a second since the idle session's last use
  EXPECT_EQ(errorCode(refresh(idle.refreshToken)), "refresh_token_not_found");
  // The other session's new token is a day old.
  EXPECT_EQ(refresh(refreshTokenOf(used)).status, 200);
}

// ---------------------------------------------------------------- the data folder

TEST_F(AuthHardeningTest, TheDataFileKeepsRefreshTokensOnlyAsHashes) {
  start();
  const auto s = owner();
  const auto r = refresh(s.refreshToken);
  ASSERT_EQ(r.status, 200);
  DbFile db(data.path());
  const QStringList stored = db.column("SELECT token FROM auth_refresh_tokens");
  ASSERT_FALSE(stored.isEmpty());
  for (const QString& token : {s.refreshToken, refreshTokenOf(r)}) {
    EXPECT_FALSE(stored.contains(token));
    EXPECT_TRUE(stored.contains(sha256(token)));
  }
  // Nothing else in the file holds the token in clear either.
  QFile f(QDir(data.path()).filePath("backend.db"));
  QFile wal(QDir(data.path()).filePath("backend.db-wal"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QByteArray bytes = f.readAll();
  if (wal.open(QIODevice::ReadOnly)) bytes += wal.readAll();
  EXPECT_FALSE(bytes.contains(refreshTokenOf(r).toLatin1()));
}

TEST_F(AuthHardeningTest, TokensKeptInClearByAnOlderServerAreHashedAtStartAndStillWork) {
  start();
  const auto s = owner();
  server.stop();
  {
    DbFile db(data.path());
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE auth_refresh_tokens SET token = '%1' WHERE token = '%2'").arg(s.refreshToken, sha256(s.refreshToken))));
    ASSERT_TRUE(db.exec("DELETE FROM meta WHERE key = 'auth.refresh_tokens_hashed'"));
  }
  start();
  EXPECT_EQ(refresh(s.refreshToken).status, 200);
  DbFile db(data.path());
  EXPECT_FALSE(db.column("SELECT token FROM auth_refresh_tokens").contains(s.refreshToken));
}

TEST_F(AuthHardeningTest, TheDataFolderAndItsFilesAreTheServersUsersAlone) {
  auto modeOf = [](const QString& path) {
    struct stat st {};
    return ::stat(path.toUtf8().constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
  };
  auto expectPrivate = [&](const char* when) {
    EXPECT_EQ(modeOf(data.path()), 0700) << when;
    const QStringList files = QDir(data.path()).entryList(QDir::Files | QDir::Hidden);
    for (const char* name : {"backend.db", "backend.db-wal", "backend.db-shm", "jwt_secret", "anon_key"})
      EXPECT_TRUE(files.contains(name)) << when << " " << name;
    for (const QString& name : files) EXPECT_EQ(modeOf(QDir(data.path()).filePath(name)), 0600) << when << " " << name.toStdString();
  };
  start();
  owner();
  expectPrivate("a new folder");
  server.stop();
  // A folder an older server left open to everyone is closed at the next start.
  ::chmod(data.path().toUtf8().constData(), 0755);
  for (const QString& name : QDir(data.path()).entryList(QDir::Files | QDir::Hidden))
    ::chmod(QDir(data.path()).filePath(name).toUtf8().constData(), 0644);
  start();
  owner();
  expectPrivate("an older folder");
}

// ---------------------------------------------------------------- passwords

TEST_F(AuthHardeningTest, PasswordsAreHashedWith600000RoundsAndOlderHashesAreRedoneAtTheNextSignIn) {
  start({}, /*passwordRounds=*/0);  // the server's own default
  DbFile db(data.path());
  const char* ownerHash = "SELECT password_hash FROM auth_users WHERE email = 'owner@demo.zanvopos.local'";
  EXPECT_TRUE(db.column(ownerHash).value(0).startsWith("pbkdf2_sha256$600000$")) << db.column(ownerHash).value(0).toStdString();
  server.stop();

  // A hash an older server wrote: bare hex of 20,000 rounds.
  const QString salt = db.column("SELECT salt FROM auth_users WHERE email = 'owner@demo.zanvopos.local'").value(0);
  const QByteArray legacy = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, LocalServerProcess::kDemoOwnerPassword,
                                                               QByteArray::fromHex(salt.toLatin1()), 20000, 32)
                                .toHex();
  ASSERT_TRUE(db.exec(QStringLiteral("UPDATE auth_users SET password_hash = '%1' WHERE email = 'owner@demo.zanvopos.local'")
                          .arg(QString::fromLatin1(legacy))));
  start({}, 0);
  EXPECT_EQ(server.post("/auth/v1/token?grant_type=password", {{"email", LocalServerProcess::kDemoOwnerEmail}, {"password", "owner124"}}).status, 400);
  EXPECT_EQ(db.column(ownerHash).value(0), QString::fromLatin1(legacy));  // a wrong password changes nothing
  owner();
  EXPECT_TRUE(db.column(ownerHash).value(0).startsWith("pbkdf2_sha256$600000$")) << db.column(ownerHash).value(0).toStdString();
  owner();  // the new hash signs in too
}

TEST_F(AuthHardeningTest, APasswordChangeNeedsARecentSignInAndEightCharacters) {
  start();
  const auto s = owner();
  struct Case {
    const char* password;
    int status;
    const char* code;
  };
  const Case cases[] = {{"Short12", 422, "weak_password"}, {"Eight123", 200, ""}};
  for (const auto& c : cases) {
    const auto r = server.request("PUT", "/auth/v1/user", json({{"password", c.password}}), s.accessToken);
    EXPECT_EQ(r.status, c.status) << c.password << " " << r.body.toStdString();
    if (*c.code) {
      EXPECT_EQ(errorCode(r), c.code) << c.password;
    }
  }
  // The same session, signed in six minutes ago (its token refreshed since): no change.
  advance(6 * 60);
  const auto refreshed = refresh(s.refreshToken);
  ASSERT_EQ(refreshed.status, 200);
  const auto stale = server.request("PUT", "/auth/v1/user", json({{"password", "Later1234"}}), refreshed.object().value("access_token").toString());
  EXPECT_EQ(stale.status, 401) << stale.body.toStdString();
  EXPECT_EQ(errorCode(stale), "reauthentication_needed");
  EXPECT_TRUE(server.signIn(LocalServerProcess::kDemoOwnerEmail, "Eight123").ok());
  EXPECT_FALSE(server.signIn(LocalServerProcess::kDemoOwnerEmail, "Later1234").ok());
  // Signed in again, as the program does before it changes the password.
  const auto fresh = server.signIn(LocalServerProcess::kDemoOwnerEmail, "Eight123");
  EXPECT_EQ(server.request("PUT", "/auth/v1/user", json({{"password", "Later1234"}}), fresh.accessToken).status, 200);
  EXPECT_TRUE(server.signIn(LocalServerProcess::kDemoOwnerEmail, "Later1234").ok());
}

// ---------------------------------------------------------------- login look-ups

TEST_F(AuthHardeningTest, LookUpsThatFindNoAccountAreFewPerAddressAndPerIdentifierWhileHitsGoOn) {
  start();
  auto lookup = [&](const QString& identifier, const char* source) {
    const QByteArray key = server.anonKey().toUtf8();
    return rawCall(server.port(),
                   rawRequest("POST", "/rest/v1/rpc/resolve_login_identity",
                              {{"apikey", key}, {"Authorization", "Bearer " + key}, {"Content-Type", "application/json"}},
                              json({{"p_identifier", identifier}})),
                   source);
  };
  auto refused = [](const RawAnswer& a) { return a.status == 400 && a.object().value("code").toString() == "P0429"; };
  const QString ownerEmail = LocalServerProcess::kDemoOwnerEmail;

  // A real user's look-ups are hits: many of them cost nothing of the misses' budget.
  for (int i = 0; i < 15; ++i) {
    const RawAnswer hit = lookup("424242", "127.0.0.5");
    ASSERT_EQ(hit.status, 200) << i << " " << hit.body.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson("[" + hit.body + "]").array().at(0).toString(), ownerEmail);
  }
  // Walking through shop codes from one address: ten misses, then even a hit is refused
  // there, so the refusal tells nothing.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(lookup(QString::number(100000 + i), "127.0.0.6").status, 200) << i;
  EXPECT_TRUE(refused(lookup("100010", "127.0.0.6")));
  EXPECT_TRUE(refused(lookup("424242", "127.0.0.6")));
  EXPECT_EQ(lookup("424242", "127.0.0.5").status, 200);  // another address is not held up

  // One number tried from many addresses counts together too.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(lookup("03449998877", qPrintable(QString("127.0.1.%1").arg(i + 1))).status, 200) << i;
  EXPECT_TRUE(refused(lookup("03449998877", "127.0.1.20")));
}

// ---------------------------------------------------------------- request size

TEST_F(AuthHardeningTest, AClientThatSendsItsWholeTooLargeBodyBeforeReadingGetsThe413) {
  start();
  const QByteArray key = server.anonKey().toUtf8();
  RawConnection conn(server.port());
  // 6 MB: more than the connection's buffers hold, so the server must read it.
  const QByteArray body(6 * 1024 * 1024, 'x');
  ASSERT_TRUE(conn.send(rawRequest("POST", "/rest/v1/products",
                                   {{"apikey", key}, {"Authorization", "Bearer " + key}, {"Content-Type", "application/json"}}, body)));
  const RawAnswer a = conn.read(180000);
  EXPECT_EQ(a.status, 413) << a.head.toStdString();
  EXPECT_EQ(a.object().value("code").toString(), "54000");
  EXPECT_TRUE(conn.closedByServer(180000));
  EXPECT_TRUE(owner().ok());
}

}  // namespace
