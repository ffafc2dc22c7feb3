// The sign-up wizard offscreen with the backend replaced: the step gate, the body sent, and
// what each refusal does to the steps, the fields and the error card.
#include "core/input/PkIdentity.h"
#include "data/auth/SignIn.h"
#include "features/onboarding/FormField.h"
#include "features/onboarding/OnboardingTestSupport.h"
#include "features/onboarding/SignupWizard.h"
#include "support/gui/CheckedShot.h"
#include "support/gui/LayoutCheck.h"
#include "ui/widgets/ComboWheelGuard.h"
#include "ui/widgets/ErrorViews.h"
#include "ui/widgets/PageFrame.h"
#include "ui/widgets/SearchablePickerField.h"

#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <QVariantAnimation>

using namespace zanvo;
using namespace zanvo::features;

namespace {

// Exercises the wizard's two steps and its sign-up call against stubs, with no backend involved.
// The stubs in `deps` write down what they are given and then answer or throw according to the
// fixture's fields, which they read at the moment of the call, so a test can change an outcome
// while the wizard is open. The usual path is `fillStep1`, `next`, `fillStep2` and `create`, after
// which a test looks at `bodies`, `signIns`, `created` and the wizard's error. Checks wait for a
// pause in typing on the fake clock, so time has to be advanced before `next` can succeed. The
// later tests measure positions and send real mouse and wheel events.
class SignupWizardTest : public test::OnboardingScreenTest {
protected:
  void SetUp() override {
    OnboardingScreenTest::SetUp();
    // True means free. The value is recorded before the failure is thrown, so a check that broke
    // off still counts as made.
    deps.check = [this](onboarding::CheckKind kind, QString value) -> QCoro::Task<bool> {
      checked.push_back(value);
      if (failChecks) throw SocketError("offline");
      // The phone must match exactly, while CNICs are compared by their digits alone: the wizard
      // sends 4210112345678 and a test may write 42101-1234567-8.
      co_return !(kind == onboarding::CheckKind::phone && value == takenPhone) &&
          !(kind == onboarding::CheckKind::cnic && !takenCnic.isEmpty() && digitsOf(value) == digitsOf(takenCnic));
    };
    // The body is stored before a refusal is thrown, so a test can tell a refused sign-up from one
    // that was never sent.
    deps.signup = [this](QJsonObject body) -> QCoro::Task<onboarding::SignupResult> {
      bodies.push_back(body);
      if (signupFailure) std::rethrow_exception(signupFailure);
      // The answer goes through the real parser, so the tests also cover how the server's JSON is
      // read.
      co_return onboarding::signupResultFromJson(signupAnswer);
    };
    deps.signIn = [this](QString email, QString password) -> QCoro::Task<bool> {
      signIns.push_back({email, password});
      if (signInFailure) std::rethrow_exception(signInFailure);
      co_return true;
    };
    deps.report = [this](std::exception_ptr, const QString& tag) { reported.push_back(tag); };
    wizard = std::make_unique<SignupWizard>(nullptr, deps);
    // Stands in for opening the setup page. `created` stays empty as long as the wizard has not
    // got that far.
    wizard->onCreated = [this](const QVariantMap& setup) { created = setup; };
    wizard->resize(800, 900);
    wizard->show();
  }
  // The wizard goes before the base cleans up, since the base may move the clock ten minutes on
  // and take it away afterwards. The Refusals test also calls this by hand.
  void TearDown() override {
    wizard.reset();
    OnboardingScreenTest::TearDown();
  }

  // Cleared first: a phone field that already holds 11 digits would refuse every new one, and the
  // old number would stay.
  void type(FormField* f, const QString& text) {
    f->setText(QString());
    QTest::keyClicks(f->input(), text);
  }
  void fillStep1() {
    type(wizard->fullNameField(), "Ali Raza");
    type(wizard->phoneField(), "03001234567");
    type(wizard->cnicField(), "4210112345678");
    type(wizard->passwordField(), "Abcdefg1");
    type(wizard->confirmField(), "Abcdefg1");
    // Longer than the pause in typing that the checks wait for, so both answers are in and `next`
    // can open the second step.
    advance(350);
  }
  void fillStep2() {
    type(wizard->businessNameField(), "Raza General Store");
    wizard->businessTypeBox()->setCurrentIndex(wizard->businessTypeBox()->findData("general_store"));
    type(wizard->addressField(), "Main Bazar");
    wizard->cityField()->applyResult(QString("Skardu"));
  }
  // Runs "Create shop" to its end.
  void create() {
    // Called directly rather than through the button. The wait also covers a form refused before
    // anything is sent, as the wizard is then not busy.
    wizard->createShop();
    test::waitUntil([&] { return !wizard->busy(); }, 2000);
  }

