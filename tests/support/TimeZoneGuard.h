#pragma once
// Pins the process time zone for one test and restores the previous one afterwards.
#include <QByteArray>
#include <QtGlobal>
#include <ctime>

namespace zanvo::test {

class TimeZoneGuard {
public:
  explicit TimeZoneGuard(const char* zone) : had_(qEnvironmentVariableIsSet("TZ")), old_(qgetenv("TZ")) {
    qputenv("TZ", zone);
    tzset();
  }
  ~TimeZoneGuard() {
    if (had_) qputenv("TZ", old_);
    else qunsetenv("TZ");
    tzset();
  }
  TimeZoneGuard(const TimeZoneGuard&) = delete;
  TimeZoneGuard& operator=(const TimeZoneGuard&) = delete;

private:
  bool had_;
  QByteArray old_;
};

}  // namespace zanvo::test
