/*
 * Reduces phone and CNIC texts to their ASCII digits and judges those. Mobile numbers are tested
 * in the form normalizePkPhone gives, so different spellings of one valid number end as the same
 * canonicalPhone text. pkMobileProblem makes the tests of isValidPkMobile one by one to tell which
 * failed, so a change to either must be made in both. The CNIC check stands apart and returns its
 * message directly.
 */
#include "core/input/PkIdentity.h"

#include "i18n/Strings.h"

#include <QSet>

namespace zanvo {

namespace {

// QChar::isDigit would also accept digits of other scripts, and subtracting '0' from those in
// cnicError would not give 0..9.
bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

QString digitsOnly(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (QChar c : text)
    if (isAsciiDigit(c)) out += c;
  return out;
}

// "03", any one digit, then eight zeros: a placeholder, not a real number.
bool isPlaceholderMobile(const QString& n) {
  if (n.size() != 11 || !n.startsWith(QLatin1String("03")) || !isAsciiDigit(n.at(2))) return false;
  for (qsizetype i = 3; i < 11; ++i)
    if (n.at(i) != QLatin1Char('0')) return false;
  return true;
}

}  // namespace

QString normalizePkPhone(const QString& text) {
  QString d = digitsOnly(text);
  // A leading "92" is removed only from twelve digits up, since a shorter number may merely begin
  // with it: 9212345678 keeps its digits and becomes 09212345678.
  if (d.startsWith(QLatin1String("0092"))) {
    d.remove(0, 4);
  } else if (d.startsWith(QLatin1String("92")) && d.size() >= 12) {
    d.remove(0, 2);
  }
  // "+92 0300 1234567" still has its own zero after the country code is gone, so no second one is
  // added.
  return d.startsWith(QLatin1Char('0')) ? d : QLatin1Char('0') + d;
}

bool isValidPkMobile(const QString& text) {
  const QString n = normalizePkPhone(text);
  if (n.size() != 11 || !n.startsWith(QLatin1String("03"))) return false;
  const QChar third = n.at(2);
  if (third < QLatin1Char('0') || third > QLatin1Char('7')) return false;
  return !isPlaceholderMobile(n);
}

QString canonicalPhone(const QString& text) {
  const QString trimmed = text.trimmed();
  if (isValidPkMobile(trimmed)) return normalizePkPhone(trimmed);
  QString out;
  out.reserve(trimmed.size());
  for (QChar c : trimmed)
    if (isAsciiDigit(c) || c == QLatin1Char('+')) out += c;
  return out;
}

std::optional<PhoneProblem> pkMobileProblem(const QString& text) {
  if (text.trimmed().isEmpty()) return PhoneProblem::required;
  const QString n = normalizePkPhone(text);
  // The length is settled first, so the reads at index 2 and in the placeholder test below stay
  // inside the text.
  if (n.size() != 11) return PhoneProblem::not11Digits;
  if (!n.startsWith(QLatin1String("03"))) return PhoneProblem::notStarting03;
  if (n.at(2) == QLatin1Char('8') || n.at(2) == QLatin1Char('9')) return PhoneProblem::notPakistani;
  if (isPlaceholderMobile(n)) return PhoneProblem::notReal;
  return std::nullopt;
}

std::optional<PhoneProblem> customerPhoneProblem(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return PhoneProblem::required;
  if (isValidPkMobile(text)) return std::nullopt;
  // Letters must be caught before digitsOnly drops them, or "042-1234567 ext" would pass as a
  // landline.
  for (QChar c : text) {
    const char16_t u = c.unicode();
    if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z')) return PhoneProblem::not11Digits;
  }
  const QString d = digitsOnly(text);
  if (d.startsWith(QLatin1Char('0')) && (d.size() == 10 || d.size() == 11)) return std::nullopt;  // landline
  if (auto problem = pkMobileProblem(text)) return problem;
  return PhoneProblem::not11Digits;
}

std::optional<QString> cnicError(const QString& text) {
  if (text.trimmed().isEmpty()) return std::nullopt;
  const QString d = digitsOnly(text);
  // From here on there are exactly 13 digits, which the fixed array and the loops rely on.
  if (d.size() != 13) return t().ui.cnic13;
  if (d.at(0) < QLatin1Char('1') || d.at(0) > QLatin1Char('8')) return t().ui.cnicStarts18;

  int digits[13];
  for (int i = 0; i < 13; ++i) digits[i] = d.at(i).unicode() - u'0';

  QSet<int> distinct;
  for (int v : digits) distinct.insert(v);

  // Counts neighbours that differ by one step, wrapping at the ends; adding 9 modulo 10 steps down
  // without going negative.
  int ups = 0, downs = 0;
  for (int i = 1; i < 13; ++i) {
    if (digits[i] == (digits[i - 1] + 1) % 10) ++ups;        // 9 -> 0 counts as up
    if (digits[i] == (digits[i - 1] + 9) % 10) ++downs;      // 0 -> 9 counts as down
  }

  // "35202-0000000-1" is refused by this test although it has five different digits.
  bool middleZeros = true;  // the 6th to the 12th digit
  for (int i = 5; i < 12; ++i)
    if (digits[i] != 0) middleZeros = false;

  // There are twelve neighbour pairs, so ten steps one way still catches a run with two breaks;
  // 1234567890123 has twelve ups.
  if (distinct.size() == 1 || ups >= 10 || downs >= 10 || distinct.size() < 4 || middleZeros)
    return t().ui.cnicReal;
  return std::nullopt;
}

bool isValidCnic(const QString& text) { return !cnicError(text).has_value(); }

}  // namespace zanvo