  static QString digitsOf(QString s) { return s.remove(QRegularExpression("[^0-9]")); }

  // Kept after SetUp so that a test can build further wizards on the same stubs.
  SignupDeps deps;
  std::unique_ptr<SignupWizard> wizard;
  std::vector<QString> checked;
  // Empty means that no phone, or no CNIC, is taken.
  QString takenPhone;
  QString takenCnic;
  bool failChecks = false;
  std::vector<QJsonObject> bodies;
  // A complete success. A test replaces it to try a malformed one.
  QJsonObject signupAnswer{{"login_email", "03001234567@phone.local"}, {"business_code", "482913"}, {"shop_id", "shop-9"}};
  // Null means that the call succeeds.
  std::exception_ptr signupFailure, signInFailure;
  std::vector<std::pair<QString, QString>> signIns;
  std::vector<QString> reported;
  std::optional<QVariantMap> created;
};

TEST_F(SignupWizardTest, FieldsKeepTheirShape) {
  // Twelve digits with a dash and a space between them: the separators are dropped and the final 8
  // no longer fits.
  QTest::keyClicks(wizard->phoneField()->edit(), "0300-123 45678");
  EXPECT_EQ(wizard->phoneField()->text(), "03001234567");  // digits only, at most 11
  QTest::keyClicks(wizard->cnicField()->edit(), "42101123456789");
  EXPECT_EQ(wizard->cnicField()->text(), "42101-1234567-8");  // the 14th digit refused
}

// The sign-up bar's arrow is drawn as every other page's back arrow: same size, no frame.
TEST_F(SignupWizardTest, BackArrowLooksLikeEveryOtherPagesBackArrow) {
  QWidget page;
  // The shared page frame supplies the arrow to compare with, so a change of the common look needs
  // no new numbers here.
  ui::buildPage(&page, "Stock", "somePage", [] {});
  page.resize(800, 300);
  page.show();
  QTest::qWait(50);
  auto* pageBack = page.findChild<QToolButton*>("pageBack");
  auto* arrow = wizard->findChild<QToolButton*>("signupBack");
  ASSERT_TRUE(pageBack && arrow);
  EXPECT_EQ(arrow->size(), pageBack->size());
  EXPECT_EQ(arrow->iconSize(), pageBack->iconSize());
  EXPECT_EQ(arrow->property("variant"), pageBack->property("variant"));  // the framed look came from a variant
}

// The messages under the phone, e-mail and CNIC come and go while one types; the fields below
// them stay where they were, so a click aimed at one lands on it.
TEST_F(SignupWizardTest, MessagesUnderTheCheckedFieldsMoveNothingBelowThem) {
  // The layout is given a few rounds of events to settle, then the field's top edge is taken
  // relative to the wizard.
  auto top = [this](FormField* f) {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    return f->mapTo(wizard.get(), QPoint(0, 0)).y();
  };
  // Measured while the form is still empty; every later state is held against these places.
  const int email = top(wizard->emailField());
  const int cnic = top(wizard->cnicField());
  const int password = top(wizard->passwordField());
  auto stayed = [&](const char* when) {
    EXPECT_EQ(top(wizard->emailField()), email) << when;
    EXPECT_EQ(top(wizard->cnicField()), cnic) << when;
    EXPECT_EQ(top(wizard->passwordField()), password) << when;
  };
  type(wizard->phoneField(), "0300");
  ASSERT_TRUE(wizard->phoneField()->shownError());
  stayed("a half-typed phone");
  // No fake time has passed yet, so this is the state between typing and the answer.
  type(wizard->phoneField(), "03001234567");
  stayed("a phone being checked");
  advance(350);
  ASSERT_EQ(wizard->phoneField()->hintLabel()->text(), "Phone is available ✓");
  stayed("an available phone");
  type(wizard->cnicField(), "42101");
  ASSERT_TRUE(wizard->cnicField()->shownError());
  stayed("a half-typed CNIC");
  type(wizard->cnicField(), "4210112345678");
  advance(350);
  ASSERT_EQ(wizard->cnicField()->hintLabel()->text(), "CNIC is available ✓");
  stayed("an available CNIC");
  // Switched on only now, after phone and CNIC have had their good answers, so that just the
  // e-mail check fails.
  failChecks = true;
  type(wizard->emailField(), "ali@example.com");
  advance(350);
  ASSERT_FALSE(wizard->emailField()->hintLabel()->text().isEmpty());
  stayed("an e-mail that could not be checked");
}

// A taken phone or CNIC shows its red message (two lines where the window is narrow or the
// language long): the fields below keep their place, in the three languages and both window
// sizes, and a click aimed at "Confirm password" before the message came still lands on it.
TEST_F(SignupWizardTest, ATakenPhoneOrCnicMovesNothingBelowIt) {
  for (const AppLocale locale : {AppLocale::en, AppLocale::urLatn, AppLocale::ur})
    for (const QSize size : {QSize(800, 900), QSize(1280, 900)}) {
      const std::string at = languageTag(locale).toStdString() + " " + std::to_string(size.width());
      LocaleSettings::instance().setLocale(locale);
      // Only Urdu script runs right to left; Roman Urdu is laid out like English.
      QApplication::setLayoutDirection(locale == AppLocale::ur ? Qt::RightToLeft : Qt::LeftToRight);
      // Built after the language and direction are set, and put in the place of the wizard from
      // SetUp.
      wizard = std::make_unique<SignupWizard>(nullptr, deps);
      wizard->resize(size);
      wizard->show();
      advance(0);
      std::vector<FormField*> below{wizard->emailField(), wizard->cnicField(), wizard->passwordField(),
                                    wizard->confirmField()};
      // Places and sizes of the input boxes themselves, since the message lines inside the fields
      // are expected to change.
      auto geometry = [&] {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        std::vector<QRect> rects;
        for (FormField* f : below) rects.emplace_back(f->input()->mapTo(wizard.get(), QPoint(0, 0)), f->input()->size());
        return rects;
      };
      const auto before = geometry();
      // A point just inside the "Confirm password" box, fixed before any message appears, as if
      // the user had already aimed there.
      const QPoint aim = wizard->confirmField()->input()->mapTo(wizard.get(), QPoint(20, 10));
      // Set before the typing, because the stub looks at these values when the check runs.
      takenPhone = "03001234567";
      takenCnic = "42101-1234567-8";
      type(wizard->phoneField(), "03001234567");
      advance(350);
      // Makes sure there is a message at all; without one the comparison of places would prove
      // nothing.
      ASSERT_TRUE(wizard->phoneField()->shownError() || !wizard->phoneField()->hintLabel()->isHidden()) << at;
      EXPECT_EQ(geometry(), before) << at << ": a taken phone";
      // Drops the e-mail and the CNIC, leaving the two password fields that lie below the CNIC.
      // The list is shorter now, so a new starting measurement is needed.
      below.erase(below.begin(), below.begin() + 2);
      const auto beforeCnic = geometry();
      type(wizard->cnicField(), "4210112345678");
      advance(350);
      ASSERT_TRUE(wizard->cnicField()->shownError() || !wizard->cnicField()->hintLabel()->isHidden()) << at;
      EXPECT_EQ(geometry(), beforeCnic) << at << ": a taken CNIC";
      // Asks what lies under the old point now, then clicks that widget at the same spot, as a
      // pointer that had not moved would.
      QWidget* target = wizard->childAt(aim);
      ASSERT_NE(target, nullptr) << at << " at " << aim.x() << "," << aim.y();
      QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(wizard.get(), aim));
      // The focus may sit on a widget inside the input, so a child with the focus counts too.
      EXPECT_TRUE(wizard->confirmField()->input()->hasFocus() ||
                  wizard->confirmField()->input()->isAncestorOf(QApplication::focusWidget()))
          << at << ": the click landed on " << (wizard->childAt(aim) ? wizard->childAt(aim)->objectName().toStdString() : "");
      const QStringList problems = zanvo::testing::layoutProblems(wizard.get());
      EXPECT_TRUE(problems.isEmpty()) << at << "\n" << problems.join("\n").toStdString();
      wizard.reset();
      // The next round has to begin with nothing taken.
      takenPhone.clear();
      takenCnic.clear();
    }
  LocaleSettings::instance().setLocale(AppLocale::en);
  QApplication::setLayoutDirection(Qt::LeftToRight);
}

