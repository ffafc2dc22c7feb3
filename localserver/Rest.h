#pragma once
// The data API under /rest/v1/<table>: filtered reads with embedded child rows, upserts,
// updates and deletes, each limited to what the caller's row-level rules allow.
#include "Store.h"

#include <QByteArray>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zanvo::ls {

using Params = std::multimap<std::string, std::string>;

struct Reply {
  int status = 200;
  QByteArray body;
  QByteArray contentType = "application/json; charset=utf-8";
  std::vector<std::pair<std::string, std::string>> headers;
};

Reply jsonReply(int status, const QJsonValue& v);
Reply errorReply(const ApiError& e);

class Rest {
public:
  explicit Rest(Store& store) : store_(store) {}

  // `prefer` is the Prefer header; `single` asks for one bare object (406 PGRST116 unless
  // exactly one row is read or written; a write is then not kept).
  Reply get(const Actor& actor, const QString& table, const Params& params, const QString& prefer = {},
            bool single = false);
  Reply post(const Actor& actor, const QString& table, const Params& params, const QByteArray& body,
             const QString& prefer, bool single = false);
  Reply patch(const Actor& actor, const QString& table, const Params& params, const QByteArray& body,
              const QString& prefer, bool single = false);
  Reply remove(const Actor& actor, const QString& table, const Params& params, const QString& prefer,
               bool single = false);

  // Row-level and permission rules for a write (WriteRules): throws 42501 when the actor
  // may not make it.
  void checkWrite(const Actor& actor, const TableInfo& t, const std::optional<QJsonObject>& before,
                  const std::optional<QJsonObject>& after, const QJsonObject& changes);

private:
  const TableInfo& tableOr404(const QString& name) const;
  // The ids of the rows the actor sees that the filters match.
  std::vector<QString> matchingIds(const Actor& actor, const TableInfo& t, const Params& params);
  Reply written(int status, int statusWithoutBody, const QJsonArray& rows, const QString& prefer, bool single);

  Store& store_;
};

}  // namespace zanvo::ls
