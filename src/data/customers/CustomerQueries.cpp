/*
 * Builds the statements for the customer list and the picker, streams their rows to the screens,
 * and inserts new customers. The list's search text and limit sit in two kept-alive notifiers that
 * its provider watches, so changing either one rebuilds the query. The picker instead takes its
 * search text as the family key, which gives each text its own stream. Both leave out archived
 * customers and put the most recently updated first.
 */
#include "data/customers/CustomerQueries.h"

#include "core/input/PkIdentity.h"
#include "core/sale/Money.h"
#include "core/search/SearchMatch.h"
#include "data/shared/Clock.h"
#include "data/shared/Session.h"
#include "i18n/Strings.h"


namespace zanvo {

namespace {

// The SQL counterpart of Customer::displayName. The two must change together, or the picker's
// search would stop matching the label on screen. It refers to the alias c, so it works only in a
// statement that names the customers table c.
const QString kDisplayName = QStringLiteral(
    "(CASE WHEN c.customer_type = 'shop' AND TRIM(COALESCE(c.business_name, '')) <> '' "
    "THEN TRIM(c.business_name) || ' (' || c.name || ')' ELSE c.name END)");

}  // namespace

// The base class is initialised before existing_, so the message reads the name before the
// customer is moved from.
DuplicateCustomerPhone::DuplicateCustomerPhone(Customer existing)
    : InvalidStateError(t().ui.customerPhoneTaken({.name = existing.name})), existing_(std::move(existing)) {}

SqlWithArgs customersPagedSql(const QString& shopId, const QString& search, int limit) {
  SqlWithArgs q;
  q.sql = QStringLiteral("SELECT * FROM customers WHERE shop_id = ? AND deleted_at IS NULL");
  q.args = {shopId};
  const QString text = search.trimmed();
  if (!text.isEmpty()) {
    const QStringList words = wordPrefixLikes(text);
    q.sql += QStringLiteral(" AND (lower(name) LIKE ? ESCAPE '\\' OR lower(name) LIKE ? ESCAPE '\\' OR phone LIKE ? ESCAPE '\\')");
    // Arguments bind by position: shop, two name patterns, phone prefix, then the limit added
    // below. value() yields an empty string instead of failing when the list has no such entry.
    q.args << words.value(0) << words.value(1) << prefixLike(text);
  }
  q.sql += QStringLiteral(" ORDER BY updated_at DESC LIMIT ?");
  q.args << limit;
  return q;
}

SqlWithArgs customersWithCreditSql(const QString& shopId, const QString& search) {
  // The counterparty_type test belongs in the join condition. In the WHERE clause it would drop
  // every customer without a credit account, who should appear with a balance of 0.
  const QString base = QStringLiteral(
      "SELECT c.*, COALESCE(ca.current_balance, 0) AS _credit_balance FROM customers c "
      "LEFT JOIN credit_accounts ca ON ca.counterparty_id = c.id AND ca.counterparty_type = 'customer' "
      "WHERE c.shop_id = ? AND c.deleted_at IS NULL");
  const QString text = search.trimmed();
  if (text.isEmpty()) return {base + QStringLiteral(" ORDER BY c.updated_at DESC LIMIT 20"), {shopId}};
  // What the user types is matched literally: "%" and "_" are not wildcards.
  const QString pattern = QStringLiteral("%") + escapeLike(text) + QStringLiteral("%");
  // Matches anywhere in the label or phone, unlike the prefix search of the paged list: "ali"
  // finds "Noor Traders (Ali)". The one pattern is bound twice, once for each LIKE.
  return {base + QStringLiteral(" AND (lower(") + kDisplayName +
              QStringLiteral(") LIKE ? ESCAPE '\\' OR c.phone LIKE ? ESCAPE '\\') ORDER BY c.updated_at DESC LIMIT 50"),
          {shopId, pattern, pattern}};
}

const state::NotifierProvider<ValueNotifier<QString>> customersQueryProvider{
    "customersQueryProvider", [](state::Ref&) { return std::make_unique<ValueNotifier<QString>>(QString()); },
    state::keepAlive};

const state::NotifierProvider<ValueNotifier<int>> customersLimitProvider{
    "customersLimitProvider", [](state::Ref&) { return std::make_unique<ValueNotifier<int>>(50); }, state::keepAlive};

const state::StreamProvider<std::vector<Customer>> customersPagedProvider{
    "customersPagedProvider", [](state::Ref& ref, state::StreamSink<std::vector<Customer>> sink) {
      const QString search = ref.watch(customersQueryProvider).state();
      const int limit = ref.watch(customersLimitProvider).state();
      shopQuery(
          ref, sink, {}, [&](const QString& shop) { return customersPagedSql(shop, search, limit); }, rowsAs<Customer>);
    }};

const state::Family<QString, state::StreamProvider<std::optional<Customer>>> customerByIdProvider{
    "customerByIdProvider", [](const QString& id) {
      return state::StreamProvider<std::optional<Customer>>{
          "customerByIdProvider", [id](state::Ref& ref, state::StreamSink<std::optional<Customer>> sink) {
            liveQuery<std::optional<Customer>>(ref, sink, QStringLiteral("SELECT * FROM customers WHERE id = ? LIMIT 1"),
                                               {id}, [](const Rows& rows) -> std::optional<Customer> {
                                                 // An unknown id is an ordinary empty value, not an
                                                 // error.
                                                 if (rows.empty()) return std::nullopt;
                                                 return Customer::fromRow(rows.front());
                                               });
          }};
    }};

const state::Family<QString, state::StreamProvider<std::vector<CustomerWithCredit>>> customersWithCreditProvider{
    "customersWithCreditProvider", [](const QString& search) {
      return state::StreamProvider<std::vector<CustomerWithCredit>>{
          "customersWithCreditProvider",
          [search](state::Ref& ref, state::StreamSink<std::vector<CustomerWithCredit>> sink) {
            shopQuery(ref, sink, {}, [&search](const QString& shop) { return customersWithCreditSql(shop, search); },
                      [](const Rows& rows) {
              std::vector<CustomerWithCredit> out;
              out.reserve(rows.size());
              // Each row is read twice: fromRow takes the customer's own columns, and the joined
              // balance is picked up here by its alias.
              for (const auto& r : rows)
                out.push_back({Customer::fromRow(r),
                              roundToPaisa(rowread::optReal(r, QStringLiteral("_credit_balance")).value_or(0))});
              return out;
            });
          }};
    }};

Customer createCustomer(const CreateCustomerArgs& a, LocalStore& db) {
  // The lookup and the insert both use this canonical form. Storing the phone as typed would let
  // the same number in another spelling pass the duplicate check later.
  const QString phone = canonicalPhone(a.phone);
  auto existing = db.getOptional(
      QStringLiteral("SELECT * FROM customers WHERE shop_id = ? AND phone = ? AND deleted_at IS NULL LIMIT 1"),
      {a.shopId, phone});
  if (existing) throw DuplicateCustomerPhone(Customer::fromRow(*existing));

  Customer c;
  c.id = newId();
  c.name = a.name;
  c.phone = phone;
  // Only an absent limit becomes 5000. An explicit 0 is stored as 0, which CreditStanding treats
  // as no limit.
  c.creditLimit = a.creditLimit.value_or(5000);
  const bool shop = a.customerType == QLatin1String("shop");
  c.customerType = shop ? QStringLiteral("shop") : QStringLiteral("individual");
  // A blank business name is still stored with the type "shop"; isShop() is then false and the
  // customer shows under the plain name.
  if (shop) c.businessName = a.businessName.trimmed();
  // One clock reading fills both created_at and updated_at, so they are equal on a new row.
  const QString now = nowTimestamp();
  db.execute(QStringLiteral("INSERT INTO customers (id, shop_id, name, phone, address, credit_limit, customer_type, "
                            "business_name, vendor_id, created_by_user_id, created_at, updated_at) "
                            "VALUES (?, ?, ?, ?, NULL, ?, ?, ?, NULL, ?, ?, ?)"),
             {c.id, a.shopId, c.name, c.phone, *c.creditLimit, c.customerType,
              c.businessName ? QVariant(*c.businessName) : QVariant(), a.createdByUserId, now, now});
  return c;
}

}  // namespace zanvo