TEST_F(SignupWizardTest, NextWaitsForTheChecksThenOpensStep2) {
  type(wizard->fullNameField(), "Ali Raza");
  type(wizard->phoneField(), "03001234567");
  type(wizard->cnicField(), "4210112345678");
  type(wizard->passwordField(), "Abcdefg1");
  type(wizard->confirmField(), "Abcdefg1");
  wizard->next();  // both checks still waiting for the pause in typing
  EXPECT_EQ(wizard->step(), 0);
  ASSERT_TRUE(wizard->error());
  EXPECT_EQ(wizard->error()->message, "Still checking your details. Please wait a second.");
  advance(350);
  // Two calls only: the e-mail was left empty, and an empty one is not checked.
  EXPECT_EQ(checked, (std::vector<QString>{"03001234567", "4210112345678"}));
  EXPECT_EQ(wizard->phoneField()->hintLabel()->text(), "Phone is available ✓");
  wizard->next();
  EXPECT_EQ(wizard->step(), 1);
  EXPECT_FALSE(wizard->error());
}

TEST_F(SignupWizardTest, GateTexts) {
  // Nothing typed: the fields are marked.
  wizard->next();
  EXPECT_EQ(wizard->error()->message, "Please fix the fields marked in red.");
  EXPECT_EQ(wizard->cnicField()->shownError().value_or(""), "Enter a valid 13-digit CNIC");
  EXPECT_EQ(wizard->fullNameField()->shownError().value_or(""), "Required");
  // Everything right but a check that could not be made.
  failChecks = true;
  fillStep1();
  EXPECT_EQ(wizard->phoneField()->hintLabel()->text(), "Could not verify - check your connection.");
  wizard->next();
  EXPECT_EQ(wizard->step(), 0);
  EXPECT_EQ(wizard->error()->message, "Could not verify - check your connection.");
}

