/*
 * Keeps the backend's rows in SQLite together with a per-bucket log of changes that sync clients
 * read. A row write coerces its values, changes the row in a transaction, and hands the before and
 * after images to recordChange, which appends log ops and wakes waiting threads. Derived figures
 * such as stock and account balances go through the same row writers, so they are logged as well.
 * Readers take a user's buckets from bucketsFor, then use bucketState and opsPageAfter up to a
 * chosen op id. open has to come first, since it fills the table list the rest looks up. Nested
 * calls lock the database mutex again on the same thread, so it must stay recursive.
 */
#include "Store.h"

#include "WriteRules.h"

#include "data/shared/AppSchema.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>
#include <QRegularExpression>
#include <chrono>
#include <cmath>
#include <set>

namespace zanvo::ls {

// The body always has the same four keys: empty details or an empty hint become JSON null instead
// of being left out or sent as "".
ApiError pgError(int status, const QString& code, const QString& message, const QString& details,
                 const QString& hint) {
  QJsonObject b{{"code", code}, {"message", message}};
  b.insert("details", details.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(details));
  b.insert("hint", hint.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(hint));
  return ApiError{status, b};
}

// Translates SQLite's extended result codes into an HTTP status and a PostgreSQL error code. It
// depends on extended codes being reported: a bare SQLITE_CONSTRAINT matches no case and would
// come out as a 500.
ApiError pgErrorFromDb(const DbError& e, const QString& table) {
  const QString msg = QString::fromUtf8(e.what());
  switch (e.sqliteCode) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
      return pgError(409, "23505", QStringLiteral("duplicate key value violates unique constraint on \"%1\"").arg(table), msg);
    case SQLITE_CONSTRAINT_NOTNULL:
      return pgError(400, "23502", QStringLiteral("null value violates not-null constraint on \"%1\"").arg(table), msg);
    case SQLITE_CONSTRAINT_CHECK:
      return pgError(400, "23514", QStringLiteral("new row for relation \"%1\" violates check constraint").arg(table), msg);
    case SQLITE_CONSTRAINT_FOREIGNKEY:
      return pgError(409, "23503", QStringLiteral("insert or update on table \"%1\" violates foreign key constraint").arg(table), msg);
    // SQLite also reports this code when max_page_count is reached, so a capped database takes the
    // same path as a full disk.
    case SQLITE_FULL:
      return pgError(507, "53100", QStringLiteral("disk full"), QStringLiteral("The server's disk is full; nothing was written."));
    default:
      return pgError(500, "XX000", QStringLiteral("internal error"), msg);
  }
}

// Builds the error without throwing it; callers write "throw outOfRange(...)". The limits in the
// text come from the constants that coerce compares with, so the two cannot drift apart.
ApiError outOfRange(const TableInfo& t, const QString& column) {
  return pgError(400, "22003", QStringLiteral("value out of range for type integer"),
                 QStringLiteral("Column \"%1\" of \"%2\" holds whole numbers from %3 to %4.")
                     .arg(column, t.name)
                     .arg(Store::kMinInteger)
                     .arg(Store::kMaxInteger));
}

// Picks the wording from the value itself. The last one covers finite values that coerce refused
// for reaching kRealBound, so its 10^13 has to agree with that constant.
ApiError realOutOfRange(const TableInfo& t, const QString& column, double value) {
  const QString why = std::isnan(value)   ? QStringLiteral("cannot hold NaN")
                      : std::isinf(value) ? QStringLiteral("cannot hold an infinite value")
                                          : QStringLiteral("must round to an absolute value less than 10^13");
  return pgError(400, "22003", QStringLiteral("numeric field overflow"),
                 QStringLiteral("Column \"%1\" of \"%2\" %3.").arg(column, t.name, why));
}

// UTC with milliseconds gives texts of one fixed layout, so comparing them as strings also orders
// them by time.
QString nowIso() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs); }
// Uses the injected clock when one is set. nowIso and the sync window read the system clock
// directly and do not follow it.
qint64 Store::nowSeconds() const { return now_ ? now_() : QDateTime::currentSecsSinceEpoch(); }

QString newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// A higher number means more rights. A salesperson, an empty role and an unknown text all rank 0,
// so an unexpected value gains nothing.
int roleRank(const QString& role) {
  if (role == "owner") return 3;
  if (role == "admin") return 2;
  if (role == "accountant") return 1;
  return 0;
}

// Shop id s1 gives shop_data["s1"]. opSource takes the user form apart again by its exact prefix
// and suffix, so a change to that format must be made in both places.
QString shopBucket(const QString& shopId) { return QStringLiteral("shop_data[\"%1\"]").arg(shopId); }
QString globalBucket() { return QStringLiteral("global_data[]"); }
QString userBucket(const QString& userId) { return QStringLiteral("user_data[\"%1\"]").arg(userId); }

// The id column is not in cols: createSchema adds it itself and coerce handles it before looking
// here. A lookup of "id" therefore gives nullptr. The returned pointer points into cols.
const ColInfo* TableInfo::col(const QString& n) const {
  for (const auto& c : cols)
    if (c.name == n) return &c;
  return nullptr;
}

bool TableInfo::hasShopColumn() const { return col("shop_id") != nullptr; }

