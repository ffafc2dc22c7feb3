/*
 * Works out what of a sale can still be returned and records a refund as a second sale row with
 * its own lines. The provider gathers the lines of earlier refunds, reads the sale's lines and
 * lets remainingRefundable subtract one from the other. processRefund takes lines already cut
 * down, prices them, caps the money and writes the result. The two halves meet in the database:
 * the ids written on refund lines are the keys by which the next calculation finds what was
 * returned.
 */
#include "data/saleshistory/RefundWrites.h"

#include "data/shared/Store.h"
#include "data/shared/Clock.h"
#include "data/shared/Session.h"
#include "data/shared/ReceiptNumbers.h"

#include <QHash>
#include <algorithm>

namespace zanvo {

using namespace state;

const QList<QPair<QString, QString>>& refundReasons() {
  static const QList<QPair<QString, QString>> reasons{
      {QStringLiteral("damaged"), QStringLiteral("Damaged / faulty")},
      {QStringLiteral("wrong_item"), QStringLiteral("Wrong item given")},
      {QStringLiteral("changed_mind"), QStringLiteral("Customer changed mind")},
      {QStringLiteral("expired"), QStringLiteral("Expired")},
      {QStringLiteral("other"), QStringLiteral("Other")},
  };
  return reasons;
}

// An empty result marks an unknown key, which is how processRefund rejects a reason outside the
// list.
std::optional<QString> refundReasonLabel(const QString& key) {
  for (const auto& [k, label] : refundReasons())
    if (k == key) return label;
  return std::nullopt;
}

// Refunds are pooled per key, and each line takes as much from the pool as it can. With lines of 3
// and 2 pieces under one key and 4 refunded, the first takes 3 and is dropped, the second takes 1
// and stays with 1 piece at half its total.
std::vector<SaleLineDetail> remainingRefundable(const std::vector<RefundedAmount>& refunded,
                                                const std::vector<SaleLineDetail>& lines) {
  QHash<QString, qint64> pieces, grams;
  for (const auto& r : refunded) {
    if (!r.key) continue;
    pieces[*r.key] += r.qty;
    grams[*r.key] += r.grams;
  }
  std::vector<SaleLineDetail> out;
  for (const auto& line : lines) {
    // Without an id no refund can be matched to the line, so it stays whole.
    if (!line.productVariantId && !line.productId) {
      out.push_back(line);
      continue;
    }
    const QString key = line.productVariantId ? *line.productVariantId : *line.productId;
    if (!line.quantityGrams) {
      const qint64 sold = line.quantity.value_or(0);
      // The inner max keeps the upper bound at 0 or more, because std::clamp requires its bounds
      // in order. A line with a quantity of 0 or less therefore takes nothing from the pool.
      const qint64 taken = std::clamp<qint64>(pieces.value(key), 0, std::max<qint64>(sold, 0));
      pieces[key] -= taken;
      const qint64 left = sold - taken;
      if (left == 0) continue;
      if (line.quantity && *line.quantity > 0 && left != *line.quantity) {
        out.push_back(line.scaled(int(left), line.quantityGrams, double(left) / double(*line.quantity)));
      } else {
        out.push_back(line);
      }
    } else {
      const qint64 sold = *line.quantityGrams;
      // Weighed lines draw on the gram pool alone. Of 1500 g with 500 g refunded, 1000 g stay, and
      // a total of 90 becomes 60.
      const qint64 taken = std::clamp<qint64>(grams.value(key), 0, std::max<qint64>(sold, 0));
      grams[key] -= taken;
      const qint64 left = sold - taken;
      if (left == 0) continue;
      if (sold > 0 && taken != 0) {
        out.push_back(line.scaled(line.quantity, int(left), double(left) / double(sold)));
      } else {
        out.push_back(line);
      }
    }
  }
  return out;
}

const Family<QString, StreamProvider<std::vector<SaleLineDetail>>> refundableItemsProvider{
    "refundableItemsProvider", [](const QString& saleId) {
      return StreamProvider<std::vector<SaleLineDetail>>{
          "refundableItemsProvider", [saleId](Ref& ref, StreamSink<std::vector<SaleLineDetail>> sink) {
            liveQueryRaw(
                ref, QString(),  // reported under the member's identity
                QStringLiteral("SELECT si.product_variant_id AS vid, si.product_id AS pid, si.quantity AS qty, "
                               "si.quantity_grams AS grams FROM sale_items si JOIN sales s ON s.id = si.sale_id "
                               "WHERE s.is_return = 1 AND s.original_sale_id = ?"),
                {saleId},
                [saleId, sink](const Rows& rows) {
                  std::vector<RefundedAmount> refunded;
                  for (const auto& r : rows) {
                    RefundedAmount a;
                    a.key = r.textOrNull(QStringLiteral("vid"));
                    // Must be the same choice of key as in remainingRefundable, or the refund
                    // would not be found there.
                    if (!a.key) a.key = r.textOrNull(QStringLiteral("pid"));
                    a.qty = int(r.integer(QStringLiteral("qty"), 0));
                    a.grams = int(r.integer(QStringLiteral("grams"), 0));
                    refunded.push_back(a);
                  }
                  // Plain lines sort before deal components because the IS NOT NULL test gives 0
                  // or 1. That order decides which line a refund uses up first when a size was
                  // sold both alone and in a deal.
                  const Rows lineRows = localStore().getAll(
                      QStringLiteral("SELECT si.*, sd.deal_name_snapshot AS deal_name FROM sale_items si "
                                     "LEFT JOIN sale_deals sd ON sd.id = si.sale_deal_id WHERE si.sale_id = ? "
                                     "ORDER BY (si.sale_deal_id IS NOT NULL), si.created_at ASC, si.rowid ASC"),
                      {saleId});
                  std::vector<SaleLineDetail> lines;
                  lines.reserve(lineRows.size());
                  for (const auto& r : lineRows) lines.push_back(SaleLineDetail::fromRow(r, true));
                  sink.data(remainingRefundable(refunded, lines));
                },
                [sink](std::exception_ptr e, const QString& text) { sink.error(e, text); });
          }};
    }};

int nextSaleReceiptNumber(const QString& shopId) {
  // One sequence with sales, the local archive included.
  return int(nextReceiptNumber(localStore(), shopId));
}

RefundResult processRefund(bool isFull, const std::vector<SaleLineDetail>& lines, const SaleDetail& sale,
                           const QString& reason, const QString& note, const QString& shopId, const QString& userId) {
  if (sale.isReturn) throw InvalidStateError(QStringLiteral("Cannot refund a refund."));
  if (lines.empty()) throw InvalidStateError(QStringLiteral("Select at least one item to refund."));
  if (!refundReasonLabel(reason)) throw InvalidStateError(QStringLiteral("Pick a reason for the refund."));
  const QString trimmedNote = note.trimmed();
  if (reason == QLatin1String("other") && trimmedNote.isEmpty())
    throw InvalidStateError(QStringLiteral("Describe the reason for the refund."));

  double sum = 0;
  for (const auto& l : lines) sum += l.lineTotal;
  const double gross = round2(sum);
  // The refund bears its part of the sale's discount: with subtotal 1000, discount 100 and lines
  // worth 250, the share is 25 and the amount 225. A subtotal of 0 skips the division.
  double discountShare = sale.subtotal > 0 ? round2(sale.discountAmount * (gross / sale.subtotal)) : 0;
  double amount = round2(gross - discountShare);

  auto& db = localStore();
  const double done = db.get(QStringLiteral("SELECT COALESCE(SUM(total_amount), 0) AS done FROM sales "
                                            "WHERE original_sale_id = ? AND is_return = 1"),
                             {sale.id})
                          .real(QStringLiteral("done"), 0);
  const double diff = sale.totalAmount - done;
  const double left = diff >= 0 ? round2(diff) : 0;
  // If that sale's total is 900 and 700 went back before, 200 is left: the amount drops from 225
  // to 200 and the share rises from 25 to 50.
  if (left < amount) {
    // Cut down so the refund row still reads subtotal - discount = total.
    discountShare = round2(gross - left);
    amount = left;
  }

  const QString refundId = newId();
  const QString now = nowTimestamp();
  const int receipt = nextSaleReceiptNumber(shopId);

  auto nullable = [](const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); };
  double written = 0;  // the udhari ledger credit, when one is written
  // One transaction, so the refund row, its lines, the mark on the sale and the account balance
  // are stored together or not at all.
  db.writeTransaction([&](SqlExecutor& tx) {
    tx.execute(QStringLiteral(
                   "INSERT INTO sales (id, shop_id, salesperson_id, customer_id, receipt_number, subtotal, "
                   "discount_amount, tax_amount, tax_rate_applied, total_amount, payment_method, is_return, "
                   "original_sale_id, sold_at, refund_reason, refund_reason_note, client_generated_id, created_at, "
                   "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, 0, NULL, ?, ?, 1, ?, ?, ?, ?, ?, ?, ?)"),
               {refundId, shopId, userId, nullable(sale.customerId), receipt, gross, discountShare, amount,
                sale.paymentMethod, sale.id, now, reason, trimmedNote.isEmpty() ? QVariant() : QVariant(trimmedNote),
                refundId, now, now});
    if (isFull) {
      tx.execute(QStringLiteral("UPDATE sales SET refunded_at = ?, updated_at = ? WHERE id = ?"), {now, now, sale.id});
    }
    for (const auto& l : lines) {
      // The size and product ids must be carried over, since later refunds are counted by them. No
      // sale_deal_id is written, so a returned deal component reads as a plain line of the refund.
      tx.execute(QStringLiteral(
                     "INSERT INTO sale_items (id, shop_id, sale_id, product_variant_id, product_id, "
                     "product_name_snapshot, variant_label_snapshot, quantity, quantity_grams, unit_price, rate_at_sale, "
                     "line_discount, tax_amount, line_total, cost_price_snapshot, created_at) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, ?, ?, ?)"),
                 {newId(), shopId, refundId, nullable(l.productVariantId), nullable(l.productId), l.productName,
                  nullable(l.variantLabel), l.quantity ? QVariant(*l.quantity) : QVariant(),
                  l.quantityGrams ? QVariant(*l.quantityGrams) : QVariant(), l.unitPrice, l.rateAtSale, l.lineTotal,
                  l.costPriceSnapshot ? QVariant(*l.costPriceSnapshot) : QVariant(), now});
    }
    if (sale.paymentMethod == QLatin1String("udhari") && sale.customerId) {
      // With a total of 900 and 300 paid, two thirds were unpaid, so a refund of 225 credits 150.
      // The clamp gives 0 for an overpaid sale.
      double unpaidShare = 0;
      if (sale.totalAmount > 0)
        unpaidShare = std::clamp((sale.totalAmount - sale.amountPaid.value_or(0)) / sale.totalAmount, 0.0, 1.0);
      const double credit = round2(amount * unpaidShare);
      auto account = tx.getOptional(QStringLiteral("SELECT id FROM credit_accounts WHERE shop_id = ? AND "
                                                   "counterparty_type = 'customer' AND counterparty_id = ? LIMIT 1"),
                                    {shopId, *sale.customerId});
      // Without an account, or with nothing to credit, no ledger row is written and the result
      // reports 0.
      if (account && credit > 0) {
        const QVariant accountId = account->value(QStringLiteral("id"));
        // Carries the refund's id, not the sale's, which is how saleHeadSql finds the credit for a
        // refund.
        tx.execute(QStringLiteral("INSERT INTO credit_transactions (id, shop_id, credit_account_id, transaction_type, "
                                  "amount, sale_id, description, recorded_by_user_id, payment_method, occurred_at, "
                                  "created_at) VALUES (?, ?, ?, 'credit', ?, ?, ?, ?, 'cash', ?, ?)"),
                   {newId(), shopId, accountId, credit, refundId,
                    QStringLiteral("Refund of sale #%1").arg(sale.receiptNumber), userId, now, now});
        // Must change by the same amount as the ledger row above, so that both agree; a null
        // balance counts as 0.
        tx.execute(QStringLiteral("UPDATE credit_accounts SET current_balance = "
                                  "ROUND((COALESCE(current_balance, 0) - ?) * 100) / 100.0, last_activity_at = ? WHERE id = ?"),
                   {credit, now, accountId});
        written = credit;
      }
    }
  });
  return {refundId, receipt, amount, written};
}

}  // namespace zanvo
