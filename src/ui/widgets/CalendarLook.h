#pragma once
// The look of the program's date pickers: the month bar on the theme's quiet surface with the
// month and year in the primary colour and two chevrons, so the header reads in both themes;
// day numbers and month names in the Latin face, left to right, in every language.
class QCalendarWidget;

namespace zanvo::ui {

void styleCalendar(QCalendarWidget* calendar);

}  // namespace zanvo::ui
