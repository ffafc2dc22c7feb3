#pragma once
// How a data API request asks for its answer, read the way the hosted data API reads it:
// filters from the query string only, the Accept and profile headers, and Prefer's count.
#include <QString>
#include <map>
#include <optional>
#include <string>

namespace zanvo::ls {

using Params = std::multimap<std::string, std::string>;

// The query string of a request target ("/rest/v1/x?a=1&b=2"), '+' read as a space. A
// form-encoded body never adds to it, so a body can never become a filter.
Params queryParams(const std::string& target);

// True when the Accept header asks for one bare object (application/vnd.pgrst.object+json);
// false for JSON or anything JSON covers. Throws 406 PGRST107 when nothing it lists can be
// given.
bool acceptsSingleObject(const QString& accept);

// Throws 406 PGRST106 when Accept-Profile / Content-Profile names a schema other than public.
void checkProfile(const QString& profile);

// True when Prefer asks for a total (count=exact; planned and estimated give the exact one).
bool prefersCount(const QString& prefer);

}  // namespace zanvo::ls
