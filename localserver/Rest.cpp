#include "Rest.h"

#include "Negotiate.h"
#include "WriteRules.h"

#include <QJsonArray>
#include <QHash>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <algorithm>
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
  } else if (QRegularExpression(QStringLiteral("^(fts|plfts|phfts|wfts)(\\([A-Za-z_]+\\))?\\z")).match(op).hasMatch()) {
    // Full-text search needs the database's text-search dictionaries; refused in the shape
    // the hosted data API gives for a feature the database does not support.
    throw pgError(501, "0A000", "full-text search is not supported by the local backend",
                  QStringLiteral("operator %1 on column %2").arg(op, col), "Filter with like or ilike instead");
  } else {
    throw pgError(400, "PGRST100", QStringLiteral("unknown operator \"%1\"").arg(op));
  }
  if (negate) s.text = "NOT (" + s.text + ")";
  return s;
}

// How far or=/and= trees may nest and how many conditions they may hold in all: SQLite
// refuses deep expressions with a bare "parser stack overflow", so they are refused here
// with a clear answer first.
const int kMaxLogicDepth = 10;
const int kMaxLogicTerms = 200;

struct LogicCount {
  int depth = 0;
  int terms = 0;
};

Sql logic(const TableInfo& t, const QString& list, const QString& joiner, LogicCount& count);

Sql logicItem(const TableInfo& t, QString item, LogicCount& count) {
  item = item.trimmed();
  bool negate = false;
  if (item.startsWith("not.and(") || item.startsWith("not.or(")) {
    negate = true;
    item = item.mid(4);
  }
  for (const char* kwc : {"and", "or"}) {
    const QString kw = QString::fromLatin1(kwc);
    if (item.startsWith(kw + "(") && item.endsWith(')')) {
      ++count.depth;
      Sql s = logic(t, item.mid(kw.size() + 1, item.size() - kw.size() - 2), kw == "and" ? " AND " : " OR ", count);
      --count.depth;
      if (negate) s.text = "NOT " + s.text;
      return s;
    }
  }
  const int dot = item.indexOf('.');
  if (dot < 0) throw pgError(400, "PGRST100", QStringLiteral("failed to parse logic tree (%1)").arg(item));
  return condition(t, item.left(dot), item.mid(dot + 1));
}

Sql logic(const TableInfo& t, const QString& list, const QString& joiner, LogicCount& count) {
  if (count.depth >= kMaxLogicDepth)
    throw pgError(400, "PGRST100", QStringLiteral("failed to parse logic tree: nested deeper than %1 levels").arg(kMaxLogicDepth));
  Sql out;
  QStringList parts;
  for (const QString& item : splitTop(list)) {
    if (++count.terms > kMaxLogicTerms)
      throw pgError(400, "PGRST100", QStringLiteral("failed to parse logic tree: more than %1 conditions").arg(kMaxLogicTerms));
    Sql s = logicItem(t, item, count);
    parts << s.text;
    out.args.insert(out.args.end(), s.args.begin(), s.args.end());
  }
  out.text = parts.isEmpty() ? QStringLiteral("(1)") : "(" + parts.join(joiner) + ")";
  return out;
}

const std::set<std::string> kReserved = {"select", "order", "limit", "offset", "on_conflict", "columns"};

// Filters of the query string (plus or=/and=), joined with AND.
// A filter's text as the database would take it: a NUL byte or bytes that are not UTF-8 would
// otherwise become another text and match nothing (or something else) without a word.
void checkFilterText(const std::string& text) {
  if (text.find('\0') != std::string::npos)
    throw pgError(400, "22021", QStringLiteral("invalid byte sequence for encoding \"UTF8\": 0x00"));
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  (void)QString(utf8.decode(QByteArrayView(text.data(), qsizetype(text.size()))));
  if (utf8.hasError()) throw pgError(400, "22021", QStringLiteral("invalid byte sequence for encoding \"UTF8\""));
}

