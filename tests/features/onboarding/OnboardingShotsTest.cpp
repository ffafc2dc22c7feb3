// The onboarding pages rendered offscreen in the three languages and two window sizes, written
// as PNG files into the build folder's screenshots/ to be looked at, and put through the layout
// check (cut lines, cut labels and buttons, children outside their parent).
#include "data/settings/LanguageController.h"
#include "features/onboarding/AddOwnProductSheet.h"
#include "features/onboarding/FormField.h"
#include "features/onboarding/OnboardingTestSupport.h"
#include "features/onboarding/PostSignupSetupScreen.h"
#include "features/onboarding/SignupWizard.h"
#include "features/onboarding/StarterProductsScreen.h"
#include "platform/errors/Errors.h"
#include "support/FakeBackend.h"
#include "support/gui/LayoutCheck.h"
#include "ui/widgets/SearchablePickerField.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QJsonDocument>
#include <QTest>

using namespace zanvo;
using namespace zanvo::features;

namespace {

// Renders the onboarding pages to PNG files and fails where an image cannot be saved or the layout
// check reports a problem. Both tests go through the languages and window sizes in nested loops:
// `use` switches the application to a language, the test builds a page and brings it into a
// telling state, and `shot` sizes, draws, saves and checks it. The file name carries the language
// and window size, so one round does not overwrite another. Language, theme, layout direction and
// backend are shared by the whole process, so the fixture puts them back after a test.
QString shotDir() {
  const QString dir = QCoreApplication::applicationDirPath() + "/../screenshots";
  QDir().mkpath(dir);
  return QDir(dir).absolutePath();
}

// The rows differ in shape so that the picker has to draw each kind: weighed with a rate (t1),
// weighed without one (t2), two sizes with prices (t3), neither sizes nor rate (t4), and a single
// size (t5).
const char* kTemplates = R"json([
  {"id": "t1", "business_type_id": "general_store", "category_name": "Grains & Flour", "name": "Atta (Chakki)", "is_weighed": true, "weighed_unit": "kg", "default_rate_per_unit": 140},
  {"id": "t2", "business_type_id": "general_store", "category_name": "Grains & Flour", "name": "Basmati Rice", "is_weighed": true, "weighed_unit": "kg"},
  {"id": "t3", "business_type_id": "general_store", "category_name": "Dairy", "name": "Milk", "brand": "Olpers",
   "global_variant_templates": [{"id": "v1", "size_label": "1 L", "default_selling_price": 290, "default_cost_price": 270},
                                {"id": "v2", "size_label": "250 ml", "default_selling_price": 80, "default_cost_price": 70}]},
  {"id": "t4", "business_type_id": "general_store", "category_name": "Dairy", "name": "Yogurt"},
  {"id": "t5", "business_type_id": "general_store", "category_name": "Beverages", "name": "Tea", "brand": "Tapal Danedar",
   "global_variant_templates": [{"id": "v3", "size_label": "190 g", "default_selling_price": 480, "default_cost_price": 450}]}
])json";

// A language with the short tag it gets in the file names.
struct Lang {
  AppLanguage language;
  const char* tag;
};
const Lang kLangs[] = {{AppLanguage::english, "en"}, {AppLanguage::romanUrdu, "ur_Latn"}, {AppLanguage::urdu, "ur"}};
const QSize kSizes[] = {{1280, 800}, {800, 600}};

