// A synced row may hold NULL where this program always writes text. Such a row still shows
// (with a blank or a zero) and never empties the list it is in: each case puts one odd row
// beside a normal one and reads the list the screens show.
#include "support/RepoFixture.h"
#include "data/stock/CatalogueQueries.h"
#include "data/udhari/UdhariLedgerQueries.h"
#include "data/customers/CustomerQueries.h"
#include "data/udhari/UdhariOverviewQueries.h"

using namespace zanvo;
using namespace zanvo::test;

namespace {

// Adds one measure that the tests share: how many rows a list provider gives. A dropped row shows
// as 1 where 2 is expected, and a read that fails altogether shows as -1, so the two kinds of loss
// can be told apart.
class RowFallback : public RepoTest {
protected:
  // Waits for a list provider's value and gives its size, or -1 when it failed.
  template <class P>
  int listed(const P& provider) {
    auto& c = container();
    // Held until the method returns, so the provider keeps a listener through both the wait and
    // the read. The callback can be empty because the wait polls the state itself.
    const auto held = c.listen(provider, [] {});
    EXPECT_TRUE(waitUntil([&] { return !c.read(provider).isLoading(); }, 60000));
    const auto& v = c.read(provider);
    if (!v.hasValue()) {
      ADD_FAILURE() << v.errorText().toStdString();
      return -1;
    }
    return int(v.value().size());
  }
};

void customer(const QString& id, QVariantMap with) {
  QVariantMap m{{"id", id}, {"shop_id", "shop1"}, {"name", "Ali " + id}, {"phone", "0300" + id}};
  // Entries given by the caller replace the defaults of the same key: a null phone for customer 2
  // leaves the name "Ali 2" as it was.
  for (auto it = with.cbegin(); it != with.cend(); ++it) m.insert(it.key(), it.value());
  RepoTest::insert("customers", m);
  RepoTest::insert("credit_accounts", {{"id", "acc-" + id}, {"shop_id", "shop1"}, {"counterparty_type", "customer"},
                                       {"counterparty_id", id}, {"current_balance", 100}});
}

}  // namespace

TEST_F(RowFallback, OneCustomerWithANullColumnKeepsEveryCustomerList) {
  for (const char* column : {"name", "phone"}) {
    SCOPED_TRACE(column);
    // Each pass adds customers 1 and 2 again, so the rows of the previous pass have to go first.
    db().execute("DELETE FROM customers");
    db().execute("DELETE FROM credit_accounts");
    customer("1", {});
    customer("2", {{column, QVariant()}});
    EXPECT_EQ(listed(customersPagedProvider), 2);
    EXPECT_EQ(listed(customersWithCreditProvider(QString())), 2);
    EXPECT_EQ(listed(udhariCustomersProvider), 2);
  }
  // The loop ends with the phone pass, so customer 2 now has a null phone and a normal name.
  // Another order of the columns would change what is expected here.
  const Customer odd = Customer::fromRow(db().get("SELECT * FROM customers WHERE id = '2'"));
  EXPECT_EQ(odd.phone, "");
  EXPECT_EQ(odd.name, "Ali 2");
}

TEST_F(RowFallback, OneProductOrCategoryWithANullColumnKeepsTheCatalogue) {
  struct Case {
    const char* table;
    const char* column;
  };
  const Case cases[] = {{"products", "category_id"}, {"products", "name"},        {"product_variants", "product_id"},
                        {"product_variants", "size_label"}, {"categories", "name"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.table) + "." + k.column);
    for (const char* t : {"products", "product_variants", "categories"}) db().execute(QString("DELETE FROM %1").arg(t));
    insert("categories", {{"id", "cat1"}, {"shop_id", "shop1"}, {"name", "Grocery"}});
    insert("categories", {{"id", "cat2"}, {"shop_id", "shop1"}, {"name", "Dairy"}});
    for (const char* p : {"p1", "p2"}) {
      insert("products", {{"id", p}, {"shop_id", "shop1"}, {"category_id", "cat1"}, {"name", QString("Tea ") + p},
                          {"is_active", 1}});
      insert("product_variants", {{"id", QString("v-") + p}, {"shop_id", "shop1"}, {"product_id", p},
                                  {"size_label", "1 kg"}, {"selling_price", 100}, {"stock_quantity", 5}, {"is_active", 1}});
    }
    // The second row of the case's table becomes the odd one: cat2 for categories.name, v-p2 for
    // product_variants.size_label.
    const QString oddId = QString(k.table) == "products" ? "p2" : QString(k.table) == "categories" ? "cat2" : "v-p2";
    // SQLite binds values but not table or column names, so those come from the fixed case list
    // and only the id is bound.
    db().execute(QString("UPDATE %1 SET %2 = NULL WHERE id = ?").arg(k.table, k.column), {oddId});
    EXPECT_EQ(listed(productsProvider), 2);
    EXPECT_EQ(listed(variantsProvider), 2);
    EXPECT_EQ(listed(categoriesProvider), 2);
  }
}

TEST_F(RowFallback, ALedgerRowWithoutAnAmountKeepsTheLedger) {
  customer("1", {});
  for (const char* id : {"t1", "t2"})
    insert("credit_transactions", {{"id", id}, {"shop_id", "shop1"}, {"credit_account_id", "acc-1"},
                                   {"transaction_type", "debit"}, {"amount", QString(id) == "t2" ? QVariant() : QVariant(100)},
                                   {"occurred_at", now()}});
  // The provider takes the account's id, not the customer's; acc-1 is the account that
  // customer("1") made.
  EXPECT_EQ(listed(creditLedgerProvider("acc-1")), 2);
}
