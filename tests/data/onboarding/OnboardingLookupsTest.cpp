// The onboarding look-ups against a scripted backend: what each asks, what it keeps for the
// run (values and failures alike) and when it asks nothing.
#include "data/onboarding/OnboardingLookups.h"

#include "support/Await.h"
#include "support/RepoFixture.h"

#include <QJsonDocument>

using namespace zanvo;
using zanvo::test::await;

namespace {

// Text that is not valid JSON gives an empty array and no error, so a slip in a literal shows up
// as an empty list.
QJsonArray arrayOf(const char* text) { return QJsonDocument::fromJson(text).array(); }

class OnboardingLookups : public test::RepoFixture {};

// The answer is kept per business type: a second read of one type costs no request, a new type
// costs one.
TEST_F(OnboardingLookups, TemplatesAskOnceForTheTypeInDescendingOrderAndKeepTheAnswer) {
  std::vector<std::pair<QString, Query>> asked;
  // The arguments are taken by value because a coroutine can outlive the caller's temporaries; the
  // captured list must last as long as the handler may be called.
  backend_->onSelect = [&](QString table, Query q) -> QCoro::Task<QJsonArray> {
    asked.emplace_back(table, q);
    // The second template has a null display order and must still be read.
    co_return arrayOf(R"([{"id": "t2", "business_type_id": "bakery", "category_name": "Bread", "name": "Rusk",
                           "display_order": 9},
                          {"id": "t1", "business_type_id": "bakery", "category_name": "Bread", "name": "Bun",
                           "display_order": null}])");
  };
  const auto bakery = globalTemplatesProvider("bakery");
  const auto list = valueOf(bakery);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].id, "t2");  // the backend's order is kept
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].first, "global_product_templates");
  // The variant templates come along in the same request, so no further call per template is
  // needed.
  EXPECT_EQ(asked[0].second.select, "*,global_variant_templates(*)");
  ASSERT_EQ(asked[0].second.filters.size(), 1u);
  EXPECT_EQ(asked[0].second.filters[0].column, "business_type_id");
  EXPECT_EQ(asked[0].second.filters[0].op, "eq");
  EXPECT_EQ(asked[0].second.filters[0].value, "bakery");
  // In a descending order Postgres puts nulls first unless told otherwise, which would lift the
  // templates without an order to the top.
  EXPECT_EQ(asked[0].second.order, "display_order.desc.nullslast");

  // Read again (and after nothing watched it for a while): not fetched again.
  pump();
  EXPECT_EQ(valueOf(globalTemplatesProvider("bakery")).size(), 2u);
  EXPECT_EQ(asked.size(), 1u);
  valueOf(globalTemplatesProvider("pharmacy"));
  // The other type is a separate key and makes the second request.
  EXPECT_EQ(asked.size(), 2u);
}

TEST_F(OnboardingLookups, AFailedListStaysFailedForTheRun) {
  int calls = 0;
  backend_->onSelect = [&](QString, Query) -> QCoro::Task<QJsonArray> {
    ++calls;
    // One row without its category name fails the whole list; the row is not silently dropped.
    co_return arrayOf(R"([{"id": "t1", "business_type_id": "x", "name": "Milk"}])");  // no category_name
  };
  pump();
  const auto p = globalTemplatesProvider("kiryana");
  pump();
  EXPECT_TRUE(c->read(p).hasError());
  pump();
  // Asking for the provider again by its key finds the stored failure, and the call count stays at
  // 1.
  EXPECT_TRUE(c->read(globalTemplatesProvider("kiryana")).hasError());
  EXPECT_EQ(calls, 1);
}

TEST_F(OnboardingLookups, SalespersonsComeFromTheProcedureOnce) {
  int calls = 0;
  backend_->onRpc = [&](QString name, QJsonObject args) -> QCoro::Task<QJsonValue> {
    ++calls;
    EXPECT_EQ(name, "list_active_salespersons");
    // The procedure takes no arguments, so an empty object is sent.
    EXPECT_TRUE(args.isEmpty());
    co_return arrayOf(R"([{"id": "s1", "full_name": "Adil", "city": "Multan"}])");
  };
  EXPECT_EQ(valueOf(activeSalespersonsProvider).at(0).label(), "Adil · Multan");
  pump();
  valueOf(activeSalespersonsProvider);
  // The second read is served from the kept answer.
  EXPECT_EQ(calls, 1);
}

TEST_F(OnboardingLookups, SeedingSendsTheIdsInOrderAndNothingForNone) {
  QJsonObject sent;
  int calls = 0;
  backend_->onRpc = [&](QString name, QJsonObject args) -> QCoro::Task<QJsonValue> {
    ++calls;
    EXPECT_EQ(name, "seed_shop_products");
    sent = args;
    // The counts arrive as JSON numbers, so 3.0 reads as 3, and the third count, absent here,
    // reads as 0.
    co_return QJsonObject{{"products_created", 3.0}, {"variants_created", 5}};
  };
  // With no templates chosen the result is all zeros without asking the backend.
  EXPECT_EQ(await(seedShopProducts({})), (SeedProductsResult{0, 0, 0}));
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(await(seedShopProducts({"b", "a"})), (SeedProductsResult{3, 5, 0}));
  // The ids go out as chosen, b before a, and are not sorted.
  EXPECT_EQ(sent.value("p_template_ids").toArray(), QJsonArray({"b", "a"}));
}

TEST_F(OnboardingLookups, ChecksAndSignupPassTheirArgumentsAndAnswers) {
  backend_->onRpc = [&](QString name, QJsonObject args) -> QCoro::Task<QJsonValue> {
    // The answer depends on the number sent, so one true and one false result show that both the
    // argument and the reply get through.
    if (name == "check_cnic_available") co_return args.value("p_cnic").toString() == "4210112345678";
    co_return QJsonValue("yes");  // not a bool
  };
  EXPECT_TRUE(await(checkAvailable(onboarding::CheckKind::cnic, "4210112345678")));
  EXPECT_FALSE(await(checkAvailable(onboarding::CheckKind::cnic, "4210112345679")));
  // The phone check receives the text "yes". Anything but a real boolean must be refused, or a
  // malformed reply could pass for "available".
  EXPECT_THROW(await(checkAvailable(onboarding::CheckKind::phone, "03001234567")), FormatError);

  backend_->onFunction = [&](QString name, QJsonObject body) -> QCoro::Task<QJsonValue> {
    EXPECT_EQ(name, "signup-shop");
    // A reply without the business code counts as a failed signup, even though the call itself
    // returned normally.
    if (body.value("owner_name") == "NoCode") co_return QJsonObject{{"login_email", "x@y.z"}};
    co_return QJsonObject{{"login_email", "x@y.z"}, {"business_code", "555111"}};
  };
  EXPECT_EQ(await(signupShop({{"owner_name", "Ali"}})).businessCode, "555111");
  EXPECT_THROW(await(signupShop({{"owner_name", "NoCode"}})), onboarding::SignupFailedError);
}

}  // namespace
