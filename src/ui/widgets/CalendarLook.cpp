#include "ui/widgets/CalendarLook.h"

#include "ui/theme/Fonts.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Roles.h"
#include "ui/theme/Theme.h"

#include <QCalendarWidget>
#include <QLocale>
#include <QToolButton>

namespace zanvo::ui {

void styleCalendar(QCalendarWidget* calendar) {
  calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  calendar->setGridVisible(false);
  // Day numbers and month names are the Gregorian calendar's, read left to right in the Latin
  // face in every language (a Nastaliq face would not fit seven columns in a dialog).
  calendar->setLocale(QLocale(QLocale::English, QLocale::Pakistan));
  calendar->setLayoutDirection(Qt::LeftToRight);
  QFont latin(QString::fromLatin1(kInterFamily));
  latin.setPixelSize(14);
  calendar->setFont(latin);
  // The application's sheet names the language's face for every widget; this one keeps Latin.
  calendar->setStyleSheet(
      QStringLiteral("* { font-family: \"%1\"; font-size: 14px; }").arg(QString::fromLatin1(kInterFamily)));
  // Left alone, the month bar takes the selection colour behind buttons drawn in the text
  // colour: dark on dark. On the quiet surface the month and year read in the primary colour.
  if (auto* bar = calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"))) {
    setSurface(bar, Surface::sunken);
    setRadius(bar, 8);
  }
  for (const char* name : {"qt_calendar_monthbutton", "qt_calendar_yearbutton"})
    if (auto* b = calendar->findChild<QToolButton*>(QString::fromLatin1(name))) {
      b->setFont(latin);
      setTextColor(b, ColorRole::primary);
      setTextWeight(b, 700);
    }
  const std::pair<const char*, const char*> arrows[] = {{"qt_calendar_prevmonth", "chevron_left"},
                                                        {"qt_calendar_nextmonth", "chevron_right"}};
  for (const auto& [name, icon] : arrows)
    if (auto* b = calendar->findChild<QToolButton*>(QString::fromLatin1(name))) {
      b->setIcon(materialIcon(QString::fromLatin1(icon), ColorRole::primary, 22));
      b->setIconSize(QSize(22, 22));
    }
}

}  // namespace zanvo::ui
