// The entry point of the widget test programs (ui, features, app): an offscreen QApplication,
// so widgets, timers and queued signals work as they do in the program.
#include "platform/db/NumberLocale.h"
#include "ui/theme/Fonts.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <ctime>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Dates are tested on the shop's clock unless a test pins another zone itself.
  if (qEnvironmentVariableIsEmpty("TZ")) {
    qputenv("TZ", "Asia/Karachi");
    tzset();
  }
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  zanvo::useCNumberLocale();  // as the program does
  QApplication::setApplicationName("zanvopos-tests");
  // The program registers its fonts before it shows any text. A test that shaped Urdu before
  // the first screen registered them left Qt's font fallback resolved to the system fonts, and
  // every later Urdu label in the same process measured a shorter line than it drew.
  zanvo::ui::registerAppFonts();
  return RUN_ALL_TESTS();
}
