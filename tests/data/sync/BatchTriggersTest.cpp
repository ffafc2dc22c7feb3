// The rows of a downloaded batch are written with the writer's triggers off, for the tables
// whose batch work does what their triggers would: that holds only while every trigger such a
// table fires on an insert does nothing for a batch's rows. A trigger added without that guard
// would be skipped for downloaded rows.
#include "data/shared/AppSchema.h"
#include "platform/db/LocalStore.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zanvo;

TEST(BatchTriggers, EveryInsertTriggerOfABatchWorkTableSkipsTheBatchsRows) {
  QTemporaryDir dir;
  auto store = LocalStore::open(dir.filePath("pos_app.db"), appSchema());
  const QRegularExpression onInsert(QStringLiteral("\\bINSERT\\s+ON\\b"), QRegularExpression::CaseInsensitiveOption);
  int seen = 0;
  for (const auto& work : appSchema().batchWork) {
    SCOPED_TRACE(work.table.toStdString());
    const QString guard = QStringLiteral("WHEN NOT EXISTS (SELECT 1 FROM %1 WHERE name = '%2')")
                              .arg(QLatin1String(kDownloadBatchTable), work.table);
    for (const Row& r :
         store->getAll("SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND tbl_name = ?", {work.table})) {
      const QString sql = r.text("sql");
      if (!sql.contains(onInsert)) continue;
      ++seen;
      EXPECT_TRUE(sql.contains(guard)) << r.text("name").toStdString() << ": " << sql.toStdString();
    }
  }
  EXPECT_GE(seen, 2);  // the search words' and the day marks' own
}
