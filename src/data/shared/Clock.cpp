/*
 * Keeps one replaceable process-wide clock and formats its time as UTC text.
 */
#include "data/shared/Clock.h"

#include <QTimeZone>

namespace zanvo {

namespace {
std::shared_ptr<Clock>& slot() {
  static std::shared_ptr<Clock> c = std::make_shared<SystemClock>();
  return c;
}
}  // namespace

const Clock& clock() { return *slot(); }

// May destroy the old clock, so hold no clock() reference across it.
void setClock(std::shared_ptr<Clock> c) {
  slot() = c ? std::move(c) : std::make_shared<SystemClock>();
}

QString isoTimestamp(const QDateTime& time) {
  // The Z is literal text, true only after toUTC().
  return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

QString nowTimestamp() { return isoTimestamp(clock().now()); }

}  // namespace zanvo
