/*
 * Fixes the time zone and the clock, puts expense rows into the store and drives the screens with
 * real mouse and key events. A test normally adds its categories and expenses, calls open() and
 * then compares the banner texts and the list model's rows with what it stored. The actions and
 * open() settle before they return, so the next check reads an updated screen.
 */
#pragma once
// The expense screens in the real root view over a real database, in Karachi time on
// 20 May 2026 (a Wednesday), signed in as the owner.
#include "data/expenses/ExpenseQueries.h"
#include "data/expenses/ExpenseWrites.h"
#include "features/expenses/ExpenseFormSheet.h"
#include "features/expenses/ExpenseReportsScreen.h"
#include "features/expenses/ExpensesScreen.h"
#include "features/expenses/RecurringExpensesScreen.h"
#include "features/counter/CounterFixture.h"
#include "support/TimeZoneGuard.h"
#include "ui/widgets/Switch.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace zanvo::test {

class ExpenseScreensTest : public CounterTest {
protected:
  void SetUp() override {
    CounterTest::SetUp();
    // The base SetUp runs first and the clock is set over it. Local time means Karachi here,
    // because zone_ is built with the fixture object, before SetUp: noon is 07:00 UTC.
    clock_->set(QDateTime(QDate(2026, 5, 20), QTime(12, 0), Qt::LocalTime));
  }
  static void category(const QString& id, const QString& name, const QString& icon, int order) {
    insert("expense_categories", {{"id", id}, {"shop_id", "shop1"}, {"name", name}, {"icon_key", icon}, {"sort_order", order}});
  }
  void expense(const QString& id, double amount, const QString& day, QVariant category = {}, QVariant note = {}) {
    insert("expenses", {{"id", id}, {"shop_id", "shop1"}, {"amount", amount}, {"category_id", category},
                        {"description", note}, {"expense_date", day}, {"created_by", "u1"}, {"created_at", now()}});
  }
  void open(const QString& location = "/expenses", QSize size = {1280, 800}) {
    start("owner", size);
    go(location);
    settle();
  }
  features::ExpensesScreen* screen() const { return app->findChild<features::ExpensesScreen*>(); }
  QString bannerTotal() const { return find<QLabel>("bannerTotal")->text(); }
  QString bannerLine() const { return find<QLabel>("bannerLine")->text(); }
  // Expense ids in the list's order.
  QStringList listedIds() const {
    // The model mixes day headers with expenses, so this keeps the rows that are not headers, and
    // headers() keeps the others.
    QStringList out;
    auto* m = screen()->model();
    for (int i = 0; i < m->rowCount(); ++i)
      if (!m->at(i).header) out << m->at(i).key;
    return out;
  }
  QStringList headers() const {
    QStringList out;
    auto* m = screen()->model();
    for (int i = 0; i < m->rowCount(); ++i)
      if (m->at(i).header) out << m->at(i).dayLabel;
    return out;
  }
  void click(QWidget* w) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton);
    settle();
  }
  void click(const QString& name) { click(find<QWidget>(name)); }
  // The keys arrive one by one as typed input, so they add to any text already in the field.
  static void typeInto(QWidget* field, const QString& text) {
    field->setFocus();
    QTest::keyClicks(field, text);
    settle();
  }

  TimeZoneGuard zone_{"Asia/Karachi"};
};

}  // namespace zanvo::test