namespace {

// SQLite has no boolean type, so Bool shares INTEGER and is kept as 0 or 1; getRow turns it back
// into true or false.
QString typeSql(Kind k) {
  switch (k) {
    case Kind::Integer:
    case Kind::Bool: return "INTEGER";
    case Kind::Real: return "REAL";
    default: return "TEXT";
  }
}

// Constraints of the backend tables: a lean set so every refusal code the program handles
// can actually occur.
const std::set<QString> kNamedTables = {"categories", "products", "vendors", "customers",
                                        "deals", "raw_items", "expense_categories"};
// Maps "table.column" to the parent table, whose id column is always the target. SQLite enforces
// these only on connections that have foreign_keys switched on.
const std::map<QString, QString> kForeignKeys = {
    {"product_variants.product_id", "products"},
    {"sale_items.sale_id", "sales"},
    {"sale_deals.sale_id", "sales"},
    {"deal_items.deal_id", "deals"},
    {"credit_transactions.credit_account_id", "credit_accounts"},
    {"stock_receipt_items.stock_receipt_id", "stock_receipts"},
    {"users.shop_id", "shops"},
    {"global_variant_templates.template_id", "global_product_templates"},
};
// Keyed like the foreign keys. A CHECK fails only when its expression is false, so NULL passes: a
// price may be missing but not negative.
const std::map<QString, QString> kChecks = {
    {"users.role", "role IN ('owner','admin','accountant','salesperson')"},
    {"sales.is_return", "is_return IN (0,1)"},
    {"product_variants.selling_price", "selling_price >= 0"},
    {"products.current_rate_per_unit", "current_rate_per_unit >= 0"},
    {"expenses.amount", "amount >= 0"},
    {"sale_items.quantity", "quantity >= 0"},
    {"sale_items.quantity_grams", "quantity_grams >= 0"},
};

}  // namespace

// Derives the server's tables from the app's schema, leaving out the local-only ones, and adds two
// catalogue tables. It appends to tables_, so it is meant to run once per Store.
void Store::buildTables() {
  for (const auto& t : appSchema().tables) {
    if (t.localOnly) continue;
    TableInfo ti;
    ti.name = t.name;
    for (const auto& c : t.columns)
      ti.cols.push_back({c.name, c.type == ColumnType::Integer ? Kind::Integer
                                 : c.type == ColumnType::Real  ? Kind::Real
                                                               : Kind::Text});
    // shops must be tested first, because its rows belong to the bucket named by their own id and
    // not by a shop_id column.
    if (t.name == "shops") ti.scope = Scope::ShopRow;
    else if (t.hasColumn("shop_id")) ti.scope = Scope::Shop;
    else ti.scope = Scope::Global;
    tables_.push_back(ti);
  }
  // With the Catalogue scope bucketOf yields no bucket, so changes to these two tables are stored
  // but never enter the sync log.
  tables_.push_back(TableInfo{"global_product_templates",
                              {{"business_type_id", Kind::Text},
                               {"category_name", Kind::Text},
                               {"name", Kind::Text},
                               {"brand", Kind::Text},
                               {"is_weighed", Kind::Bool},
                               {"weighed_unit", Kind::Text},
                               {"default_rate_per_unit", Kind::Real},
                               {"display_order", Kind::Integer}},
                              Scope::Catalogue,
                              false});
  tables_.push_back(TableInfo{"global_variant_templates",
                              {{"template_id", Kind::Text},
                               {"size_label", Kind::Text},
                               {"default_selling_price", Kind::Real},
                               {"default_cost_price", Kind::Real},
                               {"display_order", Kind::Integer}},
                              Scope::Catalogue,
                              false});
  // Positions are recorded once the list is complete. table() hands out pointers into tables_, so
  // nothing may be added to it after this.
  for (size_t i = 0; i < tables_.size(); ++i) byName_[tables_[i].name] = i;
}

// Gives nullptr for an unknown name, which a caller taking the name from outside has to check. The
// uses in this file pass fixed names and dereference the result directly.
const TableInfo* Store::table(const QString& name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : &tables_[it->second];
}

// buildTables has to run before createSchema, which walks tables_ to write its CREATE statements.
void Store::open(const QString& dir) {
  buildTables();
  db_.open(QDir(dir).filePath("backend.db"));
  createSchema();
}

