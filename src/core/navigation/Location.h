#pragma once
// A router location: a path with an optional query, and the helpers that turn the "from"
// query parameter into a safe back target.
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace zanvo::nav {

struct Location {
  QString path;                    // without the query
  QString query;                   // raw text after "?", empty when none
  QHash<QString, QString> params;  // decoded query parameters (first occurrence wins)

  static Location parse(const QString& location);
  QString toString() const { return query.isEmpty() ? path : path + "?" + query; }
};

// Percent escapes resolved and "+" read as a space.
QString decodeQueryComponent(const QString& text);
// Every character other than ASCII letters, digits and - _ . ! ~ * ' ( ) as UTF-8 escapes.
QString encodeUriComponent(const QString& text);

// The value when it is an allowed origin (six fixed places, a vendor's page or a customer
// ledger), else none.
std::optional<QString> safeBackOrigin(const std::optional<QString>& value);
// The allowed "from" origin of the location, else the fallback.
QString backOrigin(const Location& location, const QString& fallback);
// The path with "?from=<encoded origin>" when the origin is allowed, else the path alone.
QString withOrigin(const QString& path, const std::optional<QString>& from);

// True when `path` equals `prefix` or lies under it ("/stock/new" is under "/stock").
bool isAtOrUnder(const QString& path, const QString& prefix);

}  // namespace zanvo::nav
