// Both date pickers open with today marked: the marked cell shows today's day number, in the
// local day of the machine's time zone, at moments on either side of midnight in Karachi and
// in UTC, on English and Urdu screens. Both are opened with clicks, as the user opens them.
#include "features/saleshistory/SalesFixture.h"
#include "support/TimeZoneGuard.h"
#include "support/gui/CheckedShot.h"

#include <QCalendarWidget>
#include <QTableView>
#include <QToolButton>

#include <algorithm>
#include <QTimeZone>

using namespace zanvo;
using namespace zanvo::test;

namespace {

class DatePickerDay : public SalesTest {
protected:
  // Sheets and pickers place themselves a turn or two after they open.
  void tap(const QString& name) {
    SalesTest::tap(name);
    settle();
    QTest::qWait(30);
    settle();
  }
  // A key as the user presses it: to the widget with the focus, else to the window.
  void key(Qt::Key k) {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : app.get();
    QTest::keyClick(target, k);
    settle();
    QTest::qWait(30);
    settle();
  }
  // The day number in the marked cell of `calendar`.
  static QString markedDay(QCalendarWidget* calendar) {
    auto* view = calendar->findChild<QTableView*>("qt_calendar_calendarview");
    if (!view || !view->selectionModel()) return "no view";
    const QModelIndexList marked = view->selectionModel()->selectedIndexes();
    if (marked.size() != 1) return QString("%1 cells marked").arg(marked.size());
    return view->model()->data(marked.front(), Qt::DisplayRole).toString();
  }
  static QDateTime at(const char* utc) { return QDateTime::fromString(QString::fromLatin1(utc), Qt::ISODateWithMs); }
};

}  // namespace

TEST_F(DatePickerDay, BothPickersMarkTodayOnEitherSideOfMidnight) {
  // Thursday 17 December 2026, just after and just before midnight in Karachi and in UTC.
  const char* moments[] = {"2026-12-16T19:00:30.000Z", "2026-12-17T18:59:30.000Z", "2026-12-17T00:00:30.000Z",
                           "2026-12-17T23:59:30.000Z", "2026-12-17T10:20:00.000Z"};
  for (const char* zone : {"Asia/Karachi", "UTC"})
    for (const AppLanguage language : {AppLanguage::english, AppLanguage::urdu})
      for (const char* moment : moments) {
        TimeZoneGuard tz(zone);
        const QDateTime now = at(moment);
        const QDate today = now.toTimeZone(QTimeZone(QByteArray(zone))).date();
        const std::string where = std::string(zone) + " " + moment + " " + language.code().toStdString();
        clock_->set(now);
        setLanguage(language);
        start("owner", {1280, 800});

        go("/sales");
        tap("salesFilters");
        tap("filterFrom");
        auto* filterCalendar = shown<QCalendarWidget>("filterCalendar");
        ASSERT_NE(filterCalendar, nullptr) << where;
        EXPECT_EQ(filterCalendar->selectedDate(), today) << where;
        EXPECT_EQ(markedDay(filterCalendar), QString::number(today.day())) << where << " (sales filter)";
        key(Qt::Key_Escape);
        key(Qt::Key_Escape);

        go("/expenses");
        tap("addExpense");
        tap("dateField");
        auto* expenseCalendar = shown<QCalendarWidget>("datePicker");
        ASSERT_NE(expenseCalendar, nullptr) << where;
        EXPECT_EQ(expenseCalendar->selectedDate(), today) << where;
        EXPECT_EQ(markedDay(expenseCalendar), QString::number(today.day())) << where << " (expense date)";
        if (QWidget* popup = shown("datePopup")) popup->close();
        app.reset();
        settle();
        localStore().execute("DELETE FROM users WHERE id = 'u1'");
      }
}

// The month and the short day names read in the screen's language: Urdu names on an Urdu screen
// (its figures stay Latin), and every name whole in its column.
TEST_F(DatePickerDay, MonthAndDayNamesInTheScreensLanguage) {
  auto arabic = [](const QString& s) {
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c.script() == QChar::Script_Arabic; });
  };
  clock_->set(at("2026-12-17T10:20:00.000Z"));
  const std::pair<AppLanguage, QSize> runs[] = {{AppLanguage::urdu, {800, 600}}, {AppLanguage::romanUrdu, {1280, 800}},
                                                {AppLanguage::english, {1280, 800}}};
  for (const auto& [language, size] : runs) {
    const QString name = QString("%1-%2x%3").arg(language.code()).arg(size.width()).arg(size.height());
    setLanguage(language);
    start("owner", size);
    go("/sales");
    tap("salesFilters");
    tap("filterFrom");
    auto* calendar = shown<QCalendarWidget>("filterCalendar");
    ASSERT_NE(calendar, nullptr) << name.toStdString();
    const bool urdu = language == AppLanguage::urdu;
    auto* month = calendar->findChild<QToolButton*>("qt_calendar_monthbutton");
    ASSERT_NE(month, nullptr);
    EXPECT_EQ(arabic(month->text()), urdu) << month->text().toStdString();
    auto* view = calendar->findChild<QTableView*>("qt_calendar_calendarview");
    ASSERT_NE(view, nullptr);
    for (int column = 0; column < 7; ++column) {
      const QString day = view->model()->data(view->model()->index(0, column)).toString();
      EXPECT_EQ(arabic(day), urdu) << day.toStdString();
      // Whole in its column, in the face it is drawn in.
      const QFont font = qvariant_cast<QFont>(view->model()->data(view->model()->index(0, column), Qt::FontRole));
      EXPECT_LE(QFontMetrics(font).horizontalAdvance(day), view->columnWidth(column)) << day.toStdString();
    }
    EXPECT_EQ(view->model()->data(view->model()->index(3, 3)).toString().toInt() > 0, true);  // figures, not words
    checkedShot(app.get(), "date-picker-sales-" + name);
    key(Qt::Key_Escape);
    key(Qt::Key_Escape);

    go("/expenses");
    tap("addExpense");
    tap("dateField");
    QWidget* popup = shown("datePopup");
    ASSERT_NE(popup, nullptr) << name.toStdString();
    checkedShot(popup, "date-picker-expense-" + name);
    popup->close();
    app.reset();
    settle();
    localStore().execute("DELETE FROM users WHERE id = 'u1'");
  }
}