// Runs at each open and creates only what is absent. A table that already exists keeps its columns
// and constraints, so a change to the maps above reaches new databases only.
void Store::createSchema() {
  std::lock_guard lock(db_.mutex());
  db_.transaction([&] {
    for (const auto& t : tables_) {
      QStringList defs{"id TEXT PRIMARY KEY NOT NULL"};
      for (const auto& c : t.cols) {
        QString d = c.name + " " + typeSql(c.kind);
        const QString key = t.name + "." + c.name;
        // users.shop_id alone among the shop_id columns may be null, so a user row can exist
        // without a shop; bucketsFor allows for that.
        if ((c.name == "shop_id" && t.name != "users") || (c.name == "name" && kNamedTables.count(t.name)) ||
            key == "shops.business_name" || key == "sale_items.sale_id" || key == "product_variants.product_id" ||
            key == "global_variant_templates.template_id")
          d += " NOT NULL";
        if (key == "shops.business_code") d += " UNIQUE";
        // SQLite accepts a reference to a table that does not exist yet, so tables_ needs no
        // parent-first order. A text sale_id in sale_items becomes "sale_id TEXT NOT NULL
        // REFERENCES sales(id)".
        if (auto fk = kForeignKeys.find(key); fk != kForeignKeys.end()) d += " REFERENCES " + fk->second + "(id)";
        if (auto ck = kChecks.find(key); ck != kChecks.end()) d += " CHECK (" + ck->second + ")";
        defs << d;
      }
      db_.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(t.name, defs.join(", ")));
      if (t.hasShopColumn())
        db_.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1_shop_id_srv ON %1(shop_id)").arg(t.name));
    }
    // The index is partial: a number is unique among live users only, so it can be used again once
    // its holder is marked deleted, and many users may have no phone.
    db_.exec("CREATE UNIQUE INDEX IF NOT EXISTS users_live_phone ON users(phone) "
             "WHERE deleted_at IS NULL AND phone IS NOT NULL");
    db_.exec("CREATE INDEX IF NOT EXISTS sale_items_sale_id_srv ON sale_items(sale_id)");
    db_.exec("CREATE INDEX IF NOT EXISTS credit_transactions_account_srv ON credit_transactions(credit_account_id)");
    db_.exec("CREATE INDEX IF NOT EXISTS gvt_template ON global_variant_templates(template_id)");
    // A product's sizes, as reads that embed them look them up.
    db_.exec("CREATE INDEX IF NOT EXISTS product_variants_product_srv ON product_variants(product_id)");
    // Server-only tables: never exposed through the data API.
    db_.exec("CREATE TABLE IF NOT EXISTS auth_users (id TEXT PRIMARY KEY, email TEXT UNIQUE COLLATE NOCASE, "
             "phone TEXT, password_hash TEXT NOT NULL, salt TEXT NOT NULL, created_at TEXT, updated_at TEXT)");
    db_.exec("CREATE TABLE IF NOT EXISTS auth_sessions (id TEXT PRIMARY KEY, user_id TEXT NOT NULL, "
             "created_at TEXT, revoked INTEGER NOT NULL DEFAULT 0)");
    db_.exec("CREATE TABLE IF NOT EXISTS auth_refresh_tokens (token TEXT PRIMARY KEY, session_id TEXT NOT NULL, "
             "user_id TEXT NOT NULL, used INTEGER NOT NULL DEFAULT 0, created_at TEXT)");
    // What sign-up learns about the shop that no shop row holds: the description of an
    // "other" business and who referred the owner.
    db_.exec("CREATE TABLE IF NOT EXISTS signup_details (shop_id TEXT PRIMARY KEY, business_type_other TEXT, "
             "salesperson_id TEXT, referral_note TEXT, created_at TEXT)");
    // When each sale row reached the server and who sent it: lines join a sale only from its
    // writer and while it is still arriving.
    db_.exec("CREATE TABLE IF NOT EXISTS sale_arrivals (sale_id TEXT PRIMARY KEY, writer_user_id TEXT NOT NULL, "
             "received_at INTEGER NOT NULL)");
    db_.exec("CREATE TABLE IF NOT EXISTS field_salespersons (id TEXT PRIMARY KEY, full_name TEXT NOT NULL, "
             "city TEXT, is_active INTEGER NOT NULL DEFAULT 1)");
    db_.exec("CREATE TABLE IF NOT EXISTS oplog (op_id INTEGER PRIMARY KEY AUTOINCREMENT, bucket TEXT NOT NULL, "
             "op TEXT NOT NULL, object_type TEXT, object_id TEXT, data TEXT, checksum INTEGER NOT NULL, "
             "superseded INTEGER NOT NULL DEFAULT 0)");
    // The checksum rides in the index: a stream's first line sums a whole bucket's checksums,
    // and with it that sum reads the index alone, not every row of the bucket.
    db_.exec("CREATE INDEX IF NOT EXISTS oplog_bucket_op_sum ON oplog(bucket, op_id, checksum)");
    db_.exec("DROP INDEX IF EXISTS oplog_bucket_op");
    // Each bucket's checksum sum and op count kept as ops are added, so a stream's first line
    // needs no pass over the bucket; an older folder's are summed once here.
    const bool hadSums = !db_.scalar("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'bucket_sums'").isNull();
    db_.exec("CREATE TABLE IF NOT EXISTS bucket_sums (bucket TEXT PRIMARY KEY, checksum_sum INTEGER NOT NULL, "
             "op_count INTEGER NOT NULL, last_op INTEGER NOT NULL)");
    // The fill runs only when the table was just created, and in the same transaction. A table
    // left behind without its fill would count as already summed at the next open, and the sums
    // would stay short.
    if (!hadSums)
      db_.exec("INSERT INTO bucket_sums (bucket, checksum_sum, op_count, last_op) "
               "SELECT bucket, SUM(checksum), COUNT(*), MAX(op_id) FROM oplog GROUP BY bucket");
    // Serves appendOp's search for the live op of an object, and the reads of a single user's ops
    // within a shop's bucket.
    db_.exec("CREATE INDEX IF NOT EXISTS oplog_bucket_obj ON oplog(bucket, object_type, object_id, superseded)");
    db_.exec("CREATE TABLE IF NOT EXISTS write_checkpoints (user_id TEXT NOT NULL, client_id TEXT NOT NULL, "
             "checkpoint INTEGER NOT NULL, PRIMARY KEY(user_id, client_id))");
    db_.exec("CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT)");
  });
}

// An empty id gives a default Actor, an id without a users row gives one holding only the userId,
// and a found row adds shop, role and active state. Callers must look at those fields, as nothing
// is thrown for an unknown user.
Actor Store::actorFor(const QString& userId) {
  Actor a;
  if (userId.isEmpty()) return a;
  a.userId = userId;
  std::lock_guard lock(db_.mutex());
  auto row = db_.one("SELECT shop_id, role, is_active, deleted_at FROM users WHERE id = ?", {userId});
  if (!row) return a;
  a.shopId = (*row)["shop_id"].toString();
  a.role = (*row)["role"].toString();
  a.active = userRowActive(*row);
  return a;
}

