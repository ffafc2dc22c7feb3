/*
 * Covers Pakistani phone numbers and CNICs, from rewriting a number into one form to naming the
 * rule it breaks. Normalising comes first, since the mobile checks accept numbers written with
 * spaces or a country code. The problem functions return the first broken rule or nothing, so
 * several inputs here break more than one rule to fix the order. For CNICs the message and the
 * yes-or-no check must agree.
 */
#include "core/input/PkIdentity.h"

#include <gtest/gtest.h>

using namespace zanvo;

namespace {

struct Phone {
  const char* input;
  const char* expected;
};

// The country code, written +92, 0092 or 92, is replaced by a 0, and a number without a leading 0
// gets one. That is why empty input gives "0". A bare 92 counts as the country code at 12 digits;
// with 11 it is kept as part of the number and a 0 goes in front.
TEST(NormalizePkPhone, AllWrittenFormsGiveTheNationalNumber) {
  const Phone cases[] = {
      {"+92 300 1234567", "03001234567"}, {"0092 3001234567", "03001234567"}, {"923001234567", "03001234567"},
      {"3001234567", "03001234567"},      {"0300-1234567", "03001234567"},     {"(0300) 123-4567", "03001234567"},
      {"", "0"},                          {"92300123456", "092300123456"},  // 11 digits starting 92 keep it
  };
  for (const auto& c : cases) EXPECT_EQ(normalizePkPhone(c.input), c.expected) << c.input;
}

// After 03, a third digit of 0 or 7 passes, while 8 and 9 fail.
TEST(IsValidPkMobile, ChecksPrefixThirdDigitAndPlaceholders) {
  EXPECT_TRUE(isValidPkMobile("03001234567"));
  EXPECT_TRUE(isValidPkMobile("0300 123 4567"));
  EXPECT_TRUE(isValidPkMobile("03701234567"));
  EXPECT_TRUE(isValidPkMobile("+92 300 1234567"));
  EXPECT_FALSE(isValidPkMobile("03801234567"));
  EXPECT_FALSE(isValidPkMobile("03901234567"));
  EXPECT_FALSE(isValidPkMobile("03100000000"));  // "03", one digit, eight zeros
  EXPECT_FALSE(isValidPkMobile("0300123456"));    // 10 digits
  EXPECT_FALSE(isValidPkMobile("04001234567"));
}

// Unlike normalizePkPhone, text without digits gives empty text, not "0". The mobile form is used
// when the number passes as a mobile; a placeholder such as 03100000000 keeps its digits as typed.
TEST(CanonicalPhone, MobileBecomesNationalOtherwiseDigitsAndPlus) {
  const Phone cases[] = {
      {"+92 300 1234567", "03001234567"},
      {"  0300-1234567 ", "03001234567"},
      {"0092 300 1234567", "03001234567"},
      {"042-35761234", "04235761234"},     // landline keeps its digits only
      {"+44 20 7946 0958", "+442079460958"},  // foreign number keeps its plus
      {"03100000000", "03100000000"},     // placeholder: not a mobile, digits kept
      {"abc", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(canonicalPhone(c.input), c.expected) << c.input;
}

struct ProblemCase {
  const char* input;
  std::optional<PhoneProblem> expected;
};

// The order is empty, length, the 03 start, the third digit, then placeholders. Blank text is thus
// reported as missing and not as too short, and 03800000000 fails on its 8 before its zeros are
// looked at.
TEST(PkMobileProblem, FirstFailingRuleWins) {
  const ProblemCase cases[] = {
      {"   ", PhoneProblem::required},
      {"0300123456", PhoneProblem::not11Digits},
      {"04001234567", PhoneProblem::notStarting03},
      {"03901234567", PhoneProblem::notPakistani},
      {"03800000000", PhoneProblem::notPakistani},  // third digit is checked before placeholders
      {"03400000000", PhoneProblem::notReal},
      {"0300 1234567", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(pkMobileProblem(c.input), c.expected) << c.input;
}

// Both 042-35761234 and 4001234567 come to eleven digits starting with 04, yet the first passes
// and the second does not, so length and the first two digits do not settle it.
TEST(CustomerPhoneProblem, AcceptsLandlinesAndRejectsLetters) {
  const ProblemCase cases[] = {
      {"", PhoneProblem::required},
      {"03001234567", std::nullopt},
      {"0423576123", std::nullopt},   // 10-digit landline with area code
      {"042-35761234", std::nullopt},  // 11 digits with a dash
      {"0300abc4567", PhoneProblem::not11Digits},
      {"4001234567", PhoneProblem::notStarting03},  // normalises to 04001234567
      {"12345", PhoneProblem::not11Digits},
  };
  for (const auto& c : cases) EXPECT_EQ(customerPhoneProblem(c.input), c.expected) << c.input;
}

struct CnicCase {
  const char* input;
  const char* expected;  // nullptr: no message
};

// Each refused row aims at one rule. 35202-876543-1 has 12 digits and 35202-87654391-1 has 14.
// 3520200000001 holds five different digits, so the run of zeros is what catches it. 3520212345671
// also climbs, but in 6 of its 12 steps, and is accepted.
TEST(CnicError, Rules) {
  const CnicCase cases[] = {
      {"", nullptr},
      {"   ", nullptr},
      {"35202-1234567-1", nullptr},
      {"3520212345671", nullptr},
      {" 35202 1234567 1 ", nullptr},
      {"12345-1234567-1", "Please enter the real CNIC"},  // 10 of 12 steps climb by one
      {"95202-1234567-1", "A CNIC starts with 1 to 8"},
      {"05202-1234567-1", "A CNIC starts with 1 to 8"},
      {"35202-876543-1", "A CNIC is 13 digits"},
      {"35202-87654391-1", "A CNIC is 13 digits"},
      {"1111111111111", "Please enter the real CNIC"},   // one digit repeated
      {"1234567890123", "Please enter the real CNIC"},   // climbs, wrapping 9 -> 0
      {"8765432109876", "Please enter the real CNIC"},   // falls, wrapping 0 -> 9
      {"1212121212121", "Please enter the real CNIC"},   // fewer than 4 different digits
      {"3520200000001", "Please enter the real CNIC"},   // 6th to 12th digits all zero
      {"4720391856204", nullptr},
  };
  for (const auto& c : cases) {
    const auto msg = cnicError(c.input);
    if (c.expected) {
      // The assertion ends the test when there is no message, so the next line never reads an
      // empty optional.
      ASSERT_TRUE(msg.has_value()) << c.input;
      EXPECT_EQ(*msg, c.expected) << c.input;
    } else {
      EXPECT_FALSE(msg.has_value()) << c.input << " -> " << msg.value_or(QString()).toStdString();
    }
    // Blank input has no message and so must count as valid here. A form that requires a CNIC has
    // to check for emptiness itself.
    EXPECT_EQ(isValidCnic(c.input), c.expected == nullptr) << c.input;
  }
}

}  // namespace
