// The edit rules as a person meets them: keys typed into real line edits.
#include "ui/input/InputValidators.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

using namespace zanvo;

namespace {

TEST(InputValidators, MoneyFieldRefusesWhatBreaksTheShape) {
  QLineEdit field;
  attachMoneyInput(&field);
  // Keys arrive one at a time, so only the 5, a third decimal, is refused and the text before it
  // stays.
  QTest::keyClicks(&field, "12.345");
  EXPECT_EQ(field.text(), "12.34");
  QTest::keyClicks(&field, "-");
  EXPECT_EQ(field.text(), "12.34");
  field.clear();
  // Nine whole digits fit; the tenth key, 0, is refused.
  QTest::keyClicks(&field, "1234567890");
  EXPECT_EQ(field.text(), "123456789");
}

TEST(InputValidators, RefusedKeyKeepsCursorWhereItWas) {
  QLineEdit field;
  attachMoneyInput(&field);
  QTest::keyClicks(&field, "125");
  // With the cursor inside the text, a jump to the end on refusal would show as 3 instead of 1.
  field.setCursorPosition(1);
  QTest::keyClicks(&field, "x");
  EXPECT_EQ(field.text(), "125");
  EXPECT_EQ(field.cursorPosition(), 1);
  QTest::keyClicks(&field, "0");
  EXPECT_EQ(field.text(), "1025");
  EXPECT_EQ(field.cursorPosition(), 2);
}

TEST(InputValidators, WholeNumberFieldDropsOtherCharacters) {
  QLineEdit field;
  attachWholeNumberInput(&field);
  QTest::keyClicks(&field, "1a2 3.4");
  EXPECT_EQ(field.text(), "1234");
  // Typing continues after 1234: 5 to 9 fill the nine places, then 0, 1 and 2 are refused.
  QTest::keyClicks(&field, "56789012");
  EXPECT_EQ(field.text(), "123456789");
}

TEST(InputValidators, PasteIntoNameFieldIsCutToTheLimit) {
  QLineEdit field;
  attachSizeLabelInput(&field);
  // All 40 characters come as one edit, which must be shortened to 30 rather than refused whole.
  field.insert(QString(40, QLatin1Char('x')));  // as a paste does
  EXPECT_EQ(field.text(), QString(30, QLatin1Char('x')));
  QTest::keyClicks(&field, "y");
  EXPECT_EQ(field.text(), QString(30, QLatin1Char('x')));
}

TEST(InputValidators, PhoneAndCnicFields) {
  QLineEdit phone;
  attachPhoneInput(&phone);
  QTest::keyClicks(&phone, "+92 300-123ab4567");
  EXPECT_EQ(phone.text(), "+92 300-1234567");
  QLineEdit cnic;
  attachCnicInput(&cnic);
  // The first 15 characters complete the 5-7-1 digit groups, so the trailing -9 is left out.
  QTest::keyClicks(&cnic, "35202-1234567-1-9");
  EXPECT_EQ(cnic.text(), "35202-1234567-1");
}

}  // namespace
