/*
 * Turns route patterns into locations by replacing each ":name" segment with an encoded value and,
 * where wanted, adding the origin as a query.
 */
#include "core/navigation/Routes.h"
#include "core/navigation/Location.h"

#include <QStringList>
#include <stdexcept>

namespace zanvo::routes {

QString fill(const char* pattern, std::initializer_list<QString> values) {
  // Splitting comes before filling, so a value that starts with ":" is never taken for another
  // parameter.
  QStringList segments = QString::fromLatin1(pattern).split('/');
  auto next = values.begin();
  for (QString& s : segments) {
    if (!s.startsWith(':')) continue;
    if (next == values.end()) throw std::logic_error(std::string("too few values for route ") + pattern);
    s = nav::encodeUriComponent(*next++);
  }
  if (next != values.end()) throw std::logic_error(std::string("too many values for route ") + pattern);
  return segments.join('/');
}

QString withFrom(const QString& path, const QString& from) {
  return from.isEmpty() ? path : path + QStringLiteral("?from=") + from;
}

}  // namespace zanvo::routes
