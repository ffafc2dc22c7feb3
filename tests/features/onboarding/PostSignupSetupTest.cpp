// The setup page after sign-up on a fake clock: where it goes, what it waits for, and that a
// closed page goes nowhere.
#include "features/onboarding/OnboardingTestSupport.h"
#include "features/onboarding/PostSignupSetupScreen.h"
#include "platform/errors/Errors.h"
#include "platform/log/Console.h"

#include <QLabel>

using namespace zanvo;
using namespace zanvo::features;

namespace {

// Runs the setup page's timed sequence on the fake clock and checks what it shows, how often it
// looks for its data and where it goes in the end. `deps` supplies stubs that count their calls
// and answer from the fixture's fields, and `open` builds the page and records its navigation
// instead of performing it. A test therefore sets the fields first, opens the page, and then moves
// time with `advance`. In the plain case the page is finished at 1200 ms and leaves at 2500 ms;
// missing data makes it poll every 500 ms.
class SetupTest : public test::OnboardingScreenTest {
protected:
  void SetUp() override {
    OnboardingScreenTest::SetUp();
    setConsoleSink([this](const QString& line) { log << line; });
  }
  // The page goes first: the base TearDown may move the clock ten minutes on, which would drive an
  // open page further. The console sink is taken out because it writes into this fixture.
  void TearDown() override {
    screen.reset();
    setConsoleSink({});
    OnboardingScreenTest::TearDown();
  }
  SetupDeps deps() {
    SetupDeps d;
    d.currentShopId = [this]() -> std::optional<QString> {
      ++shopIdReads;
      return providerShop;
    };
    d.categoryCount = [this](const QString& shop) -> qint64 {
      ++categoryReads;
      if (categoriesFail) throw SqliteError("no such table: categories", 1);
      EXPECT_EQ(shop, "shop-9");
      // No categories until the read numbered `categoriesAfter`: with 1 the first read finds them,
      // with 5 the first four come back empty.
      return categoryReads >= categoriesAfter ? 3 : 0;
    };
    d.sessionUserId = [] { return std::optional<QString>("u1"); };
    d.ownRole = [](const QString&) { return std::optional<QString>("owner"); };
    d.report = [this](std::exception_ptr, const QString& tag) { reported << tag; };
    return d;
  }
  void open(std::optional<QString> shopId, std::optional<QString> code = QString("482913"),
            const QString& businessType = "general_store") {
    screen = std::make_unique<PostSignupSetupScreen>(businessType, QStringList{"t1"}, shopId, code, deps());
    // Hooked up before any fake time passes, so no navigation can slip by unrecorded.
    screen->go = [this](const QString& location, const QVariantMap& extra) {
      went << location;
      wentWith = extra;
    };
    screen->resize(800, 600);
    screen->show();
  }

  std::unique_ptr<PostSignupSetupScreen> screen;
  // Unset stands for a provider that knows no shop yet.
  std::optional<QString> providerShop;
  int shopIdReads = 0;
  int categoryReads = 0;
  int categoriesAfter = 1;
  bool categoriesFail = false;
  QStringList went, log, reported;
  QVariantMap wentWith;
};

TEST_F(SetupTest, GivenShopIdAndCategoriesItShowsTheCodeAndOpensTheStarterProducts) {
  open(QString("shop-9"));
  advance(400 * 3);
  EXPECT_EQ(screen->step(), 4);
  EXPECT_EQ(screen->titleText(), "All set!");
  EXPECT_TRUE(screen->codeCardShown());
  EXPECT_TRUE(went.isEmpty());
  // The last pause and the time the finished page stays up: 1200 + 1300 = 2500 ms in all.
  advance(400 + 900);
  EXPECT_EQ(went, QStringList{"/onboarding/products"});
  EXPECT_EQ(wentWith.value("businessType").toString(), "general_store");
  EXPECT_EQ(shopIdReads, 0);  // a given shop id means no poll
  EXPECT_EQ(categoryReads, 1);
  EXPECT_TRUE(log.contains("[PostSignupSetup] templateIds: [t1]"));
  EXPECT_TRUE(log.contains("[PostSignupSetup] categories arrived after 0ms"));
  EXPECT_TRUE(log.contains("[PostSignupSetup] own row synced: role=owner"));
}

// The business type under the title is its name in the screen's language, never its stored code.
TEST_F(SetupTest, TheBusinessTypeReadsInTheScreensLanguage) {
  struct Case {
    AppLocale locale;
    const char* type;
    QString shown;
  };
  const Case cases[] = {{AppLocale::en, "general_store", "GENERAL STORE"},
                        {AppLocale::en, "other", "OTHER"},
                        {AppLocale::ur, "other", QString::fromUtf8("دیگر")},
                        {AppLocale::ur, "kiryana", QString::fromUtf8("کریانہ اسٹور")},
                        {AppLocale::urLatn, "other", "DEEGAR"},
                        {AppLocale::urLatn, "clothing", "KAPRON KI DUKAAN"}};
  for (const auto& c : cases) {
    LocaleSettings::instance().setLocale(c.locale);
    // A new page for each case, built after the language has been switched.
    open(QString("shop-9"), QString("482913"), c.type);
    auto* label = screen->findChild<QLabel*>("setupBusinessType");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text().toStdString(), c.shown.toStdString()) << c.type;
    screen.reset();
  }
  LocaleSettings::instance().setLocale(AppLocale::en);
}