TEST_F(SignupWizardTest, SuccessSendsTheBodySignsInAndOpensSetup) {
  fillStep1();
  wizard->next();
  fillStep2();
  create();
  ASSERT_EQ(bodies.size(), 1u);
  // The key has to be present with a null value: a missing key reads as undefined, for which
  // `isNull` is false.
  EXPECT_TRUE(bodies[0].value("email").isNull());
  // Typed as 13 bare digits, sent in the 5-7-1 form with dashes.
  EXPECT_EQ(bodies[0].value("owner_cnic").toString(), "42101-1234567-8");
  EXPECT_EQ(bodies[0].value("city").toString(), "Skardu");
  EXPECT_EQ(bodies[0].value("business_type").toString(), "general_store");
  ASSERT_EQ(signIns.size(), 1u);
  // The e-mail comes from the sign-up answer, since none was typed, and the password from the
  // form.
  EXPECT_EQ(signIns[0], std::make_pair(QString("03001234567@phone.local"), QString("Abcdefg1")));
  ASSERT_TRUE(created);
  EXPECT_EQ(created->value("businessType").toString(), "general_store");
  EXPECT_EQ(created->value("businessCode").toString(), "482913");
  EXPECT_EQ(created->value("shopId").toString(), "shop-9");
  EXPECT_TRUE(created->value("templateIds").toStringList().isEmpty());
  EXPECT_TRUE(created->contains("categories"));
}

