#include "data/store/DayChangeLog.h"

#include <vector>

namespace zanvo {

namespace {

// The local day of a stored sale time, as the dashboard's day bounds place it: the day whose
// local midnights, written as UTC text, enclose the text. A time those bounds would place on
// another day than SQLite's local date (a format of another writer) gives "*"; NULL, no day.
QString dayOf(const QString& x) {
  const QString fmt = QStringLiteral("'%Y-%m-%dT%H:%M:%fZ'");
  return QStringLiteral("CASE WHEN ") + x + QStringLiteral(" IS NULL THEN NULL ELSE COALESCE((SELECT d FROM (SELECT date(") + x +
         QStringLiteral(", 'localtime') AS d) WHERE ") + x + QStringLiteral(" >= strftime(") + fmt + QStringLiteral(", d, 'utc') AND ") +
         x + QStringLiteral(" < strftime(") + fmt + QStringLiteral(", d, '+1 day', 'utc')), '*') END");
}

// Gives every (shop, day) of `source` a seq above every seq so far; a day marked before gets a
// new one, so a reader that has seen the old seq learns of this transaction too.
QString mark(const QString& source) {
  return QStringLiteral(
             "INSERT INTO day_changes (shop_id, day, seq) SELECT shop, day, (SELECT COALESCE(MAX(seq), 0) + 1 FROM day_changes) "
             "FROM (") +
         source + QStringLiteral(") WHERE shop IS NOT NULL AND day IS NOT NULL ON CONFLICT (shop_id, day) DO UPDATE SET seq = excluded.seq;");
}

// A sale row counts on its own day, or, as a refund whose sale is held, on that sale's day (live
// or archived); the refunds pointing at it count on their own days while it is held nowhere.
// Every one of those days is marked.
QString saleDays(const QString& rows) {
  const QString x = QStringLiteral("(") + rows + QStringLiteral(") x");
  return QStringLiteral("SELECT x.shop_id AS shop, ") + dayOf(QStringLiteral("x.sold_at")) + QStringLiteral(" AS day FROM ") + x +
         QStringLiteral(" UNION SELECT x.shop_id, ") + dayOf(QStringLiteral("o.sold_at")) + QStringLiteral(" FROM ") + x +
         QStringLiteral(" JOIN sales o ON o.id = x.original_sale_id UNION SELECT x.shop_id, ") + dayOf(QStringLiteral("o.sold_at")) +
         QStringLiteral(" FROM ") + x + QStringLiteral(" JOIN archived_sales o ON o.id = x.original_sale_id UNION SELECT f.shop_id, ") +
         dayOf(QStringLiteral("f.sold_at")) + QStringLiteral(" FROM ") + x + QStringLiteral(" JOIN sales f ON f.original_sale_id = x.id");
}

// An archived sale dates the refunds of it (when it is not held live) and decides whether a
// refund of it counts on its own day.
QString archivedDays(const QString& rows) {
  const QString x = QStringLiteral("(") + rows + QStringLiteral(") x");
  return QStringLiteral("SELECT x.shop_id AS shop, ") + dayOf(QStringLiteral("x.sold_at")) + QStringLiteral(" AS day FROM ") + x +
         QStringLiteral(" UNION SELECT f.shop_id, ") + dayOf(QStringLiteral("f.sold_at")) + QStringLiteral(" FROM ") + x +
         QStringLiteral(" JOIN sales f ON f.original_sale_id = x.id");
}

// A line counts where its sale does: the sale's own day or its original's.
QString lineDays(const QString& rows) {
  const QString xs = QStringLiteral("(") + rows + QStringLiteral(") x JOIN sales s ON s.id = x.sale_id");
  return QStringLiteral("SELECT s.shop_id AS shop, ") + dayOf(QStringLiteral("s.sold_at")) + QStringLiteral(" AS day FROM ") + xs +
         QStringLiteral(" UNION SELECT s.shop_id, ") + dayOf(QStringLiteral("o.sold_at")) + QStringLiteral(" FROM ") + xs +
         QStringLiteral(" JOIN sales o ON o.id = s.original_sale_id UNION SELECT s.shop_id, ") + dayOf(QStringLiteral("o.sold_at")) +
         QStringLiteral(" FROM ") + xs + QStringLiteral(" JOIN archived_sales o ON o.id = s.original_sale_id");
}

// A size's cost price prices the lines sold with no recorded cost: every day of the shops
// holding such a line of it.
QString costDays(const QString& rows) {
  return QStringLiteral("SELECT DISTINCT si.shop_id AS shop, '*' AS day FROM (") + rows +
         QStringLiteral(") x JOIN sale_items si ON si.product_variant_id = x.id "
                        "WHERE NULLIF(si.cost_price_snapshot, 0) IS NULL AND si.quantity_grams IS NULL");
}

QString columnsOf(const QString& row, const QStringList& columns) {
  QStringList parts;
  for (const QString& c : columns) parts << row + QLatin1Char('.') + c + QStringLiteral(" AS ") + c;
  return QStringLiteral("SELECT ") + parts.join(QStringLiteral(", "));
}

struct Trigger {
  QString name;
  QString when;  // e.g. "AFTER INSERT ON sales"
  QString condition;
  QString body;
};

// A watched table: triggers after insert, delete and update (of `changing`), and one before
// insert for the row an INSERT OR REPLACE (a downloaded row) takes away, whose own delete
// trigger does not run.
std::vector<Trigger> rowTriggers(const QString& table, const QString& key, const QStringList& columns, const QString& changing,
                                 QString (*days)(const QString&)) {
  const QString rowsOf = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + table +
                         QStringLiteral(" WHERE id = NEW.id");
  const QString base = kDayChangesTable + QLatin1Char('_') + key;
  return {
      {base + QStringLiteral("_insert"), QStringLiteral("AFTER INSERT ON ") + table, {}, mark(days(columnsOf(QStringLiteral("NEW"), columns)))},
      {base + QStringLiteral("_replace"), QStringLiteral("BEFORE INSERT ON ") + table, {}, mark(days(rowsOf))},
      {base + QStringLiteral("_delete"), QStringLiteral("AFTER DELETE ON ") + table, {}, mark(days(columnsOf(QStringLiteral("OLD"), columns)))},
      {base + QStringLiteral("_update"), QStringLiteral("AFTER UPDATE OF ") + changing + QStringLiteral(" ON ") + table, {},
       mark(days(columnsOf(QStringLiteral("OLD"), columns) + QStringLiteral(" UNION ALL ") + columnsOf(QStringLiteral("NEW"), columns)))},
  };
}

std::vector<Trigger> allTriggers() {
  const QStringList saleColumns{QStringLiteral("id"), QStringLiteral("shop_id"), QStringLiteral("sold_at"), QStringLiteral("original_sale_id")};
  std::vector<Trigger> out = rowTriggers(QStringLiteral("sales"), QStringLiteral("sales"), saleColumns,
                                         QStringLiteral("id, shop_id, sold_at, is_return, original_sale_id, total_amount"), &saleDays);
  auto add = [&](std::vector<Trigger> more) { out.insert(out.end(), more.begin(), more.end()); };
  add(rowTriggers(QStringLiteral("archived_sales"), QStringLiteral("archived"),
                  {QStringLiteral("id"), QStringLiteral("shop_id"), QStringLiteral("sold_at")}, QStringLiteral("id, shop_id, sold_at"),
                  &archivedDays));
  add(rowTriggers(QStringLiteral("sale_items"), QStringLiteral("lines"), {QStringLiteral("sale_id")},
                  QStringLiteral("sale_id, shop_id, product_variant_id, quantity, quantity_grams, line_total, cost_price_snapshot"),
                  &lineDays));
  // Sizes: only the cost price counts (a sale's stock write must not drop the figures). A
  // downloaded size arrives as a replacement: it counts when its cost differs from the held one.
  const QString base = kDayChangesTable + QStringLiteral("_sizes");
  add({
      {base + QStringLiteral("_replace"), QStringLiteral("BEFORE INSERT ON product_variants"),
       QStringLiteral("NOT EXISTS (SELECT 1 FROM product_variants WHERE id = NEW.id AND cost_price IS NEW.cost_price)"),
       mark(costDays(QStringLiteral("SELECT NEW.id AS id")))},
      {base + QStringLiteral("_delete"), QStringLiteral("AFTER DELETE ON product_variants"), {},
       mark(costDays(QStringLiteral("SELECT OLD.id AS id")))},
      {base + QStringLiteral("_cost"), QStringLiteral("AFTER UPDATE OF id, cost_price ON product_variants"),
       QStringLiteral("OLD.cost_price IS NOT NEW.cost_price OR OLD.id IS NOT NEW.id"),
       mark(costDays(QStringLiteral("SELECT OLD.id AS id UNION SELECT NEW.id")))},
  });
  return out;
}

}  // namespace

QStringList dayChangeLogStatements() {
  QStringList out{
      QStringLiteral("CREATE TABLE IF NOT EXISTS day_changes (shop_id TEXT NOT NULL, day TEXT NOT NULL, seq INTEGER NOT NULL, "
                     "UNIQUE (shop_id, day))"),
      QStringLiteral("CREATE INDEX IF NOT EXISTS day_changes_seq ON day_changes (seq)"),
  };
  for (const Trigger& t : allTriggers()) {
    out << QStringLiteral("DROP TRIGGER IF EXISTS ") + t.name;
    out << QStringLiteral("CREATE TRIGGER ") + t.name + QLatin1Char(' ') + t.when + QStringLiteral(" FOR EACH ROW ") +
               (t.condition.isEmpty() ? QString() : QStringLiteral("WHEN ") + t.condition + QLatin1Char(' ')) +
               QStringLiteral("BEGIN ") + t.body + QStringLiteral(" END");
  }
  return out;
}

QStringList dayChangeTriggerNames() {
  QStringList out;
  for (const Trigger& t : allTriggers()) out << t.name;
  return out;
}

}  // namespace zanvo
