/*
 * Checks how customers are created, listed and picked on a real database, and how a credit limit
 * is weighed against a new sale. Rows are put in either through createCustomer(), which tidies the
 * input and refuses a phone already in use, or directly, where a test needs a chosen id, date or
 * deletion mark. The lists are then read through providers in a container, where the search text
 * and the limit are state that the paged list follows. The credit limit cases at the end are plain
 * arithmetic and use no database.
 */
#include "support/RepoFixture.h"
#include "data/customers/CustomerQueries.h"
#include "i18n/LocaleSettings.h"

using namespace zanvo;

namespace {

class Customers : public test::RepoFixture {
protected:
  // The locale belongs to one instance shared by the whole process, so a test that switches it
  // must not leave Urdu messages to the tests that follow.
  void TearDown() override {
    LocaleSettings::instance().setLocale(AppLocale::en);
    test::RepoFixture::TearDown();
  }
  // Inserts the row as given, without the tidying and the duplicate check of createCustomer(). The
  // paged list shows the newest updated_at first, so the dates passed here decide the expected
  // order.
  void customer(QString id, QString name, QString phone, QString updatedAt, QString shop = "shop1",
                QVariant deletedAt = {}, QVariant type = {}, QVariant business = {}) {
    insert("customers", {{"id", id}, {"shop_id", shop}, {"name", name}, {"phone", phone}, {"updated_at", updatedAt},
                         {"deleted_at", deletedAt}, {"customer_type", type}, {"business_name", business}});
  }
  static QStringList names(const std::vector<Customer>& list) {
    QStringList out;
    for (const auto& c : list) out << c.name;
    return out;
  }
};

// Both spellings come down to 03001234567: dashes and spaces are dropped and +92 becomes the
// leading 0. The refusal carries the customer already saved, and its message follows the locale
// set at the time.
TEST_F(Customers, SamePhoneInAnotherFormIsRefusedInTheCurrentLanguage) {
  struct Case {
    AppLocale locale;
    QString message;
  };
  const Case cases[] = {
      {AppLocale::en, "This number is already saved for Ali Raza."},
      {AppLocale::urLatn, "Ye number pehle se Ali Raza ke naam par hai."},
  };
  const Customer first = createCustomer({.businessName = "", .customerType = "individual", .name = "Ali Raza",
                                         .phone = "0300-1234567", .shopId = "shop1", .createdByUserId = "u1"});
  EXPECT_EQ(first.phone, "03001234567");
  for (const auto& c : cases) {
    LocaleSettings::instance().setLocale(c.locale);
    try {
      createCustomer({.businessName = "", .customerType = "individual", .name = "Someone", .phone = "+92 300 1234567",
                      .shopId = "shop1", .createdByUserId = "u1"});
      FAIL() << "no refusal";
    } catch (const DuplicateCustomerPhone& e) {
      EXPECT_EQ(e.message(), c.message);
      EXPECT_EQ(e.existing(), first);
      EXPECT_EQ(e.toString(), "DuplicateCustomerPhone(" + first.id + ")");
    }
  }
  EXPECT_EQ(db().get("SELECT COUNT(*) AS n FROM customers").integer("n"), 1);
}

// The phone has to be unique only among the customers of one shop that are not deleted, so a match
// in shop2 and a deleted one in shop1 do not count.
TEST_F(Customers, SamePhoneElsewhereDoesNotBlock) {
  customer("other", "X", "03001234567", "2025-01-01", "shop2");
  customer("gone", "Y", "03001234567", "2025-01-01", "shop1", "2025-02-01T00:00:00.000Z");
  const Customer c = createCustomer({.businessName = "  Ali Kiryana  ", .creditLimit = 0, .customerType = "shop",
                                     .name = "Ali", .phone = "0300 1234567", .shopId = "shop1", .createdByUserId = "u1"});
  auto row = db().get("SELECT * FROM customers WHERE id = ?", {c.id});
  EXPECT_EQ(row.text("business_name"), "Ali Kiryana");
  EXPECT_DOUBLE_EQ(row.real("credit_limit"), 0);
  EXPECT_EQ(row.text("created_at"), now());
  EXPECT_EQ(row.text("updated_at"), now());
  EXPECT_EQ(c.displayName(), "Ali Kiryana (Ali)");
  const Customer d = createCustomer({.businessName = "Ignored", .customerType = "individual", .name = "Bilal",
                                     .phone = "0311 7654321", .shopId = "shop1", .createdByUserId = "u1"});
  // A limit left out becomes 5000, while the explicit 0 given above is stored as 0. The business
  // name is trimmed for a shop and stored as null for an individual.
  EXPECT_EQ(d.creditLimit, 5000.0);
  EXPECT_TRUE(db().get("SELECT business_name FROM customers WHERE id = ?", {d.id}).isNull("business_name"));
}

// A search matches the beginning of a word in the name or of the phone, ignoring case and outer
// spaces. So "ALI" finds "Sana Ali" but not "Khalid", which has the same letters inside a word,
// and "%" finds nothing because no word begins with it. As a wildcard, "a_" would also have found
// "Ali Raza".
TEST_F(Customers, ListSearchesNamesWordsAndPhonesLiterally) {
  customer("1", "Ali Raza", "03001111111", "2025-01-05");
  customer("2", "Sana Ali", "03111111111", "2025-01-04");
  customer("3", "Khalid", "03002222222", "2025-01-03");
  customer("4", "100% Pure", "04211111111", "2025-01-02");
  customer("5", "a_b", "04222222222", "2025-01-01");
  struct Case {
    QString search;
    QStringList names;
  };
  const Case cases[] = {
      {"", {"Ali Raza", "Sana Ali", "Khalid", "100% Pure", "a_b"}},
      {" ALI ", {"Ali Raza", "Sana Ali"}},
      {"0300", {"Ali Raza", "Khalid"}},
      {"%", {}},
      {"100%", {"100% Pure"}},
      {"a_", {"a_b"}},
  };
  auto& c = container();
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.search.toStdString());
    c.read(customersQueryProvider).set(cs.search);
    ASSERT_TRUE(c.read(customersPagedProvider).hasValue());
    EXPECT_EQ(names(c.read(customersPagedProvider).value()), cs.names);
  }
  c.read(customersQueryProvider).set("");
  c.read(customersLimitProvider).set(2);
  EXPECT_EQ(names(c.read(customersPagedProvider).value()), (QStringList{"Ali Raza", "Sana Ali"}));
}

