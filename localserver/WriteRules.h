#pragma once
// Who may write which row through the data API: the shop's row-level rules plus the
// program's own role-to-permission table (core/auth/Roles), so the backend refuses every
// write the program's guards would not offer to that role.
#include "Store.h"

#include <QStringList>
#include <optional>

namespace zanvo::ls {

enum class WriteOp { Insert, Update, Delete };

// The permission keys of which any one allows `op` on a row of `table` that changes the
// columns `changed`; an empty list means any active member of the shop; nullopt means
// nobody through the data API. Users and sales rows have rules of their own (checkWrite).
std::optional<QStringList> writePermissions(const QString& table, WriteOp op, const QStringList& changed);

// Throws ApiError 42501 when `actor` may not turn `before` into `after` (an insert has no
// `before`, a delete no `after`; `changes` holds the columns the request sent), and 23505
// when a users row would take a phone number a live user already has. A sale let in is noted
// with its writer and the server's time, inside the caller's transaction.
void checkWrite(Store& store, const Actor& actor, const TableInfo& t, const std::optional<QJsonObject>& before,
                const std::optional<QJsonObject>& after, const QJsonObject& changes);

// A users row left inactive or removed (or deleted) ends every refresh token of the account,
// inside the caller's transaction. `after` is the row as stored. The current access token
// keeps working for the account-disabled screen only (Store::actorFor, the sync view).
void applyAccountEffects(Store& store, const TableInfo& t, const std::optional<QJsonObject>& before,
                         const std::optional<QJsonObject>& after);

// True when the user row is live: not removed, and active unless it is the owner's.
bool userRowActive(const QJsonObject& usersRow);

}  // namespace zanvo::ls