TEST_F(SignupWizardTest, Refusals) {
  // One refusal and what it should lead to. `answer` counts only where `failure` gives null, as
  // the stub throws before it reads the answer; a null `message` asks for the general wording, and
  // `countdown` is in seconds, 0 for none.
  struct Case {
    const char* what;
    std::function<std::exception_ptr()> failure;
    QJsonObject answer;
    int step;
    const char* message;
    qint64 countdown;
  } cases[] = {
      {"phone taken", [] { return std::make_exception_ptr(EdgeFunctionError("409", 409, QJsonObject{{"code", "phone_taken"}})); },
       {}, 0, "This mobile number is already registered. Sign in instead, or use another number.", 0},
      {"code collision",
       [] { return std::make_exception_ptr(EdgeFunctionError("409", 409, QJsonObject{{"code", "code_collision"}})); }, {}, 1,
       "Two shops were created at the same moment. Please press Create shop again.", 0},
      {"rate limited",
       [] {
         return std::make_exception_ptr(
             EdgeFunctionError("429", 429, QJsonObject{{"code", "rate_limited"}, {"retry_after", 90}}));
       },
       {}, 1, "Too many attempts from this internet connection.", 90},
      {"refusal answered as a body",
       [] { return std::make_exception_ptr(onboarding::SignupRefusedError::fromBody(400, {{"code", "weak_password"}})); },
       {}, 0, "The password must be at least 8 characters.", 0},
      {"success without a shop code", [] { return std::exception_ptr(); }, QJsonObject{{"login_email", "a@b.pk"}}, 1,
       nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a new wizard by running the fixture's own cleanup and setup again. The
    // recording lists are not emptied by SetUp, so the ones checked for exact contents are cleared
    // here.
    TearDown();
    reported.clear();
    bodies.clear();
    SetUp();
    signupFailure = c.failure();
    if (!c.answer.isEmpty()) signupAnswer = c.answer;
    fillStep1();
    wizard->next();
    ASSERT_EQ(wizard->step(), 1);
    fillStep2();
    create();
    // Runs the pending events without moving the clock, so the card is up to date and its
    // countdown has not begun to fall.
    advance(0);
    // A refusal about something typed in step 1, the phone or the password, leads back there; the
    // others leave the wizard on step 2.
    EXPECT_EQ(wizard->step(), c.step);
    ASSERT_TRUE(wizard->error());
    if (c.message) {
      EXPECT_EQ(wizard->error()->message, c.message);
    } else {
      // A malformed success is worded like any unexpected failure; its technical text says which.
      EXPECT_EQ(wizard->error()->message, describeForUser(onboarding::SignupFailedError("Signup failed")).message);
      EXPECT_TRUE(wizard->error()->technical.contains("Signup failed"));
    }
    EXPECT_FALSE(created);
    // No shop was made, so there is nothing to sign in to and no setup page to open.
    EXPECT_TRUE(signIns.empty());
    EXPECT_EQ(reported, std::vector<QString>{"auth.signup"});
    auto* card = wizard->findChild<ui::ErrorCard*>("signupError");
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->isVisible());
    // The server's retry time of 90 has to arrive on the card unchanged.
    EXPECT_EQ(card->remainingSeconds(), c.countdown);
    // What was typed survives the refusal.
    EXPECT_EQ(wizard->businessNameField()->text(), "Raza General Store");
    EXPECT_EQ(wizard->phoneField()->text(), "03001234567");
  }
}

TEST_F(SignupWizardTest, PhoneTakenMarksThePhoneUntilItChanges) {
  signupFailure = std::make_exception_ptr(EdgeFunctionError("409", 409, QJsonObject{{"code", "phone_taken"}}));
  fillStep1();
  wizard->next();
  fillStep2();
  create();
  advance(0);
  ASSERT_EQ(wizard->step(), 0);
  EXPECT_EQ(wizard->phoneField()->shownError().value_or(""), "This phone is already registered");
  // The check stub still calls this number free, so what keeps the step closed is the refusal
  // itself, tied to the number that was refused.
  wizard->next();
  EXPECT_EQ(wizard->step(), 0);  // stays closed
  type(wizard->phoneField(), "03001234568");
  advance(350);
  wizard->next();
  EXPECT_EQ(wizard->step(), 1);
  // The same body goes again, with the new phone.
  signupFailure = nullptr;
  // Step 2 is not filled in again: what was typed there has survived the way back and is sent as
  // it stands.
  create();
  ASSERT_EQ(bodies.size(), 2u);
  EXPECT_EQ(bodies[1].value("owner_phone").toString(), "03001234568");
  EXPECT_TRUE(created);
}

