// The helpers that show words: relative times, payment methods, phone messages, period labels.
#include <gtest/gtest.h>

#include "core/format/Format.h"
#include "core/input/PkIdentity.h"
#include "core/periods/ReportPeriods.h"
#include "i18n/Strings.h"
#include "support/TimeZoneGuard.h"

#include <QRegularExpression>

using namespace zanvo;

namespace {

// The inputs end in Z, so each is a fixed instant whatever zone the machine is in; only the
// formatting turns it into local time.
QDateTime utc(const char* iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toUTC(); }

class CatalogueTexts : public ::testing::Test {
protected:
  void SetUp() override { LocaleSettings::instance().setLocale(AppLocale::en); }
  // The language is shared by the whole process and several tests here switch it, so it is put
  // back for tests that run later without this fixture.
  void TearDown() override { LocaleSettings::instance().setLocale(AppLocale::en); }
};

struct RelativeCase {
  const char* time;
  const char* now;
  const char* expected;
};

TEST_F(CatalogueTexts, ShortDateTimeInKarachi) {
  test::TimeZoneGuard tz("Asia/Karachi");
  // Times under a minute old, or slightly ahead, read "just now"; whole minutes follow, rounded
  // down, until the sixtieth. After that the local clock is shown, 11:07 UTC being 16:07 in
  // Karachi. The date joins it when the local day differs or, as in the 12-hour row, when the time
  // is long past on the same day. Another year shows the date alone, without the clock.
  const RelativeCase cases[] = {
      {"2025-03-05T11:07:30Z", "2025-03-05T11:07:00Z", "just now"},  // 30 s ahead of the clock
      {"2025-03-05T11:07:00Z", "2025-03-05T11:07:59Z", "just now"},
      {"2025-03-05T11:07:00Z", "2025-03-05T11:08:00Z", "1 min ago"},
      {"2025-03-05T11:07:00Z", "2025-03-05T12:06:59Z", "59 min ago"},
      {"2025-03-05T11:07:00Z", "2025-03-05T12:07:00Z", "16:07"},         // exactly 60 minutes, same day
      {"2025-03-05T11:07:00Z", "2025-03-05T18:30:00Z", "16:07"},         // a few hours later
      {"2025-03-05T04:00:00Z", "2025-03-05T16:00:00Z", "5 Mar, 09:00"},  // 12 hours, same day
      {"2025-03-04T21:00:00Z", "2025-03-05T04:00:00Z", "02:00"},         // 02:00 local, dated on its local day
      {"2025-03-05T11:07:00Z", "2025-04-05T12:07:00Z", "5 Mar, 16:07"},  // same day of another month
      {"2024-12-31T10:00:00Z", "2025-01-01T09:00:00Z", "31 Dec 2024"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatShortDateTime(utc(c.time), utc(c.now)), QString::fromUtf8(c.expected)) << c.time << " @ " << c.now;
  }
}

TEST_F(CatalogueTexts, ShortDateTimeReadsTheDeviceZone) {
  // 18:00 UTC on the 4th and 20:00 UTC: the same day in UTC, different days in Karachi.
  {
    // Each guard has a block of its own, so the first zone is released before the second is set.
    test::TimeZoneGuard tz("UTC");
    EXPECT_EQ(formatShortDateTime(utc("2025-03-04T18:00:00Z"), utc("2025-03-04T20:00:00Z")), "18:00");
  }
  {
    test::TimeZoneGuard tz("Asia/Karachi");
    EXPECT_EQ(formatShortDateTime(utc("2025-03-04T18:00:00Z"), utc("2025-03-04T20:00:00Z")), "4 Mar, 23:00");
  }
}

TEST_F(CatalogueTexts, ShortDateTimeHoldsAtMostOneComma) {
  test::TimeZoneGuard tz("Asia/Karachi");
  const QString text = formatShortDateTime(utc("2025-02-01T10:00:00Z"), utc("2025-03-05T10:00:00Z"));
  EXPECT_EQ(text, "1 Feb, 15:00");
  // Everything before the first comma is the day, so the text can be cut there; a second comma,
  // say before a year, would break that reading.
  EXPECT_EQ(text.section(QLatin1Char(','), 0, 0), "1 Feb");
}

TEST_F(CatalogueTexts, PaymentMethodLabels) {
  EXPECT_EQ(paymentMethodLabel("cash"), "Cash");
  EXPECT_EQ(paymentMethodLabel("card"), "Card");
  EXPECT_EQ(paymentMethodLabel("easypaisa"), "Easypaisa");
  EXPECT_EQ(paymentMethodLabel("bank_transfer"), "Bank");
  EXPECT_EQ(paymentMethodLabel("udhari"), "Udhari");
  EXPECT_EQ(paymentMethodLabel("mixed"), "Mixed");
  // A method without a label is shown as stored. Matching is by exact case, so CASH is unknown
  // too.
  EXPECT_EQ(paymentMethodLabel("cheque"), "cheque");
  EXPECT_EQ(paymentMethodLabel("CASH"), "CASH");
}

TEST_F(CatalogueTexts, WordsFollowTheCurrentLanguage) {
  test::TimeZoneGuard tz("Asia/Karachi");
  LocaleSettings::instance().setLocale(AppLocale::urLatn);
  EXPECT_EQ(formatShortDateTime(utc("2025-03-05T11:00:00Z"), utc("2025-03-05T11:05:00Z")), t().common.minAgo({.n = 5}));
  // The literal is needed beside the catalogue lookup above: if both sides fell back to English,
  // that comparison would still pass.
  EXPECT_EQ(formatShortDateTime(utc("2025-03-05T11:00:00Z"), utc("2025-03-05T11:05:00Z")), "5 min pehle");
  EXPECT_EQ(reportPeriodLabel(ReportPeriod::week), "Pichlay 7 din");
  EXPECT_EQ(pkMobileError(""), t().ui.phoneRequired);
  // A CNIC message is read in the screen's language like every other hint under a field.
  EXPECT_EQ(cnicError("123"), t().ui.cnic13);
  EXPECT_NE(cnicError("123"), QStringLiteral("A CNIC is 13 digits"));
}

TEST_F(CatalogueTexts, PhoneMessages) {
  // The checks run in a fixed order and the first failure gives the message: blank, digit count,
  // the 03 start, the network prefix, then an obviously made-up number. Each input passes the
  // steps before the one it fails; 04001234567, for example, has its 11 digits.
  EXPECT_EQ(pkMobileError(" "), "Phone number is required");
  EXPECT_EQ(pkMobileError("0300123456"), "A mobile number is 11 digits, like 03001234567");
  EXPECT_EQ(pkMobileError("04001234567"), "A mobile number starts with 03");
  EXPECT_EQ(pkMobileError("03901234567"), "That is not a Pakistani mobile number");
  EXPECT_EQ(pkMobileError("03000000000"), "Please enter the real number");
  // Separators are ignored when digits are counted, and a good number returns no value.
  EXPECT_EQ(pkMobileError("0300-1234567"), std::nullopt);
  // The customer check is wider: these ten digits pass, though pkMobileError refuses the ten of
  // 0300123456 for their length. It is not lax about everything, as letters typed for zeros still
  // fail.
  EXPECT_EQ(customerPhoneError("0423576123"), std::nullopt);
  EXPECT_EQ(customerPhoneError("03oo1234567"), "A mobile number is 11 digits, like 03001234567");
  EXPECT_EQ(customerPhoneError("4001234567"), "A mobile number starts with 03");
}

TEST_F(CatalogueTexts, PeriodLabels) {
  EXPECT_EQ(reportPeriodLabel(ReportPeriod::today), "Today");
  EXPECT_EQ(reportPeriodLabel(ReportPeriod::week), "Last 7 days");
  EXPECT_EQ(reportPeriodLabel(ReportPeriod::month), "This month");
  EXPECT_EQ(reportPeriodLabel(ReportPeriod::custom), "Custom");
}

}  // namespace

