/*
 * Fills one shop with made-up trading rows, written through Store from the draws of one seeded
 * random generator. The shop's variants and weighed products are first read into a list of items,
 * and one product without a cost price is added to it. A loop over the days, oldest first, then
 * writes sales with their lines and the expenses, picking items from that list by index. The sales
 * are also kept in memory, so that a second pass can turn a few of them into refunds. The shop's
 * catalogue must exist beforehand: with too few items the work stops before the first sale.
 */
#include "DemoHistory.h"

#include <QDateTime>
#include <QJsonArray>
#include <QTimeZone>
#include <cmath>
#include <random>

namespace zanvo::ls {

namespace {

// One thing a sale line can hold. The flag weighed decides which fields count: a piece is sold by
// variantId and label, while a weighed product leaves both empty and is sold by grams.
struct Item {
  QString variantId;  // empty for a weighed product
  QString productId;
  QString name;
  QString label;
  double price = 0;  // per piece, or per kg
  double cost = 0;   // 0: no cost price known
  bool weighed = false;
};

// Times are built in shop time and stored in UTC: 14:05:09 in Karachi becomes 09:05:09.000Z.
QString iso(const QDateTime& t) { return t.toUTC().toString(Qt::ISODateWithMs); }
// Rounds to two decimals, so 33.333 becomes 33.33; amounts derived by a factor or a share go
// through here before they are stored.
double money(double v) { return std::round(v * 100) / 100; }

}  // namespace

// Works in the order catalogue, deal, expense categories, days, refunds, because later rows carry
// the ids of earlier ones. With days at 0 or below the day loop does not run, and just the
// catalogue, deal and category rows are written.
void loadDemoHistory(Store& store, const QString& shopId, int days) {
  // The fixed seed makes the draws repeatable. Adding, dropping or moving a roll shifts the
  // results of the rolls after it.
  std::mt19937 rng(20250312);
  // Gives 0 to n - 1; n must be above 0, since it is the divisor.
  auto roll = [&](int n) { return int(rng() % unsigned(n)); };
  const QString now = nowIso();
  const QString seller = store.db().scalar("SELECT id FROM users WHERE shop_id = ? AND role = 'salesperson'", {shopId}).toString();

  std::vector<Item> items;
  // The sort order matters: sales pick an item by its position, so the same catalogue has to come
  // back in the same order. A null cost price reads as 0, which Item takes as unknown.
  for (const auto& r : store.db().all("SELECT v.id, v.product_id, p.name, v.size_label, v.selling_price, v.cost_price "
                                      "FROM product_variants v JOIN products p ON p.id = v.product_id "
                                      "WHERE v.shop_id = ? ORDER BY p.name, v.display_order", {shopId}))
    items.push_back({r["id"].toString(), r["product_id"].toString(), r["name"].toString(), r["size_label"].toString(),
                     r["selling_price"].toDouble(), r["cost_price"].toDouble(), false});
  // Weighed products have no cost of their own here, so it is set at 85 % of the rate: 200 per kg
  // gives a cost of 170.
  for (const auto& r : store.db().all("SELECT id, name, current_rate_per_unit FROM products WHERE shop_id = ? AND is_weighed = 1 "
                                      "ORDER BY name", {shopId}))
    items.push_back({QString(), r["id"].toString(), r["name"].toString(), QString(), r["current_rate_per_unit"].toDouble(),
                     money(r["current_rate_per_unit"].toDouble() * 0.85), true});
  // Loose sweets come from a market stall without a bill: no cost price is known.
  {
    const QString cat = store.db().scalar("SELECT id FROM categories WHERE shop_id = ? ORDER BY display_order LIMIT 1", {shopId}).toString();
    const QJsonObject product = store.insertRow(*store.table("products"),
                                                {{"shop_id", shopId}, {"category_id", cat}, {"name", "Loose Sweets"},
                                                 {"is_weighed", 0}, {"is_active", 1}, {"track_stock", 0},
                                                 {"created_at", now}, {"updated_at", now}});
    const QJsonObject size = store.insertRow(*store.table("product_variants"),
                                             {{"shop_id", shopId}, {"product_id", product["id"]}, {"size_label", "250 g box"},
                                              {"selling_price", 180}, {"stock_quantity", 0}, {"is_active", 1},
                                              {"created_at", now}, {"updated_at", now}});
    // The cost of 0 keeps this item out of the deal below, while the ordinary sale lines can still
    // draw it.
    items.push_back({size["id"].toString(), product["id"].toString(), "Loose Sweets", "250 g box", 180, 0, false});
  }
  // The loose sweets are already in the list, so this asks for at least two items from the shop's
  // own catalogue.
  if (items.size() < 3) return;

  // A deal of the two first pieces, 10 % off.
  std::vector<const Item*> dealParts;
  // The deal keeps pointers into items, so nothing may be added to that vector from here on:
  // growing it could move the elements.
  for (const auto& it : items)
    if (!it.weighed && it.cost > 0 && dealParts.size() < 2) dealParts.push_back(&it);
  if (dealParts.size() < 2) return;
  // Prices of 100 and 150 make 250, and the deal then costs 225.
  const double dealPrice = money((dealParts[0]->price + dealParts[1]->price) * 0.9);
  const QJsonObject deal = store.insertRow(*store.table("deals"), {{"shop_id", shopId}, {"name", "Breakfast Combo"},
                                                                   {"price", dealPrice}, {"is_active", 1},
                                                                   {"created_at", now}, {"updated_at", now}});
  for (const Item* part : dealParts)
    store.insertRow(*store.table("deal_items"), {{"shop_id", shopId}, {"deal_id", deal["id"]},
                                                 {"product_variant_id", part->variantId}, {"quantity", 1}, {"created_at", now}});

  QStringList expenseCats;
  for (const char* name : {"Rent", "Electricity", "Transport"})
    expenseCats << store.insertRow(*store.table("expense_categories"),
                                   {{"shop_id", shopId}, {"name", name}, {"is_system", 0}, {"created_at", now}, {"updated_at", now}})["id"]
                       .toString();

  const QTimeZone karachi("Asia/Karachi");
  // Today is the date in the shop's time zone, which is already the next day while UTC is still in
  // its last five hours.
  const QDate today = QDateTime::currentDateTimeUtc().toTimeZone(karachi).date();
  // Repeated entries are weights: a roll of 10 gives cash half of the time and udhari once in ten.
  const char* methods[] = {"cash", "cash", "cash", "cash", "cash", "card", "card", "udhari", "easypaisa", "easypaisa"};
  qint64 receipt = 1;
  // What the refund pass needs of a sale: its id, time, method and the stored lines.
  struct Sold {
    QString id;
    QDateTime at;
    QString method;
    std::vector<QJsonObject> lines;
  };
  std::vector<Sold> sold;

  // Writes one line and returns the stored row. The total is passed in because a deal line costs
  // its share of the deal, while unit_price still shows the item's normal price. Of qty and grams
  // just the one that fits the item is stored.
  auto addLine = [&](const QString& saleId, const QDateTime& at, const Item& it, qint64 qty, qint64 grams, double total,
                     const QJsonValue& dealRow) {
    QJsonObject line{{"shop_id", shopId}, {"sale_id", saleId}, {"salesperson_id", seller}, {"sale_deal_id", dealRow},
                     {"product_id", it.productId}, {"product_name_snapshot", it.name}, {"line_total", total},
                     {"unit_price", it.price}, {"cost_price_snapshot", it.cost}, {"created_at", iso(at)}};
    if (it.weighed) {
      line["quantity_grams"] = grams;
      line["rate_at_sale"] = it.price;
    } else {
      line["product_variant_id"] = it.variantId;
      line["variant_label_snapshot"] = it.label;
      line["quantity"] = qty;
    }
    return store.insertRow(*store.table("sale_items"), line, false);
  };

  for (int back = days - 1; back >= 0; --back) {
    const QDate day = today.addDays(-back);
    // Gives 4 to 9 sales a day.
    const int count = 4 + roll(6);
    for (int n = 0; n < count; ++n) {
      const QDateTime at = QDateTime(day, QTime(9 + roll(12), roll(60), roll(60)), karachi);
      // Today may still be running, so a sale later than the present moment is left out; it takes
      // no receipt number.
      if (back == 0 && at > QDateTime::currentDateTimeUtc()) continue;
      const QString saleId = newUuid();
      const QString method = methods[roll(10)];
      const QJsonObject saleRow{{"id", saleId}, {"shop_id", shopId}, {"salesperson_id", seller},
                                {"receipt_number", receipt++}, {"payment_method", method}, {"is_return", 0},
                                {"sold_at", iso(at)}, {"created_at", iso(at)}, {"updated_at", iso(at)}};
      // The sale goes in before its lines, which carry its id, and gets its amounts further down
      // once the lines are added up.
      store.insertRow(*store.table("sales"), saleRow);
      double subtotal = 0;
      Sold s{saleId, at, method, {}};
      if (roll(8) == 0) {
        const QJsonObject dealRow = store.insertRow(*store.table("sale_deals"),
                                                    {{"shop_id", shopId}, {"sale_id", saleId}, {"salesperson_id", seller},
                                                     {"deal_id", deal["id"]}, {"deal_name_snapshot", "Breakfast Combo"},
                                                     {"quantity", 1}, {"unit_price", dealPrice}, {"line_total", dealPrice},
                                                     {"created_at", iso(at)}});
        double left = dealPrice;
        for (size_t i = 0; i < dealParts.size(); ++i) {
          // Splits the deal price by normal price, and the last part takes what is left, so the
          // shares add up to the deal. For 100 and 150 at 225 the first gets 90 and the second
          // 135.
          const double share = i + 1 == dealParts.size() ? left : money(dealPrice * dealParts[i]->price /
                                                                        (dealParts[0]->price + dealParts[1]->price));
          left -= share;
          s.lines.push_back(addLine(saleId, at, *dealParts[i], 1, 0, share, dealRow["id"]));
        }
        subtotal += dealPrice;
      }
      const int lineCount = 1 + roll(4);
      for (int l = 0; l < lineCount; ++l) {
        const Item& it = items[size_t(roll(int(items.size())))];
        const qint64 qty = it.weighed ? 0 : 1 + roll(3);
        // Weights run from 250 g to 2 kg in steps of 250 g. At 240 per kg, 750 g comes to 180.
        const qint64 grams = it.weighed ? 250 * (1 + roll(8)) : 0;
        const double total = money(it.weighed ? it.price * double(grams) / 1000.0 : it.price * double(qty));
        s.lines.push_back(addLine(saleId, at, it, qty, grams, total, QJsonValue::Null));
        subtotal += total;
      }
      // The roll is drawn just for a subtotal above 1000; about one in five of those gets 50 off,
      // so 1240 becomes 1190.
      const double discount = subtotal > 1000 && roll(5) == 0 ? 50 : 0;
      store.updateRow(*store.table("sales"), saleId,
                      {{"subtotal", money(subtotal)}, {"discount_amount", discount}, {"tax_amount", 0},
                       {"total_amount", money(subtotal - discount)}, {"amount_paid", money(subtotal - discount)}});
      sold.push_back(std::move(s));
    }
    // Counted back from today: over 60 days rent falls 3 and 33 days ago, electricity 12 and 42
    // days ago.
    if (back % 30 == 3)
      store.insertRow(*store.table("expenses"), {{"shop_id", shopId}, {"amount", 25000}, {"category_id", expenseCats[0]},
                                                 {"description", "Shop rent"}, {"expense_date", day.toString(Qt::ISODate)},
                                                 {"created_at", now}, {"updated_at", now}});
    if (back % 30 == 12)
      store.insertRow(*store.table("expenses"), {{"shop_id", shopId}, {"amount", 4200 + roll(2000)}, {"category_id", expenseCats[1]},
                                                 {"description", "Electricity bill"}, {"expense_date", day.toString(Qt::ISODate)},
                                                 {"created_at", now}, {"updated_at", now}});
    if (back % 7 == 5)
      store.insertRow(*store.table("expenses"), {{"shop_id", shopId}, {"amount", 300 + roll(500)}, {"category_id", expenseCats[2]},
                                                 {"description", "Rickshaw for stock"}, {"expense_date", day.toString(Qt::ISODate)},
                                                 {"created_at", now}, {"updated_at", now}});
  }

  // About one sale in fifty comes back the next day: its first line, by the same method.
  for (const Sold& s : sold) {
    if (roll(50) != 0 || s.lines.empty()) continue;
    const QDateTime at = s.at.addDays(1);
    // A refund may not lie in the future, so yesterday's sale of 18:00 can come back only if it is
    // already past 18:00.
    if (at > QDateTime::currentDateTimeUtc()) continue;
    const QJsonObject& line = s.lines.front();
    const double amount = line["line_total"].toDouble();
    const QString refundId = newUuid();
    // The refund is a sale of its own with positive amounts, told apart by is_return and tied to
    // the first sale by original_sale_id. Its receipt number follows those of all the sales.
    store.insertRow(*store.table("sales"), {{"id", refundId}, {"shop_id", shopId}, {"salesperson_id", seller},
                                            {"receipt_number", receipt++}, {"subtotal", amount}, {"discount_amount", 0},
                                            {"tax_amount", 0}, {"total_amount", amount}, {"amount_paid", amount},
                                            {"payment_method", s.method}, {"is_return", 1}, {"original_sale_id", s.id},
                                            {"refunded_at", iso(at)}, {"refund_reason", "customer_changed_mind"},
                                            {"sold_at", iso(at)}, {"created_at", iso(at)}, {"updated_at", iso(at)}});
    // The copy keeps product, price and cost as they were sold. The id must go, as it belongs to
    // the first line, and the deal link is cleared because the refund has no deal row.
    QJsonObject back = line;
    back.remove("id");
    back["sale_id"] = refundId;
    back["sale_deal_id"] = QJsonValue::Null;
    back["created_at"] = iso(at);
    store.insertRow(*store.table("sale_items"), back, false);
  }
}

}  // namespace zanvo::ls
