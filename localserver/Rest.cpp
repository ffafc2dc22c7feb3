#include "Rest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <set>

namespace zanvo::ls {

Reply jsonReply(int status, const QJsonValue& v) {
  Reply r;
  r.status = status;
  if (v.isArray()) r.body = QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact);
  else if (v.isObject()) r.body = QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
  else r.body = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
  return r;
}

Reply errorReply(const ApiError& e) { return jsonReply(e.status, e.body); }

namespace {

const int kMaxRows = 1000;

struct Sql {
  QString text;
  std::vector<QJsonValue> args;
};

QString column(const TableInfo& t, const QString& c) {
  if (c == "id" || t.col(c)) return c;
  throw pgError(400, "42703", QStringLiteral("column %1.%2 does not exist").arg(t.name, c));
}

QJsonValue typed(const TableInfo& t, const QString& col, const QString& v) {
  if (col == "id") return v;
  const ColInfo* c = t.col(col);
  auto bad = [&] { return pgError(400, "22P02", QStringLiteral("invalid input syntax for \"%1\": \"%2\"").arg(col, v)); };
  switch (c->kind) {
    case Kind::Integer:
    case Kind::Bool: {
      if (v == "true") return qint64(1);
      if (v == "false") return qint64(0);
      bool ok = false;
      const qint64 n = v.toLongLong(&ok);
      if (ok) return n;
      const double d = v.toDouble(&ok);
      if (ok) return d;
      throw bad();
    }
    case Kind::Real: {
      bool ok = false;
      const double d = v.toDouble(&ok);
      if (!ok) throw bad();
      return d;
    }
    default: return v;
  }
}

// Splits on commas that are not inside parentheses or double quotes.
QStringList splitTop(const QString& s) {
  QStringList out;
  int depth = 0;
  bool quoted = false;
  QString cur;
  for (int i = 0; i < s.size(); ++i) {
    const QChar ch = s[i];
    if (ch == '"' ) quoted = !quoted;
    if (!quoted) {
      if (ch == '(') ++depth;
      else if (ch == ')') --depth;
      else if (ch == ',' && depth == 0) {
        out << cur;
        cur.clear();
        continue;
      }
    }
    cur += ch;
  }
  if (!cur.isEmpty() || !out.isEmpty()) out << cur;
  return out;
}

QString unquote(QString v) {
  v = v.trimmed();
  if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"')) {
    v = v.mid(1, v.size() - 2);
    v.replace("\\\"", "\"");
    v.replace("\\\\", "\\");
  }
  return v;
}

Sql condition(const TableInfo& t, const QString& colName, QString opValue) {
  const QString col = column(t, colName);
  bool negate = false;
  if (opValue.startsWith("not.")) {
    negate = true;
    opValue = opValue.mid(4);
  }
  const int dot = opValue.indexOf('.');
  if (dot < 0) throw pgError(400, "PGRST100", QStringLiteral("failed to parse filter (%1)").arg(opValue));
  const QString op = opValue.left(dot);
  const QString value = opValue.mid(dot + 1);
  Sql s;
  static const std::map<QString, QString> cmp = {{"eq", "="}, {"neq", "<>"}, {"gt", ">"},
                                                 {"gte", ">="}, {"lt", "<"}, {"lte", "<="}};
  if (auto it = cmp.find(op); it != cmp.end()) {
    s.text = col + " " + it->second + " ?";
    s.args.push_back(typed(t, col, unquote(value)));
  } else if (op == "like" || op == "ilike") {
    QString pattern = unquote(value);
    pattern.replace('*', '%');
    s.text = op == "like" ? col + " LIKE ? ESCAPE '\\'" : "lower(" + col + ") LIKE lower(?) ESCAPE '\\'";
    s.args.push_back(pattern);
  } else if (op == "is") {
    const QString v = value.toLower();
    if (v == "null") s.text = col + " IS NULL";
    else if (v == "not_null") s.text = col + " IS NOT NULL";
    else if (v == "true") s.text = col + " = 1";
    else if (v == "false") s.text = col + " = 0";
    else throw pgError(400, "PGRST100", QStringLiteral("failed to parse filter (is.%1)").arg(value));
  } else if (op == "in") {
    QString inner = value.trimmed();
    if (!inner.startsWith('(') || !inner.endsWith(')'))
      throw pgError(400, "PGRST100", QStringLiteral("failed to parse filter (in.%1)").arg(value));
    inner = inner.mid(1, inner.size() - 2);
    QStringList marks;
    if (!inner.trimmed().isEmpty()) {
      for (const QString& item : splitTop(inner)) {
        marks << "?";
        s.args.push_back(typed(t, col, unquote(item)));
      }
    }
    s.text = marks.isEmpty() ? QStringLiteral("0") : col + " IN (" + marks.join(",") + ")";
  } else {
    throw pgError(400, "PGRST100", QStringLiteral("unknown operator \"%1\"").arg(op));
  }
  if (negate) s.text = "NOT (" + s.text + ")";
  return s;
}