// Turns one JSON value into the form its column stores, or throws the ApiError to answer with.
// Null passes for any known column here; the NOT NULL constraints of the tables decide whether it
// may stay.
QJsonValue Store::coerce(const TableInfo& t, const QString& column, const QJsonValue& v) const {
  const ColInfo* c = t.col(column);
  // A text of the data API holds at most kMaxTextLength characters: a name, a note or an
  // address needs far less, and a huge one would then cost every device of the shop to sync.
  auto tooLong = [&] {
    return pgError(400, "23514",
                   QStringLiteral("value too long for column \"%1\" of \"%2\" (at most %3 characters)").arg(column, t.name).arg(kMaxTextLength));
  };
  // PostgreSQL text cannot hold U+0000, so it is refused here, before the branches for id and for
  // the column kinds.
  if (v.isString() && v.toString().contains(QChar(0)))
    throw pgError(400, "22P05", QStringLiteral("unsupported Unicode escape sequence"),
                  QStringLiteral("\\u0000 cannot be converted to text."));
  if (column == "id") {
    if (v.isString() && v.toString().size() > kMaxTextLength) throw tooLong();
    // An id is kept as text, so a numeric id 42 is stored as "42". Null, booleans, objects and
    // arrays are refused.
    if (v.isString()) return v;
    if (v.isDouble()) return QString::number(v.toInteger());
    throw pgError(400, "22P02", QStringLiteral("invalid input syntax for column \"id\""));
  }
  // This check also guards the SQL text: insertRow and updateRow splice column names into their
  // statements, so they must pass each name through coerce before using it.
  if (!c) throw pgError(400, "PGRST204", QStringLiteral("Could not find the '%1' column of '%2' in the schema cache").arg(column, t.name));
  if (v.isNull() || v.isUndefined()) return QJsonValue(QJsonValue::Null);
  auto bad = [&] {
    return pgError(400, "22P02", QStringLiteral("invalid input syntax for column \"%1\" of \"%2\"").arg(column, t.name));
  };
  switch (c->kind) {
    case Kind::Text:
      if (v.isString()) {
        if (v.toString().size() > kMaxTextLength) throw tooLong();
        return v;
      }
      // 17 significant digits are enough to get the same double back: 5 becomes "5", while 0.1
      // becomes "0.10000000000000001".
      if (v.isDouble()) return QString::number(v.toDouble(), 'g', 17);
      if (v.isBool()) return QString(v.toBool() ? "true" : "false");
      if (v.isObject() || v.isArray()) {  // bound as JSON text
        // Size is measured on the compact JSON in UTF-8 bytes, while plain strings above are
        // counted in UTF-16 units.
        const qsizetype size = v.isObject() ? QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact).size()
                                            : QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact).size();
        if (size > kMaxTextLength) throw tooLong();
        return v;
      }
      throw bad();
    case Kind::Integer:
    case Kind::Bool:
      if (v.isBool()) return qint64(v.toBool() ? 1 : 0);
      if (v.isDouble()) {
        const double d = v.toDouble();
        // The range is tested before the fraction, so 1e300 is reported as out of range and 1.5 as
        // invalid syntax, and the cast below only sees values a qint64 can hold.
        if (d < double(kMinInteger) || d > double(kMaxInteger)) throw outOfRange(t, column);
        if (d != std::trunc(d)) throw bad();
        return qint64(d);
      }
      if (v.isString()) {
        bool ok = false;
        // Accepts whole decimal numbers with surrounding blanks: " 42 " gives 42, while "4.5" and
        // the empty text are invalid syntax.
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        if (!ok) {
          // Digits past what 64 bits hold are out of range, anything else is no number.
          static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
          if (digits.match(v.toString().trimmed()).hasMatch()) throw outOfRange(t, column);
          throw bad();
        }
        if (n < kMinInteger || n > kMaxInteger) throw outOfRange(t, column);
        return n;
      }
      throw bad();
    case Kind::Real: {
      double d = 0;
      if (v.isDouble()) {
        d = v.toDouble();
      } else if (v.isString()) {
        const QString text = v.toString().trimmed();
        bool ok = false;
        // For "1e999" Qt returns infinity with ok false. That is why the branches below let an
        // infinite d through, so the finite check can answer 22003 and not a syntax error.
        d = text.toDouble(&ok);
        // Digits past what a double holds come back as infinity, not as a syntax error; so
        // does PostgreSQL's own spelling of it.
        static const QRegularExpression infinity(QStringLiteral("^([+-]?)inf(inity)?$"),
                                                 QRegularExpression::CaseInsensitiveOption);
        // "-Infinity" matches with "-" captured and becomes -HUGE_VAL, which the check below then
        // refuses as an infinite value.
        if (const auto m = infinity.match(text); !ok && m.hasMatch())
          d = m.captured(1) == "-" ? -HUGE_VAL : HUGE_VAL;
        else if (!ok && !std::isinf(d))
          throw bad();
      } else {
        throw bad();
      }
      // "inf", "nan" and overflowing digits would be kept as infinity or as NULL, and a sum
      // over them is no figure at all.
      if (!std::isfinite(d) || std::fabs(d) >= kRealBound) throw realOutOfRange(t, column, d);
      return d;
    }
  }
  // Each case above returns or throws, so only a Kind without a case of its own gets here.
  throw bad();
}

// Reads one row as the before or after image of a change. Bool columns come out as true or false,
// with null left alone. buildTables gives no app schema column the kind Bool, so flags in those
// tables stay 0 or 1.
std::optional<QJsonObject> Store::getRow(const TableInfo& t, const QString& id) {
  std::lock_guard lock(db_.mutex());
  auto row = db_.one(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(t.name), {id});
  if (row) {
    for (const auto& c : t.cols)
      if (c.kind == Kind::Bool && !(*row)[c.name].isNull()) (*row)[c.name] = (*row)[c.name].toInteger() != 0;
  }
  return row;
}

// Debits add and every other entry type subtracts, so debits of 100 and 50.25 with a credit of 30
// give 120.25. An account without entries has 0. Rounding to two places removes the residue of
// adding binary fractions.
double Store::ledgerBalance(const QString& accountId) {
  return db_.scalar("SELECT ROUND(COALESCE(SUM(CASE WHEN transaction_type = 'debit' THEN amount ELSE -amount END), 0), 2) "
                    "FROM credit_transactions WHERE credit_account_id = ?",
                    {accountId})
      .toDouble();
}

