/*
 * Judges what is typed into a two-step sign-up, builds the request from it and reads the reply. A
 * field's text first goes through checkValueFor. The value it yields is what the matching
 * procedure is asked about, and the answer returns as an Availability inside a CheckState. The
 * field messages and isStep1Valid read the same text and answers side by side, and
 * step1GateMessage turns them into the one reason step 2 stays closed. signupBody then flattens
 * the form into ordered fields, while signupResultFromJson and the refusal functions sort replies
 * into a result, an error or a code. The functions keep nothing between calls except constant
 * tables, so the caller owns all form state.
 */
#include "core/onboarding/SignupRules.h"

#include "core/auth/Password.h"
#include "core/input/PkIdentity.h"
#include "i18n/Strings.h"

#include <QRegularExpression>
#include <cmath>

namespace zanvo::onboarding {

namespace {

// Keeps ASCII 0-9 alone. Dashes, spaces, a leading "+" and digits of other scripts are dropped, so
// "42101-1234567-8" and "4210112345678" count as the same CNIC.
QString digitsOf(const QString& text) {
  QString d;
  for (QChar c : text)
    if (c >= '0' && c <= '9') d += c;
  return d;
}

// A loose shape test: one "@" and one "." anywhere will do, in either order. Callers trim first
// and deal with the empty text themselves.
bool looksLikeEmail(const QString& trimmed) { return trimmed.contains('@') && trimmed.contains('.'); }

}  // namespace

// No value means there is nothing to ask the backend yet. For a phone, "0300-1234567" gives
// "03001234567", while "+92 300 1234567" has 12 digits and gives none, because the country code is
// not folded here.
std::optional<QString> checkValueFor(CheckKind kind, const QString& text) {
  switch (kind) {
    case CheckKind::phone: {
      const QString d = digitsOf(text);
      return d.size() == 11 ? std::optional<QString>(d) : std::nullopt;
    }
    case CheckKind::email: {
      const QString e = text.trimmed();
      return !e.isEmpty() && looksLikeEmail(e) ? std::optional<QString>(e) : std::nullopt;
    }
    case CheckKind::cnic: {
      const QString d = digitsOf(text);
      return d.size() == 13 && !cnicError(d) ? std::optional<QString>(d) : std::nullopt;
    }
  }
  // Reached when kind holds a value outside the enumerators. Leaving out a default case lets the
  // compiler warn when a new CheckKind is not handled above.
  return std::nullopt;
}

// This name, checkArgument and checkFailureTag must stay in step for each kind: a new CheckKind
// needs a case in all three, or it gets an empty string here.
QString checkProcedure(CheckKind kind) {
  switch (kind) {
    case CheckKind::phone: return QStringLiteral("check_phone_available");
    case CheckKind::email: return QStringLiteral("check_email_available");
    case CheckKind::cnic: return QStringLiteral("check_cnic_available");
  }
  return {};
}

QString checkArgument(CheckKind kind) {
  switch (kind) {
    case CheckKind::phone: return QStringLiteral("p_phone");
    case CheckKind::email: return QStringLiteral("p_email");
    case CheckKind::cnic: return QStringLiteral("p_cnic");
  }
  return {};
}

QString checkFailureTag(CheckKind kind) {
  switch (kind) {
    case CheckKind::phone: return QStringLiteral("auth.signup.check_phone");
    case CheckKind::email: return QStringLiteral("auth.signup.check_email");
    case CheckKind::cnic: return QStringLiteral("auth.signup.check_cnic");
  }
  return {};
}

// The character rule comes last, so a password such as "abc def" is first told about its length or
// missing capital, and about the space once the other rules hold. The patterns are static because
// they are compiled once and reused on every call.
std::optional<QString> passwordError(const QString& password) {
  static const QRegularExpression allowed(QStringLiteral(R"(^[A-Za-z0-9!@#%^*_\-+.?]+$)"));
  static const QRegularExpression capital(QStringLiteral("[A-Z]"));
  static const QRegularExpression digit(QStringLiteral("[0-9]"));
  const auto& s = t().auth;
  if (password.size() < kMinPasswordLength) return s.pwAtLeastEight;
  if (!capital.match(password).hasMatch()) return s.pwCapital;
  if (!digit.match(password).hasMatch()) return s.pwNumber;
  if (!allowed.match(password).hasMatch()) return s.pwAllowedChars;
  return std::nullopt;
}

// A dash is written just before the 6th and the 13th digit, never after the last one typed:
// "42101" stays bare and "421011" becomes "42101-1". A trailing dash would come straight back each
// time the user deleted it, and the field would be stuck there.
QString formatCnicDigits(const QString& digits) {
  QString out;
  for (int i = 0; i < digits.size(); ++i) {
    if (i == 5 || i == 12) out += '-';
    out += digits[i];
  }
  return out;
}

TextEditValue CnicFormatterRule::apply(const TextEditValue& before, const TextEditValue& edited) const {
  const QString d = digitsOf(edited.text);
  // The whole edit is refused, not cut to size: pasting a 14-digit number leaves the field as it
  // was instead of showing a plausible but different CNIC.
  if (d.size() > 13) return before;
  return TextEditValue::withCursorAtEnd(formatCnicDigits(d));
}

const InputRuleList& cnicFormatterRules() {
  static const InputRuleList rules{std::make_shared<CnicFormatterRule>()};
  return rules;
}

// The deny rule stands ahead of the limit. Taken in that order, a pasted "0300-1234567" loses its
// dash and keeps all 11 digits; limiting its 12 characters first would cost the last digit.
const InputRuleList& signupPhoneRules() {
  static const InputRuleList rules{std::make_shared<DenyInputRule>(QStringLiteral("[^0-9]")),
                                   std::make_shared<LengthLimitInputRule>(11)};
  return rules;
}

std::optional<QString> requiredTextError(const QString& text) {
  if (text.trimmed().isEmpty()) return t().auth.required;
  return std::nullopt;
}

// The shape error wins over the backend's answer. An answer of none or failed gives no message
// under the field, yet isStep1Valid still holds the step closed for it.
std::optional<QString> signupPhoneError(const QString& text, Availability answer) {
  if (auto e = pkMobileError(text)) return e;
  if (answer == Availability::taken) return t().auth.phoneAlreadyRegistered;
  return std::nullopt;
}

// The e-mail is optional: blank text is fine whatever an earlier check answered, and signupBody
// sends null for it.
std::optional<QString> signupEmailError(const QString& text, Availability answer) {
  const QString e = text.trimmed();
  if (e.isEmpty()) return std::nullopt;
  if (!looksLikeEmail(e)) return t().auth.invalidEmail;
  if (answer == Availability::taken) return t().auth.emailAlreadyRegistered;
  return std::nullopt;
}

// The cnicError message takes precedence. Text it lets through without holding 13 digits falls to
// the last line, so an incomplete number never ends up without a message.
std::optional<QString> signupCnicError(const QString& text, Availability answer) {
  if (auto e = cnicError(text)) return e;
  if (digitsOf(text).size() == 13) {
    if (answer == Availability::taken) return t().auth.cnicAlreadyRegistered;
    return std::nullopt;
  }
  return t().auth.cnicInvalid;
}

// Compares exactly, without trimming, since signupBody sends the password untrimmed too. Two empty
// fields agree here; passwordError is what refuses them.
std::optional<QString> confirmPasswordError(const QString& password, const QString& confirmation) {
  if (confirmation != password) return t().auth.passwordsDoNotMatch;
  return std::nullopt;
}

// Tests the raw values again instead of relying on the messages shown. A CheckState does not say
// which text it was asked about, so the caller has to reset it whenever the field changes, or an
// old answer would confirm a new value.
bool isStep1Valid(const Step1Values& v) {
  // An answer counts once its check has finished: while a new check runs, an earlier "available"
  // does not open the step. None, taken and failed all block.
  auto confirmed = [](const CheckState& c) { return !c.checking && c.answer == Availability::available; };
  if (v.fullName.trimmed().isEmpty()) return false;
  if (!isValidPkMobile(v.phone) || !confirmed(v.phoneCheck)) return false;
  const QString email = v.email.trimmed();
  if (!email.isEmpty() && (!looksLikeEmail(email) || !confirmed(v.emailCheck))) return false;
  if (digitsOf(v.cnic).size() != 13 || !isValidCnic(v.cnic) || !confirmed(v.cnicCheck)) return false;
  if (passwordError(v.password) || v.confirmation != v.password) return false;
  return true;
}

bool anyCheckRunning(const Step1Values& v) {
  return v.phoneCheck.checking || v.emailCheck.checking || v.cnicCheck.checking;
}

// The order decides the message. With formValid true, a phone check still running and a failed
// CNIC check give "still checking", as the outcome is open. A taken phone with nothing running or
// failed gives "fix the fields". With formValid false the fields come first, even if a check has
// failed.
std::optional<QString> step1GateMessage(bool formValid, const Step1Values& v) {
  if (formValid && isStep1Valid(v)) return std::nullopt;
  if (formValid && anyCheckRunning(v)) return t().auth.stillChecking;
  const bool anyFailed = v.phoneCheck.answer == Availability::failed || v.emailCheck.answer == Availability::failed ||
                         v.cnicCheck.answer == Availability::failed;
  if (!formValid || !anyFailed) return t().auth.fixHighlighted;
  return t().auth.couldNotVerifyConnection;
}

// Each code needs a row in the humanizeType table as well, or the list shows the bare code.
const QStringList& businessTypeCodes() {
  static const QStringList codes = {"restaurant", "general_store", "kiryana", "pharmacy",
                                    "bakery",     "clothing",      "wholesaler", "other"};
  return codes;
}

QString humanizeType(const QString& code) {
  // Only the label follows the language: the code is what the shop row stores and syncs.
  const auto& b = t().common.businessType;
  // Rebuilt on every call, not static: the pointers lead into the texts of the current language,
  // and a static table would hold on to those of the first call.
  const std::pair<const char*, const QString*> labels[] = {
      {"restaurant", &b.restaurant}, {"general_store", &b.generalStore}, {"kiryana", &b.kiryana},
      {"pharmacy", &b.pharmacy},     {"bakery", &b.bakery},              {"clothing", &b.clothing},
      {"wholesaler", &b.wholesaler}, {"other", &b.other}};
  for (const auto& [c, label] : labels)
    if (code == QLatin1String(c)) return *label;
  return code;
}

// Looks at the description for the type "other" alone, so text left from an earlier choice cannot
// block another type. One character is refused, two are enough.
std::optional<QString> businessOtherError(const QString& businessType, const QString& text) {
  if (businessType == QLatin1String("other") && text.trimmed().size() < 2)
    return QStringLiteral("Please describe your business");
  return std::nullopt;
}

const QStringList& signupCities() {
  static const QStringList cities = {
      "Karachi", "Lahore", "Islamabad", "Rawalpindi", "Faisalabad", "Peshawar", "Quetta", "Multan", "Hyderabad",
      "Gujranwala", "Sialkot", "Bahawalpur", "Sargodha", "Abbottabad", "Sukkur", "Rahim Yar Khan", "Jhang",
      "Sheikhupura", "Larkana", "Gujrat", "Mardan", "Kasur", "Dera Ghazi Khan", "Nawabshah", "Mingora", "Sahiwal",
      "Okara", "Wah Cantt", "Mirpur Khas", "Chiniot", "Kamoke", "Mandi Bahauddin", "Jhelum", "Sadiqabad",
      "Jacobabad", "Shikarpur", "Khanewal", "Hafizabad", "Kohat", "Muzaffargarh", "Khanpur", "Gojra",
      "Bahawalnagar", "Muridke", "Pakpattan", "Jaranwala", "Chishtian", "Daska", "Mansehra", "Kamalia", "Khairpur",
      "Vehari", "Burewala", "Dera Ismail Khan", "Nowshera", "Kotli", "Muzaffarabad", "Mirpur", "Attock", "Bannu",
      "Swabi", "Charsadda", "Chakwal", "Mianwali", "Bhakkar", "Layyah", "Lodhran", "Toba Tek Singh", "Narowal",
      "Kharian", "Haripur", "Gilgit", "Skardu", "Gwadar", "Turbat", "Khuzdar", "Hub", "Chaman", "Dadu", "Thatta",
      "Badin", "Ghotki", "Tando Adam", "Tando Allahyar", "Kotri", "Jamshoro", "Umerkot", "Sanghar", "Kandhkot",
      "Rajanpur", "Kot Addu", "Taxila", "Murree", "Chitral", "Hunza", "Arifwala", "Nankana Sahib", "Wazirabad",
      "Pattoki", "Other"};
  return cities;
}

// Each amount is one figure standing for its band: "1 - 3 Lac" is 100,000 to 300,000 and carries
// the middle, 200,000. The last band has no upper end, so its 1,500,000 is simply a figure above
// 10 Lac.
const std::vector<SalesBand>& salesBands() {
  static const std::vector<SalesBand> bands = {{"Under 1 Lac", 50000},
                                               {"1 - 3 Lac", 200000},
                                               {"3 - 5 Lac", 400000},
                                               {"5 - 10 Lac", 750000},
                                               {"Above 10 Lac", 1500000}};
  return bands;
}

// Every key is present in every request, with null for what does not apply; a city not chosen goes
// as an empty text instead. Nothing is validated here, so the form must have passed its checks
// before.
OrderedJson signupBody(const SignupForm& f) {
  auto orNull = [](const std::optional<QString>& s) { return s ? QJsonValue(*s) : QJsonValue(QJsonValue::Null); };
  const QString email = f.email.trimmed();
  const bool other = f.businessType == QLatin1String("other");
  // kOtherSalesperson is a marker in the picker, not an id. It is sent as a null salesperson_id
  // with the note beside it; for a real id or no choice the note goes as null, even if text was
  // typed earlier.
  const bool otherReferrer = f.salespersonId && *f.salespersonId == QLatin1String(kOtherSalesperson);
  return {
      {"email", email.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(email)},
      {"password", f.password},
      {"owner_name", f.fullName.trimmed()},
      {"owner_phone", normalizePkPhone(f.phone)},
      {"owner_cnic", f.cnic.trimmed()},
      {"business_name", f.businessName.trimmed()},
      {"business_type", f.businessType},
      {"business_type_other", other ? QJsonValue(f.businessOther.trimmed()) : QJsonValue(QJsonValue::Null)},
      {"address_line", f.address.trimmed()},
      {"city", f.city.value_or(QString())},
      {"selected_categories", QJsonValue(QJsonValue::Null)},
      {"avg_monthly_sales_pkr", f.avgMonthlySales ? QJsonValue(*f.avgMonthlySales) : QJsonValue(QJsonValue::Null)},
      {"salesperson_id", otherReferrer ? QJsonValue(QJsonValue::Null) : orNull(f.salespersonId)},
      {"referral_note", otherReferrer ? QJsonValue(f.referralNote.trimmed()) : QJsonValue(QJsonValue::Null)},
  };
}

// QJsonObject sorts its keys, so the order of OrderedJson is lost here. Code that depends on the
// order must use the list itself.
QJsonObject toJsonObject(const OrderedJson& fields) {
  QJsonObject o;
  for (const auto& [k, v] : fields) o.insert(k, v);
  return o;
}

// An answer that is not an object is treated as an empty one and so fails the text test below. A
// missing shop_id is tolerated and leaves shopId unset.
SignupResult signupResultFromJson(const QJsonValue& answer) {
  const QJsonObject o = answer.isObject() ? answer.toObject() : QJsonObject();
  const QJsonValue email = o.value("login_email");
  const QJsonValue code = o.value("business_code");
  if (!email.isString() || !code.isString()) throw SignupFailedError(t().auth.signupFailed);
  SignupResult r{email.toString(), code.toString(), std::nullopt};
  if (o.value("shop_id").isString()) r.shopId = o.value("shop_id").toString();
  return r;
}

SignupRefusedError::SignupRefusedError(int status, std::optional<QString> code, QString error,
                                       std::optional<int> retryAfter)
    : AppError(std::move(error)), status_(status), code_(std::move(code)), retry_(retryAfter) {}

// Each field is taken only if it has the expected JSON type, so a malformed body still gives a
// usable error with the general message. A retry_after of 2.9 becomes 2, and one sent as text is
// ignored.
SignupRefusedError SignupRefusedError::fromBody(int status, const QJsonObject& body) {
  const QJsonValue code = body.value("code");
  const QJsonValue error = body.value("error");
  const QJsonValue retry = body.value("retry_after");
  return SignupRefusedError(status, code.isString() ? std::optional<QString>(code.toString()) : std::nullopt,
                            error.isString() ? error.toString() : t().auth.signupFailed,
                            retry.isDouble() ? std::optional<int>(int(std::trunc(retry.toDouble()))) : std::nullopt);
}

// Code and message go into one arg call, so a "%3" inside the code is not mistaken for a
// placeholder.
QString SignupRefusedError::toString() const {
  return QStringLiteral("SignupRefused(%1, %2): %3").arg(status_).arg(code_.value_or(QStringLiteral("no code")), message());
}

// Pointer casts give null for other types, so any exception may be passed in. A SignupRefusedError
// without a code ends the search with none.
std::optional<QString> signupRefusalCode(const std::exception& error) {
  if (auto* r = dynamic_cast<const SignupRefusedError*>(&error)) return r->refusalCode();
  if (auto* f = dynamic_cast<const EdgeFunctionError*>(&error)) {
    const QJsonValue code = f->details().toObject().value("code");
    if (f->details().isObject() && code.isString()) return code.toString();
  }
  return std::nullopt;
}

// Codes are compared exactly, and an unlisted one returns false, which leaves the wizard where it
// is.
bool refusalConcernsStep1(const QString& code) {
  return code == QLatin1String("phone_taken") || code == QLatin1String("invalid_phone") ||
         code == QLatin1String("invalid_cnic") || code == QLatin1String("weak_password");
}

}  // namespace zanvo::onboarding
