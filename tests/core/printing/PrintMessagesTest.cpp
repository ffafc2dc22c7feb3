// What the cashier reads when a print fails, and how printers are offered.
#include "core/printing/PrintMessages.h"
#include "i18n/LocaleSettings.h"

#include <gtest/gtest.h>

namespace zanvo {
namespace {

// A result without a message becomes an empty string, so a missing text fails the comparison
// instead of throwing. The speed only needs passing where the message shows it.
QString serialText(SerialOutcome outcome, int baud = 9600) {
  return serialFailureMessage(SerialWriteResult{outcome, QStringLiteral("ttyUSB1"), baud, 0, 0}).value_or(QString());
}

// The expected texts are English and this test sets no locale itself, so it needs the English
// setting to be in force when it runs.
TEST(PrintMessages, SerialOutcomes) {
  struct Case {
    SerialOutcome outcome;
    const char* text;
  };
  const Case cases[] = {
      {SerialOutcome::busy, "ttyUSB1 is busy - another program is using it. Close any other POS or printer tool and try again."},
      {SerialOutcome::gone, "ttyUSB1 is no longer available. Check the cable is plugged in, then tap Rescan."},
      {SerialOutcome::notSerial, "ttyUSB1 is not a serial port, or the driver rejected it."},
      {SerialOutcome::sendFailed,
       "Could not send the receipt to ttyUSB1. Check the printer is on and the cable is firmly plugged in."},
      {SerialOutcome::nothingSent,
       "Nothing reached ttyUSB1 - no printer is answering on it. Try another port, or check the cable and power."},
      {SerialOutcome::partlySent, "Only part of the receipt reached ttyUSB1. Check the printer has paper and is switched on."},
  };
  for (const auto& c : cases) EXPECT_EQ(serialText(c.outcome), c.text);
  // 12345 differs from the helper's default of 9600, so the text can only match if the speed comes
  // from the result.
  EXPECT_EQ(serialText(SerialOutcome::baudRejected, 12345),
            "Could not set ttyUSB1 to 12345 baud. Try a different speed in printer settings.");
  // A default-constructed result stands for no failure and must give no message at all, not an
  // empty one.
  EXPECT_EQ(serialFailureMessage(SerialWriteResult{}), std::nullopt);
}

// A port the user may not open is not "busy": the message says what to change, in every language.
TEST(PrintMessages, NoPermissionNamesTheDialoutGroupInEveryLanguage) {
  QStringList seen;
  for (AppLocale locale : {AppLocale::en, AppLocale::ur, AppLocale::urLatn}) {
    // The locale lives in one shared instance and outlasts the test, so it has to be put back to
    // English after the loop or later tests would compare English texts with another language.
    LocaleSettings::instance().setLocale(locale);
    const QString m = serialText(SerialOutcome::noPermission);
    EXPECT_TRUE(m.contains(QStringLiteral("\"dialout\"")) && m.contains(QStringLiteral("ttyUSB1"))) << m.toStdString();
    EXPECT_NE(m, serialText(SerialOutcome::busy));
    seen << m;
  }
  LocaleSettings::instance().setLocale(AppLocale::en);
  // removeDuplicates returns how many entries it removed; 0 means the three messages all differ
  // from one another.
  EXPECT_EQ(seen.removeDuplicates(), 0);  // really translated
}

// This program runs on Linux: no printer text names another operating system.
TEST(PrintMessages, SpoolerTextsAreNeutral) {
  for (AppLocale locale : {AppLocale::en, AppLocale::ur, AppLocale::urLatn}) {
    LocaleSettings::instance().setLocale(locale);
    // A missing message turns into an empty string here, so the isEmpty check below catches an
    // outcome that lost its text in one of the languages.
    const QStringList texts{spoolerFailureMessage({SpoolerOutcome::notConnected, {}}, "TM-T20").value_or(""),
                            spoolerFailureMessage({SpoolerOutcome::notDelivered, {}}, "TM-T20").value_or(""),
                            spoolerPrinterLabel("TM-T20"), printFailedMessage("x"), printErrorMessage()};
    for (const auto& t : texts) {
      EXPECT_FALSE(t.isEmpty());
      EXPECT_FALSE(t.contains(QStringLiteral("Windows"), Qt::CaseInsensitive)) << t.toStdString();
    }
  }
  // Back to English both for the exact texts below and for the tests that run after this one.
  LocaleSettings::instance().setLocale(AppLocale::en);
  EXPECT_EQ(spoolerFailureMessage({SpoolerOutcome::notConnected, {}}, "TM-T20"),
            "Could not connect to TM-T20. Check it is switched on and not paused.");
  EXPECT_EQ(spoolerFailureMessage({SpoolerOutcome::notDelivered, {}}, "TM-T20"),
            "The print system accepted the job but the printer did not respond.");
  // A job that was sent has nothing to report, so the caller gets no value.
  EXPECT_EQ(spoolerFailureMessage({SpoolerOutcome::sent, {}}, "TM-T20"), std::nullopt);
  EXPECT_EQ(printFailedMessage("ipp connection reset"), "Print failed: ipp connection reset");
}

TEST(PrintMessages, PrinterLabels) {
  // The label is built from the port name and the description in brackets; the device path is not
  // shown.
  EXPECT_EQ(serialPrinterLabel({"ttyUSB3", QStringLiteral("USB cable"), "/dev/ttyUSB3"}), "ttyUSB3 (USB cable)");
  EXPECT_EQ(serialPrinterLabel({"rfcomm0", QStringLiteral("Bluetooth"), "/dev/rfcomm0"}), "rfcomm0 (Bluetooth)");
  // Without a description the brackets are left out too, rather than printed empty.
  EXPECT_EQ(serialPrinterLabel({"ttyS0", std::nullopt, "/dev/ttyS0"}), "ttyS0");
  EXPECT_EQ(spoolerPrinterLabel("TM-T20"), "TM-T20 (system printer)");
}

}  // namespace
}  // namespace zanvo