// Brings an account's stored balance in line after one of its entries changed. It writes through
// updateRow so that the new balance is logged for the devices, and stops early when the figure
// already matches, which avoids a needless op. A null or unknown account is ignored.
void Store::refreshLedgerBalance(const QJsonValue& accountId) {
  if (!accountId.isString()) return;
  const TableInfo& accounts = *table("credit_accounts");
  auto account = getRow(accounts, accountId.toString());
  if (!account) return;
  const double balance = ledgerBalance(accountId.toString());
  if ((*account)["current_balance"].isDouble() && (*account)["current_balance"].toDouble() == balance) return;
  updateRow(accounts, accountId.toString(), {{"current_balance", balance}});
}

// Returns the row as stored, read back after the insert. Values are coerced before the transaction
// begins, so a refused value stops the call before anything is written.
QJsonObject Store::insertRow(const TableInfo& t, QJsonObject values, bool stockEffects) {
  std::lock_guard lock(db_.mutex());
  // The id has to be known before the insert, because the row is read back and logged under it.
  if (!values.contains("id") || values["id"].isNull()) values["id"] = newUuid();
  // An account's balance is what its entries add up to, whatever a client sends.
  if (t.name == "credit_accounts") values["current_balance"] = ledgerBalance(coerce(t, "id", values["id"]).toString());
  QStringList cols, marks;
  std::vector<QJsonValue> args;
  // Names, marks and arguments are collected in one pass, so the n-th mark always belongs to the
  // n-th value.
  for (auto it = values.begin(); it != values.end(); ++it) {
    args.push_back(coerce(t, it.key(), it.value()));
    cols << it.key();
    marks << "?";
  }
  const QString id = coerce(t, "id", values["id"]).toString();
  // The row, its log op, the stock movement and the account balance share one transaction: an
  // exception from a later step, such as stock out of range, must take the sale line back too.
  return db_.transaction([&] {
    Stmt st(db_.handle(), QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(t.name, cols.join(", "), marks.join(", ")));
    st.bindAll(args);
    st.run();
    auto after = getRow(t, id);
    // With no before image this can only add a PUT, or nothing if the row has no bucket.
    recordChange(t, id, std::nullopt, after);
    if (stockEffects && t.name == "sale_items" && after) applyStockEffect(*after);
    if (t.name == "credit_transactions" && after) refreshLedgerBalance((*after)["credit_account_id"]);
    return *after;
  });
}

// Changes the sent columns and returns the row as stored, or an empty object when no row has this
// id. Without any column to set it runs no UPDATE, yet still logs the row again.
QJsonObject Store::updateRow(const TableInfo& t, const QString& id, const QJsonObject& sent) {
  std::lock_guard lock(db_.mutex());
  QJsonObject values = sent;
  // Whatever balance was sent is replaced by the sum of the entries. refreshLedgerBalance relies
  // on this path too, and it ends there because updating an account triggers no further refresh.
  if (t.name == "credit_accounts" && values.contains("current_balance")) values["current_balance"] = ledgerBalance(id);
  QStringList sets;
  std::vector<QJsonValue> args;
  for (auto it = values.begin(); it != values.end(); ++it) {
    // A row keeps its id for life; an id among the sent values is dropped without an error.
    if (it.key() == "id") continue;
    args.push_back(coerce(t, it.key(), it.value()));
    sets << it.key() + " = ?";
  }
  return db_.transaction([&] {
    auto before = getRow(t, id);
    if (!before) return QJsonObject();
    if (!sets.isEmpty()) {
      Stmt st(db_.handle(), QStringLiteral("UPDATE %1 SET %2 WHERE id = ?").arg(t.name, sets.join(", ")));
      // The id goes in last, since the WHERE mark follows all the SET marks.
      args.push_back(id);
      st.bindAll(args);
      st.run();
    }
    auto after = getRow(t, id);
    recordChange(t, id, before, after);
    if (t.name == "credit_transactions") {
      // An entry moved from one account to another changes both balances. If the account stayed
      // the same, the second call finds the balance already right and writes nothing.
      refreshLedgerBalance((*before)["credit_account_id"]);
      refreshLedgerBalance((*after)["credit_account_id"]);
    }
    return *after;
  });
}

// Deleting an unknown id does nothing. Removing a sale line leaves stock as it is, because stock
// effects are applied on insert only.
void Store::deleteRow(const TableInfo& t, const QString& id) {
  std::lock_guard lock(db_.mutex());
  db_.transaction([&] {
    // The row must be read before it goes: its contents tell which bucket gets the REMOVE and
    // which account needs a new balance.
    auto before = getRow(t, id);
    if (!before) return;
    Stmt st(db_.handle(), QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(t.name));
    st.bind(1, id);
    st.run();
    recordChange(t, id, before, std::nullopt);
    if (t.name == "credit_transactions") refreshLedgerBalance((*before)["credit_account_id"]);
  });
}

// Tells whether a sale, or a line of one, is too old to sync. With a window of 30 days a sale made
// 31 days ago is outside. A missing or unreadable sold_at counts as inside. The test is made when
// a row changes, so ageing alone adds no REMOVE to the log.
bool Store::outsideSyncWindow(const TableInfo& t, const QJsonObject& row) {
  if (syncWindowDays_ <= 0) return false;
  QString soldAt;
  if (t.name == "sales") {
    soldAt = row["sold_at"].toString();
  } else if (t.name == "sale_items" || t.name == "sale_deals") {
    // A line written before its sale (or of a sale unknown here) is synced.
    soldAt = db_.scalar("SELECT sold_at FROM sales WHERE id = ?", {row["sale_id"]}).toString();
  } else {
    return false;
  }
  if (soldAt.isEmpty()) return false;
  const QDateTime sold = QDateTime::fromString(soldAt, Qt::ISODateWithMs);
  if (!sold.isValid()) return false;
  return sold < QDateTime::currentDateTimeUtc().addDays(-syncWindowDays_);
}

