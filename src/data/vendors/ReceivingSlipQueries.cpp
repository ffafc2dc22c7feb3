/*
 * Feeds the receiving slip with two live queries keyed by receipt id, one for the header and one
 * for the lines. The header query joins the vendor, and headerFrom fills in whatever is NULL. The
 * lines come from two tables, which the SQL brings into one column layout so that a single mapping
 * loop can pass each row to slipItemFrom.
 */
#include "data/vendors/ReceivingSlipQueries.h"

#include "data/shared/Store.h"

namespace zanvo {

namespace {

// Keeps NULL apart from empty text, so a fallback given with value_or applies to NULL alone.
std::optional<QString> optText(const Row& r, const char* col) {
  const QVariant v = r.value(QString::fromLatin1(col));
  if (v.isNull()) return std::nullopt;
  return v.toString();
}
std::optional<double> optReal(const Row& r, const char* col) {
  const QVariant v = r.value(QString::fromLatin1(col));
  if (v.isNull()) return std::nullopt;
  return v.toDouble();
}

SlipHeader headerFrom(const Row& r) {
  SlipHeader h;
  h.vendorId = optText(r, "vendor_id");
  h.vendorName = optText(r, "vendor_name").value_or(QStringLiteral("Unknown vendor"));
  const QVariant n = r.value(QStringLiteral("receipt_number"));
  if (!n.isNull()) h.receiptNumber = n.toLongLong();
  // A time that does not parse is replaced by the current time, so receivedAt is valid either way.
  const QDateTime at = QDateTime::fromString(r.text(QStringLiteral("received_at")), Qt::ISODateWithMs);
  h.receivedAt = at.isValid() ? at : QDateTime::currentDateTime();
  h.totalCost = optReal(r, "total_cost").value_or(0);
  h.amountPaid = optReal(r, "amount_paid").value_or(0);
  h.paymentStatus = optText(r, "payment_status").value_or(QStringLiteral("unpaid"));
  return h;
}

// The first SELECT names the columns for both halves, so the second must list its values in the
// same order. A product line has its name from its own product_id when that matches, otherwise
// through the size's product. The LEFT JOINs keep product lines whose size or product row is gone,
// while a raw line needs its raw_items row to appear.
const QString kItemsSql = QStringLiteral(
    "SELECT created_at, kind, name, unit, size_label, qty, grams, unit_cost, line_total FROM ("
    " SELECT ri.created_at, 'raw' AS kind, r.name AS name, r.unit AS unit, NULL AS size_label, ri.quantity AS qty,"
    " NULL AS grams, ri.unit_cost, ri.line_total FROM raw_receipt_items ri JOIN raw_items r ON r.id = ri.raw_item_id"
    " WHERE ri.stock_receipt_id = ?"
    " UNION ALL"
    " SELECT si.created_at, 'product', COALESCE(own.name, vp.name), own.weighed_unit, v.size_label, si.quantity,"
    " si.quantity_grams, si.unit_cost, si.line_total FROM stock_receipt_items si"
    " LEFT JOIN product_variants v ON v.id = si.product_variant_id LEFT JOIN products vp ON vp.id = v.product_id"
    " LEFT JOIN products own ON own.id = si.product_id WHERE si.stock_receipt_id = ?"
    ") ORDER BY created_at ASC");

}  // namespace

const state::Family<QString, state::StreamProvider<std::optional<SlipHeader>>> receivingSlipHeaderProvider{
    "receivingSlipHeaderProvider", [](const QString& receiptId) {
      return state::StreamProvider<std::optional<SlipHeader>>{
          "receivingSlipHeaderProvider", [receiptId](state::Ref& ref, state::StreamSink<std::optional<SlipHeader>> sink) {
            // The LEFT JOIN keeps a receipt without a matching vendor, which headerFrom then names
            // "Unknown vendor".
            liveQuery<std::optional<SlipHeader>>(
                ref, sink,
                QStringLiteral("SELECT sr.*, v.name AS vendor_name FROM stock_receipts sr LEFT JOIN vendors v ON "
                               "v.id = sr.vendor_id WHERE sr.id = ? LIMIT 1"),
                {receiptId}, [](const Rows& rows) -> std::optional<SlipHeader> {
                  if (rows.empty()) return std::nullopt;
                  return headerFrom(rows.front());
                });
          }};
    }};

const state::Family<QString, state::StreamProvider<std::vector<SlipItem>>> receivingSlipItemsProvider{
    "receivingSlipItemsProvider", [](const QString& receiptId) {
      return state::StreamProvider<std::vector<SlipItem>>{
          "receivingSlipItemsProvider", [receiptId](state::Ref& ref, state::StreamSink<std::vector<SlipItem>> sink) {
            // The id is bound twice, once for each half of the UNION.
            liveQuery<std::vector<SlipItem>>(ref, sink, kItemsSql, {receiptId, receiptId}, [](const Rows& rows) {
              std::vector<SlipItem> items;
              items.reserve(rows.size());
              for (const auto& r : rows) {
                SlipItemRow row;
                row.raw = r.text(QStringLiteral("kind")) == QLatin1String("raw");
                row.name = optText(r, "name");
                row.unit = optText(r, "unit");
                row.sizeLabel = optText(r, "size_label");
                row.qty = optReal(r, "qty");
                const QVariant g = r.value(QStringLiteral("grams"));
                // Grams stay empty rather than 0 when NULL, as they are on every raw line.
                if (!g.isNull()) row.grams = g.toLongLong();
                row.unitCost = optReal(r, "unit_cost");
                row.lineTotal = optReal(r, "line_total");
                items.push_back(slipItemFrom(row));
              }
              return items;
            });
          }};
    }};

}  // namespace zanvo
