// The starter products page offscreen with the templates from a scripted backend and the
// seeding and saving replaced: what is ticked, what Continue sends, and a retry after a
// failed save.
#include "features/onboarding/OnboardingTestSupport.h"
#include "features/onboarding/StarterProductsScreen.h"
#include "support/FakeBackend.h"

#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>

using namespace zanvo;
using namespace zanvo::features;
using onboarding::CustomProduct;

namespace {

// Drives the screen end to end against recorders: the backend answers selects with this JSON, and
// each test opens the screen, acts on it and compares the recorded calls. The seed, save, report
// and navigation hooks append to seeded, saved, reported and went. The hooks read the fixture's
// flags when they run, not when the screen is built, so a test can flip saveFails between two
// presses. The template flag and JSON have to be set before open(), which waits for the loading to
// end.
const char* kTemplates = R"([
  {"id": "milk", "business_type_id": "general_store", "category_name": "Dairy", "name": "Milk", "brand": "Olpers",
   "global_variant_templates": [{"id": "v1", "size_label": "1 L", "default_selling_price": 290, "default_cost_price": 270}]},
  {"id": "rice", "business_type_id": "general_store", "category_name": "Grocery", "name": "Basmati Rice"},
  {"id": "yog", "business_type_id": "general_store", "category_name": "Dairy", "name": "Yogurt"},
  {"id": "sugar", "business_type_id": "general_store", "category_name": "Grocery", "name": "Sugar", "is_weighed": true,
   "weighed_unit": "kg", "default_rate_per_unit": 150}
])";

class StarterTest : public test::OnboardingScreenTest {
protected:
  void SetUp() override {
    OnboardingScreenTest::SetUp();
    // Every select gets the same answer, whatever table or query is passed. This is a coroutine,
    // so the throw reaches whoever awaits the task, as a failed query would.
    backend->onSelect = [this](QString, Query) -> QCoro::Task<QJsonArray> {
      if (templatesFail) throw SocketError("offline");
      co_return QJsonDocument::fromJson(templates).array();
    };
    setBackend(backend);
    container = std::make_unique<state::ProviderContainer>();
  }
  void TearDown() override {
    // The screen holds a raw pointer to the container, so it has to go first. The backend is
    // withdrawn once both are gone.
    screen.reset();
    container.reset();
    setBackend(nullptr);
    OnboardingScreenTest::TearDown();
  }
  void open() {
    StarterDeps deps;
    deps.seed = [this](QStringList ids) -> QCoro::Task<SeedProductsResult> {
      seeded.push_back(ids);
      co_return SeedProductsResult{int(ids.size()), int(ids.size()), 0};
    };
    // The products are recorded before the failure is thrown, so saved counts attempts, not
    // successes.
    deps.save = [this](QString shop, std::vector<CustomProduct> products) -> QCoro::Task<void> {
      EXPECT_EQ(shop, "shop1");
      saved.push_back(products);
      if (saveFails) throw SqliteError("disk I/O error", 10);
      co_return;
    };
    deps.shopId = []() -> QCoro::Task<std::optional<QString>> { co_return QString("shop1"); };
    deps.report = [this](std::exception_ptr, QString context) -> QCoro::Task<void> {
      reported << context;
      co_return;
    };
    screen = std::make_unique<StarterProductsScreen>(container.get(), "general_store", deps);
    screen->go = [this](const QString& location) { went << location; };
    screen->resize(800, 700);
    screen->show();
    // Templates arrive through the event loop; the wait ends at the first state other than
    // loading, or after 2 s.
    test::waitUntil([&] { return screen->bodyState() != "loading"; }, 2000);
  }
  // Calls the handler directly, then drains events so that the seeding, saving and navigation have
  // run before the caller checks them.
  void pressContinue() {
    screen->continueOn();
    test::drainEvents();
  }

  std::shared_ptr<test::FakeBackend> backend = std::make_shared<test::FakeBackend>();
  std::unique_ptr<state::ProviderContainer> container;
  std::unique_ptr<StarterProductsScreen> screen;
  QByteArray templates = kTemplates;
  bool templatesFail = false;
  bool saveFails = false;
  // One entry per call, which tells a call with an empty list apart from no call.
  std::vector<QStringList> seeded;
  std::vector<std::vector<CustomProduct>> saved;
  QStringList went, reported;
};

TEST_F(StarterTest, EverythingTickedAtFirstAndSeededInListOrderEvenWhenASearchHidesIt) {
  open();
  ASSERT_EQ(screen->bodyState(), "picker");
  EXPECT_EQ(screen->ticked().size(), 4);
  EXPECT_EQ(screen->mainButton()->text(), "Add 4 products");
  // Rice starts ticked, so the toggle unticks it: 4 becomes 3.
  screen->toggleTemplate("rice");
  screen->searchField()->setText("milk");  // hides yogurt and sugar, still ticked
  EXPECT_EQ(screen->selectButton()->text(), "Select matches");
  EXPECT_EQ(screen->mainButton()->text(), "Add 3 products");
  pressContinue();
  ASSERT_EQ(seeded.size(), 1u);
  EXPECT_EQ(seeded[0], QStringList({"milk", "yog", "sugar"}));
  // Without own products the save is skipped altogether.
  EXPECT_TRUE(saved.empty());
  EXPECT_EQ(went, QStringList{"/home"});
}

TEST_F(StarterTest, NothingTickedContinuesWithoutProducts) {
  open();
  screen->unselectButton()->click();
  EXPECT_EQ(screen->mainButton()->text(), "Continue without products");
  pressContinue();
  // Seeding is still called once, with no ids.
  ASSERT_EQ(seeded.size(), 1u);
  EXPECT_TRUE(seeded[0].isEmpty());
  EXPECT_EQ(went, QStringList{"/home"});
}

TEST_F(StarterTest, AfterSeedingWorkedAndSavingFailedARetryOnlySavesTheOwnProducts) {
  open();
  screen->mergeOwn({"Lassi", 120, QString("Dairy")});
  screen->mergeOwn({"Paan", 50, std::nullopt});
  screen->mergeOwn({"milk", 999, std::nullopt});  // ticks the template instead
  // Three merges leave two own products, because the milk one went to its template.
  ASSERT_EQ(screen->ownProducts().size(), 2u);
  EXPECT_EQ(screen->ownProducts()[0].name, "Paan");  // newest first
  saveFails = true;
  pressContinue();
  EXPECT_EQ(seeded.size(), 1u);
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].size(), 2u);
  EXPECT_EQ(screen->errorLine().value_or(""),
            "Could not add the products. You can add them later from the Stock screen.");
  EXPECT_EQ(reported, QStringList{"seeding starter products"});
  EXPECT_FALSE(screen->busy());
  EXPECT_TRUE(went.isEmpty());
  EXPECT_EQ(screen->ownProducts().size(), 2u);  // nothing typed is lost

  saveFails = false;
  pressContinue();
  EXPECT_EQ(seeded.size(), 1u);  // not seeded twice
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved[1].size(), 2u);
  EXPECT_EQ(went, QStringList{"/home"});
}

TEST_F(StarterTest, TemplateListStates) {
  templatesFail = true;
  open();
  EXPECT_EQ(screen->bodyState(), "failed");
  auto* cont = screen->findChild<QPushButton*>("starterMessageContinue");
  ASSERT_NE(cont, nullptr);
  // The screen goes before its container is replaced, and the new container keeps the failed load
  // out of the second open.
  screen.reset();
  container = std::make_unique<state::ProviderContainer>();
  templatesFail = false;
  templates = "[]";
  open();
  EXPECT_EQ(screen->bodyState(), "empty");
}

}  // namespace
