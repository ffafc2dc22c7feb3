#include "data/search/GlobalSearch.h"

#include "core/sale/Money.h"
#include "core/search/SearchMatch.h"
#include "data/shared/Session.h"
#include "data/shared/Store.h"
#include "platform/db/Statement.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <tuple>

namespace zanvo {

namespace {

// Whole number, halves away from zero, as plain digits.
QString wholeNumber(double v) { return QString::number(qint64(std::llround(v))); }

QString joinPresent(const QStringList& parts) {
  QStringList kept;
  for (const QString& p : parts)
    if (!p.isEmpty()) kept << p;
  return kept.join(QStringLiteral(" \u00b7 "));
}

bool allAsciiDigits(const QString& q) {
  static const QRegularExpression digits(QStringLiteral("^[0-9]+\\z"));
  return digits.match(q).hasMatch();
}

// The five first matches by name come from the device-only index of live products by name
// (kProductSearchIndexSql): in name order, so a query that many products match stops after the
// fifth, and what it reads is the index alone (name, brand, barcode). The stock is summed for
// those five only. SQLite's lower() and LIKE fold only ASCII letters, so comparing the stored
// text with the lower-cased patterns finds what lower(text) did, without a lower-cased copy
// of every name; NOCASE orders as lower() did.
const char* kProductsSql =
    "SELECT p.id, p.name, p.brand,"
    " (SELECT SUM(v.stock_quantity) FROM product_variants v"
    "   WHERE v.product_id = p.id AND v.deleted_at IS NULL) AS stock"
    " FROM (SELECT rowid AS r, name AS n FROM products INDEXED BY products_shop_id_live_name"
    "   WHERE shop_id = ? AND is_active = 1 AND deleted_at IS NULL"
    "    AND (name LIKE ? ESCAPE '\\' OR name LIKE ? ESCAPE '\\'"
    "     OR brand LIKE ? ESCAPE '\\' OR barcode LIKE ? ESCAPE '\\')"
    "   ORDER BY name COLLATE NOCASE ASC LIMIT 5) AS hit"
    " CROSS JOIN products p ON p.rowid = hit.r"
    " ORDER BY hit.n COLLATE NOCASE ASC";

// The same five through the words table: the distinct products holding a word in the range
// (read from the word index alone), each fetched by id and tested as above, then ordered as the
// name index orders its entries (name without case, brand, barcode, row), so the five and
// their order are those the walk above finds.
const char* kProductsByWordSql =
    "SELECT p.id, p.name, p.brand,"
    " (SELECT SUM(v.stock_quantity) FROM product_variants v"
    "   WHERE v.product_id = p.id AND v.deleted_at IS NULL) AS stock"
    " FROM (SELECT q.rowid AS r, q.name AS n"
    "   FROM (SELECT DISTINCT product_id AS pid FROM product_search_words INDEXED BY product_search_words_word"
    "     WHERE word >= ? AND word < ?) AS c"
    "   CROSS JOIN products q ON q.id = c.pid"
    "   WHERE q.shop_id = ? AND q.is_active = 1 AND q.deleted_at IS NULL"
    "    AND (q.name LIKE ? ESCAPE '\\' OR q.name LIKE ? ESCAPE '\\'"
    "     OR q.brand LIKE ? ESCAPE '\\' OR q.barcode LIKE ? ESCAPE '\\')"
    "   ORDER BY q.name COLLATE NOCASE ASC, q.brand ASC, q.barcode ASC, q.rowid ASC LIMIT 5) AS hit"
    " CROSS JOIN products p ON p.rowid = hit.r"
    " ORDER BY hit.n COLLATE NOCASE ASC";

// How many words (at most one past the limit) fall in the range.
const char* kProductWordCountSql =
    "SELECT count(*) AS n FROM (SELECT 1 FROM product_search_words INDEXED BY product_search_words_word"
    " WHERE word >= ? AND word < ? LIMIT ?)";

// The words of the rows `source` gives (columns id and t): t split at spaces (json_quote escapes
// no space, so each space of its output becomes a break between two JSON strings), ASCII letters
// lower-cased as LIKE folds them, empty words left out. A word met twice is written once.
QString wordsOf(const QString& source) {
  return QStringLiteral("SELECT f.id, lower(w.value) FROM (") + source +
         QStringLiteral(
             ") AS f, json_each('[' || replace(json_quote(f.t), ' ', '\",\"') || ']') AS w"
             " WHERE w.value <> ''");
}

// Name, brand and barcode joined by spaces: their words are the words of the three, split once.
QString textsOf(const QString& row) {
  return QStringLiteral("coalesce(%1name, '') || ' ' || coalesce(%1brand, '') || ' ' || coalesce(%1barcode, '')")
      .arg(row);
}

QString wordsOfRow(const char* row) {
  const QString r = QString::fromLatin1(row);
  return wordsOf(QStringLiteral("SELECT %1.id AS id, ").arg(r) + textsOf(r + QLatin1Char('.')) +
                 QStringLiteral(" AS t"));
}

// The triggers' names: a file lacking one of them has its words made again. A change of what a
// word is must rename them, so files made before it are rebuilt. The insert trigger's earlier
// name wrote the words of downloaded rows one by one.
const char* const kWordTriggers[] = {"product_search_words_added", "product_search_words_update",
                                     "product_search_words_delete"};
const char* const kRetiredWordTriggers[] = {"product_search_words_insert"};

// Rows of words an insert of a downloaded batch's words writes at once.
constexpr std::size_t kWordRowsPerStatement = 64;

// The words of a download's batch of products, live ones only: their texts read lower-cased
// as the triggers' words are, split at spaces here rather than through JSON in SQL (a large
// first sync's products spent more on that split than on being written), and stored in word
// order, so the word index is written page after page.
void writeBatchWords(SqlExecutor& tx, const QString& batch, const QVariantList& values) {
  const QString select = QStringLiteral("SELECT p.id AS id, lower(") + textsOf(QStringLiteral("p.")) +
                         QStringLiteral(") AS t FROM ") + batch +
                         QStringLiteral(
                             " AS b CROSS JOIN products p ON p.id = b.id WHERE p.is_active = 1 "
                             "AND p.deleted_at IS NULL");
  // In the order of the b-tree that takes the most pages: the word index when it is there, else
  // (a first sync builds that index at its end) the table itself, keyed by product.
  const bool byWord = tx.getOptional(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = "
                                                    "'product_search_words_word'"))
                          .has_value();
  sqlite3* const db = tx.connection();
  if (!db) {
    std::vector<std::pair<QString, QString>> words;  // (product, word)
    for (const Row& r : tx.getAll(select, values)) {
      const QString id = r.text("id");
      for (const QString& w : r.text("t").split(QLatin1Char(' '), Qt::SkipEmptyParts)) words.emplace_back(id, w);
    }
    if (byWord)
      std::sort(words.begin(), words.end(),
                [](const auto& a, const auto& b) { return std::tie(a.second, a.first) < std::tie(b.second, b.first); });
    else
      std::sort(words.begin(), words.end());
    for (const auto& [id, word] : words)
      tx.execute(QStringLiteral("INSERT OR IGNORE INTO product_search_words(product_id, word) VALUES (?, ?)"),
                 {id, word});
    return;
  }
  // On the connection itself, as UTF-8 throughout: read, split at spaces (a byte no other
  // character's UTF-8 holds), sorted as SQLite compares texts, and written many rows to a
  // statement. Through QString and QVariant, the words cost a large first sync as much
  // as writing its products.
  std::string bytes;  // every id and word, one after another
  struct Word {
    std::uint32_t id, idSize, at, size;
  };
  std::vector<Word> words;
  {
    sqlstep::Prepared read(db, select);
    read.bind(values);
    while (read.step()) {
      sqlite3_stmt* const st = read.get();
      const auto id = std::uint32_t(bytes.size());
      const auto idSize = std::uint32_t(sqlite3_column_bytes(st, 0));
      bytes.append(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), idSize);
      const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
      const int n = sqlite3_column_bytes(st, 1);
      for (int i = 0; i < n;) {
        int j = i;
        while (j < n && t[j] != ' ') ++j;
        if (j > i) {
          words.push_back({id, idSize, std::uint32_t(bytes.size()), std::uint32_t(j - i)});
          bytes.append(t + i, size_t(j - i));
        }
        i = j + 1;
      }
    }
  }
  const auto view = [&bytes](std::uint32_t at, std::uint32_t size) { return std::string_view(bytes).substr(at, size); };
  const auto idOf = [&](const Word& w) { return view(w.id, w.idSize); };
  const auto wordOf = [&](const Word& w) { return view(w.at, w.size); };
  if (byWord)
    std::sort(words.begin(), words.end(), [&](const Word& a, const Word& b) {
      return std::pair(wordOf(a), idOf(a)) < std::pair(wordOf(b), idOf(b));
    });
  else
    std::sort(words.begin(), words.end(), [&](const Word& a, const Word& b) {
      return std::pair(idOf(a), wordOf(a)) < std::pair(idOf(b), wordOf(b));
    });
  // A statement stepped once per word cost a large first sync about twice what one of many
  // rows does. The full ones share one prepared statement, the rest go in one of their own. A
  // word a product holds twice is written once: the insert ignores it, within one statement too.
  const std::size_t perStatement = std::clamp<std::size_t>(
      std::size_t(sqlite3_limit(db, SQLITE_LIMIT_VARIABLE_NUMBER, -1)) / 2, 1, kWordRowsPerStatement);
  const auto insertOf = [db](std::size_t rows) {
    QString sql = QStringLiteral("INSERT OR IGNORE INTO product_search_words(product_id, word) VALUES (?, ?)");
    for (std::size_t i = 1; i < rows; ++i) sql += QStringLiteral(", (?, ?)");
    return sqlstep::Prepared(db, sql);
  };
  const auto write = [&](sqlstep::Prepared& insert, std::size_t first, std::size_t rows) {
    sqlite3_stmt* const st = insert.get();
    for (std::size_t i = 0; i < rows; ++i) {
      const Word& w = words[first + i];
      const int at = int(2 * i);
      if (const int rc = sqlite3_bind_text(st, at + 1, bytes.data() + w.id, int(w.idSize), SQLITE_STATIC);
          rc != SQLITE_OK)
        insert.fail(rc);
      if (const int rc = sqlite3_bind_text(st, at + 2, bytes.data() + w.at, int(w.size), SQLITE_STATIC);
          rc != SQLITE_OK)
        insert.fail(rc);
    }
    insert.run();
  };
  std::size_t first = 0;
  if (words.size() >= perStatement) {
    sqlstep::Prepared full = insertOf(perStatement);
    for (; words.size() - first >= perStatement; first += perStatement) {
      write(full, first, perStatement);
    }
  }
  if (first < words.size()) {
    sqlstep::Prepared rest = insertOf(words.size() - first);
    write(rest, first, words.size() - first);
  }
}