// The answer depends on the row's contents, so the before and after images of one row can fall
// into different buckets. nullopt means the row is not sent to devices.
std::optional<QString> Store::bucketOf(const TableInfo& t, const QJsonObject& row) {
  if (!t.synced) return std::nullopt;
  if (outsideSyncWindow(t, row)) return std::nullopt;
  switch (t.scope) {
    case Scope::ShopRow: return shopBucket(row["id"].toString());
    case Scope::Shop: {
      const QString shop = row["shop_id"].toString();
      if (shop.isEmpty()) return std::nullopt;
      return shopBucket(shop);
    }
    case Scope::Global: return globalBucket();
    case Scope::Catalogue: return std::nullopt;
  }
  return std::nullopt;
}

// Turns a change into log ops. An insert gives a PUT, a delete a REMOVE, and an update within one
// bucket just a PUT. A row moving from shop s1 to s2 gives a REMOVE in s1's bucket and a PUT in
// s2's.
void Store::recordChange(const TableInfo& t, const QString& id, const std::optional<QJsonObject>& before,
                         const std::optional<QJsonObject>& after) {
  const auto oldBucket = before ? bucketOf(t, *before) : std::nullopt;
  const auto newBucket = after ? bucketOf(t, *after) : std::nullopt;
  // This also holds when there is no new bucket, so a row that leaves the synced set is withdrawn
  // from devices.
  if (oldBucket && oldBucket != newBucket) appendOp(*oldBucket, "REMOVE", t.name, id, nullptr);
  if (newBucket) {
    QJsonObject data = *after;
    // The id travels as the op's object_id and is not repeated in the data.
    data.remove("id");
    appendOp(*newBucket, "PUT", t.name, id, &data);
  }
  // The row writers still hold the database mutex here and keep it until their transaction has
  // ended, so a woken thread that takes the mutex does not read a half-finished change.
  notify();
}

// Needs the caller to hold the mutex and an open transaction: the next id is read and then used,
// and the op and the bucket's sum have to be stored together.
void Store::appendOp(const QString& bucket, const QString& op, const QString& type, const QString& id,
                     const QJsonObject* data) {
  // The op this one replaces stays in the log as a MOVE so bucket checksums keep adding up.
  {
    Stmt st(db_.handle(),
            "UPDATE oplog SET superseded = 1, data = NULL WHERE bucket = ? AND object_type = ? AND object_id = ? "
            "AND superseded = 0");
    st.bind(1, bucket).bind(2, type).bind(3, id);
    st.run();
  }
  const QByteArray text = data ? QJsonDocument(*data).toJson(QJsonDocument::Compact) : QByteArray();
  // The id is worked out here and not left to AUTOINCREMENT because the checksum covers it.
  const qint64 next = db_.scalar("SELECT COALESCE(MAX(op_id), 0) + 1 FROM oplog").toInteger();
  QCryptographicHash h(QCryptographicHash::Sha256);
  h.addData(QByteArray::number(next) + '|' + op.toUtf8() + '|' + type.toUtf8() + '|' + id.toUtf8() + '|' + text);
  const QByteArray d = h.result();
  // Takes the first four digest bytes, high byte first, and clears the top bit, so the checksum
  // lies between 0 and 2147483647. Bytes ff 00 00 01 give 0x7f000001, which is 2130706433.
  const qint64 checksum = ((quint32(quint8(d[0])) << 24) | (quint32(quint8(d[1])) << 16) |
                           (quint32(quint8(d[2])) << 8) | quint32(quint8(d[3]))) & 0x7fffffff;
  Stmt st(db_.handle(), "INSERT INTO oplog (op_id, bucket, op, object_type, object_id, data, checksum) VALUES (?,?,?,?,?,?,?)");
  st.bind(1, next).bind(2, bucket).bind(3, op).bind(4, type).bind(5, id);
  // A REMOVE stores SQL NULL, and opsPageAfter then leaves the data key out.
  if (data) st.bind(6, QString::fromUtf8(text));
  else st.bindNull(6);
  st.bind(7, checksum);
  st.run();
  // A bucket's first op creates its row with count 1 and later ones add to it. Superseded ops stay
  // counted, matching the MOVE entries clients receive. The sum is kept unwrapped; bucketState
  // reduces it to 32 bits.
  Stmt sum(db_.handle(),
           "INSERT INTO bucket_sums (bucket, checksum_sum, op_count, last_op) VALUES (?, ?, 1, ?) ON CONFLICT(bucket) DO "
           "UPDATE SET checksum_sum = checksum_sum + excluded.checksum_sum, op_count = op_count + 1, last_op = excluded.last_op");
  sum.bind(1, bucket).bind(2, checksum).bind(3, next);
  sum.run();
}