Sql whereOf(const TableInfo& t, const Params& params) {
  Sql w;
  QStringList parts;
  LogicCount count;
  for (const auto& [k, v] : params) {
    if (kReserved.count(k)) continue;
    checkFilterText(k);
    checkFilterText(v);
    const QString key = QString::fromStdString(k);
    const QString val = QString::fromStdString(v);
    Sql s;
    if (key == "or" || key == "and") {
      QString inner = val.trimmed();
      if (!inner.startsWith('(') || !inner.endsWith(')'))
        throw pgError(400, "PGRST100", QStringLiteral("failed to parse logic tree (%1)").arg(val));
      s = logic(t, inner.mid(1, inner.size() - 2), key == "or" ? " OR " : " AND ", count);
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
  if (!a.anon() && !a.active && (t.scope == Scope::Shop || t.scope == Scope::ShopRow)) {
    // A deactivated or removed user sees their own users row, for the account-disabled
    // screen, and nothing else of the shop.
    if (t.name == "users") return {"id = ?", {a.userId}};
    return {"0", {}};
  }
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

// One read may embed this many levels of related rows, and reads at most so many rows (the
// embedded ones included) with so much work of SQLite's machine; past that it is refused
// (54001) instead of holding the database for everyone else.
const int kMaxEmbedDepth = 3;
const int kMaxReadRows = 20000;
const qint64 kMaxReadSteps = 50'000'000;

ApiError tooMuchWork(const QString& why) {
  return pgError(400, "54001", QStringLiteral("The request needs too much work: %1").arg(why),
                 {}, QStringLiteral("Ask for fewer rows, filter more narrowly or embed fewer levels"));
}

// Refuses a select that embeds deeper than kMaxEmbedDepth, before any query runs.
void checkEmbedding(const std::vector<SelectItem>& items, int depth = 0) {
  for (const auto& it : items) {
    if (!it.embed) continue;
    if (depth + 1 > kMaxEmbedDepth)
      throw tooMuchWork(QStringLiteral("embedding goes deeper than %1 levels").arg(kMaxEmbedDepth));
    checkEmbedding(parseSelect(it.inner), depth + 1);
  }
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

// The rows of `t` the actor sees that match `where`, in order and paged: one statement, at most
// `cap` rows.
std::vector<QJsonObject> topRows(Store& store, const Actor& actor, const TableInfo& t, const Sql& where,
                                 const QString& orderSql, std::optional<int> limit, std::optional<int> offset,
                                 int cap = kMaxRows) {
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
  sql += QStringLiteral(" LIMIT %1 OFFSET %2").arg(std::min(limit.value_or(cap), cap)).arg(offset.value_or(0));
  return store.db().all(sql, args);
}

// The number of rows the actor sees that match `where`, whatever the limit and offset.
qint64 countVisible(Store& store, const Actor& actor, const TableInfo& t, const Sql& where) {
  QStringList conds;
  std::vector<QJsonValue> args;
  for (const Sql& s : {visibility(t, actor), where}) {
    if (s.text.isEmpty()) continue;
    conds << s.text;
    args.insert(args.end(), s.args.begin(), s.args.end());
  }
  QString sql = "SELECT COUNT(*) FROM " + t.name;
  if (!conds.isEmpty()) sql += " WHERE " + conds.join(" AND ");
  return store.db().scalar(sql, args).toInteger();
}

// 406 for a request of one object that found none or several.
ApiError notSingular(qsizetype rows) {
  return pgError(406, "PGRST116", "JSON object requested, multiple (or no) rows returned",
                 QStringLiteral("The result contains %1 rows").arg(rows));
}

// The bare object of a one-row answer.
Reply singleObject(int status, const QJsonArray& rows) {
  if (rows.size() != 1) throw notSingular(rows.size());
  Reply r = jsonReply(status, rows.first());
  r.contentType = "application/vnd.pgrst.object+json; charset=utf-8";
  return r;
}

// A key's value as one text, to match a child's key with its parent's.
QString keyText(const QJsonValue& v) {
  return v.isString() ? v.toString() : QString::number(v.toDouble(), 'g', 17);
}

// `rows` of `t` as `items` select them: the columns asked for, and under each row what it
// embeds. Each embedded table is read for all the rows at once (one statement per embedding,
// however many rows), a parent's many children in the order they were written, at most
// kMaxRows of them; the read's own count has bounded the whole beforehand.
QJsonArray shapeRows(Store& store, const Actor& actor, const TableInfo& t, const std::vector<QJsonObject>& rows,
                     const std::vector<SelectItem>& items) {
  std::vector<QJsonObject> out(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    auto put = [&](const QString& key, const QString& col) {
      QJsonValue v = rows[i].value(col);
      const ColInfo* c = t.col(col);
      if (c && c->kind == Kind::Bool && !v.isNull()) v = v.toInteger() != 0;
      out[i].insert(key, v);
    };
    for (const auto& it : items) {
      if (it.embed) continue;
      if (it.name == "*" && out[i].isEmpty() && rows[i].size() == qsizetype(t.cols.size()) + 1) {
        // The row read holds just the id and the table's columns: taken whole, booleans made so.
        out[i] = rows[i];
        for (const auto& c : t.cols)
          if (c.kind == Kind::Bool) put(c.name, c.name);
      } else if (it.name == "*") {
        put("id", "id");
        for (const auto& c : t.cols) put(c.name, c.name);
      } else {
        put(it.alias, column(t, it.name));
      }
    }
  }
  for (const auto& it : items) {
    if (!it.embed) continue;
    const TableInfo* child = store.table(it.name);
    std::optional<Relation> rel = child ? relation(t, *child) : std::nullopt;
    if (!child || !rel)
      throw pgError(400, "PGRST200",
                    QStringLiteral("Could not find a relationship between '%1' and '%2' in the schema cache").arg(t.name, it.name));
    // Many: the children whose key names a row's id. One: the child whose id a row's key names.
    const QString parentKey = rel->many ? QStringLiteral("id") : rel->fk;
    const QString childKey = rel->many ? rel->fk : QStringLiteral("id");
    QJsonArray keys;
    QSet<QString> seen;
    for (const QJsonObject& row : rows) {
      const QJsonValue k = row.value(parentKey);
      if (k.isNull() || k.isUndefined()) continue;
      const QString text = keyText(k);
      if (seen.contains(text)) continue;
      seen.insert(text);
      keys.append(k);
    }
    std::vector<QJsonObject> found;
    if (!keys.isEmpty()) {
      const Sql w{childKey + " IN (SELECT value FROM json_each(?))",
                  {QString::fromUtf8(QJsonDocument(keys).toJson(QJsonDocument::Compact))}};
      found = topRows(store, actor, *child, w, {}, std::nullopt, 0, kMaxReadRows + 1);
    }
    const QJsonArray shaped = shapeRows(store, actor, *child, found, parseSelect(it.inner));
    QHash<QString, QJsonArray> byKey;
    for (size_t j = 0; j < found.size(); ++j) {
      QJsonArray& list = byKey[keyText(found[j].value(childKey))];
      if (list.size() < kMaxRows) list.append(shaped.at(qsizetype(j)));
    }
    for (size_t i = 0; i < rows.size(); ++i) {
      const QJsonValue k = rows[i].value(parentKey);
      const QJsonArray mine = k.isNull() || k.isUndefined() ? QJsonArray() : byKey.value(keyText(k));
      if (rel->many) out[i].insert(it.alias, mine);
      else out[i].insert(it.alias, mine.isEmpty() ? QJsonValue(QJsonValue::Null) : mine.first());
    }
  }
  QJsonArray result;
  for (QJsonObject& o : out) result.append(std::move(o));
  return result;
}

// Counts, before any embedded row is read, how many rows a read would give with its
// embeddings: the top rows are read first (one statement, at most kMaxRows of them), then one
// bounded COUNT per embedded table over the chain of joins from those rows down to it, so a
// read past kMaxReadRows is refused at once however slow the machine is. Children are counted
// without the per-parent limit, so the count is never below the rows the read gives. A select
// this cannot follow (an unknown table or relation) is left to the read to refuse.
class RowEstimate {
public:
  RowEstimate(Store& store, const Actor& actor) : store_(store), actor_(actor) {}

  // Throws 54001 when the `top` rows of `t` with what `items` embeds under them come to more
  // than `maxRows`. A select that embeds nothing costs no statement.
  void check(const TableInfo& t, const std::vector<QJsonObject>& top, const std::vector<SelectItem>& items, int maxRows) {
    maxRows_ = maxRows;
    total_ = qint64(top.size());
    if (total_ > maxRows_) throw tooMuchWork(QStringLiteral("more than %1 rows").arg(maxRows_));
    const bool embeds = std::any_of(items.begin(), items.end(), [](const SelectItem& it) { return it.embed; });
    if (!embeds || top.empty()) return;
    QStringList marks;
    std::vector<QJsonValue> ids;
    for (const QJsonObject& row : top) {
      marks << QStringLiteral("?");
      ids.push_back(row.value("id"));
    }
    Chain root{"(SELECT * FROM " + t.name + " WHERE id IN (" + marks.join(',') + ")) r0", ids, "r0", &t};
    walk(root, items);
  }

private:
  struct Chain {
    QString from;  // FROM ... JOIN ... up to this level
    std::vector<QJsonValue> args;
    QString alias;
    const TableInfo* table;
  };

  void add(const Chain& c) {
    const qint64 left = maxRows_ - total_;
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM %1 LIMIT %2)").arg(c.from).arg(left + 1);
    total_ += store_.db().scalar(sql, c.args).toInteger();
    if (total_ > maxRows_) throw tooMuchWork(QStringLiteral("more than %1 rows").arg(maxRows_));
  }

  void walk(const Chain& parent, const std::vector<SelectItem>& items) {
    for (const auto& it : items) {
      if (!it.embed) continue;
      const TableInfo* child = store_.table(it.name);
      const std::optional<Relation> rel = child ? relation(*parent.table, *child) : std::nullopt;
      if (!child || !rel) continue;
      const QString alias = QStringLiteral("e%1").arg(++aliases_);
      Chain c{parent.from, parent.args, alias, child};
      QString on = rel->many ? QStringLiteral("%1.%2 = %3.id").arg(alias, rel->fk, parent.alias)
                             : QStringLiteral("%1.id = %2.%3").arg(alias, parent.alias, rel->fk);
      Sql vis = visibility(*child, actor_);
      if (!vis.text.isEmpty()) {
        // The visibility rules name bare columns of the one table they guard.
        static const QRegularExpression bare(QStringLiteral("\\b(id|shop_id)\\b"));
        on += " AND " + QString(vis.text).replace(bare, alias + ".\\1");
        c.args.insert(c.args.end(), vis.args.begin(), vis.args.end());
      }
      c.from += " JOIN " + child->name + " " + alias + " ON " + on;
      add(c);
      walk(c, parseSelect(it.inner));
    }
  }

  Store& store_;
  const Actor& actor_;
  int maxRows_ = 0;
  qint64 total_ = 0;
  int aliases_ = 0;
};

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

int hexValue(const QByteArray& b, qsizetype at) {
  if (at + 4 > b.size()) return -1;
  bool ok = false;
  const int v = b.mid(at, 4).toInt(&ok, 16);
  return ok ? v : -1;
}

// What the hosted database refuses in a JSON body and Qt's parser would let through changed:
// bytes that are not UTF-8 (22021), \u0000, which no text column holds (22P05), and a
// surrogate escape without its pair, which Qt would turn into another character (22P02).
void checkJsonText(const QByteArray& body) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  (void)QString(utf8.decode(body));
  if (utf8.hasError())
    throw pgError(400, "22021", QStringLiteral("invalid byte sequence for encoding \"UTF8\""));
  auto broken = [](const char* detail) {
    return pgError(400, "22P02", QStringLiteral("invalid input syntax for type json"), QString::fromLatin1(detail));
  };
  bool inString = false;
  bool highPending = false;  // a high surrogate escape waits for its low half
  for (qsizetype i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (!inString) {
      if (c == '"') inString = true;
      continue;
    }
    if (c == '\\' && i + 1 < body.size()) {
      if (body[i + 1] == 'u') {
        const int u = hexValue(body, i + 2);
        if (u == 0) throw pgError(400, "22P05", QStringLiteral("unsupported Unicode escape sequence"),
                                  QStringLiteral("\\u0000 cannot be converted to text."));
        const bool high = u >= 0xD800 && u <= 0xDBFF, low = u >= 0xDC00 && u <= 0xDFFF;
        if (high && highPending) throw broken("Unicode high surrogate must not follow a high surrogate.");
        if (low && !highPending) throw broken("Unicode low surrogate must follow a high surrogate.");
        if (!low && !high && highPending) throw broken("Unicode low surrogate must follow a high surrogate.");
        highPending = high;
        i += 5;
        continue;
      }
      if (highPending) throw broken("Unicode low surrogate must follow a high surrogate.");
      ++i;
      continue;
    }
    if (highPending) throw broken("Unicode low surrogate must follow a high surrogate.");
    if (c == '"') inString = false;
  }
}

QJsonDocument parseBody(const QByteArray& body) {
  checkJsonText(body);
  QJsonParseError err{};
  QJsonDocument doc = QJsonDocument::fromJson(body.isEmpty() ? QByteArray("{}") : body, &err);
  if (err.error != QJsonParseError::NoError) throw pgError(400, "PGRST102", "Empty or invalid json");
  return doc;
}


}  // namespace

const TableInfo& Rest::tableOr404(const QString& name) const {
  const TableInfo* t = store_.table(name);
  if (!t) throw pgError(404, "42P01", QStringLiteral("relation \"public.%1\" does not exist").arg(name));
  return *t;
}

Reply Rest::get(const Actor& actor, const QString& table, const Params& params, const QString& prefer, bool single) {
  const TableInfo& t = tableOr404(table);
  std::lock_guard lock(store_.db().mutex());
  const auto items = parseSelect(param(params, "select"));
  checkEmbedding(items);
  const Sql where = whereOf(t, params);
  QJsonArray rows;
  {
    WorkBudget budget(store_.db(), kMaxReadSteps, kMaxReadRows);
    try {
      const std::vector<QJsonObject> top = topRows(store_, actor, t, where, orderOf(t, param(params, "order")),
                                                   intParam(params, "limit"), intParam(params, "offset"));
      RowEstimate(store_, actor).check(t, top, items, kMaxReadRows);
      rows = shapeRows(store_, actor, t, top, items);
    } catch (const DbError&) {
      if (budget.rowsExhausted()) throw tooMuchWork(QStringLiteral("more than %1 rows").arg(kMaxReadRows));
      if (budget.exhausted()) throw tooMuchWork(QStringLiteral("it reads too much of the database"));
      throw;
    }
  }
  const qint64 off = intParam(params, "offset").value_or(0);
  const qint64 n = rows.size();
  std::optional<qint64> total;
  if (prefersCount(prefer)) {
    // Counting is bounded like the read itself.
    WorkBudget budget(store_.db(), kMaxReadSteps, kMaxReadRows);
    try {
      total = countVisible(store_, actor, t, where);
    } catch (const DbError&) {
      if (budget.exhausted()) throw tooMuchWork(QStringLiteral("counting reads too much of the database"));
      throw;
    }
  }
  // As the hosted data API: "first-last/total", "*" for the range when nothing is in it
  // (or the total is 0), "*" for an unknown total; 206 for a part of the rows, 416 for an
  // offset past the end.
  int status = 200;
  if (total) {
    if (off > *total)
      throw pgError(416, "PGRST103", "Requested range not satisfiable",
                    QStringLiteral("An offset of %1 was requested, but there are only %2 rows.").arg(off).arg(*total));
    if (n < *total) status = 206;
  }
  const QString range = n > 0 && total != qint64(0) ? QStringLiteral("%1-%2").arg(off).arg(off + n - 1) : QStringLiteral("*");
  Reply r = single ? singleObject(status, rows) : jsonReply(status, rows);
  r.headers.push_back({"Content-Range", (range + "/" + (total ? QString::number(*total) : QStringLiteral("*"))).toStdString()});
  return r;
}

// The Content-Range of a write: "*/<rows written>" when a count was asked for.
static void writeRange(Reply& r, const QString& prefer, qsizetype written) {
  r.headers.push_back({"Content-Range", prefersCount(prefer) ? "*/" + std::to_string(written) : std::string("*/*")});
}

Reply Rest::written(int status, int statusWithoutBody, const QJsonArray& rows, const QString& prefer, bool single) {
  Reply r;
  if (prefer.contains("return=representation")) r = single ? singleObject(status, rows) : jsonReply(status, rows);
  else r.status = statusWithoutBody;
  writeRange(r, prefer, rows.size());
  return r;
}

void Rest::checkWrite(const Actor& a, const TableInfo& t, const std::optional<QJsonObject>& before,
                      const std::optional<QJsonObject>& after, const QJsonObject& changes) {
  ls::checkWrite(store_, a, t, before, after, changes);
}

Reply Rest::post(const Actor& actor, const QString& table, const Params& params, const QByteArray& body,
                 const QString& prefer, bool single) {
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
          const QJsonObject after = store_.updateRow(t, id, row);
          applyAccountEffects(store_, t, before, after);
          out.append(after);
        } else {
          checkWrite(actor, t, std::nullopt, row, row);
          out.append(store_.insertRow(t, row));
        }
      }
      if (single && out.size() != 1) throw notSingular(out.size());  // and nothing is kept
    });
  } catch (const DbError& e) {
    throw pgErrorFromDb(e, t.name);
  }
  return written(201, 201, out, prefer, single);
}