// The sign-up succeeds and only the sign-in after it fails, so the error shows on step 2 and the
// setup page is not opened.
TEST_F(SignupWizardTest, ABlockedSignInShowsWhyAfterTheShopWasMade) {
  signInFailure = std::make_exception_ptr(SignInBlockedError(signInBlockedMessage(3), 3));
  fillStep1();
  wizard->next();
  fillStep2();
  create();
  EXPECT_EQ(wizard->step(), 1);
  ASSERT_TRUE(wizard->error());
  EXPECT_EQ(wizard->error()->message, signInBlockedMessage(3));
  EXPECT_FALSE(created);
}

TEST_F(SignupWizardTest, OtherTypeNeedsADescriptionThatIsKeptAcrossTypes) {
  fillStep1();
  wizard->next();
  fillStep2();
  wizard->businessTypeBox()->setCurrentIndex(wizard->businessTypeBox()->findData("other"));
  EXPECT_TRUE(wizard->businessOtherField()->isVisible());
  create();
  // The missing description is caught in the form, before anything goes to the backend.
  EXPECT_TRUE(bodies.empty());
  EXPECT_EQ(wizard->businessOtherField()->shownError().value_or(""), "Please describe your business");
  type(wizard->businessOtherField(), "Hardware");
  wizard->businessTypeBox()->setCurrentIndex(wizard->businessTypeBox()->findData("bakery"));
  EXPECT_FALSE(wizard->businessOtherField()->isVisible());
  EXPECT_EQ(wizard->businessOtherField()->text(), "Hardware");
  create();
  ASSERT_EQ(bodies.size(), 1u);
  // The hidden text is kept for a change of mind, but it is not sent with a type it does not
  // belong to.
  EXPECT_TRUE(bodies[0].value("business_type_other").isNull());
}

}  // namespace

TEST_F(SignupWizardTest, AddressTakesTwoLinesAndKeepsItsLineBreak) {
  fillStep1();
  wizard->next();
  ASSERT_EQ(wizard->step(), 1);
  FormField* address = wizard->addressField();
  // The address is a multi-line field and has a `box` in place of a line `edit`, which is why the
  // tests type into `input()`, the one both kinds have.
  ASSERT_NE(address->box(), nullptr);
  EXPECT_EQ(address->edit(), nullptr);
  // Two lines of its font fit without scrolling.
  const QFontMetrics fm(address->box()->font());
  // The upper bound of four lines keeps the box from growing into the space of the other fields.
  EXPECT_GE(address->box()->viewport()->height(), 2 * fm.lineSpacing());
  EXPECT_LT(address->box()->viewport()->height(), 4 * fm.lineSpacing());
  // Blank, touched: refused; typed over two lines: kept as typed and sent as typed.
  QTest::keyClicks(address->input(), " ");
  EXPECT_EQ(address->shownError().value_or(""), "Required");
  address->setText(QString());
  QTest::keyClicks(address->input(), "Shop 4, Main Bazar");
  QTest::keyClick(address->input(), Qt::Key_Return);
  QTest::keyClicks(address->input(), "Skardu");
  EXPECT_EQ(address->text(), "Shop 4, Main Bazar\nSkardu");
  EXPECT_FALSE(address->shownError());
  EXPECT_EQ(wizard->form().address, "Shop 4, Main Bazar\nSkardu");
  // Tab moves on rather than typing a tab.
  QTest::keyClick(address->input(), Qt::Key_Tab);
  EXPECT_FALSE(address->text().contains('\t'));
}