void Store::applyStockEffect(const QJsonObject& line) {
  // A sale line lowers the stock of a tracked product; a refund line gives it back.
  auto sale = db_.one("SELECT is_return, salesperson_id FROM sales WHERE id = ? AND shop_id = ?",
                      {line["sale_id"], line["shop_id"]});
  // A line whose sale is unknown, or belongs to another shop, moves no stock. The sale therefore
  // has to be stored before its lines.
  if (!sale) return;
  // The sign is +1 for a return and -1 otherwise; a null is_return reads as 0 and so counts as a
  // sale.
  const int sign = (*sale)["is_return"].toInteger() == 1 ? 1 : -1;
  const QString variantId = line["product_variant_id"].toString();
  const QString now = nowIso();
  QJsonObject movement{{"shop_id", line["shop_id"]},
                       {"movement_type", sign < 0 ? "sale" : "refund"},
                       {"reference_table", "sale_items"},
                       {"reference_id", line["id"]},
                       {"recorded_by_user_id", (*sale)["salesperson_id"]},
                       {"occurred_at", now},
                       {"created_at", now}};
  // A line naming a variant is counted in pieces and ends in this branch; its grams are not looked
  // at.
  if (!variantId.isEmpty()) {
    auto v = db_.one("SELECT v.id, v.product_id, v.stock_quantity, p.track_stock FROM product_variants v "
                     "LEFT JOIN products p ON p.id = v.product_id WHERE v.id = ? AND v.shop_id = ?",
                     {variantId, line["shop_id"]});
    // The LEFT JOIN gives a null track_stock when the product row is absent, which reads as 0 and
    // so as not tracked.
    if (!v || (*v)["track_stock"].toInteger() != 1) return;
    const qint64 qty = line["quantity"].toInteger();
    if (qty == 0) return;
    // With 10 in stock, a sale of 3 leaves 7 and a refund of 3 makes 13. Only the integer limits
    // are checked, so selling more than is on hand gives a negative balance and is not refused.
    const qint64 balance = (*v)["stock_quantity"].toInteger() + sign * qty;
    if (balance < kMinInteger || balance > kMaxInteger) throw outOfRange(*table("product_variants"), "stock_quantity");
    // Written through updateRow so the new stock is logged for the devices. The movement inserted
    // after it carries the same figure as balance_after.
    updateRow(*table("product_variants"), variantId, {{"stock_quantity", balance}, {"updated_at", now}});
    movement["product_id"] = (*v)["product_id"];
    movement["product_variant_id"] = variantId;
    movement["quantity_delta"] = sign * qty;
    movement["balance_after"] = balance;
    insertRow(*table("stock_movements"), movement);
    return;
  }
  // Without a variant the line is measured by weight and the product row itself holds the stock:
  // 5000 grams less a sale of 250 leaves 4750.
  const QString productId = line["product_id"].toString();
  if (productId.isEmpty()) return;
  auto p = db_.one("SELECT current_stock_grams, track_stock FROM products WHERE id = ? AND shop_id = ?",
                   {productId, line["shop_id"]});
  if (!p || (*p)["track_stock"].toInteger() != 1) return;
  const qint64 grams = line["quantity_grams"].toInteger();
  if (grams == 0) return;
  const qint64 balance = (*p)["current_stock_grams"].toInteger() + sign * grams;
  if (balance < kMinInteger || balance > kMaxInteger) throw outOfRange(*table("products"), "current_stock_grams");
  updateRow(*table("products"), productId, {{"current_stock_grams", balance}, {"updated_at", now}});
  movement["product_id"] = productId;
  movement["quantity_delta"] = sign * grams;
  movement["balance_after"] = balance;
  insertRow(*table("stock_movements"), movement);
}

// The global bucket is always included, and a user with no shop gets nothing else.
QStringList Store::bucketsFor(const QString& userId) {
  QStringList out{globalBucket()};
  const Actor a = actorFor(userId);
  // A deactivated or removed user gets only their own users row, so the program shows the
  // account-disabled screen (and moves on when the owner turns the account back on).
  if (!a.shopId.isEmpty()) out << (a.active ? shopBucket(a.shopId) : userBucket(userId));
  return out;
}

// Maps a bucket name to the bucket whose ops are really stored, plus a user id to filter by.
// Nothing is logged under a user_data name, so readers must go through here. A user without a shop
// maps to a name no op carries, which reads as an empty bucket.
Store::OpSource Store::opSource(const QString& bucket) {
  static const QString prefix = QStringLiteral("user_data[\""), suffix = QStringLiteral("\"]");
  if (!bucket.startsWith(prefix) || !bucket.endsWith(suffix)) return {bucket, {}};
  // A user's bucket is the ops of their row in their shop's bucket, checksums included.
  const QString userId = bucket.mid(prefix.size(), bucket.size() - prefix.size() - suffix.size());
  std::lock_guard lock(db_.mutex());
  const QString shop = db_.scalar("SELECT shop_id FROM users WHERE id = ?", {userId}).toString();
  if (shop.isEmpty()) return {QString(), {}};
  return {shopBucket(shop), userId};
}

// Adds no op but still notifies, so threads in waitForChange wake and can look again at whether
// the user may continue.
void Store::revokeRefreshTokens(const QString& userId) {
  std::lock_guard lock(db_.mutex());
  Stmt st(db_.handle(), "DELETE FROM auth_refresh_tokens WHERE user_id = ?");
  st.bind(1, userId);
  st.run();
  notify();
}

// Gives the checksum sum and op count of a bucket as they stood at op upTo, so they match the ops
// that opsPageAfter returns up to the same id.
Store::BucketState Store::bucketState(const QString& bucket, qint64 upTo) {
  const OpSource src = opSource(bucket);
  std::lock_guard lock(db_.mutex());
  if (src.userId.isEmpty()) {
    // The running sum, less the ops added after `upTo` (few: those since the caller looked).
    auto all = db_.one("SELECT checksum_sum, op_count, last_op FROM bucket_sums WHERE bucket = ?", {src.bucket});
    if (!all) return BucketState{0, 0};
    quint64 sum = quint64((*all)["checksum_sum"].toInteger());
    qint64 count = (*all)["op_count"].toInteger();
    // If the sum is 900 over 3 ops and one op with checksum 200 came after upTo, the answer is 700
    // over 2.
    if ((*all)["last_op"].toInteger() > upTo) {
      auto later = db_.one(kOpsAfterSumSql, {src.bucket, upTo});
      sum -= quint64((*later)["s"].toInteger());
      count -= (*later)["n"].toInteger();
    }
    // Keeps the low 32 bits and reads them as a signed number, like an adder that wraps:
    // 2147483647 + 2 becomes -2147483647. The user branch below must reduce its sum the same way.
    return BucketState{qint64(qint32(quint32(sum & 0xffffffffu))), count};
  }
  // No running sum exists for a single user, so it is added up from the log, over the ops of that
  // one users row.
  auto row = db_.one("SELECT COALESCE(SUM(checksum), 0) AS s, COUNT(*) AS n FROM oplog WHERE bucket = ? AND "
                     "object_type = 'users' AND object_id = ? AND op_id <= ?",
                     {src.bucket, src.userId, upTo});
  const quint64 sum = quint64(row->value("s").toInteger());
  return BucketState{qint64(qint32(quint32(sum & 0xffffffffu))), row->value("n").toInteger()};
}

