/*
 * Installs a store, clock and backend as the process-wide ones before each test and clears them
 * afterwards. Rows go in through the installed store and sign-ins go out as signals of the fake
 * backend; the event loop is then drained so that providers read from the container can catch up.
 * The helpers that touch the store work only between SetUp and TearDown.
 */
#pragma once
// A real local database on a temporary file with the program's schema, a fixed write clock,
// a fake backend whose session the test sets, and a fresh provider container per test.
#include "data/store/AppSchema.h"
#include "data/store/Store.h"
#include "data/session/Clock.h"
#include "data/session/Session.h"
#include "platform/backend/BackendClient.h"
#include "platform/state/State.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace zanvo::testing {

class FakeBackend : public PlaceholderBackendClient {
public:
  std::optional<AuthSession> session;
  std::optional<AuthSession> currentSession() const override { return session; }
  void signInAs(const QString& userId) {
    AuthSession s;
    s.accessToken = QStringLiteral("token");
    s.user.id = userId;
    // Stored before the signal, so a slot that asks for currentSession() already gets the new one.
    session = s;
    emit authStateChanged(AuthStateChange{AuthEvent::signedIn, s});
  }
  void signOutNow() {
    session.reset();
    emit authStateChanged(AuthStateChange{AuthEvent::signedOut, std::nullopt});
  }
};

// Text without a zone is read as local time, so end it in Z to get the same instant on every
// machine.
inline QDateTime utc(const QString& iso) { return QDateTime::fromString(iso, Qt::ISODateWithMs).toUTC(); }

class RepoTest : public ::testing::Test {
public:
  // The map's key order keeps columns, marks and arguments aligned: {id, role} becomes (id,role)
  // VALUES (?,?). Values are bound, while table and column names go into the SQL as they stand.
  static void insert(const QString& table, const QVariantMap& values) {
    QStringList cols, marks;
    SqlArgs args;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
      cols << it.key();
      marks << QStringLiteral("?");
      args << it.value();
    }
    localStore().execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, cols.join(','), marks.join(',')), args);
  }

protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    setLocalStore(LocalStore::open(dir.filePath(QStringLiteral("pos_app.db")), appSchema()));
    clockPtr = std::make_shared<FixedClock>(utc(QStringLiteral("2025-03-01T09:15:02.123Z")));
    setClock(clockPtr);
    backendPtr = std::make_shared<FakeBackend>();
    setBackend(backendPtr);
    c = std::make_unique<state::ProviderContainer>();
  }
  void TearDown() override {
    // The container goes first, while the store, backend and clock its providers may use are still
    // installed.
    c.reset();
    setLocalStore(nullptr);
    setBackend(nullptr);
    setClock(nullptr);
  }

  // Lets queued live-query notifications run.
  static void pump() {
    // Handling one event can post another, hence several passes; none of them waits for events yet
    // to come.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }

  // Signs in `userId` whose users row belongs to `shopId`.
  void signInToShop(const QString& userId = QStringLiteral("u1"), const QString& shopId = QStringLiteral("shop1"),
                    const QString& role = QStringLiteral("owner")) {
    // The row must exist before the sign-in is announced, since listeners may look up the user's
    // shop at once.
    insert("users", {{"id", userId}, {"shop_id", shopId}, {"role", role}, {"full_name", "Owner One"}, {"is_active", 1}});
    backendPtr->signInAs(userId);
    pump();
  }

  template <class T>
  T valueOf(const state::StreamProvider<T>& p) {
    pump();
    const auto& v = c->read(p);
    EXPECT_TRUE(v.hasValue()) << (v.hasError() ? v.errorText().toStdString() : std::string("loading"));
    // A missing value fails the test without stopping it, so T needs a default to return.
    return v.hasValue() ? v.value() : T{};
  }

  static Rows rows(const QString& sql, const SqlArgs& args = {}) { return localStore().getAll(sql, args); }

  QTemporaryDir dir;
  std::shared_ptr<FixedClock> clockPtr;
  std::shared_ptr<FakeBackend> backendPtr;
  std::unique_ptr<state::ProviderContainer> c;
};

}  // namespace zanvo::testing
