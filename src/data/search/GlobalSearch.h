#pragma once
// The query behind the global search: for one typed text, up to five hits each among the
// current shop's products, customers, sales receipts and vendors in the local database,
// each with the texts of its result row and the location a tap opens. Reads only.
#include "platform/db/LocalStore.h"
#include "platform/state/State.h"

#include <QString>
#include <optional>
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

// Keyed by the query exactly as typed (untrimmed). Runs on the store's read worker (a store
// in memory: at once), so the first value comes on a later event-loop turn. Watches the current shop; a result is
// computed once and again only when the shop changes, and is let go (with its key) once no
// sheet follows it, so typing many searches keeps one.
extern const state::Family<QString, state::StreamProvider<std::vector<SearchHit>>> globalSearchProvider;

}  // namespace zanvo
