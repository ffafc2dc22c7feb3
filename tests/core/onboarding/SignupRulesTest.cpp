/*
 * Exercises the rules behind the sign-up form, from single fields to the request body and the
 * backend's answer. Field checks give a message or nothing, and the availability checks run for
 * values that already qualify. The step gate then combines the field rules with those answers
 * before the form may go on. At the end come the body built from the form, the reading of success
 * and refusal, and the choices offered in the lists.
 */
#include "core/onboarding/SignupRules.h"

#include "core/errors/UserFacingError.h"
#include "i18n/LocaleSettings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>

using namespace zanvo;
using namespace zanvo::onboarding;

namespace {

class SignupRules : public ::testing::Test {
protected:
  // The locale lives in a shared instance and the expected messages are English.
  // BusinessTypeLabelsFollowTheLanguage leaves it on Urdu, so it must be set again before each
  // test.
  void SetUp() override { LocaleSettings::instance().setLocale(AppLocale::en); }
};

// Length is checked first, then the capital letter, then the number: "abcdefgh" lacks both of the
// last two and is told about the capital. "Abcdefg1 " meets those three and fails on the space at
// its end.
TEST_F(SignupRules, PasswordRuleGivesTheFirstBrokenRule) {
  struct Case {
    QString password;
    const char* expected;  // null: accepted
  } cases[] = {
      {"abcdefgh", "Add at least 1 capital letter (A - Z)"},
      {"Abcdefgh", "Add at least 1 number"},
      {"Abcdefg1 ", "Only letters, numbers and ! @ # % ^ * _ - + . ? are allowed"},
      {QString::fromUtf8("Abcdefg1ب"), "Only letters, numbers and ! @ # % ^ * _ - + . ? are allowed"},
      {"Abcdefg1$", "Only letters, numbers and ! @ # % ^ * _ - + . ? are allowed"},
      // Seven characters get the length text whatever else they hold or lack.
      {"abc def", "At least 8 characters"},
      {"A1!", "At least 8 characters"},
      {"", "At least 8 characters"},
      {"Abcdefg1", nullptr},
      {"Zz9!@#%^*_-+.?", nullptr},
  };
  for (const auto& c : cases) {
    const auto e = passwordError(c.password);
    if (!c.expected) EXPECT_FALSE(e.has_value()) << c.password.toStdString();
    else EXPECT_EQ(e.value_or("(accepted)"), c.expected) << c.password.toStdString();
  }
}

// The dashes are worked out again from the digits on each edit. The first appears with the sixth
// digit and the second with the thirteenth, so "42101" has no dash after it and "42101-1234567"
// has no second one.
TEST_F(SignupRules, CnicFormatterWritesDashesAndRefusesAFourteenthDigit) {
  const auto& rules = cnicFormatterRules();
  auto edit = [&](const QString& before, const QString& after) {
    return applyInputRules(rules, TextEditValue::withCursorAtEnd(before), TextEditValue::withCursorAtEnd(after));
  };
  EXPECT_EQ(edit("", "4210112345678").text, "42101-1234567-8");  // 13 bare digits pasted
  EXPECT_EQ(edit("4210", "42101").text, "42101");
  EXPECT_EQ(edit("42101", "421011").text, "42101-1");
  EXPECT_EQ(edit("42101-123456", "42101-1234567").text, "42101-1234567");
  EXPECT_EQ(edit("", "4a2b1").text, "421");
  // The old value has a selection from 3 to 7, which shows that the refusal returns the value
  // before the edit and not a shortened new one.
  const TextEditValue full{"42101-1234567-8", 3, 7};
  const TextEditValue fourteenth{"42101-1234567-89", 16, 16};
  EXPECT_EQ(applyInputRules(rules, full, fourteenth), full);  // text and selection kept
  EXPECT_EQ(edit("42101-1", "42101-").text, "42101");         // a deleted digit takes its dash too
}

// An empty result means no request is made. What is sent may differ from what was typed: the
// e-mail loses its outer spaces and the CNIC its dashes. For the phone, 11 digits are enough, so
// the check is looser than the field's own message.
TEST_F(SignupRules, OnlyQualifyingValuesAreChecked) {
  struct Case {
    CheckKind kind;
    QString text;
    std::optional<QString> sent;
  } cases[] = {
      {CheckKind::phone, "03001234567", "03001234567"},
      {CheckKind::phone, "04001234567", "04001234567"},  // sent as typed though the field refuses it
      {CheckKind::phone, "0300123456", std::nullopt},
      {CheckKind::email, "  a@b.pk ", "a@b.pk"},
      {CheckKind::email, "a@bpk", std::nullopt},
      {CheckKind::email, "   ", std::nullopt},
      {CheckKind::cnic, "42101-1234567-8", "4210112345678"},
      {CheckKind::cnic, "42101-1234567", std::nullopt},
      {CheckKind::cnic, "1111111111111", std::nullopt},  // cnicError refuses it
  };
  for (const auto& c : cases) EXPECT_EQ(checkValueFor(c.kind, c.text), c.sent) << c.text.toStdString();
}

// A fault in the text itself is reported before the backend's answer, so 04001234567 gets the 03
// message even when it is available. The e-mail may stay empty, but the CNIC may not.
TEST_F(SignupRules, FieldMessagesFollowTheAnswers) {
  EXPECT_EQ(signupPhoneError("04001234567", Availability::available).value_or(""), "A mobile number starts with 03");
  EXPECT_EQ(signupPhoneError("03001234567", Availability::taken).value_or(""), "This phone is already registered");
  // A failed check is not the user's mistake, so the field shows nothing; step1GateMessage
  // explains it when the user tries to go on.
  EXPECT_FALSE(signupPhoneError("03001234567", Availability::failed));
  EXPECT_FALSE(signupEmailError("", Availability::none));
  EXPECT_EQ(signupEmailError("a@bpk", Availability::none).value_or(""), "Enter a valid email");
  EXPECT_EQ(signupEmailError("a@b.pk", Availability::taken).value_or(""), "This email is already registered");
  EXPECT_EQ(signupCnicError("", Availability::none).value_or(""), "Enter a valid 13-digit CNIC");
  EXPECT_EQ(signupCnicError("42101-1234567-8", Availability::taken).value_or(""), "This CNIC is already registered");
  EXPECT_FALSE(signupCnicError("42101-1234567-8", Availability::available));
  EXPECT_EQ(confirmPasswordError("Abcdefg1", "Abcdefg2").value_or(""), "Passwords do not match");
}

// A step that passes, from which the other tests change one thing at a time. The e-mail is left
// empty and its check unanswered, which also shows that an optional field does not hold up the
// gate.
Step1Values completeStep1() {
  Step1Values v;
  v.fullName = "Ali Raza";
  v.phone = "03001234567";
  v.cnic = "42101-1234567-8";
  v.password = v.confirmation = "Abcdefg1";
  v.phoneCheck.answer = v.cnicCheck.answer = Availability::available;
  return v;
}

// The gate needs a definite "available" for the phone and the CNIC, and for the e-mail once one is
// typed. An answer does not make up for a bad value: "a@bpk" fails although its check says
// available. A check still running closes the gate even beside an earlier good answer.
TEST_F(SignupRules, StepGateNeedsEveryCheckAnsweredAvailable) {
  EXPECT_TRUE(isStep1Valid(completeStep1()));
  struct Case {
    const char* what;
    std::function<void(Step1Values&)> change;
  } cases[] = {
      {"blank name", [](Step1Values& v) { v.fullName = "  "; }},
      {"phone not checked", [](Step1Values& v) { v.phoneCheck.answer = Availability::none; }},
      {"phone checking", [](Step1Values& v) { v.phoneCheck.checking = true; }},
      {"phone 04", [](Step1Values& v) { v.phone = "04001234567"; }},
      {"e-mail typed, not checked", [](Step1Values& v) { v.email = "a@b.pk"; }},
      {"e-mail without dot", [](Step1Values& v) {
         v.email = "a@bpk";
         v.emailCheck.answer = Availability::available;
       }},
      {"cnic taken", [](Step1Values& v) { v.cnicCheck.answer = Availability::taken; }},
      {"weak password", [](Step1Values& v) { v.password = v.confirmation = "abcdefgh"; }},
      {"confirmation differs", [](Step1Values& v) { v.confirmation = "Abcdefg2"; }},
  };
  for (const auto& c : cases) {
    // Each case starts from a fresh valid copy, so a failure can be put down to the one change it
    // made.
    Step1Values v = completeStep1();
    c.change(v);
    EXPECT_FALSE(isStep1Valid(v)) << c.what;
  }
}

// With the first argument false the red fields are named first, whatever the checks say. With it
// true, a running check and a failed one each have their own text, and a complete step has none.
TEST_F(SignupRules, ClosedGateExplainsItself) {
  Step1Values checking = completeStep1();
  checking.emailCheck.checking = true;
  checking.email = "a@b.pk";
  Step1Values failed = completeStep1();
  failed.cnicCheck.answer = Availability::failed;
  EXPECT_FALSE(step1GateMessage(true, completeStep1()));
  EXPECT_EQ(step1GateMessage(true, checking).value_or(""), "Still checking your details. Please wait a second.");
  EXPECT_EQ(step1GateMessage(true, failed).value_or(""), "Could not verify - check your connection.");
  EXPECT_EQ(step1GateMessage(false, failed).value_or(""), "Please fix the fields marked in red.");
  EXPECT_EQ(step1GateMessage(false, checking).value_or(""), "Please fix the fields marked in red.");
}

// The outer spaces are there on purpose: they show which values the body trims and which it keeps.
// businessOther holds text although the type is not "other", the state left when a user changes
// the choice after typing.
SignupForm fullForm() {
  SignupForm f;
  f.fullName = " Ali Raza ";
  f.phone = "03001234567";
  f.cnic = " 42101-1234567-8 ";
  f.password = " Abcdefg1 ";
  f.businessName = " Raza Store ";
  f.businessType = "general_store";
  f.businessOther = "left over from other";
  f.address = " Main Bazar ";
  f.city = "Skardu";
  return f;
}

TEST_F(SignupRules, BodyHasTheFourteenKeysInOrder) {
  // The order is read from the OrderedJson itself. QJsonObject sorts its keys by name, so after
  // the conversion below the order could no longer be checked.
  const OrderedJson body = signupBody(fullForm());
  QStringList keys;
  for (const auto& kv : body) keys << kv.first;
  EXPECT_EQ(keys, QStringList({"email", "password", "owner_name", "owner_phone", "owner_cnic", "business_name",
                               "business_type", "business_type_other", "address_line", "city", "selected_categories",
                               "avg_monthly_sales_pkr", "salesperson_id", "referral_note"}));
  const QJsonObject o = toJsonObject(body);
  EXPECT_TRUE(o.value("email").isNull());                 // empty e-mail
  // Trimming a password would change what the user chose, so its spaces are sent while those
  // around the name are not.
  EXPECT_EQ(o.value("password").toString(), " Abcdefg1 ");  // exactly as typed
  EXPECT_EQ(o.value("owner_name").toString(), "Ali Raza");
  EXPECT_EQ(o.value("owner_cnic").toString(), "42101-1234567-8");
  EXPECT_TRUE(o.value("business_type_other").isNull());  // not "other": the old text is not sent
  EXPECT_TRUE(o.value("selected_categories").isNull());
  EXPECT_TRUE(o.value("avg_monthly_sales_pkr").isNull());
  EXPECT_TRUE(o.value("salesperson_id").isNull());
  EXPECT_TRUE(o.value("referral_note").isNull());
}

// Each row changes one choice and looks at one key. A missing city is sent as empty text and not
// as null. For the referrer, a listed person sends an id, nobody sends a null note even if text
// was typed, and "Other (not listed)" sends a null id with the trimmed note, or empty text without
// one. The marker kOtherSalesperson itself must not reach the backend.
TEST_F(SignupRules, BodyTableOfChoices) {
  struct Case {
    const char* what;
    std::function<void(SignupForm&)> change;
    const char* key;
    QJsonValue expected;
  } cases[] = {
      {"1 - 3 Lac", [](SignupForm& f) { f.avgMonthlySales = salesBands()[1].amount; }, "avg_monthly_sales_pkr", 200000.0},
      {"no city", [](SignupForm& f) { f.city.reset(); }, "city", ""},
      {"phone with +92", [](SignupForm& f) { f.phone = "+92 300 1234567"; }, "owner_phone", "03001234567"},
      {"other type", [](SignupForm& f) { f.businessType = "other"; f.businessOther = "  Hardware "; },
       "business_type_other", "Hardware"},
      {"None referrer", [](SignupForm& f) { f.salespersonId.reset(); f.referralNote = "x"; }, "referral_note",
       QJsonValue(QJsonValue::Null)},
      {"listed referrer", [](SignupForm& f) { f.salespersonId = "sp-1"; }, "salesperson_id", "sp-1"},
      {"Other (not listed), empty note, id", [](SignupForm& f) { f.salespersonId = kOtherSalesperson; },
       "salesperson_id", QJsonValue(QJsonValue::Null)},
      {"Other (not listed), empty note", [](SignupForm& f) { f.salespersonId = kOtherSalesperson; }, "referral_note", ""},
      {"Other (not listed), note", [](SignupForm& f) { f.salespersonId = kOtherSalesperson; f.referralNote = " Bilal "; },
       "referral_note", "Bilal"},
  };
  for (const auto& c : cases) {
    SignupForm f = fullForm();
    c.change(f);
    EXPECT_EQ(toJsonObject(signupBody(f)).value(c.key), c.expected) << c.what;
  }
  SignupForm f = fullForm();
  f.avgMonthlySales = 50000;
  // The band's amount must go out as a JSON number and not as text; isDouble() is Qt's test for
  // any number.
  EXPECT_TRUE(toJsonObject(signupBody(f)).value("avg_monthly_sales_pkr").isDouble());
}

TEST_F(SignupRules, SuccessAnswerNeedsEmailAndCode) {
  const auto ok = signupResultFromJson(QJsonObject{{"login_email", "a@b.pk"}, {"business_code", "123456"}, {"shop_id", "s1"}});
  EXPECT_EQ(ok.loginEmail, "a@b.pk");
  EXPECT_EQ(ok.businessCode, "123456");
  EXPECT_EQ(ok.shopId, "s1");
  // The shop id may be missing. The login e-mail and the business code may not, and a code given
  // as the number 123 is refused as well.
  EXPECT_FALSE(signupResultFromJson(QJsonObject{{"login_email", "a"}, {"business_code", "1"}}).shopId.has_value());
  const QJsonValue bad[] = {QJsonObject{{"login_email", "a@b.pk"}}, QJsonObject{{"login_email", "a"}, {"business_code", 123}},
                            QJsonArray{}, QJsonValue("ok")};
  for (const auto& b : bad) {
    // The exception is caught by hand because its message is checked too, which EXPECT_THROW alone
    // cannot do. An exception of another type would escape and fail the test.
    try {
      signupResultFromJson(b);
      // The value is put into an array because QJsonDocument takes an object or an array, and one
      // of the bad answers is a bare string.
      ADD_FAILURE() << "accepted " << QJsonDocument(QJsonArray{b}).toJson().toStdString();
    } catch (const SignupFailedError& e) {
      EXPECT_EQ(e.message(), "Signup failed");
    }
  }
}

// A refusal is recognised by the "code" in its body, so a body that is not an object has none.
// Codes about step 1 values, such as a taken phone or a weak password, are told apart from those
// the user cannot mend there, such as rate_limited.
TEST_F(SignupRules, RefusalCodesAndTheirMessages) {
  const EdgeFunctionError taken("409", 409, QJsonObject{{"code", "phone_taken"}, {"error", "x"}});
  const EdgeFunctionError limited("429", 429, QJsonObject{{"code", "rate_limited"}, {"retry_after", 90}});
  const EdgeFunctionError noBody("500", 500, QJsonValue("oops"));
  EXPECT_EQ(signupRefusalCode(taken), "phone_taken");
  EXPECT_EQ(signupRefusalCode(noBody), std::nullopt);
  EXPECT_TRUE(refusalConcernsStep1("phone_taken"));
  EXPECT_TRUE(refusalConcernsStep1("weak_password"));
  EXPECT_FALSE(refusalConcernsStep1("code_collision"));
  EXPECT_FALSE(refusalConcernsStep1("rate_limited"));

  const UserFacingError rate = describeForUser(limited);
  EXPECT_EQ(rate.message, "Too many attempts from this internet connection.");
  EXPECT_EQ(rate.retryAfter, std::chrono::seconds(90));

  // The wait arrives as 90.7 and is kept as 90 whole seconds. With an empty body the text says "no
  // code", so a log line still shows the status.
  const auto refused = SignupRefusedError::fromBody(429, QJsonObject{{"code", "rate_limited"}, {"retry_after", 90.7}});
  EXPECT_EQ(signupRefusalCode(refused), "rate_limited");
  EXPECT_EQ(refused.retryAfter(), 90);
  EXPECT_EQ(refused.toString(), "SignupRefused(429, rate_limited): Signup failed");
  EXPECT_EQ(SignupRefusedError::fromBody(400, {}).toString(), "SignupRefused(400, no code): Signup failed");
}

// The drop-down's labels follow the language; the codes it stores do not.
TEST_F(SignupRules, BusinessTypeLabelsFollowTheLanguage) {
  const struct {
    AppLocale locale;
    QString code, label;
  } cases[] = {{AppLocale::en, "kiryana", "Kiryana Store"},
               {AppLocale::ur, "kiryana", QString::fromUtf8("کریانہ اسٹور")},
               {AppLocale::ur, "other", QString::fromUtf8("دیگر")},
               {AppLocale::urLatn, "wholesaler", "Thok Farosh"},
               {AppLocale::ur, "mobile_shop", "mobile_shop"}};
  for (const auto& k : cases) {
    // The locale is set before each lookup, since the label is worked out at the time of the call.
    // "mobile_shop" is not an offered type and comes back as its code in any language.
    LocaleSettings::instance().setLocale(k.locale);
    EXPECT_EQ(humanizeType(k.code), k.label) << k.code.toStdString();
  }
  // Every offered type has an Urdu label of its own, with no English word left in it.
  LocaleSettings::instance().setLocale(AppLocale::ur);
  // Collecting the labels shows that no two codes share one. A Latin letter in a label would mean
  // that an English text or the bare code had come through.
  QStringList seen;
  for (const QString& code : businessTypeCodes()) {
    const QString label = humanizeType(code);
    EXPECT_FALSE(label.contains(QRegularExpression("[A-Za-z]"))) << code.toStdString();
    EXPECT_FALSE(seen.contains(label)) << code.toStdString();
    seen << label;
  }
  EXPECT_EQ(businessTypeCodes(), QStringList({"restaurant", "general_store", "kiryana", "pharmacy", "bakery",
                                              "clothing", "wholesaler", "other"}));
}

// The 100 cities include "Other", which has to stay last.
TEST_F(SignupRules, FixedChoices) {
  EXPECT_EQ(signupCities().size(), 100);
  EXPECT_EQ(signupCities().last(), "Other");
  QStringList cities = signupCities();
  // removeDuplicates() changes the list it is called on and returns how many entries it took out,
  // so it runs on a copy and must return 0.
  EXPECT_EQ(cities.removeDuplicates(), 0);
  EXPECT_EQ(humanizeType("restaurant"), "Restaurant / Food Stall");
  EXPECT_EQ(humanizeType("mobile_shop"), "mobile_shop");
  // One letter between spaces is too short to describe a business. For types other than "other"
  // the description is not asked for, so empty text passes.
  EXPECT_EQ(businessOtherError("other", " a ").value_or(""), "Please describe your business");
  EXPECT_FALSE(businessOtherError("bakery", ""));
}

}  // namespace