// The display name is worked out once in the inner select so the filter and the row agree;
// the balance is read for the five shown only, not for every match.
const char* kCustomersSql =
    "SELECT hit.id AS id, hit.display_name AS display_name, hit.phone AS phone,"
    " (SELECT ca.current_balance FROM credit_accounts ca"
    "   WHERE ca.shop_id = hit.shop_id AND ca.counterparty_id = hit.id AND ca.counterparty_type = 'customer'"
    "   LIMIT 1) AS balance"
    " FROM (SELECT id, shop_id, name, display_name, phone FROM ("
    "  SELECT c.id, c.shop_id, c.name, c.phone,"
    "   CASE WHEN c.customer_type = 'shop' AND TRIM(COALESCE(c.business_name, '')) <> ''"
    "    THEN TRIM(c.business_name) || ' (' || c.name || ')' ELSE c.name END AS display_name"
    "  FROM customers c"
    "  WHERE c.shop_id = ? AND c.deleted_at IS NULL)"
    "  WHERE display_name LIKE ? ESCAPE '\\' OR display_name LIKE ? ESCAPE '\\'"
    "   OR phone LIKE ? ESCAPE '\\'"
    "  ORDER BY lower(name) ASC LIMIT 5) AS hit"
    " ORDER BY lower(hit.name) ASC";

