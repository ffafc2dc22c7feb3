#pragma once
// A span of local calendar days ("2025-03-01" to "2025-03-31"). It keys per-range figures,
// so two ranges of the same days are equal and hash alike.
#include <QDate>
#include <QHash>
#include <QString>
#include <functional>

namespace zanvo {

struct DayRange {
  QString fromDay;
  QString toDay;

  static QString dayText(const QDate& d) {
    return QStringLiteral("%1-%2-%3")
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'));
  }
  static DayRange of(const QDate& from, const QDate& to) { return {dayText(from), dayText(to)}; }

  bool operator==(const DayRange&) const = default;
  bool operator<(const DayRange& o) const {
    return fromDay != o.fromDay ? fromDay < o.fromDay : toDay < o.toDay;
  }
};

inline size_t qHash(const DayRange& r, size_t seed = 0) { return qHashMulti(seed, r.fromDay, r.toDay); }

}  // namespace zanvo

template <>
struct std::hash<zanvo::DayRange> {
  size_t operator()(const zanvo::DayRange& r) const noexcept { return zanvo::qHash(r); }
};
