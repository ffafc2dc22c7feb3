/*
 * Gives the expense tests a common base: a store whose clock stands at a chosen UTC instant while
 * days are counted in Karachi, builders that insert rows straight into the tables, and a reader
 * for live providers. The builders bypass the save functions, so a test can lay down deleted,
 * foreign or malformed rows. A test usually inserts rows, opens a container and calls read(),
 * which lets pending notifications run before it looks.
 */
#pragma once
// A real store in Karachi time with a fixed clock, and short helpers to lay down expense rows.
#include "data/expenses/ExpenseQueries.h"
#include "data/expenses/ExpenseWrites.h"
#include "support/RepoFixture.h"
#include "support/TimeZoneGuard.h"

namespace zanvo::test {

class ExpenseFixture : public RepoFixture {
protected:
  // The default 10:00 UTC is 15:00 in Karachi, so the UTC and the local day are both 15 January
  // 2027.
  explicit ExpenseFixture(const char* clockAt = "2027-01-15T10:00:00.000Z") : RepoFixture(utc(clockAt)) {}

  void expense(const QString& id, double amount, const QString& day, QVariant category = {},
               const QString& shop = QStringLiteral("shop1"), QVariant deletedAt = {}) {
    insert("expenses", {{"id", id}, {"shop_id", shop}, {"amount", amount}, {"category_id", category},
                        {"expense_date", day}, {"deleted_at", deletedAt}, {"created_at", now()}, {"updated_at", now()}});
  }
  void category(const QString& id, const QString& name, QVariant iconKey = {}, QVariant sortOrder = {},
                QVariant deletedAt = {}) {
    insert("expense_categories", {{"id", id}, {"shop_id", "shop1"}, {"name", name}, {"icon_key", iconKey},
                                  {"sort_order", sortOrder}, {"deleted_at", deletedAt}});
  }
  // The day and the active flag are variants so that a test can store NULL or odd values in them.
  void recurring(const QString& id, double amount, QVariant day, QVariant active = 1, QVariant lastPosted = {},
                 QVariant deletedAt = {}) {
    insert("recurring_expenses", {{"id", id}, {"shop_id", "shop1"}, {"amount", amount}, {"day_of_month", day},
                                  {"is_active", active}, {"last_generated_at", lastPosted}, {"deleted_at", deletedAt},
                                  {"frequency", "monthly"}});
  }
  // The current value of a stream provider in a container, after queued notifications ran.
  template <class T>
  static T read(state::ProviderContainer& c, const state::StreamProvider<T>& p) {
    pump();
    const auto& v = c.read(p);
    // A provider that is loading or failed fails the test with its reason, but the test goes on
    // with an empty value.
    EXPECT_TRUE(v.hasValue()) << (v.hasError() ? v.errorText().toStdString() : std::string("loading"));
    return v.hasValue() ? v.value() : T{};
  }
  static QDate day(const char* iso) { return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate); }

  // As a member it is in place before SetUp and through the test body, where Qt::LocalTime depends
  // on it.
  TimeZoneGuard zone_{"Asia/Karachi"};
};

}  // namespace zanvo::test