// The receipts whose number's digits start with the query are the numbers in a few ranges
// (12: 12, 120-129, 1200-1299, ...), handed over as a JSON list of [first, last] pairs; each
// range is read from the device-only index of receipt numbers with their sale time, so the
// newest five are picked from the index pages and only those five rows are read.
const char* kReceiptsSql =
    "SELECT s.id, s.receipt_number, s.total_amount, s.sold_at"
    " FROM (SELECT x.rowid AS r, x.sold_at AS t FROM json_each(?) AS span"
    "   CROSS JOIN sales x INDEXED BY sales_shop_id_receipt_number_sold_at"
    "   WHERE x.shop_id = ? AND x.receipt_number >= json_extract(span.value, '$[0]')"
    "    AND x.receipt_number <= json_extract(span.value, '$[1]')"
    "   ORDER BY x.sold_at DESC LIMIT 5) AS hit"
    " CROSS JOIN sales s ON s.rowid = hit.r"
    " ORDER BY hit.t DESC";

const char* kVendorsSql =
    "SELECT id, name, phone FROM vendors"
    " WHERE shop_id = ? AND deleted_at IS NULL"
    "  AND (name LIKE ? ESCAPE '\\' OR name LIKE ? ESCAPE '\\' OR phone LIKE ? ESCAPE '\\')"
    " ORDER BY lower(name) ASC LIMIT 5";

}  // namespace

