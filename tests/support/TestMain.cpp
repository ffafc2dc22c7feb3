// The entry point of the headless test programs (i18n, platform, core, data, localserver): a
// QCoreApplication, so timers, queued signals and coroutines run as they do in the program.
#include "platform/db/NumberLocale.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <ctime>

int main(int argc, char** argv) {
  // Dates are tested on the shop's clock unless a test pins another zone itself.
  if (qEnvironmentVariableIsEmpty("TZ")) {
    qputenv("TZ", "Asia/Karachi");
    tzset();
  }
  ::testing::InitGoogleTest(&argc, argv);
  QCoreApplication app(argc, argv);
  zanvo::useCNumberLocale();  // as the program does
  QCoreApplication::setApplicationName("zanvopos-tests");
  return RUN_ALL_TESTS();
}
