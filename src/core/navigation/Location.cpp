/*
 * Splits a location into path and query, and carries a back target in the "from" parameter.
 * withOrigin writes that parameter and backOrigin reads it; both pass the value through
 * safeBackOrigin, so an origin outside its list is neither written nor followed.
 */
#include "core/navigation/Location.h"

#include <QByteArray>
#include <QRegularExpression>

namespace zanvo::nav {

QString decodeQueryComponent(const QString& text) {
  QByteArray raw = text.toUtf8();
  // Must come before the percent decoding, or a "%2B" that stands for a real plus would become a
  // space too.
  raw.replace('+', ' ');
  return QString::fromUtf8(QByteArray::fromPercentEncoding(raw));
}

QString encodeUriComponent(const QString& text) {
  // QByteArray::toPercentEncoding keeps letters, digits and -._~ unreserved; add !*'().
  return QString::fromLatin1(text.toUtf8().toPercentEncoding("!*'()"));
}

Location Location::parse(const QString& location) {
  Location loc;
  const qsizetype q = location.indexOf('?');
  loc.path = q < 0 ? location : location.left(q);
  if (q >= 0) {
    loc.query = location.mid(q + 1);
    // Splitting comes before decoding, so an escaped "&" or "=" stays part of its value.
    for (const QString& pair : loc.query.split('&', Qt::SkipEmptyParts)) {
      const qsizetype eq = pair.indexOf('=');
      const QString key = decodeQueryComponent(eq < 0 ? pair : pair.left(eq));
      const QString value = eq < 0 ? QString() : decodeQueryComponent(pair.mid(eq + 1));
      if (!loc.params.contains(key)) loc.params.insert(key, value);
    }
  }
  if (loc.path.isEmpty()) loc.path = "/";
  return loc;
}

std::optional<QString> safeBackOrigin(const std::optional<QString>& value) {
  if (!value) return std::nullopt;
  static const QStringList fixed = {"/udhari", "/customers", "/sales", "/home", "/vendors", "/stock"};
  if (fixed.contains(*value)) return value;
  // A vendor's page (the ledger of a vendor who is also a customer is opened from it), and a
  // ledger carrying either of its own origins (a sale opened from that ledger returns to it).
  static const QRegularExpression vendorPage("^/vendors/[A-Za-z0-9-]+\\z");
  // The pattern ends in \z because "$" would also accept a final line break.
  if (vendorPage.match(*value).hasMatch()) return value;
  static const QRegularExpression ledger("^/udhari/[A-Za-z0-9-]+(\\?from=(/customers|/vendors/[A-Za-z0-9-]+))?\\z");
  if (ledger.match(*value).hasMatch()) return value;
  return std::nullopt;
}

QString backOrigin(const Location& location, const QString& fallback) {
  std::optional<QString> from;
  if (location.params.contains("from")) from = location.params.value("from");
  return safeBackOrigin(from).value_or(fallback);
}

QString withOrigin(const QString& path, const std::optional<QString>& from) {
  const auto safe = safeBackOrigin(from);
  if (!safe) return path;
  // Encoding keeps an origin's own query inside the value: "/udhari/7?from=/customers" is written
  // as "%2Fudhari%2F7%3Ffrom%3D%2Fcustomers".
  return path + "?from=" + encodeUriComponent(*safe);
}

bool isAtOrUnder(const QString& path, const QString& prefix) {
  // The added slash keeps "/stockroom" from counting as under "/stock".
  return path == prefix || path.startsWith(prefix + "/");
}

}  // namespace zanvo::nav
