#include "data/shared/DayChangeLog.h"

#include "data/shared/Store.h"

#include <tuple>
#include <vector>

namespace zanvo {

namespace {

// The local day of a stored sale time, as the dashboard's day bounds place it: the day whose
// local midnights, written as UTC text, enclose the text. A time those bounds would place on
// another day than SQLite's local date (a format of another writer) gives "*"; NULL, no day.
QString dayOf(const QString& x) {
  const QString fmt = QStringLiteral("'%Y-%m-%dT%H:%M:%fZ'");
  return QStringLiteral("CASE WHEN ") + x +
         QStringLiteral(" IS NULL THEN NULL ELSE COALESCE((SELECT d FROM (SELECT date(") + x +
         QStringLiteral(", 'localtime') AS d) WHERE ") + x + QStringLiteral(" >= strftime(") + fmt +
         QStringLiteral(", d, 'utc') AND ") + x + QStringLiteral(" < strftime(") + fmt +
         QStringLiteral(", d, '+1 day', 'utc')), '*') END");
}

// The rows marked for: NEW or OLD, or rows read from their table as `x` (the row held under NEW's
// id that an INSERT OR REPLACE, a downloaded row, is about to take away without running the
// delete trigger; or, for a reader, the rows written since a rowid).
struct Src {
  QString p;      // how its columns are named
  QString held;   // the table `x` is read from
  QString which;  // which rows of it
  QString hint;   // e.g. " NOT INDEXED": a rowid range, not the shop's index the reader's filter suggests
  QString c(const char* column) const { return p + QLatin1Char('.') + QLatin1String(column); }
};

// A (shop, day) to mark, from the row marked for; `tables` and `cond` reach further rows from it,
// each by an index (the indexes are named: on a file whose statistics say nearly every sale has
// no original, the planner would otherwise scan all sales for a sale's refunds).
struct Part {
  QString shop, day, tables, cond;
};

QString select(const Src& x, const Part& part) {
  QStringList from, where;
  if (!x.held.isEmpty()) {
    from << x.held + QStringLiteral(" x") + x.hint;
    where << x.which;
  }
  if (!part.tables.isEmpty()) from << part.tables;
  if (!part.cond.isEmpty()) where << part.cond;
  return QStringLiteral("SELECT ") + part.shop + QStringLiteral(" AS shop, ") + dayOf(part.day) +
         QStringLiteral(" AS day") +
         (from.isEmpty() ? QString() : QStringLiteral(" FROM ") + from.join(QStringLiteral(" CROSS JOIN "))) +
         (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")));
}

// Gives each (shop, day) of the parts a new seq, above every seq so far (the row is replaced, and
// AUTOINCREMENT never hands out a seq twice): a reader that has seen the old seq learns of this
// transaction too. One statement for all the parts, as each statement writing the log also reads
// and writes its AUTOINCREMENT counter.
QString mark(const Src& x, const std::vector<Part>& parts) {
  QStringList selects;
  for (const Part& p : parts) selects << select(x, p);
  return QStringLiteral("INSERT OR REPLACE INTO day_changes (shop_id, day) SELECT shop, day FROM (") +
         selects.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(") WHERE shop IS NOT NULL AND day IS NOT NULL;");
}

// A sale row counts on its own day or, as a refund whose sale is held, on that sale's day (live
// or archived); the refunds pointing at it count on its day, or on their own while it is held
// nowhere. Every one of those days is marked.
std::vector<Part> saleParts(const Src& x) {
  const QString refunds = QStringLiteral("sales f INDEXED BY sales_original_sale_id");
  return {{x.c("shop_id"), x.c("sold_at"), {}, {}},
          // An archived copy of the sale counts while no live one is held: on its own day.
          {x.c("shop_id"), QStringLiteral("c.sold_at"), QStringLiteral("archived_sales c"),
           QStringLiteral("c.id = ") + x.c("id")},
          {x.c("shop_id"), QStringLiteral("o.sold_at"), QStringLiteral("sales o"),
           QStringLiteral("o.id = ") + x.c("original_sale_id")},
          {x.c("shop_id"), QStringLiteral("o.sold_at"), QStringLiteral("archived_sales o"),
           QStringLiteral("o.id = ") + x.c("original_sale_id")},
          {QStringLiteral("f.shop_id"), QStringLiteral("f.sold_at"), refunds,
           QStringLiteral("f.original_sale_id = ") + x.c("id")}};
}

// Rows written are found by their rowid (newSaleDaysSql, newLineDaysSql); a delete of the newest
// row gives its rowid to the next row written, which a reader past that rowid would miss, so it
// marks every day of every shop.
QString newestGone(const QString& table) {
  return QStringLiteral(
             "INSERT OR REPLACE INTO day_changes (shop_id, day) SELECT '*', '*' WHERE OLD.rowid > "
             "(SELECT COALESCE(MAX(rowid), 0) FROM ") +
         table + QStringLiteral(");");
}

QString saleDays(const Src& x) {
  return mark(x, saleParts(x)) + (x.p == QLatin1String("OLD") ? newestGone(QStringLiteral("sales")) : QString());
}

// An archived sale dates the refunds of it (while it is not held live) and decides whether a
// refund of it counts on its own day.
QString archivedDays(const Src& x) {
  return mark(x, {{x.c("shop_id"), x.c("sold_at"), {}, {}},
                  {QStringLiteral("f.shop_id"), QStringLiteral("f.sold_at"),
                   QStringLiteral("sales f INDEXED BY sales_original_sale_id"),
                   QStringLiteral("f.original_sale_id = ") + x.c("id")}});
}

// The day a line counts on: its sale's own day or, for a refund, the day of the sale it refunds,
// live first, then archived (a refund of a sale held nowhere counts on its own); `s` is the sale.
const QString kLineDay = QStringLiteral(
    "CASE WHEN s.original_sale_id IS NULL THEN s.sold_at ELSE COALESCE(o.sold_at, a.sold_at, s.sold_at) END");
const QString kLineSales = QStringLiteral(
    "sales s LEFT JOIN sales o ON o.id = s.original_sale_id LEFT JOIN archived_sales a ON a.id = s.original_sale_id");

// A line moves only the day its sale counts on now.
QString lineDays(const Src& x) {
  return mark(x, {{QStringLiteral("s.shop_id"), kLineDay, kLineSales, QStringLiteral("s.id = ") + x.c("sale_id")}}) +
         (x.p == QLatin1String("OLD") ? newestGone(QStringLiteral("sale_items")) : QString());
}

// An archived line counts on the day of its sale, live or archived (the archive's own sale
// dated as a live one is).
const QString kArchivedLineDay = QStringLiteral(
    "CASE WHEN a.original_sale_id IS NULL THEN a.sold_at ELSE COALESCE(ao.sold_at, aa.sold_at, a.sold_at) END");
const QString kArchivedLineSales = QStringLiteral(
    "archived_sales a LEFT JOIN sales ao ON ao.id = a.original_sale_id LEFT JOIN archived_sales aa ON aa.id = "
    "a.original_sale_id");

QString archivedLineDays(const Src& x) {
  return mark(x, {{QStringLiteral("s.shop_id"), kLineDay, kLineSales, QStringLiteral("s.id = ") + x.c("sale_id")},
                  {QStringLiteral("a.shop_id"), kArchivedLineDay, kArchivedLineSales,
                   QStringLiteral("a.id = ") + x.c("sale_id")}});
}

// The ledger credit a refund on account wrote says how much of it was udhari: its sale's day.
QString creditDays(const Src& x) {
  return mark(x, {{QStringLiteral("s.shop_id"), kLineDay, kLineSales,
                   QStringLiteral("s.id = ") + x.c("sale_id") + QStringLiteral(" AND ") + x.c("transaction_type") +
                       QStringLiteral(" = 'credit'")}});
}

// A size's cost price prices the lines sold with no recorded cost: every day of the shops
// holding such a line of it.
QString costDays(const QString& p) {
  return QStringLiteral(
             "INSERT OR REPLACE INTO day_changes (shop_id, day) SELECT DISTINCT si.shop_id, '*' FROM sale_items si "
             "INDEXED BY sale_items_product_variant_id WHERE si.product_variant_id = ") +
         p +
         QStringLiteral(
             ".id AND si.shop_id IS NOT NULL AND NULLIF(si.cost_price_snapshot, 0) IS NULL AND si.quantity_grams IS "
             "NULL;");
}

struct Trigger {
  QString name;
  QString when;  // e.g. "AFTER INSERT ON sales"
  QString condition;
  QString body;
};

// A watched table: triggers after insert, delete and update (of `changing`), and one before an
// insert that finds a row of the same id: an INSERT OR REPLACE (a downloaded row) takes that row
// away without running the delete trigger.
std::vector<Trigger> rowTriggers(const QString& table, const QString& key, const QString& changing,
                                 QString (*days)(const Src&), bool onInsert = true) {
  const QString base = kDayChangesTable + QLatin1Char('_') + key;
  const Src added{QStringLiteral("NEW"), {}, {}, {}}, gone{QStringLiteral("OLD"), {}, {}, {}},
      held{QStringLiteral("x"), table, QStringLiteral("x.id = NEW.id"), {}};
  std::vector<Trigger> out;
  if (onInsert)
    out.push_back({base + QStringLiteral("_insert"), QStringLiteral("AFTER INSERT ON ") + table, {}, days(added)});
  std::vector<Trigger> rest{
      {base + QStringLiteral("_replace"), QStringLiteral("BEFORE INSERT ON ") + table,
       QStringLiteral("EXISTS (SELECT 1 FROM ") + table + QStringLiteral(" WHERE id = NEW.id)"), days(held)},
      {base + QStringLiteral("_delete"), QStringLiteral("AFTER DELETE ON ") + table, {}, days(gone)},
      {base + QStringLiteral("_update"),
       QStringLiteral("AFTER UPDATE OF ") + changing + QStringLiteral(" ON ") + table,
       {},
       days(gone) + days(added)},
  };
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

std::vector<Trigger> allTriggers() {
  const QString saleColumns =
      QStringLiteral("id, shop_id, sold_at, is_return, original_sale_id, total_amount, payment_method, amount_paid");
  std::vector<Trigger> out =
      rowTriggers(QStringLiteral("sales"), QStringLiteral("sales"), saleColumns, &saleDays, false);
  auto add = [&](std::vector<Trigger> more) { out.insert(out.end(), more.begin(), more.end()); };
  add(rowTriggers(QStringLiteral("archived_sales"), QStringLiteral("archived"), saleColumns, &archivedDays));
  add(rowTriggers(
      QStringLiteral("archived_sale_items"), QStringLiteral("archlines"),
      QStringLiteral(
          "id, sale_id, shop_id, product_variant_id, quantity, quantity_grams, line_total, cost_price_snapshot"),
      &archivedLineDays));
  add(rowTriggers(QStringLiteral("credit_transactions"), QStringLiteral("credits"),
                  QStringLiteral("sale_id, transaction_type, amount"), &creditDays));
  add(rowTriggers(
      QStringLiteral("sale_items"), QStringLiteral("lines"),
      QStringLiteral("sale_id, shop_id, product_variant_id, quantity, quantity_grams, line_total, cost_price_snapshot"),
      &lineDays, false));
  // Sizes: only the cost price counts (a sale's stock write must not drop the figures). A
  // downloaded size arrives as a replacement: it counts when its cost differs from the held one.
  const QString base = kDayChangesTable + QStringLiteral("_sizes");
  add({
      // A downloaded batch of sizes is marked for once (dayChangeSizeBatchWork).
      {base + QStringLiteral("_replace"), QStringLiteral("BEFORE INSERT ON product_variants"),
       QStringLiteral("NOT EXISTS (SELECT 1 FROM ") + QLatin1String(kDownloadBatchTable) +
           QStringLiteral(
               " WHERE name = 'product_variants') AND NOT EXISTS (SELECT 1 FROM product_variants WHERE id = NEW.id AND "
               "cost_price IS NEW.cost_price)"),
       costDays(QStringLiteral("NEW"))},
      {base + QStringLiteral("_delete"),
       QStringLiteral("AFTER DELETE ON product_variants"),
       {},
       costDays(QStringLiteral("OLD"))},
      {base + QStringLiteral("_cost"), QStringLiteral("AFTER UPDATE OF id, cost_price ON product_variants"),
       QStringLiteral("OLD.cost_price IS NOT NEW.cost_price OR OLD.id IS NOT NEW.id"),
       costDays(QStringLiteral("OLD")) + costDays(QStringLiteral("NEW"))},
  });
  return out;
}

const QString kDropTrigger = QStringLiteral("DROP TRIGGER IF EXISTS ");

}  // namespace

Schema::BatchWork dayChangeSizeBatchWork() {
  // The held costs of the batch's sizes are kept aside; once the batch is written, each size
  // whose cost is not the one held (new, changed or gone) marks the shops of its lines sold with
  // no recorded cost, as the row's trigger would have.
  const QString held = QStringLiteral("temp.day_changes_size_costs");
  return {
      QStringLiteral("product_variants"),
      {QStringLiteral(
           "CREATE TEMP TABLE IF NOT EXISTS day_changes_size_costs (id TEXT PRIMARY KEY, cost_price) WITHOUT ROWID"),
       QStringLiteral("DELETE FROM ") + held,
       QStringLiteral("INSERT INTO ") + held +
           QStringLiteral(" (id, cost_price) SELECT v.id, v.cost_price FROM {batch} AS b CROSS JOIN product_variants v "
                          "ON v.id = b.id")},
      {QStringLiteral(
           "INSERT OR REPLACE INTO day_changes (shop_id, day) SELECT DISTINCT si.shop_id, '*' FROM {batch} AS b"
           " CROSS JOIN sale_items si INDEXED BY sale_items_product_variant_id ON si.product_variant_id = b.id"
           " WHERE si.shop_id IS NOT NULL AND NULLIF(si.cost_price_snapshot, 0) IS NULL AND si.quantity_grams IS NULL"
           " AND NOT EXISTS (SELECT 1 FROM ") +
           held +
           QStringLiteral(
               " h CROSS JOIN product_variants v ON v.id = h.id WHERE h.id = b.id AND v.cost_price IS h.cost_price)"),
       QStringLiteral("DELETE FROM ") + held},
      {}};
}

QStringList dayChangeLogStatements() {
  // The log means something only to the figures kept by readers since the file was opened, so
  // it starts empty at each open (and an older layout of it goes).
  QStringList out{
      QStringLiteral("CREATE TABLE IF NOT EXISTS ") + QLatin1String(kDownloadBatchTable) +
          QStringLiteral(" (name TEXT PRIMARY KEY) WITHOUT ROWID"),
      QStringLiteral("DROP TABLE IF EXISTS day_changes"),
      QStringLiteral(
          "CREATE TABLE day_changes (seq INTEGER PRIMARY KEY AUTOINCREMENT, shop_id TEXT NOT NULL, day TEXT NOT NULL, "
          "UNIQUE (shop_id, day))"),
  };
  // Every name the log's triggers take or took, so a trigger this version no longer makes goes.
  for (const char* key : {"sales", "archived", "lines", "sizes", "archlines", "credits"})
    for (const char* op : {"insert", "replace", "delete", "update", "cost"})
      out << kDropTrigger + kDayChangesTable + QLatin1Char('_') + QLatin1String(key) + QLatin1Char('_') +
                 QLatin1String(op);
  for (const Trigger& t : allTriggers()) {
    out << QStringLiteral("CREATE TRIGGER ") + t.name + QLatin1Char(' ') + t.when + QStringLiteral(" FOR EACH ROW ") +
               (t.condition.isEmpty() ? QString() : QStringLiteral("WHEN ") + t.condition + QLatin1Char(' ')) +
               QStringLiteral("BEGIN ") + t.body + QStringLiteral(" END");
  }
  return out;
}

QString newSaleDaysSql() {
  QStringList selects;
  const Src written{QStringLiteral("x"), QStringLiteral("sales"), QStringLiteral("x.rowid > ?2"),
                    QStringLiteral(" NOT INDEXED")};
  for (const Part& p : saleParts(written)) selects << select(written, p);
  return QStringLiteral("SELECT DISTINCT day FROM (") + selects.join(QStringLiteral(" UNION ALL ")) +
         QStringLiteral(") WHERE shop = ?1 AND day IS NOT NULL");
}

QString newLineDaysSql() {
  return QStringLiteral("SELECT DISTINCT ") + dayOf(kLineDay) +
         QStringLiteral(" AS day FROM sale_items si CROSS JOIN ") + kLineSales +
         QStringLiteral(" WHERE si.rowid > ?2 AND s.id = si.sale_id AND s.shop_id = ?1");
}

QStringList dayChangeTriggerNames() {
  QStringList out;
  for (const Trigger& t : allTriggers()) out << t.name;
  return out;
}

std::optional<std::set<QDate>> DayChangeReader::movedSince(SqlExecutor& db, const QString& shopId) {
  using namespace rowread;
  auto number = [&](const QString& sql) { return optInt(db.get(sql), QStringLiteral("n")).value_or(0); };
  const qint64 schema = number(QStringLiteral("SELECT schema_version AS n FROM pragma_schema_version"));
  const qint64 top = number(QStringLiteral("SELECT MAX(seq) AS n FROM day_changes"));
  const qint64 saleTop = number(QStringLiteral("SELECT MAX(rowid) AS n FROM sales"));
  const qint64 lineTop = number(QStringLiteral("SELECT MAX(rowid) AS n FROM sale_items"));
  // Nothing seen yet, another shop, another file or a file rebuilt (its log restarted, its rowids
  // renumbered): every day again.
  bool all =
      !seen_ || shopId != shop_ || schema != schema_ || top < *seen_ || saleTop < salesSeen_ || lineTop < linesSeen_;
  std::set<QDate> moved;
  auto add = [&](const Row& r) {
    const QString day = optText(r, QStringLiteral("day")).value_or(QString());
    if (day == kAllDays)
      all = true;
    else
      moved.insert(QDate::fromString(day, Qt::ISODate));
  };
  if (!all && top > *seen_) {
    // The seq key finds the few rows marked since; the shop is checked on those rows.
    for (const Row& r : db.getAll(QStringLiteral("SELECT day FROM day_changes WHERE seq > ? AND +shop_id IN (?, '*')"),
                                  {*seen_, shopId})) {
      add(r);
      if (all) break;
    }
  }
  for (const auto& [sql, seenRow, topRow] :
       {std::tuple{newSaleDaysSql(), salesSeen_, saleTop}, std::tuple{newLineDaysSql(), linesSeen_, lineTop}}) {
    if (all || topRow <= seenRow) continue;
    for (const Row& r : db.getAll(sql, {shopId, seenRow})) {
      add(r);
      if (all) break;
    }
  }
  seen_ = top;
  salesSeen_ = saleTop;
  linesSeen_ = lineTop;
  schema_ = schema;
  shop_ = shopId;
  if (all) return std::nullopt;
  return moved;
}

}  // namespace zanvo
