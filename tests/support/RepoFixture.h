#pragma once
// A real store on a temporary file with the program's schema, installed as the process-wide
// database, a fixed clock, and a provider container whose shop id the test chooses.
#include "data/store/AppSchema.h"
#include "data/store/Store.h"
#include "data/session/Clock.h"
#include "data/session/Session.h"
#include "support/TestUtil.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace zanvo::test {

class RepoFixture : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    auto store = LocalStore::open(dir_.filePath(QString("repo%1.db").arg(++opened_)), appSchema());
    db_ = store.get();
    setLocalStore(std::move(store));
    clock_ = std::make_shared<FixedClock>(QDateTime(QDate(2025, 3, 10), QTime(9, 15, 2, 123), Qt::UTC));
    setClock(clock_);
  }
  void TearDown() override {
    container_.reset();
    setLocalStore(nullptr);
    setClock(nullptr);
  }

  // A container whose current shop id is `shop` (none: signed out).
  state::ProviderContainer& container(std::optional<QString> shop = QStringLiteral("shop1")) {
    container_ = std::make_unique<state::ProviderContainer>();
    container_->overrideWith(currentShopIdProvider,
                             std::function<void(state::Ref&, state::StreamSink<std::optional<QString>>)>(
                                 [shop](state::Ref&, state::StreamSink<std::optional<QString>> sink) { sink.data(shop); }));
    return *container_;
  }

  LocalStore& db() { return *db_; }
  QString now() const { return isoTimestamp(clock_->now()); }

  // Inserts one row: `values` maps columns to values.
  void insert(const QString& table, const QVariantMap& values) {
    QStringList cols, marks;
    SqlArgs args;
    for (auto it = values.begin(); it != values.end(); ++it) {
      cols << it.key();
      marks << "?";
      args << it.value();
    }
    db_->execute("INSERT INTO " + table + " (" + cols.join(",") + ") VALUES (" + marks.join(",") + ")", args);
  }

  QTemporaryDir dir_;
  int opened_ = 0;
  LocalStore* db_ = nullptr;
  std::shared_ptr<FixedClock> clock_;
  std::unique_ptr<state::ProviderContainer> container_;
};

}  // namespace zanvo::test