TEST_F(SetupTest, CategoriesThatNeverArriveOnlyCostTheWait) {
  // More reads than the page ever makes, so the categories never come.
  categoriesAfter = 1000;
  open(QString("shop-9"), QString());
  // The first look comes after 800 ms, 40 waits of 500 ms make the 20 s named in the log, and the
  // remaining 1700 ms take the page to its end as usual.
  advance(800 + 40 * 500 + 400 + 400 + 900);
  EXPECT_EQ(categoryReads, 40);
  EXPECT_TRUE(log.contains("[PostSignupSetup] categories never arrived (waited 20s) - the shop will look empty until "
                           "sync catches up"));
  EXPECT_FALSE(screen->codeCardShown());  // no code, no card
  EXPECT_EQ(went, QStringList{"/onboarding/products"});
}

TEST_F(SetupTest, AFailingQueryShowsAllSetThenTheDashboard) {
  categoriesFail = true;
  open(QString("shop-9"));
  advance(800);
  EXPECT_EQ(screen->titleText(), "All set!");
  EXPECT_EQ(reported, QStringList{"ui.post_signup_setup_screen"});
  // One millisecond short of the 2000 ms the page stays up after a failure, so the next step pins
  // the exact moment it leaves.
  advance(1999);
  EXPECT_TRUE(went.isEmpty());
  advance(1);
  EXPECT_EQ(went, QStringList{"/home"});
}

TEST_F(SetupTest, AnEmptyShopIdPollsTheProviderThenGivesUp) {
  open(QString(""));
  // Sixty looks 500 ms apart, 30 s in all, before the page stops asking for a shop id.
  advance(60 * 500);
  EXPECT_EQ(shopIdReads, 60);
  EXPECT_EQ(screen->titleText(), "All set!");
  advance(2000);
  EXPECT_EQ(went, QStringList{"/home"});
  // Running out of tries is an expected outcome and is not reported as an error, unlike the
  // failing query.
  EXPECT_TRUE(reported.isEmpty());

  // A shop id that turns up while polling is used.
  went.clear();
  shopIdReads = 0;
  providerShop = "shop-9";
  open(std::nullopt);
  // The first look succeeds, so the timing is the same 2500 ms as with a shop id given from the
  // start.
  advance(800 + 400 + 400 + 900);
  EXPECT_EQ(shopIdReads, 1);
  EXPECT_EQ(went, QStringList{"/onboarding/products"});
}

TEST_F(SetupTest, ClosingMidWaitNavigatesNowhere) {
  categoriesAfter = 5;
  open(QString("shop-9"));
  // Looks fall at 800 and 1300 ms, so the page is closed after two at most, with the five it needs
  // still out of reach.
  advance(800 + 500);
  screen.reset();
  // Far longer than the whole sequence could last, so a leftover timer would have shown itself.
  advance(60'000);
  EXPECT_TRUE(went.isEmpty());
  EXPECT_LE(categoryReads, 2);
}

}  // namespace
