/*
 * Keeps the shop's vendor data in two halves: live providers that turn SQL rows into lists or a
 * single record, and plain functions that write to the local store. The list providers go through
 * a shared helper that supplies the current shop's id, and each provider family captures its key
 * by value in the stream it builds. Writes return nothing to the providers; both sides meet only
 * in the tables. Link rows take ids computed from the pair they join, which is what makes linking
 * repeatable.
 */
#include "data/vendors/VendorQueries.h"

#include "core/input/PkIdentity.h"
#include "core/sale/Money.h"
#include "data/shared/Clock.h"
#include "data/shared/Session.h"

#include <QUuid>

namespace zanvo {

namespace {

// Part of the hash input of every link id below. With another value the same pair would get a new
// id and no longer match the rows already stored or made on other devices.
const QUuid kUrlNamespace(QStringLiteral("6ba7b811-9dad-11d1-80b4-00c04fd430c8"));

QString v5(const QString& name) {
  return QUuid::createUuidV5(kUrlNamespace, name).toString(QUuid::WithoutBraces);
}

// A shop-scoped list: the empty list and no query without a shop.
template <class T>
void shopList(state::Ref& ref, state::StreamSink<std::vector<T>> sink, const QString& sql,
              const std::function<SqlArgs(const QString& shop)>& args) {
  // The statement is built only once a shop id is at hand. `args` must return its values in the
  // order of the question marks in `sql`, which differs between callers: some bind the shop last,
  // one binds it twice.
  shopQuery(ref, sink, {}, [&](const QString& shop) { return SqlStatement{sql, args(shop)}; }, rowsAs<T>);
}

}  // namespace

// The order of the parts matters: product "p1" and vendor "v1" hash "p1:v1", while swapped
// arguments would hash "v1:p1" and give another id.
QString productVendorLinkId(const QString& productId, const QString& vendorId) {
  return v5(productId + QLatin1Char(':') + vendorId);
}

// The "raw:" prefix keeps these ids apart from product links: the pair "x" and "v1" hashes
// "raw:x:v1" here but "x:v1" there.
QString rawItemVendorLinkId(const QString& rawItemId, const QString& vendorId) {
  return v5(QStringLiteral("raw:") + rawItemId + QLatin1Char(':') + vendorId);
}

QString recentVendorsSql() {
  // The inner query gives one row per vendor, so the join can't repeat a vendor however many
  // receipts it has. The LEFT JOIN keeps vendors without receipts, with a null date. `IS NULL`
  // yields 0 for a dated vendor and 1 for an undated one, so the dated ones sort first and the
  // undated ones fall through to the name.
  return QStringLiteral("SELECT v.*, lr.last_received_at FROM vendors v LEFT JOIN "
                        "(SELECT vendor_id, MAX(received_at) AS last_received_at FROM stock_receipts "
                        "WHERE shop_id = ? GROUP BY vendor_id) lr ON lr.vendor_id = v.id "
                        "WHERE v.shop_id = ? AND v.deleted_at IS NULL "
                        "ORDER BY lr.last_received_at IS NULL, lr.last_received_at DESC, lower(v.name) ASC");
}

const state::StreamProvider<std::vector<Vendor>> recentVendorsProvider{
    "recentVendorsProvider", [](state::Ref& ref, state::StreamSink<std::vector<Vendor>> sink) {
      // The shop is bound twice: once for the receipts in the inner query, once for the vendors.
      shopList<Vendor>(ref, sink, recentVendorsSql(), [](const QString& shop) { return SqlArgs{shop, shop}; });
    }};

const state::Family<QString, state::StreamProvider<std::optional<Vendor>>> vendorByIdProvider{
    "vendorByIdProvider", [](const QString& id) {
      return state::StreamProvider<std::optional<Vendor>>{
          "vendorByIdProvider", [id](state::Ref& ref, state::StreamSink<std::optional<Vendor>> sink) {
            // Looks up by id alone, so it uses the plain live query and not the shop-scoped one.
            liveQuery<std::optional<Vendor>>(
                ref, sink, QStringLiteral("SELECT * FROM vendors WHERE id = ? AND deleted_at IS NULL LIMIT 1"), {id},
                [](const Rows& rows) -> std::optional<Vendor> {
                  // An unknown id and a deleted vendor both end here, so callers can't tell them
                  // apart.
                  if (rows.empty()) return std::nullopt;
                  return Vendor::fromRow(rows.front());
                });
          }};
    }};

const state::Family<QString, state::StreamProvider<std::vector<Vendor>>> productVendorsProvider{
    "productVendorsProvider", [](const QString& productId) {
      return state::StreamProvider<std::vector<Vendor>>{
          "productVendorsProvider", [productId](state::Ref& ref, state::StreamSink<std::vector<Vendor>> sink) {
            // Binds the product first and the shop second, as the WHERE clause asks. The inner
            // join gives an empty list for a product without links.
            shopList<Vendor>(ref, sink,
                             QStringLiteral("SELECT v.* FROM vendors v JOIN product_vendors pv ON pv.vendor_id = v.id "
                                            "WHERE pv.product_id = ? AND v.shop_id = ? AND v.deleted_at IS NULL "
                                            "ORDER BY lower(v.name) ASC"),
                             [productId](const QString& shop) { return SqlArgs{productId, shop}; });
          }};
    }};

const state::Family<QString, state::StreamProvider<std::vector<Product>>> vendorLinkedProductsProvider{
    "vendorLinkedProductsProvider", [](const QString& vendorId) {
      return state::StreamProvider<std::vector<Product>>{
          "vendorLinkedProductsProvider", [vendorId](state::Ref& ref, state::StreamSink<std::vector<Product>> sink) {
            // Inactive products are left out as well as deleted ones, although their link rows
            // stay in place and count again once the product is active.
            shopList<Product>(ref, sink,
                              QStringLiteral("SELECT p.* FROM products p JOIN product_vendors pv ON pv.product_id = p.id "
                                             "WHERE pv.vendor_id = ? AND p.shop_id = ? AND p.deleted_at IS NULL "
                                             "AND p.is_active = 1 ORDER BY lower(p.name) ASC"),
                              [vendorId](const QString& shop) { return SqlArgs{vendorId, shop}; });
          }};
    }};

const state::Family<QString, state::StreamProvider<std::vector<RawItem>>> vendorLinkedRawItemsProvider{
    "vendorLinkedRawItemsProvider", [](const QString& vendorId) {
      return state::StreamProvider<std::vector<RawItem>>{
          "vendorLinkedRawItemsProvider", [vendorId](state::Ref& ref, state::StreamSink<std::vector<RawItem>> sink) {
            // Same shape as the product list, but raw items are filtered only by deletion, not by
            // an active flag.
            shopList<RawItem>(ref, sink,
                              QStringLiteral("SELECT r.* FROM raw_items r JOIN raw_item_vendors rv ON rv.raw_item_id = r.id "
                                             "WHERE rv.vendor_id = ? AND r.shop_id = ? AND r.deleted_at IS NULL "
                                             "ORDER BY lower(r.name) ASC"),
                              [vendorId](const QString& shop) { return SqlArgs{vendorId, shop}; });
          }};
    }};

const state::Family<QString, state::StreamProvider<std::optional<CustomerForVendor>>> customerForVendorProvider{
    "customerForVendorProvider", [](const QString& vendorId) {
      return state::StreamProvider<std::optional<CustomerForVendor>>{
          "customerForVendorProvider",
          [vendorId](state::Ref& ref, state::StreamSink<std::optional<CustomerForVendor>> sink) {
            shopQuery(
                ref, sink, std::nullopt,
                [&vendorId](const QString& shop) {
                  // The account's type and shop are tested in the ON clause, not in WHERE. A
                  // customer without a matching account therefore still comes back, with a balance
                  // of 0; in WHERE those tests would drop the row. LIMIT 1 keeps one customer if
                  // several name this vendor.
                  return SqlStatement{QStringLiteral("SELECT c.*, COALESCE(ca.current_balance, 0) AS _owes_us FROM customers c "
                                                     "LEFT JOIN credit_accounts ca ON ca.counterparty_id = c.id "
                                                     "AND ca.counterparty_type = 'customer' AND ca.shop_id = c.shop_id "
                                                     "WHERE c.shop_id = ? AND c.deleted_at IS NULL AND c.vendor_id = ? LIMIT 1"),
                                      {shop, vendorId}};
                },
                [](const Rows& rows) -> std::optional<CustomerForVendor> {
                  // No row means that no live customer of the shop is tied to this vendor, which
                  // differs from a customer who owes 0.
                  if (rows.empty()) return std::nullopt;
                  // Settled in whole paisa: an account paid off to the paisa may be stored a hair off 0.
                  return CustomerForVendor{Customer::fromRow(rows.front()),
                                           roundToPaisa(rowread::optReal(rows.front(), QStringLiteral("_owes_us")).value_or(0))};
                });
          }};
    }};

// The returned vendor is assembled from the arguments and not read back, so it carries just the
// id, name, contact person and phone set here.
Vendor createVendor(const CreateVendorArgs& a, LocalStore& db) {
  Vendor v;
  v.id = newId();
  v.name = a.name;
  v.contactPerson = a.contactPerson;
  // A phone of only spaces counts as missing: the field stays unset and NULL is stored. Otherwise
  // the canonical form goes into both the row and the returned vendor.
  if (a.phone && !a.phone->trimmed().isEmpty()) v.phone = canonicalPhone(*a.phone);
  // Taken once so that created_at and updated_at of a new row are equal.
  const QString now = nowTimestamp();
  // An invalid QVariant binds as NULL, which keeps a missing phone or contact distinct from an
  // empty string.
  db.execute(QStringLiteral("INSERT INTO vendors (id, shop_id, name, phone, contact_person, created_at, updated_at) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?)"),
             {v.id, a.shopId, v.name, v.phone ? QVariant(*v.phone) : QVariant(),
              v.contactPerson ? QVariant(*v.contactPerson) : QVariant(), now, now});
  return v;
}

void linkProductToVendor(const QString& productId, const QString& shopId, const QString& vendorId, LocalStore& db) {
  // The id depends only on the pair, so linking again offers the same id and OR IGNORE leaves the
  // first row, with its created_at, as it was.
  const QString id = productVendorLinkId(productId, vendorId);
  // One statement: the same link may arrive by sync between a look and an insert.
  db.execute(QStringLiteral("INSERT OR IGNORE INTO product_vendors (id, product_id, vendor_id, shop_id, created_at) VALUES (?, ?, ?, ?, ?)"),
             {id, productId, vendorId, shopId, nowTimestamp()});
}

void unlinkProductFromVendor(const QString& productId, const QString& vendorId, LocalStore& db) {
  // Matches on the pair and not on the computed id, so a link stored under any id goes too.
  // Without a match nothing happens.
  db.execute(QStringLiteral("DELETE FROM product_vendors WHERE product_id = ? AND vendor_id = ?"), {productId, vendorId});
}

void linkRawItemToVendor(const QString& rawItemId, const QString& shopId, const QString& vendorId, LocalStore& db) {
  // As for products, but through the "raw:" id; the two link kinds must not share an id function.
  const QString id = rawItemVendorLinkId(rawItemId, vendorId);
  // One statement: the same link may arrive by sync between a look and an insert.
  db.execute(QStringLiteral("INSERT OR IGNORE INTO raw_item_vendors (id, raw_item_id, vendor_id, shop_id, created_at) VALUES (?, ?, ?, ?, ?)"),
             {id, rawItemId, vendorId, shopId, nowTimestamp()});
}

void unlinkRawItemFromVendor(const QString& rawItemId, const QString& vendorId, LocalStore& db) {
  db.execute(QStringLiteral("DELETE FROM raw_item_vendors WHERE raw_item_id = ? AND vendor_id = ?"), {rawItemId, vendorId});
}

Vendor ensureCashBazaarVendor(const QString& shopId, LocalStore& db) {
  // Both sides are lowered, so "cash / bazaar" is found too. A deleted vendor of that name doesn't
  // match, so a new one is created beside it.
  auto found = db.getOptional(
      QStringLiteral("SELECT * FROM vendors WHERE shop_id = ? AND lower(name) = lower(?) AND deleted_at IS NULL LIMIT 1"),
      {shopId, kCashBazaarVendorName});
  if (found) return Vendor::fromRow(*found);
  // Contact person and phone are left at their empty defaults and stored as NULL.
  return createVendor({.name = kCashBazaarVendorName, .shopId = shopId}, db);
}

}  // namespace zanvo
