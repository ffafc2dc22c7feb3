#include "WriteRules.h"

#include "Auth.h"
#include "core/auth/Roles.h"

#include <QSet>
#include <stdexcept>

namespace zanvo::ls {

namespace {

ApiError refused(const Actor& a, const QString& table) {
  return pgError(a.anon() ? 401 : 403, "42501",
                 QStringLiteral("new row violates row-level security policy for table \"%1\"").arg(table));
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

// 23505 when another live user (any shop) already signs in with this number.
void checkPhoneFree(Store& store, const QString& userId, const QJsonValue& phone) {
  const QString wanted = normalizedPhone(phone);
  if (wanted.isEmpty()) return;
  const QString tail = wanted.right(10);
  for (const QJsonObject& r : store.db().all(
           "SELECT id, phone FROM users WHERE deleted_at IS NULL AND phone IS NOT NULL AND id <> ? AND "
           "substr(replace(replace(replace(phone, '-', ''), ' ', ''), '+', ''), -10) = ?",
           {userId, tail})) {
    if (normalizedPhone(r["phone"]) == wanted)
      throw pgError(409, "23505", "duplicate key value violates unique constraint \"users_live_phone\"",
                    QStringLiteral("Key (phone)=(%1) already exists.").arg(phone.toString()));
  }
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
    if (!manage || self || ownerRow) throw refused(a, t.name);
  } else if (self) {
    // Everyone keeps their own name, phone and login time; the owner also the rest of the
    // row, but never their own role or removal.
    static const QSet<QString> own = {"full_name", "phone", "last_login_at", "updated_at"};
    if (!within(changed, own) && (!manage || changed.contains("role") || changed.contains("deleted_at")))
      throw refused(a, t.name);
  } else {
    if (!manage || ownerRow) throw refused(a, t.name);
  }
  if (after && changed.contains("phone") && (*after)["deleted_at"].isNull())
    checkPhoneFree(store, row["id"].toString(), (*after)["phone"]);
}

// A refund, or marking a sale refunded, by someone who may refund only their own sales.
bool ownSale(Store& store, const Actor& a, const QJsonValue& saleId) {
  if (!saleId.isString()) return false;
  return store.db().scalar("SELECT salesperson_id FROM sales WHERE id = ? AND shop_id = ?", {saleId, a.shopId})
             .toString() == a.userId;
}

bool salesWriteAllowed(Store& store, const Actor& a, const TableInfo& t, const std::optional<QJsonObject>& before,
                       const std::optional<QJsonObject>& after, const QStringList& changed) {
  if (!before) {
    const bool isReturn = stored(store, t, "is_return", (*after)["is_return"]).toInteger() == 1;
    if (!isReturn) return holds(a, {"sales.create"});
    return holds(a, {"sales.refund"}) ||
           (holds(a, {"sales.refund_own"}) && ownSale(store, a, (*after)["original_sale_id"]));
  }
  if (!after || holds(a, {"sales.refund"})) return holds(a, {"sales.refund"});
  static const QSet<QString> refundColumns = {"refunded_at", "refund_reason", "refund_reason_note", "updated_at"};
  return holds(a, {"sales.refund_own"}) && within(changed, refundColumns) &&
         (*before)["salesperson_id"].toString() == a.userId;
}

bool writeAllowed(Store& store, const Actor& a, const TableInfo& t, const std::optional<QJsonObject>& before,
                  const std::optional<QJsonObject>& after, const QStringList& changed) {
  if (t.name == "sales") return salesWriteAllowed(store, a, t, before, after, changed);
  const WriteOp op = !before ? WriteOp::Insert : !after ? WriteOp::Delete : WriteOp::Update;
  const auto keys = writePermissions(t.name, op, changed);
  return keys && holds(a, *keys);
}

}  // namespace

std::optional<QStringList> writePermissions(const QString& table, WriteOp op, const QStringList& changed) {
  const bool update = op == WriteOp::Update;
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
  if (table == "stock_movements") return QStringList{"products.manage", "stock.receive"};
  if (table == "customers") return QStringList{"customers.manage", "sales.create"};
  if (table == "sale_items" || table == "sale_deals") {
    if (op == WriteOp::Insert) return QStringList{"sales.create", "sales.refund", "sales.refund_own"};
    return QStringList{"sales.refund"};
  }
  if (table == "sale_prints") return QStringList{"sales.view_own", "sales.view_all"};
  // Sales on credit and payments are taken by every role that reaches the udhari screens.
  if (table == "credit_accounts" || table == "credit_transactions") return QStringList{};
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
  bool ok = writeAllowed(store, a, t, before, after, changed);
  // Sending a row again unchanged (a retried upload) needs the right to write it in the first place.
  if (!ok && before && after && changed.isEmpty()) ok = writeAllowed(store, a, t, std::nullopt, after, changed);
  if (!ok) throw refused(a, t.name);
}

void applyAccountEffects(Store& store, const TableInfo& t, const std::optional<QJsonObject>& before,
                         const std::optional<QJsonObject>& after) {
  if (t.name != "users" || !before) return;
  if (!after || !userRowActive(*after)) store.revokeRefreshTokens((*before)["id"].toString());
}

}  // namespace zanvo::ls