// Appends s as a quoted JSON string, copying stretches of plain bytes in one go and stopping only
// at those needing an escape. Bytes from 0x80 up pass unchanged, so UTF-8 input stays UTF-8.
void appendJsonString(QByteArray& out, const QByteArray& s) {
  static const char hex[] = "0123456789abcdef";
  out.append('"');
  qsizetype run = 0;  // start of the bytes not yet copied
  for (qsizetype i = 0; i < s.size(); ++i) {
    // Without the unsigned cast, bytes of multi-byte characters could be negative where char is
    // signed, and would be escaped as control characters.
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(s.constData() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out.append("\\\"", 2); break;
      case '\\': out.append("\\\\", 2); break;
      case '\n': out.append("\\n", 2); break;
      case '\r': out.append("\\r", 2); break;
      case '\t': out.append("\\t", 2); break;
      case '\b': out.append("\\b", 2); break;
      case '\f': out.append("\\f", 2); break;
      default: {
        const char u[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
        out.append(u, 6);
      }
    }
  }
  // Copies what follows the last escape; for a text without any escape this is the whole of it.
  out.append(s.constData() + run, s.size() - run);
  out.append('"');
}

// Writes up to limit ops with after < op_id <= upTo as a JSON array, in id order. lastOpId is the
// after value for the next page; check count first, as an empty page sets no lastOpId.
Store::OpsPage Store::opsPageAfter(const QString& bucket, qint64 after, qint64 upTo, int limit) {
  const OpSource src = opSource(bucket);
  std::lock_guard lock(db_.mutex());
  // Both forms of the inserted condition hold exactly one mark in fourth place, so the binds below
  // fit either.
  Stmt st(db_.handle(), QStringLiteral("SELECT op_id, op, object_type, object_id, data, checksum, superseded FROM oplog "
                                       "WHERE bucket = ? AND op_id > ? AND op_id <= ? %1 ORDER BY op_id LIMIT ?")
                            .arg(src.userId.isEmpty() ? "AND ? = ''" : "AND object_type = 'users' AND object_id = ?"));
  st.bind(1, src.bucket).bind(2, after).bind(3, upTo).bind(4, src.userId).bind(5, qint64(limit));
  OpsPage page;
  page.json.reserve(64 * 1024);
  page.json.append('[');
  while (st.step()) {
    if (page.count++) page.json.append(',');
    page.lastOpId = st.integer(0);
    // The op id is written as a string because readers that hold JSON numbers as doubles lose
    // exactness beyond 2^53.
    page.json.append("{\"op_id\":\"").append(QByteArray::number(page.lastOpId)).append("\",\"checksum\":");
    page.json.append(QByteArray::number(st.integer(5)));
    // A superseded op is sent with only its id and checksum. Leaving it out would make the
    // client's sum differ from bucketState.
    if (st.integer(6)) {
      page.json.append(",\"op\":\"MOVE\"");
    } else {
      page.json.append(",\"op\":");
      appendJsonString(page.json, st.utf8(1));
      page.json.append(",\"object_type\":");
      appendJsonString(page.json, st.utf8(2));
      page.json.append(",\"object_id\":");
      appendJsonString(page.json, st.utf8(3));
      if (!st.isNull(4)) {
        page.json.append(",\"data\":");
        // The stored JSON text is sent as a string inside the JSON, so {"a":1} goes out as
        // "{\"a\":1}".
        appendJsonString(page.json, st.utf8(4));
      }
    }
    page.json.append('}');
  }
  page.json.append(']');
  return page;
}

// Answers 0 while the log is empty; op ids begin at 1.
qint64 Store::lastOpId() {
  std::lock_guard lock(db_.mutex());
  return db_.scalar("SELECT COALESCE(MAX(op_id), 0) FROM oplog").toInteger();
}

qint64 Store::writeCheckpoint(const QString& userId, const QString& clientId) {
  std::lock_guard lock(db_.mutex());
  // Every upload answered before this call has already got its op ids, so the newest op id
  // covers them all.
  const qint64 cp = db_.scalar("SELECT COALESCE(MAX(op_id), 0) FROM oplog").toInteger();
  // One checkpoint is kept for each pair of user and client, and a later call replaces it.
  Stmt st(db_.handle(), "INSERT INTO write_checkpoints (user_id, client_id, checkpoint) VALUES (?,?,?) "
                        "ON CONFLICT(user_id, client_id) DO UPDATE SET checkpoint = excluded.checkpoint");
  st.bind(1, userId).bind(2, clientId).bind(3, cp);
  st.run();
  // No op was added, but a waiting thread has to wake to see the new checkpoint.
  notify();
  return cp;
}

// -1 means none was ever requested, as distinct from 0, a checkpoint taken while the log was
// empty.
qint64 Store::currentWriteCheckpoint(const QString& userId, const QString& clientId) {
  std::lock_guard lock(db_.mutex());
  auto v = db_.scalar("SELECT checkpoint FROM write_checkpoints WHERE user_id = ? AND client_id = ?", {userId, clientId});
  return v.isNull() ? -1 : v.toInteger();
}

// The version is raised under waitMu_ so that a waiter between its test and its sleep cannot miss
// it.
void Store::notify() {
  {
    std::lock_guard lock(waitMu_);
    ++version_;
  }
  cv_.notify_all();
}

// Returns true once the version differs from seenVersion, or false after ms milliseconds. Callers
// should read the version before reading data: if they saw 7 and it is already 8, this returns at
// once and the change is not missed. The predicate also absorbs spurious wake-ups.
bool Store::waitForChange(quint64 seenVersion, int ms) {
  std::unique_lock lock(waitMu_);
  return cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return version_.load() != seenVersion; });
}

}  // namespace zanvo::ls