TEST_F(SignupWizardTest, StepSwitchFadesAndSlidesInThenSettlesInPlace) {
  fillStep1();
  EXPECT_EQ(wizard->stepTransition(), nullptr);  // offscreen the switch is instant by default
  // Has to be set before `next`, which is where the transition is started.
  wizard->setStepTransitionMs(320);
  wizard->next();
  ASSERT_EQ(wizard->step(), 1);
  QVariantAnimation* anim = wizard->stepTransition();
  ASSERT_NE(anim, nullptr);
  // Paused so that the test sets the time itself and the positions do not depend on the speed of
  // the machine.
  anim->pause();
  QWidget* page = wizard->findChild<QWidget*>("signupStep2");
  const QWidget* holder = page->parentWidget();
  const int width = page->width();
  anim->setCurrentTime(0);
  // For a page 800 wide this is 40 pixels; the division drops any remainder.
  EXPECT_EQ(page->x(), width / 20);  // starts 5 % of its width towards the reading end
  auto* fade = qobject_cast<QGraphicsOpacityEffect*>(page->graphicsEffect());
  ASSERT_NE(fade, nullptr);
  EXPECT_DOUBLE_EQ(fade->opacity(), 0.0);
  anim->setCurrentTime(160);
  EXPECT_GT(fade->opacity(), 0.5);  // eases out: more than half way at half time
  EXPECT_GT(page->x(), 0);
  EXPECT_LT(page->x(), width / 20);
  // The end of the 320 ms. The opacity effect is deleted when it is taken off the page, so `fade`
  // must not be read after this.
  anim->setCurrentTime(320);
  EXPECT_EQ(page->x(), 0);
  EXPECT_EQ(page->graphicsEffect(), nullptr);
  EXPECT_EQ(wizard->stepTransition(), nullptr);
  EXPECT_EQ(page->width(), holder->width());
  // Back again mid-switch: the running one ends at once, the new page takes its place.
  wizard->back();
  ASSERT_NE(wizard->stepTransition(), nullptr);
  // Pressed while the way back is still moving, so step 1 has to end up in place and fully visible
  // even though its transition was cut short.
  wizard->next();
  EXPECT_EQ(wizard->findChild<QWidget*>("signupStep1")->x(), 0);
  EXPECT_EQ(wizard->findChild<QWidget*>("signupStep1")->graphicsEffect(), nullptr);
}

