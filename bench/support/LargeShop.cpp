/*
 * Fills a SQLite file with two years of one shop's trade and gives benchmarks its path, building
 * it only when the stored version isn't kVersion. Ids are computed from a kind and a number, so
 * rows point at each other without lookups. Products and sizes come first, then sales with their
 * lines, deals and refunds, then expenses, the archive copy and the version row. The seed and the
 * present moment are fixed, so the data doesn't depend on the day it is generated.
 */
#include "support/LargeShop.h"

#include "core/periods/ReportPeriods.h"
#include "data/shared/Clock.h"
#include "data/shared/AppSchema.h"
#include "platform/db/LocalStore.h"
#include "support/GeneratedFile.h"
#include "support/Statement.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <sqlite3.h>

#include <ctime>
#include <optional>

namespace zanvo::bench {

namespace {

constexpr int kVersion = 3;  // bump when the generated data changes

// Depends on the size number alone, so lines and costs recompute a price instead of looking it up.
// Prices lie between 50 and 1999: size 3 costs 71, size 300 costs 50 + 2100 % 1950 = 200.
double sizePrice(int v) { return 50 + (v * 7) % 1950; }
QString sizeLabel(int v) { return v % 2 ? QStringLiteral("Large") : QStringLiteral("Small"); }
QString productName(int p) { return QStringLiteral("Product %1").arg(p); }

// One sale line before it is written: a size sold in pieces, or a weighed product by grams.
struct Line {
  int product = 0;
  int size = -1;  // -1: weighed
  int qty = 0;
  int grams = 0;
  double amount = 0;
  std::optional<double> cost;  // the snapshot; none for a line written before costs were kept
};

// Positions follow the sale_items insert in `generate`. Both branches set or null columns 4 and 7
// to 10, so a reused statement carries nothing over from the line before.
void writeLine(Stmt& line, const QString& id, const QString& saleId, const Line& x, const QString& at) {
  line.text(1, id).text(2, kLargeShopId).text(3, saleId).text(5, largeShopId("prod", x.product)).text(6, productName(x.product));
  if (x.size < 0) line.null(4).null(7).null(8).integer(9, x.grams).real(10, sizePrice(2 * x.product));
  else line.text(4, largeShopId("size", x.size)).text(7, sizeLabel(x.size)).integer(8, x.qty).null(9).real(10, sizePrice(x.size));
  line.real(11, x.amount);
  if (x.cost) line.real(12, *x.cost); else line.null(12);
  line.text(13, at).run();
}

void generate(const QString& path) {
  // A -wal left beside a deleted database could be taken for the new file's own log, so all three
  // go together.
  for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(path + QLatin1String(suffix));
  auto store = LocalStore::open(path, appSchema());
  sqlite3* db = store->handle();
  // Adding, removing or reordering a draw shifts the ones after it, which changes the data and
  // calls for a new kVersion.
  QRandomGenerator r(20261031);
  const QDateTime now = largeShopNow();
  const QString created = isoTimestamp(now.addYears(-2).addDays(-1));
  const char* methods[] = {"cash", "cash", "cash", "card", "easypaisa", "udhari", "mixed"};
  store->applyDownloaded([&](SqlExecutor&) {
    Stmt prod(db, "INSERT INTO products (id, shop_id, name, is_weighed, weighed_unit, current_stock_grams, "
                  "low_stock_threshold_grams, is_active, track_stock, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, 1, 1, ?)");
    Stmt size(db, "INSERT INTO product_variants (id, shop_id, product_id, size_label, selling_price, cost_price, "
                  "stock_quantity, is_active, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, 1, ?)");
    for (int p = 0; p < kLargeShopProducts; ++p) {
      const bool weighed = p % 10 == 0;
      prod.text(1, largeShopId("prod", p)).text(2, kLargeShopId).text(3, productName(p)).integer(4, weighed);
      if (weighed) prod.text(5, "kg").integer(6, r.bounded(50'000)).integer(7, 1000);
      else prod.null(5).null(6).null(7);
      prod.text(8, created).run();
      // Product p owns sizes 2p (Small) and 2p + 1 (Large). Weighed products get them too, since a
      // piece line can land on any product.
      for (int v = 2 * p; v < 2 * p + 2; ++v) {
        size.text(1, largeShopId("size", v)).text(2, kLargeShopId).text(3, largeShopId("prod", p)).text(4, sizeLabel(v))
            .real(5, sizePrice(v));
        if (v % 9 == 0) size.null(6); else size.real(6, sizePrice(v) * 0.8);
        size.integer(7, r.bounded(200)).text(8, created).run();
      }
    }
    Stmt sale(db, "INSERT INTO sales (id, shop_id, receipt_number, subtotal, total_amount, payment_method, is_return, "
                  "original_sale_id, sold_at, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    Stmt line(db, "INSERT INTO sale_items (id, shop_id, sale_id, product_variant_id, product_id, product_name_snapshot, "
                  "variant_label_snapshot, quantity, quantity_grams, unit_price, line_total, cost_price_snapshot, created_at) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    Stmt deal(db, "INSERT INTO sale_deals (id, shop_id, sale_id, deal_name_snapshot, quantity, line_total, created_at) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?)");
    const qint64 span = 2LL * 365 * 86400;
    qint64 receipt = 0, refundLines = 0;
    for (int s = 0; s < kLargeShopSales; ++s) {
      // Spreads the sales evenly, oldest first; the last one falls a minute before `now`. `span`
      // is 64-bit because span * (s + 1) outgrows 32 bits from the 35th sale.
      const QDateTime when = now.addSecs(-span + span * (s + 1) / kLargeShopSales - 60);
      const QString at = isoTimestamp(when);
      const QString saleId = largeShopId("sale", s);
      double total = 0;
      Line lines[kLargeShopLinesPerSale];
      for (int l = 0; l < kLargeShopLinesPerSale; ++l) {
        // Three random factors are multiplied for the product number, so low numbers come up most;
        // the average is about an eighth of the product count.
        Line& x = lines[l];
        // Popular products sell far more often than the rest.
        x.product = int(r.bounded(kLargeShopProducts) * r.generateDouble() * r.generateDouble());
        // Rounding down to a ten lands on a weighed product (37 becomes 30), and `size` stays -1,
        // which marks the line as weighed. Grams run from 250 to 3000, priced per kilo at the
        // product's Small price: 750 g of product 10 is 190 * 0.75 = 142.5.
        if (l == 3 && s % 3 == 0) {
          x.product -= x.product % 10;  // a weighed one
          x.grams = 250 * (1 + int(r.bounded(12)));
          x.amount = sizePrice(2 * x.product) * x.grams / 1000.0;
        } else {
          x.size = 2 * x.product + (l & 1);
          x.qty = 1 + int(r.bounded(3));
          x.amount = sizePrice(x.size) * x.qty;
        }
        if (s % 11 == 0) x.cost = 0.0;                       // sold before its cost was known
        else if (!(l == 2 && s % 5 == 0)) x.cost = sizePrice(x.size < 0 ? 2 * x.product : x.size) * 0.8;
        total += x.amount;
      }
      for (int l = 0; l < kLargeShopLinesPerSale; ++l)
        writeLine(line, largeShopId("line", qint64(s) * kLargeShopLinesPerSale + l), saleId, lines[l], at);
      sale.text(1, saleId).text(2, kLargeShopId).integer(3, ++receipt).real(4, total).real(5, total).text(6, methods[s % 7])
          .integer(7, 0).null(8).text(9, at).text(10, at).run();
      // The same deal number appears in two spellings that differ only in case: sale 140 writes
      // "COMBO 0", sale 280 "Combo 0".
      if (s % 20 == 0)
        deal.text(1, largeShopId("deal", s)).text(2, kLargeShopId).text(3, saleId)
            .text(4, s % 40 == 0 ? QStringLiteral("Combo %1").arg(s % 7) : QStringLiteral("COMBO %1").arg(s % 7))
            .integer(5, 1).real(6, 300).text(7, at).run();
      // One sale in fifty comes back the next day: its first two lines.
      const QDateTime back = when.addDays(1);
      // Sales from the last day are skipped, as their refund would lie in the future. Refund
      // amounts stay positive; is_return 1 and the original sale's id tell them from sales.
      if (s % 50 == 7 && back < now) {
        const QString refundId = largeShopId("refund", s);
        const QString bat = isoTimestamp(back);
        double refunded = 0;
        for (int l = 0; l < 2; ++l) {
          refunded += lines[l].amount;
          writeLine(line, largeShopId("rline", refundLines++), refundId, lines[l], bat);
        }
        sale.text(1, refundId).text(2, kLargeShopId).integer(3, ++receipt).real(4, refunded).real(5, refunded)
            .text(6, methods[s % 7]).integer(7, 1).text(8, saleId).text(9, bat).text(10, bat).run();
      }
    }
    Stmt expense(db, "INSERT INTO expenses (id, shop_id, amount, description, expense_date, created_at) VALUES (?, ?, ?, ?, ?, ?)");
    for (int d = 0; d < 730; ++d)
      for (int e = 0; e < 3; ++e)
        expense.text(1, largeShopId("exp", d * 3 + e)).text(2, kLargeShopId).real(3, 200 + r.bounded(5000)).text(4, "Bench")
            .text(5, ymd(now.addDays(-d).toLocalTime().date())).text(6, isoTimestamp(now)).run();
  });
  // What a device holds after downloading 88 to 120 days ago: the same sales and lines again.
  const QString low = isoTimestamp(now.addDays(-120)), high = isoTimestamp(now.addDays(-88));
  store->writeTransaction([&](SqlExecutor& tx) {
    // SELECT * copies by position, so both archive tables need the same columns in the same order
    // as their sources.
    tx.execute("INSERT INTO archived_sales SELECT * FROM sales WHERE shop_id = ? AND sold_at >= ? AND sold_at < ?",
               {kLargeShopId, low, high});
    // Picks its lines through archived_sales, so it has to follow the insert above.
    tx.execute("INSERT INTO archived_sale_items SELECT si.* FROM sale_items si JOIN archived_sales a ON a.id = si.sale_id", {});
    // Empties the upload queue, so the finished file has no changes waiting to be sent.
    tx.execute("DELETE FROM ps_crud");
  });
  // Written last: a file cut short by an interrupted run is generated again.
  exec(db, "CREATE TABLE bench_large_shop (version INTEGER)");
  const QByteArray mark = QByteArray("INSERT INTO bench_large_shop VALUES (") + QByteArray::number(kVersion) + ")";
  exec(db, mark.constData());
  // Moves the log's content into the main file and cuts the log to nothing, so the database file
  // is complete by itself.
  exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
}

}  // namespace

// Sale, expense and archive dates are counted back from this moment, so moving it needs a new
// kVersion.
QDateTime largeShopNow() { return QDateTime(QDate(2026, 10, 31), QTime(15, 0), Qt::UTC); }

// Call it before ensureLargeShop: expense dates are taken in local time. tzset makes the C library
// pick up the changed TZ.
void useShopTimeZone() {
  qputenv("TZ", "Asia/Karachi");
  tzset();
}

QString largeShopPath() {
  const QString chosen = qEnvironmentVariable("ZANVO_BENCH_DB");
  if (!chosen.isEmpty()) return chosen;
  // With the version in the name, a bump starts a new file beside the old one. A path from
  // ZANVO_BENCH_DB keeps its name and is rebuilt in place when its mark differs.
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("large-shop-v%1.db").arg(kVersion));
}

QString ensureLargeShop() {
  const QString path = largeShopPath();
  ensureGenerated(path, "SELECT version FROM bench_large_shop", kVersion, generate);
  return path;
}

// Pads to nine digits, so sale 42 is "sale-000000042" and ids of one kind sort as text in number
// order.
QString largeShopId(const char* kind, qint64 n) {
  return QStringLiteral("%1-%2").arg(QLatin1String(kind)).arg(n, 9, 10, QLatin1Char('0'));
}

}  // namespace zanvo::bench