class OnboardingShots : public test::OnboardingScreenTest {
protected:
  // The base SetUp sets the locale and the theme again but not the layout direction, so without
  // this the right-to-left layout of the last language would carry over into the next test.
  void TearDown() override {
    LocaleSettings::instance().setLocale(AppLocale::en);
    ui::applyAppTheme(ui::ThemeMode::light);
    QApplication::setLayoutDirection(Qt::LeftToRight);
    setBackend(nullptr);
    OnboardingScreenTest::TearDown();
  }
  // Texts, font and direction go together: Urdu text in the wrong font or direction would make
  // both the picture and the layout check meaningless.
  void use(const Lang& l) {
    LocaleSettings::instance().setLocale(l.language.locale());
    ui::applyAppTheme(ui::ThemeMode::light, l.language.fontFamily());
    QApplication::setLayoutDirection(l.language.textDirection());
  }
  void shot(QWidget* w, const QString& name, QSize size) {
    w->resize(size);
    w->show();
    // Handling one event can post another, such as a second layout pass, so the queue is run
    // several times before the picture is taken.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    const QImage img = w->grab().toImage();
    EXPECT_TRUE(img.save(shotDir() + "/" + name + ".png")) << name.toStdString();
    // An expectation rather than an assertion, so one bad page is listed with its problems and the
    // remaining pages are still drawn.
    const QStringList problems = zanvo::testing::layoutProblems(w, zanvo::testing::LayoutCheckOptions::strict());
    EXPECT_TRUE(problems.isEmpty()) << name.toStdString() << ":\n" << problems.join("\n").toStdString();
  }
  // The caller owns the wizard and wraps it in a unique_ptr. Only the check is replaced, since the
  // test that uses this never sends a sign-up.
  SignupWizard* wizard(bool failing = false) {
    SignupDeps deps;
    // True means the value is free. An e-mail is answered as taken, and with `failing` set the
    // CNIC check breaks off, so one form can show the available, taken and unverified messages
    // together.
    deps.check = [failing](onboarding::CheckKind kind, QString) -> QCoro::Task<bool> {
      if (failing && kind == onboarding::CheckKind::cnic) throw SocketError("offline");
      co_return kind != onboarding::CheckKind::email;
    };
    auto* w = new SignupWizard(nullptr, deps);
    w->resize(1280, 800);
    w->show();
    return w;
  }
  // Adds to what is there without clearing it, so it suits only a field that is still empty.
  static void type(FormField* f, const QString& text) { QTest::keyClicks(f->input(), text); }
};

TEST_F(OnboardingShots, SignupSteps) {
  for (const Lang& l : kLangs) {
    use(l);
    for (QSize size : kSizes) {
      const QString suffix = QStringLiteral("-%1-%2x%3").arg(l.tag).arg(size.width()).arg(size.height());
      {
        std::unique_ptr<SignupWizard> fresh(wizard());  // the placeholders, nothing typed yet
        shot(fresh.get(), "onboarding-step1-empty" + suffix, size);
      }
      std::unique_ptr<SignupWizard> w(wizard(true));
      type(w->fullNameField(), "Ali Raza");
      type(w->phoneField(), "03001234567");   // available
      type(w->emailField(), "ali@shop.pk");   // taken
      type(w->cnicField(), "4210112345678");  // check failed
      type(w->passwordField(), "abc");
      // Carries the fake clock past the pause in typing after which the checks are sent, so their
      // messages are in the picture.
      advance(350);
      shot(w.get(), "onboarding-step1" + suffix, size);
      // Refused because of the taken e-mail, the failed check and the short password; the next
      // picture shows the same form with the gate's error.
      w->next();
      shot(w.get(), "onboarding-step1-gate" + suffix, size);

      std::unique_ptr<SignupWizard> w2(wizard());
      type(w2->fullNameField(), "Ali Raza");
      type(w2->phoneField(), "03001234567");
      type(w2->cnicField(), "4210112345678");
      type(w2->passwordField(), "Abcdefg1");
      type(w2->confirmField(), "Abcdefg1");
      advance(350);
      // This opens the second page only because the fake time above has let the checks finish.
      w2->next();
      EXPECT_EQ(w2->step(), 1);
      type(w2->businessNameField(), "Raza Mobile Point");
      w2->businessTypeBox()->setCurrentIndex(w2->businessTypeBox()->findData("other"));
      type(w2->businessOtherField(), "Mobile accessories");
      type(w2->addressField(), "Shop 4, Main Bazar");
      w2->cityField()->applyResult(QString("Skardu"));
      // No list of salespeople is supplied to this wizard, so the block is shown and given its one
      // row by hand.
      w2->referralBlock()->show();
      w2->referralBox()->addItem("Other (not listed)", QString::fromLatin1(onboarding::kOtherSalesperson));
      // Adding a row does not count as the user choosing it, so the choice is announced before the
      // note is typed.
      emit w2->referralBox()->activated(0);
      type(w2->referralNoteField(), "Uncle Bashir");
      shot(w2.get(), "onboarding-step2" + suffix, size);
    }
  }
}