// At 800x600 the wizard keeps to the window and its steps scroll: every field and the button
// under them is brought into view with the mouse wheel and takes a click, in the three languages.
TEST_F(SignupWizardTest, EveryFieldAndTheButtonTakeAClickAt800x600) {
  // Scrolls with the wheel over the step until `target` stands whole in the window, then clicks
  // its middle as the pointer would: whatever is under it there gets the click.
  // A widget by its name or, unnamed, its parent's.
  auto name = [](QWidget* w) {
    for (; w; w = w->parentWidget())
      if (!w->objectName().isEmpty()) return w->objectName().toStdString();
    return std::string("?");
  };
  // Returns the widget that took the click, or null if there was none under the point. Failures
  // are expectations, so one unreachable field does not hide the state of the others.
  auto reach = [&](QWidget* target, const std::string& at) -> QWidget* {
    // Worked out anew at each call, because scrolling moves the target.
    auto shownRect = [&] { return QRect(target->mapTo(wizard.get(), QPoint(0, 0)), target->size()); };
    // Whole on screen: no part cut off by the scrolled step's edges.
    auto whole = [&] {
      return wizard->rect().contains(shownRect()) && target->visibleRegion().contains(target->rect());
    };
    // Forty turns are the limit, so a target that can never be brought into view ends in a failure
    // and not in an endless loop.
    for (int turn = 0; turn < 40 && !whole(); ++turn) {
      // A turn of the wheel over the middle of the window, handed up from the widget under the
      // pointer until one takes it, as an unhandled turn travels.
      const QPoint over = wizard->rect().center();
      // One notch of the wheel is 120, positive for up. In a window 600 high, a target centred at
      // 700 lies below the middle and gets -120, which scrolls the form down.
      const int delta = shownRect().center().y() < over.y() ? 120 : -120;
      const QPointF global = wizard->mapToGlobal(QPointF(over));
      for (QWidget* w = wizard->childAt(over); w; w = w->parentWidget()) {
        QWheelEvent wheel(w->mapFromGlobal(global), global, QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // An event starts out as accepted, so it is marked ignored first; otherwise the test below
        // could not tell whether the widget really used it.
        wheel.ignore();
        QApplication::sendEvent(w, &wheel);
        if (wheel.isAccepted() || w->isWindow()) break;
      }
      QCoreApplication::processEvents();
    }
    EXPECT_TRUE(whole()) << at << ": " << name(target) << " out of reach";
    const QPoint aim = shownRect().center();
    QWidget* hit = wizard->childAt(aim);
    // A hit on a part inside the target, such as the viewport of a text box, counts as a hit on
    // the target.
    EXPECT_TRUE(hit == target || target->isAncestorOf(hit))
        << at << ": a click at " << name(target) << " lands on "
        << (hit ? name(hit) + " \"" +
                      (qobject_cast<QLabel*>(hit) ? qobject_cast<QLabel*>(hit)->text().toStdString() : "") + "\""
                : "nothing");
    if (hit) QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(wizard.get(), aim));
    return hit;
  };
  auto focused = [](QWidget* w) { return w->hasFocus() || w->isAncestorOf(QApplication::focusWidget()); };
  // As the program does: a wheel over a combo box it has not focused scrolls the form.
  ui::installComboWheelGuard();
  for (const AppLocale locale : {AppLocale::en, AppLocale::urLatn, AppLocale::ur}) {
    const std::string at = languageTag(locale).toStdString();
    LocaleSettings::instance().setLocale(locale);
    QApplication::setLayoutDirection(locale == AppLocale::ur ? Qt::RightToLeft : Qt::LeftToRight);
    wizard = std::make_unique<SignupWizard>(nullptr, deps);
    wizard->resize(800, 600);
    wizard->show();
    advance(0);
    // The contents must not force the window to grow past the height it was given, or the small
    // screen would not be tested at all.
    EXPECT_EQ(wizard->height(), 600) << at;
    for (FormField* f : {wizard->fullNameField(), wizard->phoneField(), wizard->emailField(), wizard->cnicField(),
                         wizard->passwordField(), wizard->confirmField()}) {
      // A field that could not be hit has already been reported, so its focus is not looked at.
      if (!reach(f->input(), at)) continue;
      EXPECT_TRUE(focused(f->input())) << at << ": " << f->objectName().toStdString();
    }
    zanvo::test::checkedShot(wizard.get(), QString("signup-step1-bottom-%1-800x600").arg(languageTag(locale)));
    // Filled in only now, after the clicks. It also lets the checks finish, so the click on the
    // button below can open step 2.
    fillStep1();
    reach(wizard->primaryButton(), at);
    advance(350);
    ASSERT_EQ(wizard->step(), 1) << at << ": Next did not open the second step";
    // The second step opens at its top, its first field in view.
    QWidget* first = wizard->businessNameField()->input();
    EXPECT_TRUE(wizard->rect().contains(QRect(first->mapTo(wizard.get(), QPoint(0, 0)), first->size())) &&
                first->visibleRegion().contains(first->rect()))
        << at << ": the second step opens scrolled away from its first field";
    for (FormField* f : {wizard->businessNameField(), wizard->addressField()}) {
      if (!reach(f->input(), at)) continue;
      EXPECT_TRUE(focused(f->input())) << at << ": " << f->objectName().toStdString();
    }
    for (QWidget* w :
         std::initializer_list<QWidget*>{wizard->businessTypeBox(), wizard->cityField(), wizard->salesBox()}) {
      reach(w, at);
      // The click may have opened a list. Escape closes it, so that it does not cover the next
      // target.
      QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : wizard.get(), Qt::Key_Escape);
      advance(0);
    }
    fillStep2();
    reach(wizard->primaryButton(), at);
    // The click starts the sign-up, and the body is counted only once the wizard is idle again.
    test::waitUntil([&] { return !wizard->busy(); }, 2000);
    EXPECT_EQ(bodies.size(), 1u) << at << ": Save did not send the shop";
    const QStringList problems = zanvo::testing::layoutProblems(wizard.get());
    EXPECT_TRUE(problems.isEmpty()) << at << "\n" << problems.join("\n").toStdString();
    wizard.reset();
    // Emptied so that the count of one holds for the next language too.
    bodies.clear();
  }
  LocaleSettings::instance().setLocale(AppLocale::en);
  QApplication::setLayoutDirection(Qt::LeftToRight);
}
