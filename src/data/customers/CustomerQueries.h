#pragma once
// The shop's customers: the paged list with its search, one customer by id, the picker's
// list with each customer's credit balance, and adding a customer (one live customer per
// phone in a shop).
#include "data/customers/Customer.h"
#include "data/customers/CustomerWithCredit.h"
#include "data/udhari/UdhariLedgerQueries.h"

#include <vector>

namespace zanvo {

// The refusal of createCustomer: the shop already has a live customer with that phone.
// `message()` is the catalogue text in the language current when it was thrown.
class DuplicateCustomerPhone : public InvalidStateError {
public:
  explicit DuplicateCustomerPhone(Customer existing);
  const Customer& existing() const { return existing_; }
  QString kindName() const override { return QStringLiteral("DuplicateCustomerPhone"); }
  QString toString() const override { return QStringLiteral("DuplicateCustomerPhone(") + existing_.id + QStringLiteral(")"); }
private:
  Customer existing_;
};

extern const state::NotifierProvider<ValueNotifier<QString>> customersQueryProvider;  // ""
extern const state::NotifierProvider<ValueNotifier<int>> customersLimitProvider;      // 50
extern const state::StreamProvider<std::vector<Customer>> customersPagedProvider;
// Any customer by id (archived ones too), not scoped by shop.
extern const state::Family<QString, state::StreamProvider<std::optional<Customer>>> customerByIdProvider;
// The picker: keyed by its search text; 20 most recently changed without a search, 50 with.
extern const state::Family<QString, state::StreamProvider<std::vector<CustomerWithCredit>>> customersWithCreditProvider;

// The statement and arguments of the customer list (exposed for the benchmarks).
using SqlWithArgs = SqlStatement;
SqlWithArgs customersPagedSql(const QString& shopId, const QString& search, int limit);
SqlWithArgs customersWithCreditSql(const QString& shopId, const QString& search);

struct CreateCustomerArgs {
  QString businessName;
  std::optional<double> creditLimit{};  // none stores 5000
  QString customerType;               // "shop" or anything else for "individual"
  QString name;
  QString phone;
  QString shopId;
  QString createdByUserId;
};
// Throws DuplicateCustomerPhone (nothing written) when a live customer of the shop has the
// same canonical phone.
Customer createCustomer(const CreateCustomerArgs& args, LocalStore& db = localStore());

}  // namespace zanvo