TEST_F(OnboardingShots, CreatingSetupAndStarter) {
  auto backend = std::make_shared<test::FakeBackend>();
  // Whatever is asked for, the answer is the template list; the starter page is the one that reads
  // it.
  backend->onSelect = [](QString, Query) -> QCoro::Task<QJsonArray> {
    co_return QJsonDocument::fromJson(kTemplates).array();
  };
  setBackend(backend);
  for (const Lang& l : kLangs) {
    use(l);
    for (QSize size : kSizes) {
      const QString suffix = QStringLiteral("-%1-%2x%3").arg(l.tag).arg(size.width()).arg(size.height());
      // The creating screen: a sign-up that has not answered yet.
      SignupDeps deps;
      // Shared between the test and the stub, so the pending answer outlives the wizard that waits
      // for it.
      auto pending = std::make_shared<test::Deferred<onboarding::SignupResult>>();
      deps.signup = [pending](QJsonObject) -> QCoro::Task<onboarding::SignupResult> { co_return co_await *pending; };
      deps.report = [](std::exception_ptr, const QString&) {};
      auto w = std::make_unique<SignupWizard>(nullptr, deps);
      QCoro::Task<void> creating = w->finish();
      shot(w.get(), "onboarding-creating" + suffix, size);
      // The page closes while the call is out; the call still ends (here it times out), and the
      // sequence, finding the wizard gone, ends with it.
      w.reset();
      pending->fail(std::make_exception_ptr(SocketError("timed out")));
      // `fail` resumes the waiting call directly, so the whole sequence has ended by the time it
      // returns and no event loop is needed before looking.
      EXPECT_TRUE(creating.isReady());

      SetupDeps sd;
      // Categories are there at the first look, so the page goes through its steps without
      // waiting.
      sd.categoryCount = [](const QString&) -> qint64 { return 3; };
      sd.sessionUserId = [] { return std::optional<QString>(); };
      auto setup =
          std::make_unique<PostSignupSetupScreen>("general_store", QStringList(), QString("s1"), QString("482913"), sd);
      setup->show();
      // The page is finished after 1200 ms and leaves at 2500 ms, so 1600 ms falls where the code
      // card is up and the page is still open.
      advance(1600);
      EXPECT_TRUE(setup->codeCardShown());
      shot(setup.get(), "onboarding-setup-done" + suffix, size);

      // Declared before the page that uses it, so it is destroyed after it.
      state::ProviderContainer container;
      auto starter = std::make_unique<StarterProductsScreen>(&container, "general_store");
      test::waitUntil([&] { return starter->bodyState() == "picker"; }, 2000);
      starter->mergeOwn({"Desi Ghee Special", 950, std::nullopt});
      starter->mergeOwn({"Paan", 50, std::nullopt});
      // A search text is set so that the picture shows the list filtered, with own products among
      // the templates.
      starter->searchField()->setText("a");
      shot(starter.get(), "onboarding-starter" + suffix, size);

      AddOwnProductSheet sheet("Paan", {"Grains & Flour", "Dairy", "Beverages"});
      sheet.priceField()->edit()->setText("5");
      // The sheet is drawn at 560x420 in every round; the size in its file name is that of the
      // window in the loop.
      shot(&sheet, "onboarding-own-sheet" + suffix, {560, 420});
    }
  }
}

}  // namespace
