/*
 * Saves, marks deleted and posts expenses through the local store. A save without an id inserts
 * under a new one; with an id it updates that row. Posting first collects the month's candidates,
 * then handles them one by one, checking each again inside its own write transaction.
 * last_generated_at ties these steps together: it holds the first day of the last posted month,
 * and comparing it as text with this month's first day is what limits a recurring expense to one
 * posting a month.
 */
#include "data/expenses/ExpenseWrites.h"

#include "core/periods/ReportPeriods.h"
#include "data/shared/Clock.h"

namespace zanvo {

namespace {

// An empty optional binds as SQL NULL, so leaving a field out of a change clears its column.
QVariant orNull(const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); }

// The current month taken from a single clock reading, so its three values agree even when
// midnight passes during a run.
struct MonthNow {
  QDate today;
  QDate monthStart;
  int daysInMonth;
};
MonthNow monthNow() {
  const QDate today = localDate(clock().now());
  return {today, QDate(today.year(), today.month(), 1), today.daysInMonth()};
}

}  // namespace

QString saveExpense(const ExpenseInput& in, LocalStore& db) {
  const QString now = nowTimestamp();
  // The local day is what counts: 01:00 on 3 August in a zone two hours ahead of UTC is stored as
  // the 3rd, although it is still the 2nd in UTC.
  const QString day = ymd(localDate(in.date));
  if (!in.id) {
    const QString id = newId();
    db.execute(QStringLiteral("INSERT INTO expenses (id, shop_id, amount, category_id, description, expense_date, "
                              "created_by, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               {id, in.shopId, in.amount, orNull(in.categoryId), orNull(in.description), day, orNull(in.createdBy), now, now});
    return id;
  }
  // An id that matches no row changes nothing and is returned all the same.
  db.execute(QStringLiteral("UPDATE expenses SET amount = ?, category_id = ?, description = ?, expense_date = ?, "
                            "updated_at = ? WHERE id = ?"),
             {in.amount, orNull(in.categoryId), orNull(in.description), day, now, *in.id});
  return *in.id;
}

// The row drops out of the expense queries because they ask for deleted_at IS NULL; updated_at
// gets the same stamp.
void deleteExpense(const QString& id, LocalStore& db) {
  const QString now = nowTimestamp();
  db.execute(QStringLiteral("UPDATE expenses SET deleted_at = ?, updated_at = ? WHERE id = ?"), {now, now, id});
}

QString saveExpenseCategory(const QString& shopId, const QString& name, const QString& iconKey, LocalStore& db) {
  const QString now = nowTimestamp();
  const QString id = newId();
  db.execute(QStringLiteral("INSERT INTO expense_categories (id, shop_id, name, icon_key, is_system, sort_order, "
                            "created_at, updated_at) VALUES (?, ?, ?, ?, 0, 900, ?, ?)"),
             {id, shopId, name, iconKey, now, now});
  return id;
}

// Because an update does not touch last_generated_at, moving the day after this month's posting
// does not cause a second one this month.
QString saveRecurringExpense(const RecurringInput& in, LocalStore& db) {
  const QString now = nowTimestamp();
  if (!in.id) {
    const QString id = newId();
    db.execute(QStringLiteral("INSERT INTO recurring_expenses (id, shop_id, amount, category_id, description, frequency, "
                              "day_of_month, is_active, created_at, updated_at) VALUES (?, ?, ?, ?, ?, 'monthly', ?, ?, ?, ?)"),
               {id, in.shopId, in.amount, orNull(in.categoryId), orNull(in.description), in.dayOfMonth, in.active ? 1 : 0,
                now, now});
    return id;
  }
  db.execute(QStringLiteral("UPDATE recurring_expenses SET amount = ?, category_id = ?, description = ?, day_of_month = ?, "
                            "is_active = ?, updated_at = ? WHERE id = ?"),
             {in.amount, orNull(in.categoryId), orNull(in.description), in.dayOfMonth, in.active ? 1 : 0, now, *in.id});
  return *in.id;
}

void deleteRecurringExpense(const QString& id, LocalStore& db) {
  const QString now = nowTimestamp();
  db.execute(QStringLiteral("UPDATE recurring_expenses SET deleted_at = ?, updated_at = ? WHERE id = ?"), {now, now, id});
}

// The last posted month stays, so pausing and resuming within a month that was already posted does
// not post again.
void setRecurringExpenseActive(const QString& id, bool active, LocalStore& db) {
  db.execute(QStringLiteral("UPDATE recurring_expenses SET is_active = ?, updated_at = ? WHERE id = ?"),
             {active ? 1 : 0, nowTimestamp(), id});
}

// In August 2026 the bound is 2026-08-01: a row last posted as 2026-07-01, or never, is a
// candidate, and one marked 2026-08-01 is not. The day of the month is left for
// postRecurringExpense to test.
std::vector<DueCandidate> recurringCandidates(const QString& shopId, LocalStore& db) {
  const QString monthStart = ymd(monthNow().monthStart);
  const Rows rows = db.getAll(QStringLiteral("SELECT * FROM recurring_expenses WHERE shop_id = ? AND deleted_at IS NULL "
                                             "AND is_active = 1 AND (last_generated_at IS NULL OR last_generated_at < ?)"),
                              {shopId, monthStart});
  std::vector<DueCandidate> out;
  out.reserve(rows.size());
  for (const auto& r : rows) out.push_back({RecurringExpense::fromRow(r)});
  return out;
}

bool postRecurringExpense(const QString& shopId, const DueCandidate& candidate, LocalStore& db) {
  const MonthNow m = monthNow();
  // Day 31 becomes 30 in April, and 0 or less becomes 1. Without the clamp, 31 April would make an
  // invalid date.
  const int dueDay = std::clamp(candidate.row.dayOfMonth, 1, m.daysInMonth);
  const QDate due(m.monthStart.year(), m.monthStart.month(), dueDay);
  // The due day itself already counts. A run on the 20th for a row due on the 15th posts it too,
  // dated the 15th.
  if (m.today < due) return false;
  const QString monthStart = ymd(m.monthStart);
  const QString stamp = nowTimestamp();
  const RecurringExpense& r = candidate.row;
  // The new expense and the month mark commit together; if only the expense were kept, the next
  // run would post it again.
  return db.writeTransaction([&](SqlExecutor& tx) {
    // Another run may have posted it since the candidates were read.
    const auto current = tx.getOptional(QStringLiteral("SELECT last_generated_at FROM recurring_expenses WHERE id = ?"), {r.id});
    if (!current) return false;
    const QVariant last = current->value(QStringLiteral("last_generated_at"));
    if (!last.isNull() && !(last.toString() < monthStart)) return false;
    tx.execute(QStringLiteral("INSERT INTO expenses (id, shop_id, amount, category_id, description, expense_date, "
                              "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
               {newId(), shopId, r.amount, orNull(r.categoryId), orNull(r.description), ymd(due), stamp, stamp});
    // Marks the month by its first day whatever the due day was, the same value the check above
    // compares with.
    tx.execute(QStringLiteral("UPDATE recurring_expenses SET last_generated_at = ?, updated_at = ? WHERE id = ?"),
               {monthStart, stamp, r.id});
    return true;
  });
}

// Candidates whose day is still ahead, or that another run posted first, are not counted, so
// calling this again in the same month is harmless. Each run posts a recurring expense at most
// once, however many months have passed.
int generateDueRecurringExpenses(const QString& shopId, LocalStore& db) {
  int count = 0;
  for (const auto& candidate : recurringCandidates(shopId, db))
    if (postRecurringExpense(shopId, candidate, db)) ++count;
  return count;
}

}  // namespace zanvo
