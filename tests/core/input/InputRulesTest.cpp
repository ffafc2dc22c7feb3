/*
 * Runs the input rules of the form fields against edits, each given as the value before and the
 * value after. Two styles show up: the money rules refuse a bad edit and give back the old value,
 * while the other rules strip unwanted characters and cut to a limit. Selections are part of the
 * value, so the cursor is checked along with the text.
 */
#include "core/input/InputRules.h"

#include <gtest/gtest.h>

using namespace zanvo;

namespace {

// Types `typed` at the end of `before`, the way a field sees one keystroke or paste.
TextEditValue typeAtEnd(const InputRuleList& rules, const QString& before, const QString& typed) {
  return applyInputRules(rules, TextEditValue::withCursorAtEnd(before),
                         TextEditValue::withCursorAtEnd(before + typed));
}

// Each key is an edit of its own, applied to the text the previous one left. A refused key
// therefore leaves the text as it was and the next key follows on: "1.2.3" stays at "1.2" when the
// second point is refused, then becomes "1.23".
QString typeEachKey(const InputRuleList& rules, const QString& keys) {
  QString text;
  for (QChar c : keys) text = typeAtEnd(rules, text, QString(c)).text;
  return text;
}

TEST(MoneyInput, KeepsOnlyTheAllowedShape) {
  const auto& rules = moneyInputFormatters();
  EXPECT_EQ(typeEachKey(rules, "12.345"), "12.34");
  EXPECT_EQ(typeEachKey(rules, "-5"), "5");
  EXPECT_EQ(typeEachKey(rules, "1,000"), "1000");
  EXPECT_EQ(typeEachKey(rules, "1234567890"), "123456789");  // a tenth digit before the point
  EXPECT_EQ(typeEachKey(rules, ".5"), ".5");
  EXPECT_EQ(typeEachKey(rules, "12."), "12.");
  EXPECT_EQ(typeEachKey(rules, "1.2.3"), "1.23");
}

TEST(MoneyInput, RefusedEditKeepsTheOldSelection) {
  // The old value has characters 1 to 3 selected. Refusing the edit must return that selection
  // too, not just the text, or the user's cursor would jump.
  const TextEditValue before{"12.5", 1, 3};
  const TextEditValue edited{"1-5", 2, 2};
  EXPECT_EQ(applyInputRules(moneyInputFormatters(), before, edited), before);
}

TEST(MoneyInput, BadPasteIsRefusedWholeNotCleaned) {
  // Typed key by key, "2,500" would lose just its comma. As one paste it is a single edit with a
  // bad shape, so nothing of it is kept.
  EXPECT_EQ(typeAtEnd(moneyInputFormatters(), "1", "2,500").text, "1");
  EXPECT_EQ(typeAtEnd(moneyInputFormatters(), "", "").text, "");
}

TEST(WholeNumberInput, DropsNonDigitsAndLimitsToNine) {
  const auto& rules = wholeNumberInputFormatters();
  EXPECT_EQ(typeAtEnd(rules, "", "1a2-3 4").text, "1234");
  EXPECT_EQ(typeAtEnd(rules, "", "12345678901").text, "123456789");  // paste cut
  EXPECT_EQ(typeAtEnd(rules, "123456789", "0").text, "123456789");   // full field refuses
}

TEST(WholeNumberInput, CursorFollowsTheKeptText) {
  // "1x2|3" with the cursor after the 2: removing the x moves it back by one.
  const TextEditValue edited{"1x23", 3, 3};
  const auto out = applyInputRules(wholeNumberInputFormatters(), TextEditValue{"123", 2, 2}, edited);
  EXPECT_EQ(out.text, "123");
  EXPECT_EQ(out.selectionStart, 2);
  EXPECT_EQ(out.selectionEnd, 2);
}

TEST(ProductNameInput, RemovesBreaksAndTabsAndLimitsTo80) {
  const auto& rules = productNameInputFormatters();
  EXPECT_EQ(typeAtEnd(rules, "", "Red\tApple\r\nJuice").text, "RedAppleJuice");
  const QString longName(100, QLatin1Char('a'));
  // The limit cuts a long paste to its first 80 characters instead of refusing it.
  EXPECT_EQ(typeAtEnd(rules, "", longName).text.size(), 80);
  const QString full(80, QLatin1Char('b'));
  EXPECT_EQ(typeAtEnd(rules, full, "c").text, full);
}

TEST(SizeLabelInput, LimitCountsVisibleCharacters) {
  const auto& rules = sizeLabelInputFormatters();
  // "é" written as e + combining acute: two code units, one visible character.
  const QString accented = QStringLiteral("e\u0301");
  // Thirty of these characters take 60 code units, so a limit that counted QString::size() would
  // cut the text at half the length.
  QString thirty;
  for (int i = 0; i < 30; ++i) thirty += accented;
  EXPECT_EQ(visibleCharacterCount(thirty), 30);
  EXPECT_EQ(typeAtEnd(rules, "", thirty).text, thirty);
  EXPECT_EQ(typeAtEnd(rules, "", thirty + accented).text, thirty);  // cut after 30, not inside a character
  EXPECT_EQ(typeAtEnd(rules, "", "1 kg\n").text, "1 kg");
}

TEST(PhoneAndCnicInput, KeepWrittenFormsOnly) {
  EXPECT_EQ(typeAtEnd(phoneInputFormatters(), "", "+92 (300) 123-4567x").text, "+92 (300) 123-4567");
  EXPECT_EQ(typeAtEnd(cnicInputFormatters(), "", "35202-1234567-1 ").text, "35202-1234567-1");
  // The written form is 15 characters with its dashes, and a further digit is refused.
  EXPECT_EQ(typeAtEnd(cnicInputFormatters(), "35202-1234567-1", "9").text, "35202-1234567-1");
}

}  // namespace
