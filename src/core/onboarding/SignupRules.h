#pragma once
// The rules of the sign-up form: what each field accepts, which values are checked for
// availability on the backend, when step 2 opens, the form's fixed choices, the request body
// of "signup-shop" and how its answers and refusals are read.
#include "core/input/InputRules.h"
#include "platform/errors/Errors.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace zanvo::onboarding {

// What the backend said about a phone, e-mail or CNIC: nothing asked yet, free, registered
// already, or the check could not be made.
enum class Availability { none, available, taken, failed };
enum class CheckKind { phone, email, cnic };

// The value sent for a field's text, or none when the text does not qualify for a check:
// phone its digits when there are exactly 11; e-mail the trimmed text when not empty and it
// holds "@" and "."; CNIC its 13 digits when cnicError accepts them.
std::optional<QString> checkValueFor(CheckKind kind, const QString& text);
QString checkProcedure(CheckKind kind);   // "check_phone_available", ...
QString checkArgument(CheckKind kind);    // "p_phone", "p_email", "p_cnic"
QString checkFailureTag(CheckKind kind);  // "auth.signup.check_phone", ...

// The first password rule broken, or none: length (UTF-16 units), a capital, a digit, then
// only letters, digits and ! @ # % ^ * _ - + . ?
std::optional<QString> passwordError(const QString& password);

// "42101-1234567-8" as far as the digits go.
QString formatCnicDigits(const QString& digits);
// The CNIC field's rule: the digits of the edit written with their dashes, cursor at the end;
// an edit that would make more than 13 digits keeps the old text and selection.
class CnicFormatterRule : public InputRule {
public:
  TextEditValue apply(const TextEditValue& before, const TextEditValue& edited) const override;
};
const InputRuleList& cnicFormatterRules();

// The phone field keeps at most 11 digits and nothing else.
const InputRuleList& signupPhoneRules();

struct CheckState {
  bool checking = false;
  Availability answer = Availability::none;
};

// The field messages of step 1 (none when the field is fine).
std::optional<QString> requiredTextError(const QString& text);
std::optional<QString> signupPhoneError(const QString& text, Availability answer);
std::optional<QString> signupEmailError(const QString& text, Availability answer);
std::optional<QString> signupCnicError(const QString& text, Availability answer);
std::optional<QString> confirmPasswordError(const QString& password, const QString& confirmation);

struct Step1Values {
  QString fullName, phone, email, cnic, password, confirmation;
  CheckState phoneCheck, emailCheck, cnicCheck;
};

// Everything of step 1 complete, well formed and confirmed by the checks.
bool isStep1Valid(const Step1Values& v);
bool anyCheckRunning(const Step1Values& v);
// Why "Next" stays closed, or none when step 2 opens: still checking, fix the fields, or a
// check that failed.
std::optional<QString> step1GateMessage(bool formValid, const Step1Values& v);

// Business types in the order of the drop-down and their labels.
const QStringList& businessTypeCodes();
QString humanizeType(const QString& code);
// "Please describe your business" while the type is "other" and the description is short.
std::optional<QString> businessOtherError(const QString& businessType, const QString& text);
// The cities of the picker, "Other" last.
const QStringList& signupCities();

struct SalesBand {
  QString label;
  double amount;
};
const std::vector<SalesBand>& salesBands();

inline const char* const kOtherSalesperson = "__other__";

struct SignupForm {
  QString fullName, phone, email, cnic, password;
  QString businessName, businessType = QStringLiteral("restaurant"), businessOther, address;
  std::optional<QString> city;
  std::optional<double> avgMonthlySales;
  std::optional<QString> salespersonId;
  QString referralNote;
};

// The request body, key by key in the order the function documents them.
using OrderedJson = std::vector<std::pair<QString, QJsonValue>>;
OrderedJson signupBody(const SignupForm& form);
QJsonObject toJsonObject(const OrderedJson& fields);

struct SignupResult {
  QString loginEmail;
  QString businessCode;
  std::optional<QString> shopId;
};
// Reads a success answer; a missing or non-text "login_email" or "business_code" throws
// SignupFailedError.
SignupResult signupResultFromJson(const QJsonValue& answer);

class SignupFailedError : public AppError {
public:
  using AppError::AppError;
  QString kindName() const override { return QStringLiteral("SignupFailedError"); }
  QString toString() const override { return message(); }
};

// A refusal returned as an answer rather than raised by the client.
class SignupRefusedError : public AppError {
public:
  SignupRefusedError(int status, std::optional<QString> code, QString error, std::optional<int> retryAfter);
  static SignupRefusedError fromBody(int status, const QJsonObject& body);
  QString kindName() const override { return QStringLiteral("SignupRefused"); }
  QString toString() const override;
  int status() const { return status_; }
  std::optional<QString> refusalCode() const { return code_; }
  std::optional<int> retryAfter() const { return retry_; }

private:
  int status_;
  std::optional<QString> code_;
  std::optional<int> retry_;
};

// The refusal code of a failure of the sign-up call: a SignupRefusedError's code, or the
// "code" text of an edge-function error's JSON body; none otherwise.
std::optional<QString> signupRefusalCode(const std::exception& error);
// Codes that concern step 1: the wizard goes back there.
bool refusalConcernsStep1(const QString& code);

}  // namespace zanvo::onboarding