QString receiptNumberRanges(const QString& digits) {
  // A number is written without leading zeros, so "01" starts none; past the largest number
  // nothing can start with the digits.
  bool ok = false;
  const qint64 first = digits.toLongLong(&ok);
  if (!ok || digits.startsWith(QLatin1Char('0')) || first < 0) return QStringLiteral("[]");
  constexpr qint64 kMax = std::numeric_limits<qint64>::max();
  QStringList spans;
  qint64 lo = first, hi = first;
  while (true) {
    spans << QStringLiteral("[%1,%2]").arg(lo).arg(hi);
    if (lo > kMax / 10) break;
    lo *= 10;
    hi = hi > (kMax - 9) / 10 ? kMax : hi * 10 + 9;
  }
  return QLatin1Char('[') + spans.join(QLatin1Char(',')) + QLatin1Char(']');
}

QString globalSearchReceiptsSql() { return QString::fromLatin1(kReceiptsSql); }

// Partial (numbered sales only), so that only a statement bounding the number can take it: the
// other statements over sales keep the plans they had, with or without table statistics.
const char* const kReceiptNumberIndexSql =
    "CREATE INDEX IF NOT EXISTS sales_shop_id_receipt_number_sold_at ON sales"
    " (shop_id, receipt_number, sold_at) WHERE receipt_number IS NOT NULL";

const char* const kProductSearchIndexSql =
    "CREATE INDEX IF NOT EXISTS products_shop_id_live_name ON products"
    " (shop_id, name COLLATE NOCASE, brand, barcode) WHERE is_active = 1 AND deleted_at IS NULL";

QString globalSearchProductsSql() { return QString::fromLatin1(kProductsSql); }

QString globalSearchProductsByWordSql() { return QString::fromLatin1(kProductsByWordSql); }

QString globalSearchProductWordCountSql() { return QString::fromLatin1(kProductWordCountSql); }

QStringList productSearchWordStatements() {
  QStringList names;
  for (const char* t : kWordTriggers) names << QStringLiteral("'") + QLatin1String(t) + QStringLiteral("'");
  const QString missingTrigger =
      QStringLiteral("(SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND name IN (") +
      names.join(QStringLiteral(", ")) + QStringLiteral(")) < 3");
  const QString live = QStringLiteral("is_active = 1 AND deleted_at IS NULL");
  const QString insertNew = QStringLiteral("INSERT OR IGNORE INTO product_search_words(product_id, word) ") +
                            wordsOfRow("NEW") + QStringLiteral(" AND NEW.is_active = 1 AND NEW.deleted_at IS NULL;");
  return {
      QStringLiteral("CREATE TABLE IF NOT EXISTS product_search_words (product_id TEXT NOT NULL, word TEXT NOT NULL,"
                     " PRIMARY KEY (product_id, word)) WITHOUT ROWID"),
      QStringLiteral("CREATE INDEX IF NOT EXISTS product_search_words_word ON product_search_words (word)"),
      // Without the triggers the words may be behind the products: made again from them.
      QStringLiteral("DELETE FROM product_search_words WHERE ") + missingTrigger,
      QStringLiteral("INSERT OR IGNORE INTO product_search_words(product_id, word) ") +
          wordsOf(QStringLiteral("SELECT id, ") + textsOf(QString()) + QStringLiteral(" AS t FROM products WHERE ") +
                  live) +
          QStringLiteral(" AND ") + missingTrigger,
      // An INSERT OR REPLACE (a downloaded row) takes the held row away without a delete
      // trigger: its words go here, before the new row's are written.
      QStringLiteral("CREATE TABLE IF NOT EXISTS ") + QLatin1String(kDownloadBatchTable) +
          QStringLiteral(" (name TEXT PRIMARY KEY) WITHOUT ROWID"),
      QStringLiteral("DROP TRIGGER IF EXISTS ") + QLatin1String(kRetiredWordTriggers[0]),
      // A downloaded batch of products has its words written after it (productSearchWordBatchWork).
      QStringLiteral("CREATE TRIGGER IF NOT EXISTS product_search_words_added AFTER INSERT ON products"
                     " WHEN NOT EXISTS (SELECT 1 FROM ") +
          QLatin1String(kDownloadBatchTable) +
          QStringLiteral(" WHERE name = 'products') BEGIN"
                         " DELETE FROM product_search_words WHERE product_id = NEW.id; ") +
          insertNew + QStringLiteral(" END"),
      QStringLiteral("CREATE TRIGGER IF NOT EXISTS product_search_words_update"
                     " AFTER UPDATE OF id, name, brand, barcode, is_active, deleted_at ON products BEGIN"
                     " DELETE FROM product_search_words WHERE product_id = OLD.id; ") +
          insertNew + QStringLiteral(" END"),
      QStringLiteral("CREATE TRIGGER IF NOT EXISTS product_search_words_delete AFTER DELETE ON products BEGIN"
                     " DELETE FROM product_search_words WHERE product_id = OLD.id; END"),
  };
}

