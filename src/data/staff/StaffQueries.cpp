/*
 * Maps `users` rows to Salesperson and UserProfile, streams them to the screens and writes staff
 * changes back to the same table. For reading, a live query hands its rows to a fromRow, which
 * checks column types while it fills the value. The writes go through localStore(), find their row
 * by user id alone and set updated_at. Phone checks belong before the writes:
 * phoneUsedByAnotherUser answers the question, and no write asks it.
 */
#include "data/staff/StaffQueries.h"

#include "core/input/PkIdentity.h"
#include "data/shared/Store.h"
#include "data/shared/Clock.h"
#include "data/shared/Session.h"

namespace zanvo {

using namespace state;
using namespace rowread;

namespace {
// A text of blanks comes out as an empty string, not as none, so a reader of the profile has to
// allow for both.
std::optional<QString> trimmed(std::optional<QString> v) {
  if (v) *v = v->trimmed();
  return v;
}
}  // namespace

Salesperson Salesperson::fromRow(const Row& row) {
  Salesperson s;
  s.id = requireText(row, QStringLiteral("id"));
  s.role = optText(row, QStringLiteral("role")).value_or(QStringLiteral("salesperson"));
  s.fullName = optText(row, QStringLiteral("full_name")).value_or(QString());
  s.phone = optText(row, QStringLiteral("phone"));
  // NULL is tested first, so a missing flag makes the user inactive instead of raising the type
  // error. Of the integers, 1 gives active; 0 or 2 gives inactive.
  const QVariant& active = row.value(QStringLiteral("is_active"));
  if (!active.isNull() && active.typeId() != QMetaType::LongLong && active.typeId() != QMetaType::Int)
    throw WrongTypeError(QStringLiteral("Column is_active is not an integer"));
  s.active = !active.isNull() && active.toLongLong() == 1;
  // These two columns are checked and their values dropped.
  requireText(row, QStringLiteral("shop_id"));
  checkTextOrNull(row, QStringLiteral("email"));
  return s;
}

UserProfile UserProfile::fromRow(const Row& row) {
  UserProfile p;
  p.id = requireText(row, QStringLiteral("id"));
  p.role = optText(row, QStringLiteral("role")).value_or(QStringLiteral("salesperson"));
  p.fullName = trimmed(optText(row, QStringLiteral("full_name")));
  p.phone = trimmed(optText(row, QStringLiteral("phone")));
  p.email = trimmed(optText(row, QStringLiteral("email")));
  p.cnic = trimmed(optText(row, QStringLiteral("cnic")));
  // NULL becomes 1 and so active, the opposite of Salesperson::fromRow; a stored 0 or 2 is
  // inactive.
  p.active = optInt(row, QStringLiteral("is_active")).value_or(1) == 1;
  p.lastLoginAt = optDateTime(row, QStringLiteral("last_login_at"));
  p.createdAt = optDateTime(row, QStringLiteral("created_at"));
  checkTextOrNull(row, QStringLiteral("shop_id"));
  return p;
}

const StreamProvider<std::vector<Salesperson>> salespersonsProvider{
    "salespersonsProvider", [](Ref& ref, StreamSink<std::vector<Salesperson>> sink) {
      shopQuery(
          ref, sink, {},
          [](const QString& shop) {
            // Inactive users stay in the list, and only deleted_at removes one. NULL sorts below
            // 0, so the descending flag gives 1, 0, NULL.
            return SqlStatement{QStringLiteral("SELECT * FROM users WHERE shop_id = ? AND deleted_at IS NULL "
                                               "ORDER BY is_active DESC, lower(full_name) ASC"),
                                {shop}};
          },
          [](const Rows& rows) {
            std::vector<Salesperson> out;
            out.reserve(rows.size());
            for (const auto& r : rows) out.push_back(Salesperson::fromRow(r));
            return out;
          });
    }};

const StreamProvider<std::optional<UserProfile>> myProfileProvider{
    "myProfileProvider", [](Ref& ref, StreamSink<std::optional<UserProfile>> sink) {
      auto uid = watchUserId(ref);
      if (!uid) {
        // One null is sent and no query starts, so *uid below is read only when it is set.
        sink.data(std::nullopt);
        return;
      }
      // The select list names what UserProfile::fromRow reads; a column added there must be added
      // here too.
      liveQuery<std::optional<UserProfile>>(
          ref, sink,
          QStringLiteral("SELECT id, shop_id, role, full_name, phone, email, cnic, is_active, last_login_at, "
                         "created_at FROM users WHERE id = ? LIMIT 1"),
          {*uid}, [](const Rows& rows) -> std::optional<UserProfile> {
            if (rows.empty()) return std::nullopt;
            return UserProfile::fromRow(rows.front());
          });
    }};

// deleted_at is left alone, so switching a removed user to active does not bring the row back into
// the list.
void setSalespersonActive(const QString& userId, bool active) {
  localStore().execute(QStringLiteral("UPDATE users SET is_active = ?, updated_at = ? WHERE id = ?"),
                      {active ? 1 : 0, nowTimestamp(), userId});
}

// The row itself stays in the table. With deleted_at set it leaves salespersonsProvider, and its
// phone no longer counts as taken.
void deleteStaffPermanently(const QString& userId) {
  const QString now = nowTimestamp();
  localStore().execute(QStringLiteral("UPDATE users SET is_active = 0, deleted_at = ?, updated_at = ? WHERE id = ?"),
                      {now, now, userId});
}

void updateMyProfile(const QString& fullName, const QString& phone, const QString& userId) {
  localStore().execute(QStringLiteral("UPDATE users SET full_name = ?, phone = ?, updated_at = ? WHERE id = ?"),
                      {fullName, canonicalPhone(phone), nowTimestamp(), userId});
}

void updateStaffMember(const QString& userId, const QString& fullName, const QString& phone, AppRole role) {
  localStore().execute(
      QStringLiteral("UPDATE users SET full_name = ?, phone = ?, role = ?, updated_at = ? WHERE id = ?"),
      {fullName, normalizePkPhone(phone), roleName(role), nowTimestamp(), userId});
}

// The shop is looked up from the user's own row. If that row is missing, the comparison is with
// NULL, nothing matches and the answer is false.
bool phoneUsedByAnotherUser(const QString& userId, const QString& typedPhone) {
  const Rows rows = localStore().getAll(
      QStringLiteral("SELECT 1 AS taken FROM users WHERE shop_id = (SELECT shop_id FROM users WHERE id = ?) "
                     "AND id != ? AND phone = ? AND deleted_at IS NULL LIMIT 1"),
      {userId, userId, canonicalPhone(typedPhone)});
  return !rows.empty();
}

}  // namespace zanvo