Sql logic(const TableInfo& t, const QString& list, const QString& joiner);

Sql logicItem(const TableInfo& t, QString item) {
  item = item.trimmed();
  bool negate = false;
  if (item.startsWith("not.and(") || item.startsWith("not.or(")) {
    negate = true;
    item = item.mid(4);
  }
  for (const char* kwc : {"and", "or"}) {
    const QString kw = QString::fromLatin1(kwc);
    if (item.startsWith(kw + "(") && item.endsWith(')')) {
      Sql s = logic(t, item.mid(kw.size() + 1, item.size() - kw.size() - 2), kw == "and" ? " AND " : " OR ");
      if (negate) s.text = "NOT " + s.text;
      return s;
    }
  }
  const int dot = item.indexOf('.');
  if (dot < 0) throw pgError(400, "PGRST100", QStringLiteral("failed to parse logic tree (%1)").arg(item));
  return condition(t, item.left(dot), item.mid(dot + 1));
}

Sql logic(const TableInfo& t, const QString& list, const QString& joiner) {
  Sql out;
  QStringList parts;
  for (const QString& item : splitTop(list)) {
    Sql s = logicItem(t, item);
    parts << s.text;
    out.args.insert(out.args.end(), s.args.begin(), s.args.end());
  }
  out.text = parts.isEmpty() ? QStringLiteral("(1)") : "(" + parts.join(joiner) + ")";
  return out;
}

const std::set<std::string> kReserved = {"select", "order", "limit", "offset", "on_conflict", "columns"};

// Filters of the query string (plus or=/and=), joined with AND.
Sql whereOf(const TableInfo& t, const Params& params) {
  Sql w;
  QStringList parts;
  for (const auto& [k, v] : params) {
    if (kReserved.count(k)) continue;
    const QString key = QString::fromStdString(k);
    const QString val = QString::fromStdString(v);
    Sql s;
    if (key == "or" || key == "and") {
      QString inner = val.trimmed();
      if (!inner.startsWith('(') || !inner.endsWith(')'))
        throw pgError(400, "PGRST100", QStringLiteral("failed to parse logic tree (%1)").arg(val));
      s = logic(t, inner.mid(1, inner.size() - 2), key == "or" ? " OR " : " AND ");
    } else if (key.contains('.')) {
      continue;  // filters on embedded rows are not used by the program
    } else {
      s = condition(t, key, val);
    }
    parts << s.text;
    w.args.insert(w.args.end(), s.args.begin(), s.args.end());
  }
  w.text = parts.join(" AND ");
  return w;
}

