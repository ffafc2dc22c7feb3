#pragma once
// The query behind the global search: for one typed text, up to five hits each among the
// current shop's products, customers, sales receipts and vendors in the local database,
// each with the texts of its result row and the location a tap opens. Reads only.
#include "platform/db/LocalStore.h"
#include "platform/state/State.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace zanvo {

enum class SearchHitKind { product, customer, receipt, vendor };

struct SearchHit {
  SearchHitKind kind = SearchHitKind::product;
  QString title;     // empty when the row's value is NULL
  QString subtitle;  // empty: no second line
  QString route;     // pushed when the hit is tapped
  bool operator==(const SearchHit&) const = default;
};

// The shortest trimmed query that is searched.
inline constexpr int kGlobalSearchMinChars = 2;
// Hits of each kind at most.
inline constexpr int kGlobalSearchPerKind = 5;

// Runs the four statements for `query` in the shop's data, in the order products,
// customers, receipts (only for an all-digit query) and vendors. A query shorter than two
// characters after trimming, or no shop, gives no hits and runs no statement. A failing
// statement throws.
std::vector<SearchHit> searchLocalData(SqlExecutor& db, const std::optional<QString>& shopId, const QString& query);

// The device-only index the product statement reads (live products of a shop by name, with
// brand and barcode); a statement of the local schema, made when a file is opened.
extern const char* const kProductSearchIndexSql;
// The products' statement (shop, two name patterns, brand pattern, barcode pattern), for the
// plan checks.
QString globalSearchProductsSql();

// The ranges of receipt numbers whose decimal digits start with `digits` (ASCII digits), as
// the JSON list of [first, last] pairs the receipts' statement takes: "12" gives 12, 120-129,
// 1200-1299 and so on up to the largest number; "[]" when no number can start so.
QString receiptNumberRanges(const QString& digits);
// The device-only index the receipts' statement reads: each numbered sale's number and time by
// shop; a statement of the local schema, made when a file is opened.
extern const char* const kReceiptNumberIndexSql;
// The receipts' statement (the ranges, then the shop), for the plan checks.
QString globalSearchReceiptsSql();

// The device-only table of the words of every live product (its name, brand and barcode split
// at spaces, ASCII letters lower-cased, as LIKE compares them), by product id, and the triggers
// on products that keep it. Statements of the local schema, each safe at every open: when the
// triggers are missing (a file from before them, or one whose triggers a clear dropped) the
// words are made again from the products first. Never uploaded.
QStringList productSearchWordStatements();
// The words of a downloaded batch of products, written once the batch is (its rows skip the
// insert trigger meanwhile).
Schema::BatchWork productSearchWordBatchWork();
// The bounds of the words a product matching `query` must hold one of: every word from the
// first (inclusive) to the second (exclusive) starts with the query's first part (up to a
// space), lower-cased. None when the query gives no such range (then every name is read).
std::optional<std::pair<QString, QString>> productSearchWordRange(const QString& query);
// The same for each of the query's parts between spaces, in order: a matching product holds a
// word in each of these ranges (a part with no range is left out).
std::vector<std::pair<QString, QString>> productSearchWordRanges(const QString& query);
// The products' statement over the products holding a word in the range (the range, then the
// five arguments of globalSearchProductsSql()): the same products in the same order, for the
// plan checks.
QString globalSearchProductsByWordSql();
// How many words (at most the limit given) lie in a range (first, second, limit): run for each
// part of the text to find its rarest.
QString globalSearchProductWordCountSql();
// Up to this many words in the rarest range, the products are read through them (a few
// milliseconds at most); above it every part of the text is common, and the walk along the
// index by name is taken.
inline constexpr int kProductSearchWordLimit = 2048;

// Keyed by the query exactly as typed (untrimmed). Runs on the store's read worker (a store
// in memory: at once), so the first value comes on a later event-loop turn. Watches the current shop; a result is
// computed once and again only when the shop changes, and is let go (with its key) once no
// sheet follows it, so typing many searches keeps one.
extern const state::Family<QString, state::StreamProvider<std::vector<SearchHit>>> globalSearchProvider;

}  // namespace zanvo