// Unlike the paged list, the picker matches anywhere in the text, so "%" finds "50% Store". It
// also searches the name as displayed: "mart (ali" fits "Kiryana Mart (Ali)", with the spaces
// around the business name trimmed.
TEST_F(Customers, PickerTreatsTypedWildcardsLiterally) {
  customer("1", "50% Store", "0300", "2025-01-03");
  customer("2", "Ali", "0301", "2025-01-02", "shop1", {}, "shop", " Kiryana Mart ");
  customer("3", "x_y", "0302", "2025-01-01");
  insert("credit_accounts", {{"id", "a"}, {"shop_id", "shop1"}, {"counterparty_type", "customer"}, {"counterparty_id", "2"},
                             {"current_balance", 750.0}});
  auto& c = container();
  struct Case {
    QString search;
    QStringList ids;
  };
  const Case cases[] = {{"%", {"1"}}, {"_", {"3"}}, {"kiryana", {"2"}}, {"mart (ali", {"2"}}, {"", {"1", "2", "3"}}};
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.search.toStdString());
    const auto& v = c.read(customersWithCreditProvider(cs.search));
    ASSERT_TRUE(v.hasValue()) << v.errorText().toStdString();
    QStringList ids;
    for (const auto& row : v.value()) ids << row.customer.id;
    EXPECT_EQ(ids, cs.ids);
  }
  const auto all = c.read(customersWithCreditProvider("")).value();
  EXPECT_DOUBLE_EQ(all[1].balance, 750);
  // A customer without a credit account still appears, with a balance of 0.
  EXPECT_DOUBLE_EQ(all[0].balance, 0);
}

TEST_F(Customers, ListReEmitsAfterAWriteAndRunsNoQueryWithoutAShop) {
  auto& c = container();
  EXPECT_TRUE(c.read(customersPagedProvider).value().empty());
  int emissions = 0;
  auto sub = c.listen(customersPagedProvider, [&] { ++emissions; });
  createCustomer({.businessName = "", .customerType = "individual", .name = "Zara", .phone = "03451234567",
                  .shopId = "shop1", .createdByUserId = "u1"});
  ASSERT_TRUE(test::waitUntil([&] { return c.read(customersPagedProvider).value().size() == 1; }));
  // Only a lower bound is checked, because one write may lead to more than one emission.
  EXPECT_GE(emissions, 1);

  // Without a shop: the empty list, and no statement at all (no database is even installed).
  setLocalStore(nullptr);
  auto& signedOut = container(std::nullopt);
  for (const auto* p : {&customersPagedProvider}) {
    const auto& v = signedOut.read(*p);
    ASSERT_TRUE(v.hasValue());
    EXPECT_TRUE(v.value().empty());
  }
  EXPECT_TRUE(signedOut.read(customersWithCreditProvider("a")).value().empty());
}

// A null phone is read as an empty text, so one incomplete row does not turn the whole list into
// an error.
TEST_F(Customers, RowWithoutPhoneKeepsTheList) {
  insert("customers", {{"id", "1"}, {"shop_id", "shop1"}, {"name", "No Phone"}});
  auto& c = container();
  const auto& v = c.read(customersPagedProvider);
  ASSERT_TRUE(v.hasValue());
  ASSERT_EQ(v.value().size(), 1u);
  EXPECT_EQ(v.value().front().phone, "");
}

TEST(CreditStanding, AgainstTheLimit) {
  struct Case {
    std::optional<double> limit;
    double owes, sale;
    bool exceeds;
    double over;
    bool wasOver;
    std::optional<double> available;
  };
  // With a limit of 5000, 4800 owed and a sale of 500, the total of 5300 is 300 over, and 200 was
  // available before the sale. Someone already owing 5200 has 0 available, not -200. A missing
  // limit and a limit of 0 both mean no limit, so nothing is exceeded and there is no available
  // amount to give.
  const Case cases[] = {
      {5000, 4800, 500, true, 300, false, 200},
      {5000, 5200, 0, true, 200, true, 0},
      {std::nullopt, 9000, 9000, false, 0, false, std::nullopt},
      {0, 100, 0, false, 0, false, std::nullopt},
  };
  for (const auto& c : cases) {
    CreditStanding s{c.limit, c.owes, c.sale};
    EXPECT_EQ(s.exceedsLimit(), c.exceeds);
    EXPECT_DOUBLE_EQ(s.amountOver(), c.over);
    EXPECT_EQ(s.wasAlreadyOver(), c.wasOver);
    EXPECT_EQ(s.availableBefore(), c.available);
  }
}

}  // namespace
