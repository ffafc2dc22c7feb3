#pragma once
// A device-only log of the local days whose sales figures may have moved: table "day_changes"
// (shop_id, day 'YYYY-MM-DD' local, seq), one row per shop and day. Triggers in the file give the
// day a new seq, higher than every seq before it, in each transaction that changes or deletes a
// sale or a sale line, or writes an archived sale or line, a ledger credit of a sale or a size's
// cost price touching that day; a day of "*" stands for every day of the shop. A reader that
// remembers the highest seq it has seen asks for the days with a higher one and recomputes
// only those. It is never synced nor uploaded.
#include "platform/db/Schema.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <set>

namespace zanvo {

inline const QString kDayChangesTable = QStringLiteral("day_changes");
inline const QString kAllDays = QStringLiteral("*");

// The table and its triggers, each safe to run at every open (both are made again, so a file
// always carries this version's).
QStringList dayChangeLogStatements();
// The marks of a downloaded batch of sizes, made once for the batch (its rows skip the size
// trigger meanwhile).
Schema::BatchWork dayChangeSizeBatchWork();

// Sales and lines are not logged as they are written (a trigger per line cost a sale a third
// more): a reader remembers the highest rowid of sales and of sale_items it has seen, and these
// statements (?1 the shop, ?2 that rowid) give the days the rows written since count on or move,
// as a mark would have named them. A delete of the newest row marks "*" under shop "*" (every
// shop), as its rowid goes to the next row written; a VACUUM renumbers rowids and changes the
// schema version, which a reader checks too.
QString newSaleDaysSql();
QString newLineDaysSql();

// Names of the triggers, so a benchmark can measure writes without them.
QStringList dayChangeTriggerNames();

class SqlExecutor;

// What a reader of the log remembers between two reads: the highest seq, the highest rowids
// of sales and of sale_items, the file's schema version and the shop. Each keeper of per-day
// sums holds one.
class DayChangeReader {
public:
  // The local days of `shopId` whose figures may have moved since the previous call; none
  // (every day) on the first call, after a "*" mark, for another shop, or when the log, the
  // sales or the lines are behind what was seen or the schema version moved (another or a
  // rebuilt file). Call it inside the read transaction that then reads the days.
  std::optional<std::set<QDate>> movedSince(SqlExecutor& db, const QString& shopId);

private:
  QString shop_;
  std::optional<qint64> seen_;  // the highest seq read from the log
  qint64 salesSeen_ = 0;        // the highest rowid of sales read
  qint64 linesSeen_ = 0;        // the highest rowid of sale_items read
  qint64 schema_ = 0;           // the file's schema version then
};

}  // namespace zanvo