// Row-level read rule: which rows of a table the actor sees.
Sql visibility(const TableInfo& t, const Actor& a) {
  switch (t.scope) {
    case Scope::Global:
    case Scope::Catalogue: return {};
    case Scope::Shop:
      if (a.shopId.isEmpty()) return {"0", {}};
      return {"shop_id = ?", {a.shopId}};
    case Scope::ShopRow:
      if (a.shopId.isEmpty()) return {"0", {}};
      return {"id = ?", {a.shopId}};
  }
  return {"0", {}};
}

struct SelectItem {
  QString name;   // column, or embedded table
  QString alias;  // output key
  bool embed = false;
  QString inner;  // the embedded table's own select
};

std::vector<SelectItem> parseSelect(const QString& select) {
  std::vector<SelectItem> items;
  for (QString part : splitTop(select.isEmpty() ? QStringLiteral("*") : select)) {
    part = part.trimmed();
    if (part.isEmpty()) continue;
    SelectItem it;
    const int paren = part.indexOf('(');
    QString head = paren >= 0 ? part.left(paren) : part;
    if (paren >= 0) {
      it.embed = true;
      it.inner = part.mid(paren + 1, part.lastIndexOf(')') - paren - 1);
    }
    const int colon = head.indexOf(':');
    if (colon >= 0 && !head.mid(colon).startsWith("::")) {
      it.alias = head.left(colon);
      head = head.mid(colon + 1);
    }
    const int bang = head.indexOf('!');
    if (bang >= 0) head = head.left(bang);
    head = head.trimmed();
    const int cast = head.indexOf("::");
    if (cast >= 0) head = head.left(cast);
    it.name = head;
    if (it.alias.isEmpty()) it.alias = head;
    items.push_back(it);
  }
  return items;
}

QString singular(const QString& table) {
  if (table.endsWith("ies")) return table.chopped(3) + "y";
  if (table.endsWith("s")) return table.chopped(1);
  return table;
}

// How an embedded table hangs off its parent: the child's key pointing at the parent (many),
// or the parent's key pointing at the child (one).
struct Relation {
  bool many;
  QString fk;
};

std::optional<Relation> relation(const TableInfo& parent, const TableInfo& child) {
  if (parent.name == "global_product_templates" && child.name == "global_variant_templates")
    return Relation{true, "template_id"};
  const QString toParent = singular(parent.name) + "_id";
  if (child.col(toParent)) return Relation{true, toParent};
  const QString toChild = singular(child.name) + "_id";
  if (parent.col(toChild)) return Relation{false, toChild};
  return std::nullopt;
}

QJsonObject shape(Store& store, const Actor& actor, const TableInfo& t, const QJsonObject& row,
                  const std::vector<SelectItem>& items);

QJsonArray fetch(Store& store, const Actor& actor, const TableInfo& t, const Sql& where,
                 const std::vector<SelectItem>& items, const QString& orderSql, std::optional<int> limit,
                 std::optional<int> offset) {
  QStringList conds;
  std::vector<QJsonValue> args;
  const Sql vis = visibility(t, actor);
  if (!vis.text.isEmpty()) {
    conds << vis.text;
    args.insert(args.end(), vis.args.begin(), vis.args.end());
  }
  if (!where.text.isEmpty()) {
    conds << where.text;
    args.insert(args.end(), where.args.begin(), where.args.end());
  }
  QString sql = "SELECT * FROM " + t.name;
  if (!conds.isEmpty()) sql += " WHERE " + conds.join(" AND ");
  sql += " ORDER BY " + (orderSql.isEmpty() ? QStringLiteral("rowid") : orderSql);
  sql += QStringLiteral(" LIMIT %1 OFFSET %2").arg(std::min(limit.value_or(kMaxRows), kMaxRows)).arg(offset.value_or(0));
  QJsonArray out;
  for (const QJsonObject& row : store.db().all(sql, args)) out.append(shape(store, actor, t, row, items));
  return out;
}

