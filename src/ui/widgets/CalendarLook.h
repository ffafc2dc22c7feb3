#pragma once
// The look of the program's date pickers: the month bar on the theme's quiet surface with the
// month and year in the primary colour and two chevrons, so the header reads in both themes;
// day numbers in the Latin face in every language; the month and the short day names in the
// screen's language (Urdu names in the Urdu face on an Urdu screen); on an Urdu screen the week
// and the month bar run right to left, "previous month" at the right.
class QCalendarWidget;
class QDate;
class QLocale;
class QString;

namespace zanvo::ui {

// Call it before or after the calendar's date is chosen: the chosen day stays marked.
void styleCalendar(QCalendarWidget* calendar);

// The locale whose month and day names the pickers show in the screen's language.
QLocale calendarNames();
// A day and its month as the pickers name it: "17 Dec", on an Urdu screen "17 دسمبر".
QString dayMonthName(const QDate& day);

}  // namespace zanvo::ui
