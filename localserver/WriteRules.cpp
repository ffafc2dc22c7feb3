#include "WriteRules.h"

#include "Auth.h"
#include "RateLimiter.h"
#include "core/auth/Roles.h"

#include <QDateTime>
#include <QSet>
#include <QTimeZone>
#include <cmath>
#include <stdexcept>

namespace zanvo::ls {

namespace {

// Held by the owner alone: rewriting what the ledger says a customer owes.
const QString kLedgerCorrectionKey = QStringLiteral("users.manage");

ApiError refused(const Actor& a, const QString& table) {
  return pgError(a.anon() ? 401 : 403, "42501",
                 QStringLiteral("new row violates row-level security policy for table \"%1\"").arg(table));
}

// The same refusal, saying which rule the row breaks.
ApiError refusedBecause(const TableInfo& t, const QString& why) {
  return pgError(403, "42501", QStringLiteral("new row violates row-level security policy for table \"%1\"").arg(t.name), why);
}

bool holds(const Actor& a, const QStringList& keys) {
  // A key the program's table does not have would refuse everyone without a word.
  for (const QString& k : keys)
    if (!permissionKeys().contains(k)) throw std::logic_error("unknown permission key " + k.toStdString());
  if (keys.isEmpty()) return true;
  const AppRole role = roleFromString(a.role);
  for (const QString& k : keys)
    if (roleHasPermission(role, k)) return true;
  return false;
}

bool within(const QStringList& changed, const QSet<QString>& allowed) {
  for (const QString& c : changed)
    if (!allowed.contains(c)) return false;
  return true;
}

// A value as stored, so `true`, 1 and "1" sent for an integer column compare equal to 1.
QJsonValue stored(const Store& store, const TableInfo& t, const QString& col, const QJsonValue& v) {
  if (v.isUndefined() || v.isNull()) return QJsonValue(QJsonValue::Null);
  QJsonValue c = v;
  try {
    c = store.coerce(t, col, v);
  } catch (const ApiError&) {
    // A stored value today's checks would refuse (written before them) still compares as is.
  }
  if (c.isBool()) c = qint64(c.toBool() ? 1 : 0);
  return c;
}

double realOf(Store& store, const TableInfo& t, const QJsonObject& row, const QString& column) {
  return stored(store, t, column, row.value(column)).toDouble();
}

// The columns a write really changes (an insert: every column it sets).
QStringList changedColumns(const Store& store, const TableInfo& t, const std::optional<QJsonObject>& before,
                           const std::optional<QJsonObject>& after, const QJsonObject& changes) {
  QStringList out;
  if (!after) return out;
  const QJsonObject& source = before ? changes : *after;
  for (auto it = source.begin(); it != source.end(); ++it) {
    if (it.key() == "id") continue;
    if (!before || stored(store, t, it.key(), it.value()) != stored(store, t, it.key(), before->value(it.key())))
      out << it.key();
  }
  return out;
}

QString normalizedPhone(const QJsonValue& v) { return v.isString() ? Auth::normalizePhone(v.toString()) : QString(); }

// 23505 when another live user (any shop) already signs in with this number. The answer
// tells whether the number is registered, so it counts as an identity look-up of the caller's
// address (a free number as a miss), and the refusal does not repeat the number.
void checkPhoneFree(Store& store, const Actor& a, const QString& userId, const QJsonValue& phone) {
  const QString wanted = normalizedPhone(phone);
  if (wanted.isEmpty()) return;
  SignInLimiter* limiter = store.lookupLimiter();
  const QString key = QStringLiteral("check_phone_available:") + wanted;
  if (limiter && !limiter->tryLookup(key, a.source))
    throw pgError(429, "P0429", "Too many sign-in attempts. Try again later.");
  const QString tail = wanted.right(10);
  for (const QJsonObject& r : store.db().all(
           "SELECT id, phone FROM users WHERE deleted_at IS NULL AND phone IS NOT NULL AND id <> ? AND "
           "substr(replace(replace(replace(phone, '-', ''), ' ', ''), '+', ''), -10) = ?",
           {userId, tail})) {
    if (normalizedPhone(r["phone"]) == wanted)
      throw pgError(409, "23505", "duplicate key value violates unique constraint \"users_live_phone\"",
                    QStringLiteral("This phone number is already registered."));
  }
  if (limiter) limiter->lookupMissed(key, a.source);
}

void checkUsersRow(Store& store, const Actor& a, const TableInfo& t, const std::optional<QJsonObject>& before,
                   const std::optional<QJsonObject>& after, const QStringList& changed) {
  const bool manage = holds(a, {"users.manage"});
  const QJsonObject& row = before ? *before : *after;
  const bool self = row["id"].toString() == a.userId;
  const bool ownerRow = before && (*before)["role"].toString() == "owner";
  if (after && (*after)["role"].toString() == "owner" && (!before || changed.contains("role")))
    throw refused(a, t.name);  // a shop has one owner, made at sign-up
  if (!before) {
    if (!manage) throw refused(a, t.name);
  } else if (!after) {
    // Staff are removed by marking the row; a deleted row would take its sales' name with it.
    throw refused(a, t.name);
  } else if (self) {
    // Everyone records their own login time; a holder of "profile.edit" also their name and
    // phone; the owner also the rest of the row, but never their own role or removal.
    static const QSet<QString> login = {"last_login_at", "updated_at"};
    static const QSet<QString> profile = {"full_name", "phone", "last_login_at", "updated_at"};
    const bool fine = within(changed, login) || (holds(a, {"profile.edit"}) && within(changed, profile)) ||
                      (manage && !changed.contains("role") && !changed.contains("deleted_at"));
    if (!fine) throw refused(a, t.name);
  } else {
    if (!manage || ownerRow) throw refused(a, t.name);
  }
  if (after && changed.contains("phone") && (*after)["deleted_at"].isNull())
    checkPhoneFree(store, a, row["id"].toString(), (*after)["phone"]);
}

// A refund, or marking a sale refunded, by someone who may refund only their own sales.
bool ownSale(Store& store, const Actor& a, const QJsonValue& saleId) {
  if (!saleId.isString()) return false;
  return store.db().scalar("SELECT salesperson_id FROM sales WHERE id = ? AND shop_id = ?", {saleId, a.shopId})
             .toString() == a.userId;
}

bool salesWriteAllowed(Store& store, const Actor& a, const TableInfo& t, const std::optional<QJsonObject>& before,
                       const std::optional<QJsonObject>& after) {
  if (!before) {
    const bool isReturn = stored(store, t, "is_return", (*after)["is_return"]).toInteger() == 1;
    if (!isReturn) return holds(a, {"sales.create"});
    return holds(a, {"sales.refund"}) ||
           (holds(a, {"sales.refund_own"}) && ownSale(store, a, (*after)["original_sale_id"]));
  }
  if (!after) return false;  // a sale is refunded by a return, never deleted
  // Marking a sale refunded in full is the one change made to a written sale (checkWrite).
  return holds(a, {"sales.refund"}) ||
         (holds(a, {"sales.refund_own"}) && (*before)["salesperson_id"].toString() == a.userId);
}

// The columns of a written row that a later write may change, for the tables whose rows stay
// as written: a sale keeps its money, method, kind and original, its lines and deals keep
// theirs, and the stock log is only added to. The program marks a sale refunded in full and
// nothing else; a mistake is corrected by a return. nullopt: any column, by the table's rules.
std::optional<QSet<QString>> columnsChangedAfterWrite(const QString& table) {
  if (table == "sales") return QSet<QString>{"refunded_at", "updated_at", "synced_at"};
  if (table == "sale_items" || table == "sale_deals" || table == "stock_movements") return QSet<QString>{};
  return std::nullopt;
}

ApiError outOfRule(const TableInfo& t, const QString& column, const QString& why) {
  return pgError(400, "23514",
                 QStringLiteral("new row for relation \"%1\" violates check constraint \"%1_%2_check\"").arg(t.name, column),
                 why);
}

// The most money one sale, or one of its lines, holds: Rs 10 crore, far past what a small
// shop's till rings in one bill, and far below where sums of them lose the paisa.
constexpr double kTillBound = 100'000'000;
// A return line's money is its sale line's scaled to what it gives back and rounded to the
// paisa, twice (what was left, then what is returned).
constexpr double kRoundingSlack = 0.02;

void checkMoneyBound(Store& store, const TableInfo& t, const QJsonObject& row, std::initializer_list<const char*> columns) {
  for (const char* c : columns)
    if (std::fabs(realOf(store, t, row, c)) > kTillBound)
      throw outOfRule(t, c, QStringLiteral("A sale's money is at most Rs 100,000,000."));
}

// The table a column of this name points at, for the columns that name another row.
const TableInfo* referencedTable(Store& store, const QString& column, const QJsonObject& row) {
  if (!column.endsWith("_id") || column == "shop_id" || column == "client_generated_id") return nullptr;
  if (column == "salesperson_id" || column.endsWith("_user_id")) return store.table("users");
  if (column == "original_sale_id") return store.table("sales");
  if (column == "counterparty_id") {
    const QString type = row["counterparty_type"].toString();
    return type == "customer" ? store.table("customers") : type == "vendor" ? store.table("vendors") : nullptr;
  }
  if (column == "reference_id") return store.table(row["reference_table"].toString());
  const QString base = column.chopped(3);
  if (const TableInfo* t = store.table(base + "s")) return t;
  if (base.endsWith('y')) return store.table(base.chopped(1) + "ies");
  return nullptr;
}

// Every row a write names must belong to the writer's shop. A row unknown here is let be: it
// tells nothing of another shop, and a sale must not be lost because its customer's own
// upload was refused.
void checkReferences(Store& store, const Actor& a, const TableInfo& t, const QJsonObject& row,
                     const QStringList& changed) {
  for (const QString& column : changed) {
    const QJsonValue v = row.value(column);
    if (!v.isString() || v.toString().isEmpty()) continue;
    const TableInfo* target = referencedTable(store, column, row);
    if (!target || target->scope != Scope::Shop) continue;
    const auto owner = store.db().one(QStringLiteral("SELECT shop_id FROM %1 WHERE id = ?").arg(target->name), {v});
    if (owner && (*owner)["shop_id"].toString() != a.shopId)
      throw refusedBecause(t, QStringLiteral("%1 names a row of another shop").arg(column));
  }
}

// A line joins a sale that is not a return only while the sale is still arriving: the
// program uploads a sale and its lines one after another, and a retry on a bad network comes
// within minutes, while a till offline for days sends the sale with its lines when it is back.
constexpr qint64 kSaleArrivalSeconds = 3600;

// The Karachi day of an instant: the UTC calendar day five hours on (no daylight saving).
QDate karachiDay(qint64 epochSeconds) {
  return QDateTime::fromSecsSinceEpoch(epochSeconds + 5 * 3600, QTimeZone::utc()).date();
}
std::optional<QDate> karachiDay(const QString& iso) {
  QDateTime d = QDateTime::fromString(iso, Qt::ISODateWithMs);
  if (!d.isValid()) d = QDateTime::fromString(iso, Qt::ISODate);
  if (!d.isValid()) return std::nullopt;
  if (d.timeSpec() == Qt::LocalTime) d = QDateTime(d.date(), d.time(), QTimeZone::utc());
  return karachiDay(d.toSecsSinceEpoch());
}

// A return is bounded by the sale it returns: a sale of this shop that is no return and not yet
// refunded in full, for a refunder of their own sales only their own sale of today's Karachi
// day, and no more money back than the sale has left.
void checkReturn(Store& store, const Actor& a, const TableInfo& t, const QJsonObject& ret) {
  const auto original = store.db().one("SELECT * FROM sales WHERE id = ? AND shop_id = ?", {ret["original_sale_id"], a.shopId});
  if (!original || (*original)["is_return"].toInteger() == 1 || !(*original)["refunded_at"].toString().isEmpty())
    throw refusedBecause(t, QStringLiteral("A return names a sale of this shop that is not a return and not refunded in full."));
  if (!holds(a, {"sales.refund"})) {
    // A sale without a sale time counts from when it reached the server.
    const QString soldAt = (*original)["sold_at"].toString();
    std::optional<QDate> soldOn = karachiDay(soldAt);
    if (soldAt.isEmpty()) {
      const QJsonValue received = store.db().scalar("SELECT received_at FROM sale_arrivals WHERE sale_id = ?", {(*original)["id"]});
      if (received.isDouble()) soldOn = karachiDay(received.toInteger());
    }
    // A till back from a day offline sends a sale and its return together: a return dated on
    // its sale's day is let in while that sale is still arriving.
    bool today = soldOn && *soldOn == karachiDay(store.nowSeconds());
    if (!today && soldOn && karachiDay(ret["sold_at"].toString()) == soldOn) {
      const QJsonValue received = store.db().scalar("SELECT received_at FROM sale_arrivals WHERE sale_id = ?", {(*original)["id"]});
      today = received.isDouble() && store.nowSeconds() - received.toInteger() <= kSaleArrivalSeconds;
    }
    if ((*original)["salesperson_id"].toString() != a.userId || !today)
      throw refusedBecause(t, QStringLiteral("Only your own sales of today can be refunded."));
  }
  // Money goes back the way it came: an udhari or card sale returned as cash would take cash
  // from the drawer that never went into it. A sale without a method was taken in cash.
  auto method = [](const QJsonValue& v) { return v.toString().isEmpty() ? QStringLiteral("cash") : v.toString(); };
  if (method(ret["payment_method"]) != method((*original)["payment_method"]))
    throw outOfRule(t, "payment_method", QStringLiteral("A return pays back in its sale's payment method."));
  const double done = store.db()
                          .scalar("SELECT COALESCE(SUM(total_amount), 0) FROM sales WHERE original_sale_id = ? AND "
                                  "is_return = 1 AND shop_id = ? AND id <> ?",
                                  {ret["original_sale_id"], a.shopId, ret["id"]})
                          .toDouble();
  if (realOf(store, t, ret, "total_amount") + done > realOf(store, t, *original, "total_amount") + 0.005)
    throw outOfRule(t, "total_amount", QStringLiteral("A return gives back no more than is left of the sale."));
}

// A return line names a size or product of the original sale and gives back no more of it
// than was sold, less what earlier returns gave back; its money is at most its sale line's for
// what it returns, and its cost at most its sale line's (the profit report reads both). A line
// of no product gives back no more money than the sale's lines of no product.
void checkReturnLine(Store& store, const TableInfo& t, const QJsonObject& sale, const QJsonObject& line) {
  const QString variant = line["product_variant_id"].toString(), product = line["product_id"].toString();
  QString column = "quantity", match;
  std::vector<QJsonValue> key;
  if (!variant.isEmpty()) {
    match = "i.product_variant_id = ?", key = {variant};
  } else if (!product.isEmpty()) {
    if (!line["quantity_grams"].isNull() && !line["quantity_grams"].isUndefined()) column = "quantity_grams";
    match = "i.product_id = ? AND i.product_variant_id IS NULL", key = {product};
  } else {
    match = "COALESCE(i.product_variant_id, '') = '' AND COALESCE(i.product_id, '') = ''";
  }
  const bool keyed = !key.empty();
  for (const char* c : {"quantity", "quantity_grams", "line_total", "cost_price_snapshot"})
    if (realOf(store, t, line, c) < 0) throw outOfRule(t, c, QStringLiteral("A return line gives back amounts not below 0."));

  std::vector<QJsonValue> args{sale["original_sale_id"]};
  args.insert(args.end(), key.begin(), key.end());
  const auto sold = store.db().one(
      QStringLiteral("SELECT COUNT(*) AS n, COALESCE(SUM(i.%1), 0) AS q, COALESCE(SUM(i.line_total), 0) AS money, "
                     "COALESCE(MAX(CASE WHEN i.%1 > 0 THEN i.line_total * 1.0 / i.%1 END), 0) AS rate, "
                     "COALESCE(MAX(i.cost_price_snapshot), 0) AS cost FROM sale_items i WHERE i.sale_id = ? AND %2")
          .arg(column, match),
      args);
  if (keyed && (*sold)["n"].toInteger() == 0)
    throw refusedBecause(t, QStringLiteral("A return line names a size or product of the sale it returns."));
  args.insert(args.begin() + 1, sale["shop_id"]);
  const auto back = store.db().one(
      QStringLiteral("SELECT COUNT(*) AS n, COALESCE(SUM(i.%1), 0) AS q, COALESCE(SUM(i.line_total), 0) AS money "
                     "FROM sale_items i JOIN sales s ON s.id = i.sale_id "
                     "WHERE s.original_sale_id = ? AND s.is_return = 1 AND s.shop_id = ? AND %2")
          .arg(column, match),
      args);
  const qint64 quantity = stored(store, t, column, line[column]).toInteger();
  const double money = realOf(store, t, line, "line_total");
  if (keyed && quantity + (*back)["q"].toInteger() > (*sold)["q"].toInteger())
    throw outOfRule(t, column, QStringLiteral("A return gives back no more than was sold, less earlier returns."));
  // Each return rounds its share to the paisa, so the shares of several returns may pass the
  // lines' total by the slack each.
  const bool tooMuch = (keyed && money > (*sold)["rate"].toDouble() * double(quantity) + kRoundingSlack) ||
                       money + (*back)["money"].toDouble() >
                           (*sold)["money"].toDouble() + kRoundingSlack * double((*back)["n"].toInteger() + 1);
  if (tooMuch)
    throw outOfRule(t, "line_total", QStringLiteral("A return line gives back no more money than its sale's line did for as much."));
  if (realOf(store, t, line, "cost_price_snapshot") > (*sold)["cost"].toDouble() + kRoundingSlack)
    throw outOfRule(t, "cost_price_snapshot", QStringLiteral("A return line's cost price is its sale line's."));
}

// A line of a sale that is not a return comes from the sale's writer while the sale arrives.
void checkSaleStillArriving(Store& store, const Actor& a, const TableInfo& t, const QJsonValue& saleId) {
  const auto arrival = store.db().one("SELECT writer_user_id, received_at FROM sale_arrivals WHERE sale_id = ?", {saleId});
  if (!arrival || (*arrival)["writer_user_id"].toString() != a.userId ||
      store.nowSeconds() - (*arrival)["received_at"].toInteger() > kSaleArrivalSeconds)
    throw refusedBecause(t, QStringLiteral("Lines join a sale only as it is uploaded, from the device that sold it."));
}

// What each table's rows must hold beyond who writes them: a sale's amounts, whose name a
// sale or ledger entry carries, which sale a line may join.
void checkRowRules(Store& store, const Actor& a, const TableInfo& t, const std::optional<QJsonObject>& before,
                   const QJsonObject& after, const QStringList& changed) {
  const bool owner = holds(a, {kLedgerCorrectionKey});
  if (t.name == "sales") {
    if ((!before || changed.contains("salesperson_id")) && !owner && after["salesperson_id"].toString() != a.userId)
      throw refused(a, t.name);
    // A return's amounts are what it gives back: not below 0 either.
    for (const char* c : {"subtotal", "discount_amount", "tax_amount", "total_amount", "amount_paid"})
      if (realOf(store, t, after, c) < 0) throw outOfRule(t, c, QStringLiteral("A sale's amounts are not negative."));
    checkMoneyBound(store, t, after, {"subtotal", "discount_amount", "tax_amount", "total_amount", "amount_paid"});
    if (!before && stored(store, t, "is_return", after["is_return"]).toInteger() == 1) checkReturn(store, a, t, after);
  }
  if (t.name == "credit_transactions") {
    if ((!before || changed.contains("recorded_by_user_id")) && !owner && after["recorded_by_user_id"].toString() != a.userId)
      throw refused(a, t.name);
    const QString type = after["transaction_type"].toString();
    if (type != "debit" && type != "credit")
      throw outOfRule(t, "transaction_type", QStringLiteral("A ledger entry is a \"debit\" or a \"credit\"."));
    if (realOf(store, t, after, "amount") < 0) throw outOfRule(t, "amount", QStringLiteral("An amount is not negative."));
  }
  if (t.name == "sale_items")
    checkMoneyBound(store, t, after, {"unit_price", "rate_at_sale", "line_discount", "tax_amount", "line_total", "cost_price_snapshot"});
  if (t.name == "sale_deals") checkMoneyBound(store, t, after, {"unit_price", "line_total"});
  if (!before && (t.name == "sale_items" || t.name == "sale_deals")) {
    // A line joins a sale its writer could have written: a return only with the right to
    // refund it (a return line gives stock back), another member's sale only with the right
    // to refund any sale.
    const TableInfo& sales = *store.table("sales");
    auto sale = store.db().one("SELECT * FROM sales WHERE id = ? AND shop_id = ?", {after["sale_id"], a.shopId});
    if (sale) {
      if (!salesWriteAllowed(store, a, sales, std::nullopt, *sale)) throw refused(a, t.name);
      if (!holds(a, {"sales.refund"}) && (*sale)["salesperson_id"].toString() != a.userId) throw refused(a, t.name);
      if ((*sale)["is_return"].toInteger() == 1) {
        // A return gives back lines; a deal row on it would count as a deal sold.
        if (t.name == "sale_deals")
          throw refusedBecause(t, QStringLiteral("A return carries no deal of its own."));
        checkReturnLine(store, t, *sale, after);
      } else {
        checkSaleStillArriving(store, a, t, (*sale)["id"]);
      }
    }
  }
}

// Whether a credit account row, or the account a ledger entry names, is a vendor's payable.
bool vendorLedger(Store& store, const TableInfo& t, const QJsonObject& row) {
  if (t.name == "credit_accounts") return row["counterparty_type"].toString() == "vendor";
  if (t.name != "credit_transactions") return false;
  return store.db()
             .scalar("SELECT counterparty_type FROM credit_accounts WHERE id = ?", {row["credit_account_id"]})
             .toString() == "vendor";
}

bool writeAllowed(Store& store, const Actor& a, const TableInfo& t, const std::optional<QJsonObject>& before,
                  const std::optional<QJsonObject>& after, const QStringList& changed) {
  if (t.name == "sales") return salesWriteAllowed(store, a, t, before, after);
  const WriteOp op = !before ? WriteOp::Insert : !after ? WriteOp::Delete : WriteOp::Update;
  auto keys = writePermissions(t.name, op, changed);
  // What the shop owes its vendors is kept by those who manage vendors; receiving on credit
  // opens the payable and records its debit.
  if (keys && keys->isEmpty() &&
      ((before && vendorLedger(store, t, *before)) || (after && vendorLedger(store, t, *after)))) {
    const bool debit = t.name == "credit_accounts" || (*after)["transaction_type"].toString() == "debit";
    keys = debit ? QStringList{"vendors.manage", "stock.receive"} : QStringList{"vendors.manage"};
  }
  return keys && holds(a, *keys);
}

}  // namespace

std::optional<QStringList> writePermissions(const QString& table, WriteOp op, const QStringList& changed) {
  const bool update = op == WriteOp::Update;
  // The program deletes nothing but vendor links and the items of a deal it saves again;
  // everything else is marked, refunded or corrected by a new row, so a hard delete would only
  // hide what happened.
  if (op == WriteOp::Delete && table != "product_vendors" && table != "raw_item_vendors" && table != "deal_items")
    return std::nullopt;
  if (table == "categories") return QStringList{"products.manage", "settings.manage"};
  if (table == "vendors") return QStringList{"vendors.manage", "stock.receive"};
  if (table == "products") {
    if (update && within(changed, {"current_stock_grams", "updated_at"})) return QStringList{"products.manage", "stock.receive"};
    return QStringList{"products.manage"};
  }
  if (table == "product_variants") {
    if (update && within(changed, {"stock_quantity", "cost_price", "updated_at"}))
      return QStringList{"products.manage", "stock.receive"};
    return QStringList{"products.manage"};
  }
  if (table == "raw_items") {
    if (update && within(changed, {"current_stock", "unit_cost", "updated_at"}))
      return QStringList{"products.manage", "stock.receive"};
    return QStringList{"products.manage"};
  }
  if (table == "product_vendors" || table == "raw_item_vendors") return QStringList{"vendors.manage", "products.manage"};
  if (table == "deals" || table == "deal_items" || table == "product_price_history") return QStringList{"products.manage"};
  if (table == "stock_receipts") return QStringList{"stock.receive", "vendors.manage"};
  if (table == "stock_receipt_items" || table == "raw_receipt_items") return QStringList{"stock.receive"};
  // The stock log and a sale's lines are only added to (see columnsChangedAfterWrite).
  if (table == "stock_movements") {
    if (op == WriteOp::Insert) return QStringList{"products.manage", "stock.receive"};
    return std::nullopt;
  }
  if (table == "customers") return QStringList{"customers.manage", "sales.create"};
  if (table == "sale_items" || table == "sale_deals") {
    if (op == WriteOp::Insert) return QStringList{"sales.create", "sales.refund", "sales.refund_own"};
    return std::nullopt;
  }
  // Each printed copy is a row of its own: a count that only grows marks later copies.
  if (table == "sale_prints") {
    if (op == WriteOp::Insert) return QStringList{"sales.view_own", "sales.view_all"};
    return std::nullopt;
  }
  // Sales on credit and payments are taken by every role that reaches the udhari screens, so
  // every member adds ledger entries (and the account they need, and its new activity time;
  // the balance is the server's sum of the entries). Changing or removing an entry, or an
  // account's other columns, rewrites what a customer owes: the owner's alone.
  if (table == "credit_transactions") {
    if (op == WriteOp::Insert) return QStringList{};
    return QStringList{kLedgerCorrectionKey};
  }
  if (table == "credit_accounts") {
    if (op == WriteOp::Insert) return QStringList{};
    if (update && within(changed, {"current_balance", "last_activity_at", "updated_at"})) return QStringList{};
    return QStringList{kLedgerCorrectionKey};
  }
  if (table == "expense_categories" || table == "expenses" || table == "recurring_expenses")
    return QStringList{"expenses.manage"};
  if (table == "shops" && update) return QStringList{"settings.manage"};
  return std::nullopt;
}

bool userRowActive(const QJsonObject& r) {
  if (!r["deleted_at"].isNull() && !r["deleted_at"].isUndefined()) return false;
  if (r["role"].toString() == "owner") return true;
  const QJsonValue v = r["is_active"];
  return (v.isBool() && v.toBool()) || (v.isDouble() && v.toInteger() == 1);
}

void checkWrite(Store& store, const Actor& a, const TableInfo& t, const std::optional<QJsonObject>& before,
                const std::optional<QJsonObject>& after, const QJsonObject& changes) {
  if (a.anon() || a.shopId.isEmpty()) throw refused(a, t.name);
  const QStringList changed = changedColumns(store, t, before, after, changes);
  if (!a.active) {
    // A disabled account may still record its own login time, so signing in reaches the
    // account-disabled screen instead of failing; nothing else.
    const bool ownLoginTime = t.name == "users" && before && after && (*before)["id"].toString() == a.userId &&
                              within(changed, {"last_login_at", "updated_at"});
    if (!ownLoginTime) throw refused(a, t.name);
    return;
  }
  switch (t.scope) {
    case Scope::Global:
    case Scope::Catalogue: throw refused(a, t.name);
    case Scope::ShopRow:
      if (!before || (*before)["id"].toString() != a.shopId || !after) throw refused(a, t.name);
      // The shop's owner and code are fixed at sign-up.
      if (changed.contains("owner_user_id") || changed.contains("business_code")) throw refused(a, t.name);
      break;
    case Scope::Shop:
      if (before && (*before)["shop_id"].toString() != a.shopId) throw refused(a, t.name);
      if (after && (*after)["shop_id"].toString() != a.shopId) throw refused(a, t.name);
      break;
  }
  if (t.name == "users") return checkUsersRow(store, a, t, before, after, changed);
  if (before && after) {
    if (const auto later = columnsChangedAfterWrite(t.name); later && !within(changed, *later))
      throw refusedBecause(t, QStringLiteral("A written sale, its lines and the stock log stay as written; a return corrects a sale."));
  }
  bool ok = writeAllowed(store, a, t, before, after, changed);
  // Sending a row again unchanged (a retried upload) needs the right to write it in the first place.
  if (!ok && before && after && changed.isEmpty()) ok = writeAllowed(store, a, t, std::nullopt, after, changed);
  if (!ok) throw refused(a, t.name);
  if (after) {
    checkReferences(store, a, t, *after, changed);
    checkRowRules(store, a, t, before, *after, changed);
  }
  if (t.name == "sales" && !before && after)
  {
    Stmt st(store.db().handle(), "INSERT OR IGNORE INTO sale_arrivals (sale_id, writer_user_id, received_at) VALUES (?, ?, ?)");
    st.bindAll({(*after)["id"], a.userId, store.nowSeconds()});
    st.run();
  }
}

void applyAccountEffects(Store& store, const TableInfo& t, const std::optional<QJsonObject>& before,
                         const std::optional<QJsonObject>& after) {
  if (t.name != "users" || !before) return;
  if (!after || !userRowActive(*after)) store.revokeRefreshTokens((*before)["id"].toString());
}

}  // namespace zanvo::ls