QJsonObject shape(Store& store, const Actor& actor, const TableInfo& t, const QJsonObject& row,
                  const std::vector<SelectItem>& items) {
  QJsonObject o;
  auto put = [&](const QString& key, const QString& col) {
    QJsonValue v = row.value(col);
    const ColInfo* c = t.col(col);
    if (c && c->kind == Kind::Bool && !v.isNull()) v = v.toInteger() != 0;
    o.insert(key, v);
  };
  for (const auto& it : items) {
    if (!it.embed) {
      if (it.name == "*") {
        put("id", "id");
        for (const auto& c : t.cols) put(c.name, c.name);
      } else {
        put(it.alias, column(t, it.name));
      }
      continue;
    }
    const TableInfo* child = store.table(it.name);
    std::optional<Relation> rel = child ? relation(t, *child) : std::nullopt;
    if (!child || !rel)
      throw pgError(400, "PGRST200",
                    QStringLiteral("Could not find a relationship between '%1' and '%2' in the schema cache").arg(t.name, it.name));
    const auto childItems = parseSelect(it.inner);
    if (rel->many) {
      Sql w{rel->fk + " = ?", {row.value("id")}};
      o.insert(it.alias, fetch(store, actor, *child, w, childItems, {}, kMaxRows, 0));
    } else {
      const QJsonValue key = row.value(rel->fk);
      if (key.isNull()) {
        o.insert(it.alias, QJsonValue(QJsonValue::Null));
        continue;
      }
      Sql w{"id = ?", {key}};
      const QJsonArray one = fetch(store, actor, *child, w, childItems, {}, 1, 0);
      o.insert(it.alias, one.isEmpty() ? QJsonValue(QJsonValue::Null) : one.first());
    }
  }
  return o;
}

QString orderOf(const TableInfo& t, const QString& order) {
  QStringList terms;
  for (const QString& term : order.split(',', Qt::SkipEmptyParts)) {
    const QStringList bits = term.trimmed().split('.');
    const QString col = column(t, bits.value(0));
    bool desc = false;
    std::optional<bool> nullsFirst;
    for (int i = 1; i < bits.size(); ++i) {
      if (bits[i] == "desc") desc = true;
      else if (bits[i] == "asc") desc = false;
      else if (bits[i] == "nullsfirst") nullsFirst = true;
      else if (bits[i] == "nullslast") nullsFirst = false;
      else throw pgError(400, "PGRST100", QStringLiteral("failed to parse order (%1)").arg(term));
    }
    // PostgreSQL puts nulls last ascending and first descending unless told otherwise.
    const bool nf = nullsFirst.value_or(desc);
    terms << col + (desc ? " DESC" : " ASC") + (nf ? " NULLS FIRST" : " NULLS LAST");
  }
  if (!terms.isEmpty()) terms << "rowid";
  return terms.join(", ");
}

QString param(const Params& p, const char* key) {
  auto it = p.find(key);
  return it == p.end() ? QString() : QString::fromStdString(it->second);
}

std::optional<int> intParam(const Params& p, const char* key) {
  const QString v = param(p, key);
  if (v.isEmpty()) return std::nullopt;
  bool ok = false;
  const int n = v.toInt(&ok);
  if (!ok || n < 0) throw pgError(400, "PGRST102", QStringLiteral("invalid %1").arg(key));
  return n;
}

QJsonDocument parseBody(const QByteArray& body) {
  QJsonParseError err{};
  QJsonDocument doc = QJsonDocument::fromJson(body.isEmpty() ? QByteArray("{}") : body, &err);
  if (err.error != QJsonParseError::NoError) throw pgError(400, "PGRST102", "Empty or invalid json");
  return doc;
}

ApiError rlsError(const Actor& a, const QString& table) {
  return pgError(a.anon() ? 401 : 403, "42501",
                 QStringLiteral("new row violates row-level security policy for table \"%1\"").arg(table));
}

}  // namespace

const TableInfo& Rest::tableOr404(const QString& name) const {
  const TableInfo* t = store_.table(name);
  if (!t) throw pgError(404, "42P01", QStringLiteral("relation \"public.%1\" does not exist").arg(name));
  return *t;
}