Schema::BatchWork productSearchWordBatchWork() {
  // The held words of the batch's rows go first: a replaced row took its own away unseen, and a
  // row now deleted or not live keeps none.
  return {QStringLiteral("products"),
          {},
          {QStringLiteral("DELETE FROM product_search_words WHERE product_id IN {batch}")},
          writeBatchWords};
}

namespace {

// The range of the words starting with `word` (already lower-cased), in code point (UTF-8 byte)
// order: up to the first text after every text starting with it, its last code point one higher,
// skipping the surrogates; the highest code point is dropped and the one before it raised (a
// wider range, still checked row by row). None for a word with a lone surrogate (it has no
// UTF-8 form to compare with) or nothing left to raise.
std::optional<std::pair<QString, QString>> wordRange(const QString& word) {
  if (word.isEmpty()) return std::nullopt;
  for (qsizetype i = 0; i < word.size(); ++i) {
    const QChar c = word.at(i);
    if (c.isHighSurrogate() && i + 1 < word.size() && word.at(i + 1).isLowSurrogate())
      ++i;
    else if (c.isSurrogate())
      return std::nullopt;
  }
  auto points = word.toUcs4();
  while (!points.isEmpty() && points.back() >= 0x10FFFF) points.removeLast();
  if (points.isEmpty()) return std::nullopt;
  auto& last = points.back();
  last = last == 0xD7FF ? 0xE000 : last + 1;
  std::u32string upper(points.begin(), points.end());
  return std::pair{word, QString::fromUcs4(upper.data(), qsizetype(upper.size()))};
}

}  // namespace

std::optional<std::pair<QString, QString>> productSearchWordRange(const QString& query) {
  // Lower-cased as the LIKE patterns are, so a word the patterns meet lies in the range.
  QString first = query.trimmed().toLower();
  const qsizetype space = first.indexOf(QLatin1Char(' '));
  if (space >= 0) first.truncate(space);
  return wordRange(first);
}

std::vector<std::pair<QString, QString>> productSearchWordRanges(const QString& query) {
  std::vector<std::pair<QString, QString>> out;
  for (const QString& word : query.trimmed().toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts))
    if (auto range = wordRange(word)) out.push_back(std::move(*range));
  return out;
}

