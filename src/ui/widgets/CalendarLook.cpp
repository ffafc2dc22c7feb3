#include "ui/widgets/CalendarLook.h"

#include "core/format/Format.h"
#include "i18n/LocaleSettings.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Roles.h"
#include "ui/theme/Theme.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateTime>
#include <QLocale>
#include <QPainter>
#include <QTextCharFormat>
#include <QToolButton>

namespace zanvo::ui {

namespace {

constexpr int kChevron = 22;

// The chevron drawn once, left to right: a glyph painted later takes the direction of whatever
// painter draws it, and inside a right-to-left window that turned "<" into ">" on one picker only.
QIcon chevronIcon(const QString& name) {
  const qreal dpr = qApp ? qApp->devicePixelRatio() : 1.0;
  auto draw = [&](const QColor& color) {
    QPixmap pm(QSize(kChevron, kChevron) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setLayoutDirection(Qt::LeftToRight);
    p.setRenderHint(QPainter::TextAntialiasing);
    paintIcon(p, QRectF(0, 0, kChevron, kChevron), name, color, kChevron);
    return pm;
  };
  const QColor color = roleColor(ColorRole::primary);
  QIcon icon;
  icon.addPixmap(draw(color), QIcon::Normal);
  icon.addPixmap(draw(withOpacity(color, 0.38)), QIcon::Disabled);
  return icon;
}

}  // namespace

QLocale calendarNames() { return screenDateNames(); }

QString dayMonthName(const QDate& day) {
  if (LocaleSettings::instance().currentLocale() != AppLocale::ur)
    return formatDayMonth(QDateTime(day, QTime(0, 0), Qt::LocalTime));
  if (!day.isValid()) return QString();
  return QStringLiteral("%1 %2").arg(day.day()).arg(screenMonthName(day.month()));
}

void styleCalendar(QCalendarWidget* calendar) {
  calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  calendar->setGridVisible(false);
  // The Gregorian calendar, its days read left to right in the Latin face in every language; the
  // month and day names in the screen's language. Urdu's short day names are its full ones
  // ("جمعرات"): in the Urdu face at the header's size they still fit the seven columns.
  const bool urdu = LocaleSettings::instance().currentLocale() == AppLocale::ur;
  const QLocale names = calendarNames();
  // A change of locale moves the first day of the week without moving the mark of the chosen
  // day, which then stood on its neighbour (the day before, from Monday to Sunday first). Set
  // the first day itself, which marks the chosen day again, before the locale agrees with it.
  calendar->setFirstDayOfWeek(names.firstDayOfWeek());
  calendar->setLocale(names);
  // An Urdu week reads from the right, as Qt lays a calendar out right to left: the first day and
  // "previous month" stand at the right (day figures are still Latin and read left to right).
  calendar->setLayoutDirection(urdu ? Qt::RightToLeft : Qt::LeftToRight);
  QFont latin(QString::fromLatin1(kInterFamily));
  latin.setPixelSize(14);
  calendar->setFont(latin);
  // The application's sheet names the language's face for every widget; this one keeps Latin.
  calendar->setStyleSheet(
      QStringLiteral("* { font-family: \"%1\"; font-size: 14px; }").arg(QString::fromLatin1(kInterFamily)));
  QFont nameFont = latin;
  if (urdu) {
    nameFont = QFont(resolveFamily(QString::fromLatin1(kNastaliqFamily)));
    nameFont.setPixelSize(12);
  }
  QTextCharFormat header = calendar->headerTextFormat();
  header.setFont(nameFont);
  calendar->setHeaderTextFormat(header);
  calendar->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
  // Left alone, the month bar takes the selection colour behind buttons drawn in the text
  // colour: dark on dark. On the quiet surface the month and year read in the primary colour.
  if (auto* bar = calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"))) {
    setSurface(bar, Surface::sunken);
    setRadius(bar, 8);
  }
  for (const char* name : {"qt_calendar_monthbutton", "qt_calendar_yearbutton"})
    if (auto* b = calendar->findChild<QToolButton*>(QString::fromLatin1(name))) {
      const bool month = qstrcmp(name, "qt_calendar_monthbutton") == 0;
      b->setFont(month ? nameFont : latin);
      if (month && urdu)
        b->setStyleSheet(QStringLiteral("font-family: \"%1\"; font-size: 14px;").arg(nameFont.family()));
      setTextColor(b, ColorRole::primary);
      setTextWeight(b, 700);
    }
  // Each chevron points the way its month lies: previous towards the line's start.
  const std::pair<const char*, const char*> arrows[] = {
      {"qt_calendar_prevmonth", urdu ? "chevron_right" : "chevron_left"},
      {"qt_calendar_nextmonth", urdu ? "chevron_left" : "chevron_right"}};
  for (const auto& [name, icon] : arrows)
    if (auto* b = calendar->findChild<QToolButton*>(QString::fromLatin1(name))) {
      b->setIcon(chevronIcon(QString::fromLatin1(icon)));
      b->setIconSize(QSize(kChevron, kChevron));
    }
}

}  // namespace zanvo::ui
