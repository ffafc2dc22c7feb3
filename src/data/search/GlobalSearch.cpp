#include "data/search/GlobalSearch.h"

#include "core/sale/Money.h"
#include "core/search/SearchMatch.h"
#include "data/store/Store.h"
#include "data/session/Session.h"

#include <QRegularExpression>
#include <cmath>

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

const char* kReceiptsSql =
    "SELECT id, receipt_number, total_amount, sold_at FROM sales"
    " WHERE shop_id = ? AND CAST(receipt_number AS TEXT) LIKE ? ESCAPE '\\'"
    " ORDER BY sold_at DESC LIMIT 5";

const char* kVendorsSql =
    "SELECT id, name, phone FROM vendors"
    " WHERE shop_id = ? AND deleted_at IS NULL"
    "  AND (name LIKE ? ESCAPE '\\' OR name LIKE ? ESCAPE '\\' OR phone LIKE ? ESCAPE '\\')"
    " ORDER BY lower(name) ASC LIMIT 5";

}  // namespace

const char* const kProductSearchIndexSql =
    "CREATE INDEX IF NOT EXISTS products_shop_id_live_name ON products"
    " (shop_id, name COLLATE NOCASE, brand, barcode) WHERE is_active = 1 AND deleted_at IS NULL";

QString globalSearchProductsSql() { return QString::fromLatin1(kProductsSql); }

std::vector<SearchHit> searchLocalData(SqlExecutor& db, const std::optional<QString>& shopId, const QString& query) {
  const QString q = query.trimmed();
  if (q.size() < kGlobalSearchMinChars || !shopId) return {};
  const QString& shop = *shopId;
  const QString p = prefixLike(q);
  const QStringList w = wordPrefixLikes(q);
  std::vector<SearchHit> hits;

  for (const Row& r : db.getAll(QString::fromLatin1(kProductsSql), {shop, w[0], w[1], w[0], p})) {
    const QString brand = r.text(QStringLiteral("brand")).trimmed();
    const auto stock = r.realOrNull(QStringLiteral("stock"));
    hits.push_back({SearchHitKind::product, r.text(QStringLiteral("name")),
                    joinPresent({brand, stock ? wholeNumber(*stock) + QStringLiteral(" in stock") : QString()}),
                    QStringLiteral("/stock/") + r.text(QStringLiteral("id")) + QStringLiteral("/edit")});
  }

  for (const Row& r : db.getAll(QString::fromLatin1(kCustomersSql), {shop, w[0], w[1], p})) {
    // Settled in whole paisa: a balance paid off to the paisa may be stored a hair above 0.
    const qint64 owed = toPaisa(r.realOrNull(QStringLiteral("balance")).value_or(0));
    hits.push_back({SearchHitKind::customer, r.text(QStringLiteral("display_name")),
                    joinPresent({r.text(QStringLiteral("phone")),
                                 owed > 0 ? QStringLiteral("Udhari: ") + QString::number((owed + 50) / 100) : QString()}),
                    QStringLiteral("/udhari/") + r.text(QStringLiteral("id"))});
  }

  if (allAsciiDigits(q)) {
    for (const Row& r : db.getAll(QString::fromLatin1(kReceiptsSql), {shop, p})) {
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
