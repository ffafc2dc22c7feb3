#pragma once
// The clock that write operations read. Each write reads it once and stamps every
// timestamp column it writes with that one value, so rows changed together carry the
// exact same text. Tests install a fixed clock.
#include <QDateTime>
#include <QString>
#include <memory>

namespace zanvo {

class Clock {
public:
  virtual ~Clock() = default;
  virtual QDateTime now() const = 0;  // UTC
};

class SystemClock : public Clock {
public:
  QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
};

class FixedClock : public Clock {
public:
  explicit FixedClock(QDateTime at) : at_(at.toUTC()) {}
  QDateTime now() const override { return at_; }
  void set(QDateTime at) { at_ = at.toUTC(); }
  void advanceMs(qint64 ms) { at_ = at_.addMSecs(ms); }
private:
  QDateTime at_;
};

const Clock& clock();
void setClock(std::shared_ptr<Clock> clock);  // null restores the system clock

// UTC ISO-8601 with milliseconds and a trailing "Z": 2025-03-01T09:15:02.123Z.
QString isoTimestamp(const QDateTime& time);
// isoTimestamp(clock().now()).
QString nowTimestamp();

}  // namespace zanvo
