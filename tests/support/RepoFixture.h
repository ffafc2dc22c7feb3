#pragma once
// A real store on a temporary file with the program's schema, installed as the process-wide
// database, a fixed write clock, an unconfigured fake backend whose session the test sets, and
// provider containers: `c`, whose shop comes from the signed-in user's row (signInToShop), or
// container(shop), whose current shop id the test chooses.
#include "data/shared/Clock.h"
#include "data/shared/Session.h"
#include "data/shared/AppSchema.h"
#include "data/shared/Store.h"
#include "platform/state/State.h"
#include "support/FakeBackend.h"
#include "support/TestUtil.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace zanvo::test {

inline QDateTime utc(const QString& iso) { return QDateTime::fromString(iso, Qt::ISODateWithMs).toUTC(); }

class RepoFixture : public ::testing::Test {
public:
  // Inserts one row: `values` maps columns to values.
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
  explicit RepoFixture(QDateTime clockStart = utc(QStringLiteral("2025-03-01T09:15:02.123Z")))
      : clockStart_(std::move(clockStart)) {}

  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // A new file each time: a test may start over with TearDown(); SetUp().
    auto store = LocalStore::open(dir_.filePath(QStringLiteral("pos_app%1.db").arg(++opened_)), appSchema());
    db_ = store.get();
    setLocalStore(std::move(store));
    clock_ = std::make_shared<FixedClock>(clockStart_);
    setClock(clock_);
    backend_ = std::make_shared<FakeBackend>();
    backend_->configured = false;
    setBackend(backend_);
    c = std::make_unique<state::ProviderContainer>();
  }
  void TearDown() override {
    c.reset();
    container_.reset();
    setLocalStore(nullptr);
    setBackend(nullptr);
    setClock(nullptr);
  }

  // A fresh container whose current shop id is `shop` (none: signed out).
  state::ProviderContainer& container(std::optional<QString> shop = QStringLiteral("shop1")) {
    container_ = std::make_unique<state::ProviderContainer>();
    container_->overrideWith(currentShopIdProvider,
                             std::function<void(state::Ref&, state::StreamSink<std::optional<QString>>)>(
                                 [shop](state::Ref&, state::StreamSink<std::optional<QString>> sink) { sink.data(shop); }));
    return *container_;
  }

  // Signs in `userId` whose users row belongs to `shopId`; `c` then sees that shop.
  void signInToShop(const QString& userId = QStringLiteral("u1"), const QString& shopId = QStringLiteral("shop1"),
                    const QString& role = QStringLiteral("owner")) {
    insert("users", {{"id", userId}, {"shop_id", shopId}, {"role", role}, {"full_name", "Owner One"}, {"is_active", 1}});
    backend_->signInNow(userId);
    pump();
  }

  // The current value of a stream provider in `c`, after queued notifications and the read
  // workers' results ran.
  template <class T>
  T valueOf(const state::StreamProvider<T>& p) {
    // Listened while the events run: a worker query's first value arrives after its build.
    const auto held = c->listen(p, [] {});
    pump();
    const auto& v = c->read(p);
    EXPECT_TRUE(v.hasValue()) << (v.hasError() ? v.errorText().toStdString() : std::string("loading"));
    return v.hasValue() ? v.value() : T{};
  }

  // Lets queued live-query notifications run, the read workers' results among them.
  static void pump() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    if (awaitReadWorkers())
      for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }

  static Rows rows(const QString& sql, const SqlArgs& args = {}) { return localStore().getAll(sql, args); }
  LocalStore& db() { return *db_; }
  QString now() const { return isoTimestamp(clock_->now()); }

  QTemporaryDir dir_;
  int opened_ = 0;
  LocalStore* db_ = nullptr;
  QDateTime clockStart_;
  std::shared_ptr<FixedClock> clock_;
  std::shared_ptr<FakeBackend> backend_;
  std::unique_ptr<state::ProviderContainer> c;           // shop from the signed-in user
  std::unique_ptr<state::ProviderContainer> container_;  // shop chosen by container()
};

// The suite name the repository tests were written under.
using RepoTest = RepoFixture;

}  // namespace zanvo::test

