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

namespace {

// Which way the chevron on `button` points, as painted: the side where its two arms stand apart
// is the side it opens to, the other is its tip. Left or right, or "none" without ink.
QString chevronPointing(QToolButton* button) {
  // From the whole window, so the button stands on the ground it is seen on.
  QWidget* window = button->window();
  const QImage img = window->grab(QRect(button->mapTo(window, QPoint(0, 0)), button->size())).toImage();
  const QColor ground = img.pixelColor(1, 1);
  auto ink = [&](int x, int y) {
    const QColor c = img.pixelColor(x, y);
    return std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) +
               std::abs(c.blue() - ground.blue()) >
           120;
  };
  int left = img.width(), right = -1;
  for (int x = 0; x < img.width(); ++x)
    for (int y = 0; y < img.height(); ++y)
      if (ink(x, y)) left = std::min(left, x), right = std::max(right, x);
  if (right - left < 3) return "none";
  auto span = [&](int x) {
    int top = img.height(), bottom = -1;
    for (int y = 0; y < img.height(); ++y)
      if (ink(x, y)) top = std::min(top, y), bottom = std::max(bottom, y);
    return bottom - top;
  };
  return span(left + 1) > span(right - 1) ? "right" : "left";
}

}  // namespace

// The month bar of both pickers: "previous month" stands where a line starts (left in English,
// right in Urdu) and points that way, is on while earlier months are allowed, and a click on it
// shows the month before. One language a run: the window takes its language when it is made.
class DatePickerMonthBar : public DatePickerDay {
protected:
  void checkBothPickers(AppLanguage language, QSize size) {
    clock_->set(at("2026-12-17T10:20:00.000Z"));
    setLanguage(language);
    start("owner", size);
    const bool rtl = language == AppLanguage::urdu;
    auto check = [&](QCalendarWidget* calendar, const std::string& where) {
      ASSERT_NE(calendar, nullptr) << where;
      auto* prev = calendar->findChild<QToolButton*>("qt_calendar_prevmonth");
      auto* next = calendar->findChild<QToolButton*>("qt_calendar_nextmonth");
      ASSERT_TRUE(prev && next) << where;
      EXPECT_TRUE(prev->isEnabled()) << where;
      const int prevX = prev->mapTo(calendar, prev->rect().center()).x();
      const int nextX = next->mapTo(calendar, next->rect().center()).x();
      EXPECT_EQ(prevX > nextX, rtl) << where << " previous at " << prevX << ", next at " << nextX;
      EXPECT_EQ(chevronPointing(prev).toStdString(), rtl ? "right" : "left") << where << " (previous)";
      EXPECT_EQ(chevronPointing(next).toStdString(), rtl ? "left" : "right") << where << " (next)";
      ASSERT_EQ(calendar->monthShown(), 12) << where;
      QTest::mouseClick(prev, Qt::LeftButton);
      settle();
      EXPECT_EQ(calendar->monthShown(), 11) << where;
      EXPECT_EQ(calendar->yearShown(), 2026) << where;
    };
    const QString name = QString("%1-%2x%3").arg(language.code()).arg(size.width()).arg(size.height());
    go("/sales");
    tap("salesFilters");
    tap("filterFrom");
    checkedShot(app.get(), "date-picker-month-bar-sales-" + name);
    check(shown<QCalendarWidget>("filterCalendar"), name.toStdString() + " sales filter");
    key(Qt::Key_Escape);
    key(Qt::Key_Escape);

    go("/expenses");
    tap("addExpense");
    tap("dateField");
    if (QWidget* popup = shown("datePopup")) checkedShot(popup, "date-picker-month-bar-expense-" + name);
    check(shown<QCalendarWidget>("datePicker"), name.toStdString() + " expense date");
    if (QWidget* popup = shown("datePopup")) popup->close();
  }
};

TEST_F(DatePickerMonthBar, PreviousMonthInEnglish) { checkBothPickers(AppLanguage::english, {1280, 800}); }
TEST_F(DatePickerMonthBar, PreviousMonthInUrdu) { checkBothPickers(AppLanguage::urdu, {800, 600}); }
