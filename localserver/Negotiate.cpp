/*
 * Turns the raw text of a request (its target and its Accept, profile and Prefer headers) into
 * plain values for a caller. The functions share no state and can be called in any order; a media
 * type or schema that cannot be served is thrown as a 406 error rather than returned.
 */
#include "Negotiate.h"

#include "Store.h"

#include <QByteArray>
#include <QStringList>

namespace zanvo::ls {

namespace {

std::string decode(std::string s) {
  // Plus signs are replaced before percent-decoding, or a real plus sent as %2B would become a
  // space too: a+b%2Bc gives "a b+c".
  for (char& c : s)
    if (c == '+') c = ' ';
  return QByteArray::fromPercentEncoding(QByteArray::fromStdString(s)).toStdString();
}

}  // namespace

Params queryParams(const std::string& target) {
  Params out;
  const auto q = target.find('?');
  if (q == std::string::npos) return out;
  std::string query = target.substr(q + 1);
  if (const auto hash = query.find('#'); hash != std::string::npos) query.resize(hash);
  size_t start = 0;
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    // The raw text is cut at & and = before decoding, so an encoded %26 or %3D stays part of its
    // name or value.
    const std::string pair = query.substr(start, end - start);
    if (!pair.empty()) {
      const auto eq = pair.find('=');
      if (eq == std::string::npos) out.emplace(decode(pair), std::string());
      else out.emplace(decode(pair.substr(0, eq)), decode(pair.substr(eq + 1)));
    }
    start = end + 1;
  }
  return out;
}

bool acceptsSingleObject(const QString& accept) {
  if (accept.trimmed().isEmpty()) return false;
  // The first type listed that can be given decides, as the hosted data API does.
  for (const QString& item : accept.split(',', Qt::SkipEmptyParts)) {
    const QString type = item.section(';', 0, 0).trimmed().toLower();
    if (type == "application/vnd.pgrst.object+json" || type == "application/vnd.pgrst.object") return true;
    if (type == "application/json" || type == "application/*" || type == "*/*") return false;
  }
  // Also reached when the header holds nothing but commas.
  throw pgError(406, "PGRST107", "None of these media types are available: " + accept.trimmed());
}

void checkProfile(const QString& profile) {
  const QString p = profile.trimmed();
  if (!p.isEmpty() && p != "public") throw pgError(406, "PGRST106", "The schema must be one of the following: public");
}

bool prefersCount(const QString& prefer) {
  for (const QString& item : prefer.split(',', Qt::SkipEmptyParts)) {
    const QString p = item.trimmed();
    if (p == "count=exact" || p == "count=planned" || p == "count=estimated") return true;
  }
  return false;
}

}  // namespace zanvo::ls