std::vector<SearchHit> searchLocalData(SqlExecutor& db, const std::optional<QString>& shopId, const QString& query) {
  const QString q = query.trimmed();
  if (q.size() < kGlobalSearchMinChars || !shopId) return {};
  const QString& shop = *shopId;
  const QString p = prefixLike(q);
  const QStringList w = wordPrefixLikes(q);
  std::vector<SearchHit> hits;

  // A text few names hold is looked up among the words; the walk along the names would read
  // every one of them before giving up. Every word of the text starts a word of each product it
  // finds, so the rarest of them bounds the products to test: "product 12" in a shop of
  // "Product N" names is looked up by "12", not by the word every name holds.
  std::optional<std::pair<QString, QString>> range;
  qint64 fewest = kProductSearchWordLimit + 1;
  for (auto& candidate : productSearchWordRanges(q)) {
    const qint64 n = db.getAll(globalSearchProductWordCountSql(), {candidate.first, candidate.second, fewest})
                         .front()
                         .integer(QStringLiteral("n"));
    if (n < fewest) {
      fewest = n;
      range = std::move(candidate);
    }
  }
  const bool byWord = range.has_value();
  const Rows products = byWord ? db.getAll(QString::fromLatin1(kProductsByWordSql),
                                           {range->first, range->second, shop, w[0], w[1], w[0], p})
                               : db.getAll(QString::fromLatin1(kProductsSql), {shop, w[0], w[1], w[0], p});
  for (const Row& r : products) {
    const QString brand = r.text(QStringLiteral("brand")).trimmed();
    const auto stock = r.realOrNull(QStringLiteral("stock"));
    hits.push_back({SearchHitKind::product, r.text(QStringLiteral("name")),
                    joinPresent({brand, stock ? wholeNumber(*stock) + QStringLiteral(" in stock") : QString()}),
                    QStringLiteral("/stock/") + r.text(QStringLiteral("id")) + QStringLiteral("/edit")});
  }

  for (const Row& r : db.getAll(QString::fromLatin1(kCustomersSql), {shop, w[0], w[1], p})) {
    // Settled in whole paisa: a balance paid off to the paisa may be stored a hair above 0.
    const qint64 owed = toPaisa(r.realOrNull(QStringLiteral("balance")).value_or(0));
    hits.push_back(
        {SearchHitKind::customer, r.text(QStringLiteral("display_name")),
         joinPresent({r.text(QStringLiteral("phone")),
                      owed > 0 ? QStringLiteral("Udhari: ") + QString::number((owed + 50) / 100) : QString()}),
         QStringLiteral("/udhari/") + r.text(QStringLiteral("id"))});
  }

  if (allAsciiDigits(q)) {
    for (const Row& r : db.getAll(QString::fromLatin1(kReceiptsSql), {receiptNumberRanges(q), shop})) {
      const auto number = r.integerOrNull(QStringLiteral("receipt_number"));
      const QString soldAt = r.text(QStringLiteral("sold_at"));
      hits.push_back({SearchHitKind::receipt,
                      QStringLiteral("Receipt #") + (number ? QString::number(*number) : QString()),
                      wholeNumber(r.realOrNull(QStringLiteral("total_amount")).value_or(0)) +
                          QStringLiteral(" \u00b7 ") + soldAt.section(QLatin1Char('T'), 0, 0),
                      QStringLiteral("/sale/") + r.text(QStringLiteral("id")) + QStringLiteral("/detail")});
    }
  }

  for (const Row& r : db.getAll(QString::fromLatin1(kVendorsSql), {shop, w[0], w[1], p})) {
    hits.push_back({SearchHitKind::vendor, r.text(QStringLiteral("name")), r.text(QStringLiteral("phone")),
                    QStringLiteral("/vendors")});
  }
  return hits;
}

const state::Family<QString, state::StreamProvider<std::vector<SearchHit>>> globalSearchProvider{
    "globalSearchProvider", [](const QString& query) {
      return state::StreamProvider<std::vector<SearchHit>>{
          "globalSearchProvider(" + query + ")",
          [query](state::Ref& ref, state::StreamSink<std::vector<SearchHit>> sink) {
            // Too short: neither the shop nor the database is read.
            if (query.trimmed().size() < kGlobalSearchMinChars) {
              sink.data({});
              return;
            }
            const auto shop = watchShopId(ref);
            if (!shop) {
              sink.data({});
              return;
            }
            // On the store's read worker: the sheet's typing never waits for the statements.
            // The result is computed once per build (no table is watched); a newer text is
            // another member, and the one it replaces is released, so its late answer is
            // dropped rather than shown.
            struct Answer {
              std::vector<SearchHit> hits;
              std::exception_ptr error;
              QString errorText;
            };
            const QString shopId = *shop;
            liveWorkerQueryRaw(
                ref, {},
                [sink, shopId, query]() {
                  auto answer = std::make_shared<Answer>();
                  return WorkerRun{[answer, shopId, query](SqlExecutor& db) {
                                     try {
                                       answer->hits = searchLocalData(db, shopId, query);
                                     } catch (const std::exception& e) {
                                       // The sheet shows the failure; nothing is reported from here.
                                       answer->error = std::current_exception();
                                       answer->errorText = QString::fromUtf8(e.what());
                                     }
                                   },
                                   [sink, answer]() {
                                     if (answer->error)
                                       sink.error(answer->error, answer->errorText);
                                     else
                                       sink.data(std::move(answer->hits));
                                   }};
                },
                [sink](std::exception_ptr e, const QString& text) { sink.error(e, text); });
          }};
    }};

}  // namespace zanvo