std::vector<QString> Rest::matchingIds(const Actor& actor, const TableInfo& t, const Params& params) {
  const Sql where = whereOf(t, params);
  if (where.text.isEmpty()) throw pgError(400, "21000", "UPDATE and DELETE require a WHERE clause");
  // Only rows the caller sees can match: another shop's row is never "found", so the answer
  // tells nothing about it.
  const Sql vis = visibility(t, actor);
  QString sql = "SELECT id FROM " + t.name + " WHERE (" + where.text + ")";
  std::vector<QJsonValue> args = where.args;
  if (!vis.text.isEmpty()) {
    sql += " AND " + vis.text;
    args.insert(args.end(), vis.args.begin(), vis.args.end());
  }
  std::vector<QString> ids;
  for (const auto& row : store_.db().all(sql, args)) ids.push_back(row["id"].toString());
  return ids;
}

Reply Rest::patch(const Actor& actor, const QString& table, const Params& params, const QByteArray& body,
                  const QString& prefer, bool single) {
  const TableInfo& t = tableOr404(table);
  const QJsonDocument doc = parseBody(body);
  if (!doc.isObject()) throw pgError(400, "PGRST102", "Empty or invalid json");
  const QJsonObject values = doc.object();
  std::lock_guard lock(store_.db().mutex());
  QJsonArray out;
  try {
    store_.db().transaction([&] {
      for (auto it = values.begin(); it != values.end(); ++it) store_.coerce(t, it.key(), it.value());
      for (const QString& id : matchingIds(actor, t, params)) {
        auto before = store_.getRow(t, id);
        QJsonObject merged = *before;
        for (auto it = values.begin(); it != values.end(); ++it)
          if (it.key() != "id") merged[it.key()] = it.value();
        checkWrite(actor, t, before, merged, values);
        const QJsonObject after = store_.updateRow(t, id, values);
        applyAccountEffects(store_, t, before, after);
        out.append(after);
      }
      if (single && out.size() != 1) throw notSingular(out.size());
    });
  } catch (const DbError& e) {
    throw pgErrorFromDb(e, t.name);
  }
  return written(200, 204, out, prefer, single);
}

Reply Rest::remove(const Actor& actor, const QString& table, const Params& params, const QString& prefer, bool single) {
  const TableInfo& t = tableOr404(table);
  std::lock_guard lock(store_.db().mutex());
  QJsonArray out;
  try {
    store_.db().transaction([&] {
      for (const QString& id : matchingIds(actor, t, params)) {
        auto before = store_.getRow(t, id);
        checkWrite(actor, t, before, std::nullopt, {});
        store_.deleteRow(t, id);
        applyAccountEffects(store_, t, before, std::nullopt);
        out.append(*before);
      }
      if (single && out.size() != 1) throw notSingular(out.size());
    });
  } catch (const DbError& e) {
    throw pgErrorFromDb(e, t.name);
  }
  return written(200, 204, out, prefer, single);
}

}  // namespace zanvo::ls
