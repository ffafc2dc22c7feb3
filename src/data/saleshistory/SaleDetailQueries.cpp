/*
 * Reads a sale with its lines and deal blocks, from the synced tables or the archive, and keeps
 * count of printed copies. Both the live provider and the one-time reader run saleHeadSql and hand
 * its row to completeDetail, so they build the detail the same way. The head's is_archived flag
 * decides which items table is read next. Items then split by sale_deal_id: those with one belong
 * to their deal's block, the others become plain lines.
 */
#include "data/saleshistory/SaleDetailQueries.h"

#include "data/shared/Store.h"
#include "data/shared/Clock.h"
#include "data/shared/Session.h"

#include <QHash>

namespace zanvo {

using namespace state;
using namespace rowread;

// The surrounding query must name the customers table c. A shop customer with a business name
// reads as the business name, then c.name in brackets; a blank business name falls back to c.name.
// Without a joined customer the result is null.
QString customerDisplayNameSql() {
  return QStringLiteral(
      "(CASE WHEN c.customer_type = 'shop' AND TRIM(COALESCE(c.business_name, '')) <> '' "
      "THEN TRIM(c.business_name) || ' (' || c.name || ')' ELSE c.name END)");
}

namespace {

// ?1 is used twice, so one bound id serves both tables. SELECT * under UNION ALL needs sales and
// archived_sales to have the same columns in the same order. If both hold the id, ordering by
// is_archived picks the synced row. udhari_credit is null, not 0, when no credit row exists,
// because SUM over no rows is null.
QString saleHeadSql() {
  return QStringLiteral(
             "SELECT s.*, %1 AS customer_name, orig.receipt_number AS original_receipt_number, "
             "EXISTS (SELECT 1 FROM sales r WHERE r.original_sale_id = s.id AND r.is_return = 1) AS has_refund, "
             "(SELECT SUM(ct.amount) FROM credit_transactions ct WHERE ct.sale_id = s.id "
             "AND ct.transaction_type = 'credit') AS udhari_credit "
             "FROM (SELECT *, 0 AS is_archived FROM sales WHERE id = ?1 "
             "UNION ALL SELECT *, 1 AS is_archived FROM archived_sales WHERE id = ?1) s "
             "LEFT JOIN customers c ON c.id = s.customer_id "
             "LEFT JOIN sales orig ON orig.id = s.original_sale_id "
             "ORDER BY s.is_archived LIMIT 1")
      .arg(customerDisplayNameSql());
}

// Lines and deal blocks of a sale head read by saleHeadSql.
SaleDetail completeDetail(SqlExecutor& db, const Row& head) {
  SaleDetail detail = SaleDetail::fromRow(head);
  const QString itemsTable = detail.isArchived ? QStringLiteral("archived_sale_items") : QStringLiteral("sale_items");
  const Rows items = db.getAll(
      QStringLiteral("SELECT i.*, p.weighed_unit AS weighed_unit FROM %1 i "
                     "LEFT JOIN products p ON p.id = i.product_id "
                     "WHERE i.sale_id = ? ORDER BY i.created_at ASC, i.rowid ASC")
          .arg(itemsTable),
      {detail.id});
  // There is no archived copy of sale_deals; archived sales read it too.
  const Rows dealRows =
      db.getAll(QStringLiteral("SELECT * FROM sale_deals WHERE sale_id = ? ORDER BY created_at ASC, rowid ASC"), {detail.id});

  // Fallback prices for deal components stored without a rate, keyed by variant id. They are
  // current selling prices, so the worth of such a deal can change after the sale.
  QHash<QString, double> currentPrice;
  if (!dealRows.empty()) {
    QStringList ids;
    for (const auto& it : items) {
      if (it.isNull(QStringLiteral("sale_deal_id")) || !it.isNull(QStringLiteral("rate_at_sale")) ||
          it.isNull(QStringLiteral("product_variant_id")))
        continue;
      const QString vid = it.text(QStringLiteral("product_variant_id"));
      // One mark and one value per distinct id; the two lists below must stay equally long.
      if (!ids.contains(vid)) ids << vid;
    }
    if (!ids.isEmpty()) {
      QStringList marks;
      SqlArgs args;
      for (const auto& id : ids) {
        marks << QStringLiteral("?");
        args << id;
      }
      const Rows prices = db.getAll(
          QStringLiteral("SELECT id, selling_price FROM product_variants WHERE id IN (%1)").arg(marks.join(',')), args);
      for (const auto& p : prices) {
        if (auto price = optReal(p, QStringLiteral("selling_price")))
          currentPrice.insert(p.text(QStringLiteral("id")), *price);
      }
    }
  }

  for (const auto& d : dealRows) {
    SaleDealBlock block;
    block.dealName = optText(d, QStringLiteral("deal_name_snapshot")).value_or(QStringLiteral("Deal"));
    block.quantity = int(optInt(d, QStringLiteral("quantity")).value_or(1));
    block.lineTotal = optReal(d, QStringLiteral("line_total")).value_or(0);
    const QString dealRowId = d.text(QStringLiteral("id"));
    for (const auto& it : items) {
      // The null test keeps plain lines out of the block whatever text() returns for a null.
      if (it.text(QStringLiteral("sale_deal_id")) != dealRowId || it.isNull(QStringLiteral("sale_deal_id"))) continue;
      const QString name = optText(it, QStringLiteral("product_name_snapshot")).value_or(QString());
      const auto label = optText(it, QStringLiteral("variant_label_snapshot"));
      const int qty = int(optInt(it, QStringLiteral("quantity")).value_or(1));
      SaleDealComponent c;
      c.productName = label ? name + QStringLiteral(" (") + *label + QLatin1Char(')') : name;
      c.quantity = qty;
      std::optional<double> rate = optReal(it, QStringLiteral("rate_at_sale"));
      if (!rate) {
        auto vid = optText(it, QStringLiteral("product_variant_id"));
        if (vid && currentPrice.contains(*vid)) rate = currentPrice.value(*vid);
      }
      // A rate of 0 or less stays unset, which makes itemsWorth null and the block's savings 0.
      if (rate && *rate > 0) c.rateAtSale = rate;
      block.components.push_back(c);
      block.componentLabels << c.productName + QStringLiteral(" x ") + QString::number(qty);
    }
    detail.deals.push_back(std::move(block));
  }

  for (const auto& it : items) {
    // Deal components are left to their blocks; listing them here would show them twice.
    if (!it.isNull(QStringLiteral("sale_deal_id"))) continue;
    detail.lines.push_back(SaleLineDetail::fromRow(it, false));
  }
  return detail;
}

}  // namespace

const Family<QString, StreamProvider<std::optional<SaleDetail>>> saleDetailProvider{
    "saleDetailProvider", [](const QString& saleId) {
      return StreamProvider<std::optional<SaleDetail>>{
          "saleDetailProvider", [saleId](Ref& ref, StreamSink<std::optional<SaleDetail>> sink) {
            liveQueryRaw(
                ref, QString(), saleHeadSql(), {saleId},  // reported under the member's identity
                [sink](const Rows& rows) {
                  // No row in either table is an answer, not an error: the listener gets an empty
                  // value.
                  if (rows.empty()) {
                    sink.data(std::nullopt);
                    return;
                  }
                  sink.data(completeDetail(localStore(), rows.front()));
                },
                [sink](std::exception_ptr e, const QString& text) { sink.error(e, text); });
          }};
    }};

const Family<QString, StreamProvider<int>> salePrintCountProvider{
    "salePrintCountProvider", [](const QString& saleId) {
      return StreamProvider<int>{"salePrintCountProvider", [saleId](Ref& ref, StreamSink<int> sink) {
                                   liveQuery<int>(ref, sink,
                                                  QStringLiteral("SELECT COUNT(*) AS n FROM sale_prints WHERE sale_id = ?"),
                                                  {saleId}, [](const Rows& rows) {
                                                    return rows.empty() ? 0 : int(rows.front().integer("n", 0));
                                                  });
                                 }};
    }};

// The copy number is the count of stored prints plus one: after two prints this returns 3. A sale
// not in the sales table, such as one held only in the archive, returns 0 and records nothing.
int recordSalePrint(const QString& saleId) {
  auto& db = localStore();
  auto sale = db.getOptional(QStringLiteral("SELECT shop_id FROM sales WHERE id = ? LIMIT 1"), {saleId});
  if (!sale) return 0;
  const int n = int(db.get(QStringLiteral("SELECT COUNT(*) AS n FROM sale_prints WHERE sale_id = ?"), {saleId})
                        .integer(QStringLiteral("n"), 0));
  const QString now = nowTimestamp();
  // Without a current user the copy is stored with a null printed_by_user_id.
  const auto user = currentUserId();
  db.execute(QStringLiteral("INSERT INTO sale_prints (id, shop_id, sale_id, copy_number, printed_by_user_id, printed_at, "
                            "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
             {newId(), sale->value(QStringLiteral("shop_id")), saleId, n + 1, user ? QVariant(*user) : QVariant(), now,
              now, now});
  return n + 1;
}

std::optional<SaleDetail> readSaleDetail(const QString& saleId) { return readSaleDetail(localStore(), saleId); }

std::optional<SaleDetail> readSaleDetail(LocalStore& db, const QString& saleId) {
  // One read transaction, so the head, lines and deals belong to the same state of the database
  // even if a write comes in between.
  return db.readTransaction([&](SqlExecutor& tx) -> std::optional<SaleDetail> {
    auto rows = tx.getAll(saleHeadSql(), {saleId});
    if (rows.empty()) return std::nullopt;
    return completeDetail(tx, rows.front());
  });
}

}  // namespace zanvo