Reply Rest::get(const Actor& actor, const QString& table, const Params& params) {
  const TableInfo& t = tableOr404(table);
  std::lock_guard lock(store_.db().mutex());
  const auto items = parseSelect(param(params, "select"));
  const Sql where = whereOf(t, params);
  const QJsonArray rows = fetch(store_, actor, t, where, items, orderOf(t, param(params, "order")),
                                intParam(params, "limit"), intParam(params, "offset"));
  Reply r = jsonReply(200, rows);
  const int off = intParam(params, "offset").value_or(0);
  r.headers.push_back({"Content-Range", rows.isEmpty() ? std::string("*/*")
                                                       : QStringLiteral("%1-%2/*").arg(off).arg(off + rows.size() - 1).toStdString()});
  return r;
}

void Rest::checkWrite(const Actor& a, const TableInfo& t, const std::optional<QJsonObject>& before,
                      const std::optional<QJsonObject>& after, const QJsonObject& changes) {
  if (a.anon() || a.shopId.isEmpty()) throw rlsError(a, t.name);
  if (!a.active) {
    // A disabled account may still record its own login time, so signing in reaches the
    // account-disabled screen instead of failing; nothing else.
    const bool ownLoginTime = t.name == "users" && before && after && (*before)["id"].toString() == a.userId &&
                              [&] {
                                for (auto it = changes.begin(); it != changes.end(); ++it)
                                  if (it.key() != "last_login_at" && it.key() != "updated_at" && it.key() != "id") return false;
                                return true;
                              }();
    if (!ownLoginTime) throw rlsError(a, t.name);
    return;
  }
  switch (t.scope) {
    case Scope::Global:
    case Scope::Catalogue: throw rlsError(a, t.name);
    case Scope::ShopRow:
      if (!before || (*before)["id"].toString() != a.shopId) throw rlsError(a, t.name);
      if (!after) throw rlsError(a, t.name);  // a shop is never deleted through the data API
      if (a.role != "owner" && a.role != "admin") throw rlsError(a, t.name);
      return;
    case Scope::Shop:
      if (before && (*before)["shop_id"].toString() != a.shopId) throw rlsError(a, t.name);
      if (after && (*after)["shop_id"].toString() != a.shopId) throw rlsError(a, t.name);
      break;
  }
  if (t.name != "users") return;
  const bool self = (before ? (*before)["id"] : (*after)["id"]).toString() == a.userId;
  auto changed = [&](const char* col) {
    if (!changes.contains(col)) return false;
    return !before || (*before)[col] != changes[col];
  };
  if (!before) {
    // New accounts come from sign-up and staff creation; an owner may still add a row.
    if (a.role != "owner" || (*after)["role"].toString() == "owner") throw rlsError(a, t.name);
    return;
  }
  if (!after) {
    if (self || a.role != "owner") throw rlsError(a, t.name);
    return;
  }
  if (self) {
    if (changed("role") && roleRank((*after)["role"].toString()) > roleRank((*before)["role"].toString()))
      throw rlsError(a, t.name);
    if ((changed("is_active") || changed("deleted_at")) && a.role != "owner") throw rlsError(a, t.name);
    return;
  }
  if ((changed("role") || changed("is_active") || changed("deleted_at")) && a.role != "owner")
    throw rlsError(a, t.name);
}

