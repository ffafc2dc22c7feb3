// A database damaged on disk while it still holds changes that never reached the server: the
// integrity check at open refuses it, what can be read of its upload queue is counted, the
// entries that read back whole go into a fresh file's queue, and nothing is uploaded from the
// damaged file even when the check runs after open.
#include "platform/db/LocalStore.h"
#include "platform/db/UnsentChanges.h"
#include "support/TestUtil.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zanvo;

namespace {

Schema shopSchema() {
  Schema s;
  s.tables.push_back(Table{"notes", {{"body", ColumnType::Text}}, {}, false});
  // Local-only, so filling it queues nothing: the file grows without more unsent changes.
  s.tables.push_back(Table{"bulk", {{"body", ColumnType::Text}}, {}, true});
  return s;
}

enum class Damage { middlePages, randomStart, truncated };

// Three unsent changes, then about 2,000 pages of other rows, all in the main file.
QStringList writeShop(const QString& path) {
  auto store = LocalStore::open(path, shopSchema());
  for (int i = 1; i <= 3; ++i)
    store->execute("INSERT INTO notes(id, body) VALUES (?, ?)", {QString("n%1").arg(i), QString("sale %1").arg(i)});
  store->writeTransaction([](SqlExecutor& tx) {
    for (int i = 0; i < 2000; ++i) tx.execute("INSERT INTO bulk(id, body) VALUES (?, ?)", {QString::number(i), QString(3000, 'b')});
  });
  QStringList queue;
  for (const Row& r : store->getAll("SELECT data FROM ps_crud ORDER BY id")) queue << r.text("data");
  EXPECT_TRUE(store->checkpointTruncate());
  return queue;
}

void damage(const QString& path, Damage kind) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  const qint64 pages = f.size() / 4096;
  switch (kind) {
    case Damage::middlePages:
      ASSERT_TRUE(f.seek((pages / 2 - 10) * 4096));
      f.write(QByteArray(20 * 4096, char(0xa5)));
      break;
    case Damage::randomStart: {
      QByteArray noise(8 * 4096, 0);
      QRandomGenerator gen(42);
      for (char& c : noise) c = char(gen.bounded(256));
      f.write(noise);
      break;
    }
    case Damage::truncated: ASSERT_TRUE(f.resize(f.size() * 2 / 5)); break;
  }
}

struct Case {
  const char* what;
  Damage damage;
  qint64 found;   // queue entries read back
  bool complete;  // the queue read to its end
};

const Case kCases[] = {
    {"20 overwritten middle pages", Damage::middlePages, 3, true},
    {"random bytes where the file begins", Damage::randomStart, 0, false},
    {"file cut to two fifths", Damage::truncated, 3, true},
};

struct RecordingConnector : SyncConnector {
  int uploads = 0;
  QCoro::Task<std::optional<SyncCredentials>> fetchCredentials() override { co_return SyncCredentials{"http://127.0.0.1:1", "t"}; }
  QCoro::Task<void> uploadData(LocalStore& store) override {
    ++uploads;
    if (auto batch = store.getCrudBatch()) store.completeCrudBatch(*batch);
    co_return;
  }
};

}  // namespace

TEST(DamagedFile, CheckRefusesItAndTheWholeUnsentChangesGoIntoAFreshQueue) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    const QString path = dir.filePath("pos_app.db");
    const QStringList queue = writeShop(path);
    ASSERT_EQ(queue.size(), 3);
    damage(path, c.damage);

    std::optional<StoreFileFailure> failure;
    try {
      LocalStore::open(path, shopSchema(), {.checkIntegrity = true});
    } catch (const SqliteError& e) {
      failure = storeFileFailureOf(e.resultCode());
    }
    EXPECT_EQ(failure, StoreFileFailure::damaged);

    const UnsentChanges unsent = readUnsentChanges(path);
    EXPECT_EQ(unsent.found(), c.found);
    EXPECT_EQ(qint64(unsent.whole.size()), c.found);
    EXPECT_EQ(unsent.complete, c.complete) << unsent.error.toStdString();

    ASSERT_TRUE(QFile::rename(path, path + ".aside"));
    auto fresh = LocalStore::open(path, shopSchema(), {.checkIntegrity = true});
    EXPECT_EQ(carryUnsentChanges(*fresh, unsent), c.found);
    QStringList carried;
    for (const Row& r : fresh->getAll("SELECT data FROM ps_crud ORDER BY id")) carried << r.text("data");
    EXPECT_EQ(carried, queue.mid(0, int(c.found)));
  }
}

// A file above the size checked at open is checked on a thread: until it passes nothing is
// uploaded, and a damaged one never uploads and is told through fileFailed.
TEST(DamagedFile, NothingIsUploadedBeforeTheCheckPassesNorEverFromADamagedFile) {
  for (const bool damaged : {true, false}) {
    SCOPED_TRACE(damaged ? "damaged" : "whole");
    QTemporaryDir dir;
    const QString path = dir.filePath("pos_app.db");
    writeShop(path);
    if (damaged) damage(path, Damage::middlePages);
    auto store = LocalStore::open(path, shopSchema(), {.checkIntegrity = true, .inlineCheckBytes = 0});
    std::optional<StoreFileFailure> told;
    QObject::connect(store.get(), &LocalStore::fileFailed, [&](StoreFileFailure kind, const QString&) { told = kind; });
    auto connector = std::make_shared<RecordingConnector>();
    QCoro::waitFor(store->connect(connector));
    ASSERT_TRUE(test::waitUntil([&] { return told.has_value() || store->integrityConfirmed(); }, 600000));
    test::drainEvents();
    if (damaged) {
      EXPECT_EQ(told, StoreFileFailure::damaged);
      EXPECT_FALSE(store->integrityConfirmed());
      EXPECT_EQ(connector->uploads, 0);
      store->scheduleUpload();  // a later write's call changes nothing
      test::drainEvents();
      EXPECT_EQ(connector->uploads, 0);
    } else {
      ASSERT_TRUE(test::waitUntil([&] { return connector->uploads > 0 && store->pendingUploadCount() == 0; }, 180000));
      EXPECT_FALSE(told.has_value());
    }
  }
}

// A missing folder or one that may not be written is a permissions problem, never damage.
TEST(DamagedFile, AFolderThatCannotHoldTheFileIsAPermissionsProblem) {
  QTemporaryDir dir;
  QFile blocker(dir.filePath("not-a-folder"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  std::optional<StoreFileFailure> failure;
  try {
    LocalStore::open(dir.filePath("not-a-folder/pos_app.db"), shopSchema(), {.checkIntegrity = true});
  } catch (const SqliteError& e) {
    failure = storeFileFailureOf(e.resultCode());
  }
  EXPECT_EQ(failure, StoreFileFailure::readOnly);
}
