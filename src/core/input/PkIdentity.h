#pragma once
// Pakistani phone numbers and CNICs: the one form in which phones are stored and compared,
// and whether a mobile number, a customer's phone or a CNIC is acceptable.
#include <QString>
#include <optional>

namespace zanvo {

// The digits of a Pakistani number in national form, starting with "0":
// "+92 300 1234567", "0092 3001234567", "923001234567", "3001234567" and "0300-1234567"
// all give "03001234567". An empty text gives "0".
QString normalizePkPhone(const QString& text);

// True for an 11-digit "03" number whose third digit is 0..7 and that is not "03",
// one digit and eight zeros.
bool isValidPkMobile(const QString& text);

// The stored form of a phone: a valid mobile number becomes its normalised 11 digits;
// anything else keeps only its digits and "+" (which may leave an empty text).
QString canonicalPhone(const QString& text);

// Why a phone text was refused; the message texts come from the catalogue.
enum class PhoneProblem { required, not11Digits, notStarting03, notPakistani, notReal };

// The problem of a required mobile number, or none when it is valid.
std::optional<PhoneProblem> pkMobileProblem(const QString& text);
// The problem of a customer's phone (landlines with an area code are accepted), or none.
std::optional<PhoneProblem> customerPhoneProblem(const QString& text);

// The catalogue message of a problem, in the current language.
QString phoneProblemMessage(PhoneProblem problem);

// Field validators: the message to show, or none.
std::optional<QString> pkMobileError(const QString& text);
std::optional<QString> customerPhoneError(const QString& text);

// The message for an optional CNIC (English in every language), or none when the text is
// blank or a plausible 13-digit CNIC.
std::optional<QString> cnicError(const QString& text);
// True exactly when cnicError gives no message, so a blank text counts as valid.
bool isValidCnic(const QString& text);

}  // namespace zanvo