Reply Rest::post(const Actor& actor, const QString& table, const Params& params, const QByteArray& body,
                 const QString& prefer) {
  const TableInfo& t = tableOr404(table);
  const QJsonDocument doc = parseBody(body);
  std::vector<QJsonObject> rows;
  if (doc.isArray()) {
    for (const auto& v : doc.array()) {
      if (!v.isObject()) throw pgError(400, "PGRST102", "All object keys must match");
      rows.push_back(v.toObject());
    }
  } else {
    rows.push_back(doc.object());
  }
  const bool merge = prefer.contains("resolution=merge-duplicates");
  const bool ignore = prefer.contains("resolution=ignore-duplicates");
  const bool representation = prefer.contains("return=representation");
  std::lock_guard lock(store_.db().mutex());
  QJsonArray out;
  try {
    store_.db().transaction([&] {
      for (QJsonObject row : rows) {
        if (!row.contains("id") || row["id"].isNull()) row["id"] = newUuid();
        for (auto it = row.begin(); it != row.end(); ++it) store_.coerce(t, it.key(), it.value());
        const QString id = store_.coerce(t, "id", row["id"]).toString();
        row["id"] = id;
        auto before = store_.getRow(t, id);
        if (before) {
          if (ignore) continue;
          if (!merge)
            throw pgError(409, "23505", QStringLiteral("duplicate key value violates unique constraint \"%1_pkey\"").arg(t.name),
                          QStringLiteral("Key (id)=(%1) already exists.").arg(id));
          QJsonObject merged = *before;
          for (auto it = row.begin(); it != row.end(); ++it) merged[it.key()] = it.value();
          checkWrite(actor, t, before, merged, row);
          out.append(store_.updateRow(t, id, row));
        } else {
          checkWrite(actor, t, std::nullopt, row, row);
          out.append(store_.insertRow(t, row));
        }
      }
    });
  } catch (const DbError& e) {
    throw pgErrorFromDb(e, t.name);
  }
  if (representation) return jsonReply(201, out);
  Reply r;
  r.status = 201;
  return r;
}

std::vector<QString> Rest::matchingIds(const TableInfo& t, const Params& params) {
  const Sql where = whereOf(t, params);
  if (where.text.isEmpty()) throw pgError(400, "21000", "UPDATE and DELETE require a WHERE clause");
  std::vector<QString> ids;
  for (const auto& row : store_.db().all("SELECT id FROM " + t.name + " WHERE " + where.text, where.args))
    ids.push_back(row["id"].toString());
  return ids;
}

Reply Rest::patch(const Actor& actor, const QString& table, const Params& params, const QByteArray& body,
                  const QString& prefer) {
  const TableInfo& t = tableOr404(table);
  const QJsonDocument doc = parseBody(body);
  if (!doc.isObject()) throw pgError(400, "PGRST102", "Empty or invalid json");
  const QJsonObject values = doc.object();
  std::lock_guard lock(store_.db().mutex());
  QJsonArray out;
  try {
    store_.db().transaction([&] {
      for (auto it = values.begin(); it != values.end(); ++it) store_.coerce(t, it.key(), it.value());
      for (const QString& id : matchingIds(t, params)) {
        auto before = store_.getRow(t, id);
        QJsonObject merged = *before;
        for (auto it = values.begin(); it != values.end(); ++it)
          if (it.key() != "id") merged[it.key()] = it.value();
        checkWrite(actor, t, before, merged, values);
        out.append(store_.updateRow(t, id, values));
      }
    });
  } catch (const DbError& e) {
    throw pgErrorFromDb(e, t.name);
  }
  if (prefer.contains("return=representation")) return jsonReply(200, out);
  Reply r;
  r.status = 204;
  return r;
}

Reply Rest::remove(const Actor& actor, const QString& table, const Params& params, const QString& prefer) {
  const TableInfo& t = tableOr404(table);
  std::lock_guard lock(store_.db().mutex());
  QJsonArray out;
  try {
    store_.db().transaction([&] {
      for (const QString& id : matchingIds(t, params)) {
        auto before = store_.getRow(t, id);
        checkWrite(actor, t, before, std::nullopt, {});
        store_.deleteRow(t, id);
        out.append(*before);
      }
    });
  } catch (const DbError& e) {
    throw pgErrorFromDb(e, t.name);
  }
  if (prefer.contains("return=representation")) return jsonReply(200, out);
  Reply r;
  r.status = 204;
  return r;
}

}  // namespace zanvo::ls