// A screen's date and time speak the screen's language; paper keeps the English form whatever
// the language.
TEST_F(CatalogueTexts, ScreenDateTimeFollowsTheLanguagePaperDoesNot) {
  test::TimeZoneGuard tz("Asia/Karachi");
  struct Case {
    AppLocale locale;
    const char* time;
    const char* screen;
  };
  const Case cases[] = {
      {AppLocale::en, "2026-12-15T17:51:00Z", "15 Dec 2026, 10:51 PM"},
      {AppLocale::urLatn, "2026-12-15T17:51:00Z", "15 Dec 2026, 10:51 PM"},
      // The Urdu month and comma, the clock kept left to right; just past midnight in Karachi,
      // already the next day there.
      {AppLocale::ur, "2026-12-15T17:51:00Z", "15 دسمبر 2026، \u206610:51 PM\u2069"},
      {AppLocale::ur, "2026-03-04T19:05:00Z", "5 مارچ 2026، \u206612:05 AM\u2069"},
      {AppLocale::ur, "2026-06-30T07:00:00Z", "30 جون 2026، \u206612:00 PM\u2069"},
  };
  for (const Case& c : cases) {
    LocaleSettings::instance().setLocale(c.locale);
    EXPECT_EQ(formatScreenDateTime(utc(c.time)), QString::fromUtf8(c.screen)) << c.time;
    // The pattern allows only a Latin three-letter month and an ASCII comma, so formatDateTime
    // fails here if it ever picks up the screen's language.
    EXPECT_EQ(
        formatDateTime(utc(c.time)).contains(QRegularExpression("^\\d+ [A-Z][a-z]{2} \\d{4}, \\d+:\\d\\d [AP]M$")),
        true)
        << formatDateTime(utc(c.time)).toStdString();
  }
  LocaleSettings::instance().setLocale(AppLocale::ur);
  // An invalid time gives empty text, as does a month number outside the calendar, so neither
  // shows a made-up date.
  EXPECT_EQ(formatScreenDateTime(QDateTime()), QString());
  EXPECT_EQ(screenMonthName(13), QString());
  EXPECT_EQ(screenMonthName(1), QString::fromUtf8("جنوری"));
}
