// The formatters that show words, read from the current language's catalogue at each call.
#include "core/format/Format.h"
#include "i18n/LocaleSettings.h"
#include "i18n/Strings.h"

namespace zanvo {

QString formatShortDateTime(const QDateTime& time, const QDateTime& now) {
  if (!time.isValid() || !now.isValid()) return QString();
  const QDateTime local = time.toLocalTime();
  const QDateTime localNow = now.toLocalTime();
  const qint64 elapsedMs = local.msecsTo(localNow);
  const qint64 minutes = elapsedMs / 60000;  // truncated toward zero
  const qint64 hours = elapsedMs / 3600000;
  if (minutes < 1) return t().common.justNow;  // also every time in the future
  if (minutes < 60) return t().common.minAgo({.n = minutes});
  const QString clock = local.time().toString(QStringLiteral("HH:mm"));
  const QDate day = local.date();
  if (hours < 12 && day.day() == localNow.date().day()) return clock;
  if (day.year() == localNow.date().year())
    return QStringLiteral("%1 %2, %3").arg(day.day()).arg(monthAbbrev(day.month()), clock);
  return formatFullDate(local);
}

QLocale screenDateNames() {
  return LocaleSettings::instance().currentLocale() == AppLocale::ur ? QLocale(QLocale::Urdu, QLocale::Pakistan)
                                                                     : QLocale(QLocale::English, QLocale::Pakistan);
}

QString screenMonthName(int month) {
  if (month < 1 || month > 12) return QString();
  if (LocaleSettings::instance().currentLocale() != AppLocale::ur) return monthAbbrev(month);
  // Urdu has one name per month, short or long.
  return screenDateNames().monthName(month, QLocale::LongFormat);
}

QString formatScreenDateTime(const QDateTime& time) {
  if (LocaleSettings::instance().currentLocale() != AppLocale::ur) return formatDateTime(time);
  if (!time.isValid()) return QString();
  const QDateTime local = time.toLocalTime();
  const QDate d = local.date();
  const QLocale names = screenDateNames();
  // Figures stay Latin, as everywhere in the program; the comma is the Urdu one. The clock is
  // isolated left to right, so it reads "10:51 PM" and not "PM 10:51" in an Urdu line.
  return QStringLiteral("%1 %2 %3\u060C \u2066%4\u2069")
      .arg(d.day())
      .arg(screenMonthName(d.month()))
      .arg(d.year())
      .arg(formatClock(local.time(), names.amText(), names.pmText()));
}

QString paymentMethodLabel(const QString& code) {
  const auto& p = t().common.payment;
  if (code == QLatin1String("cash")) return p.cash;
  if (code == QLatin1String("card")) return p.card;
  if (code == QLatin1String("easypaisa")) return p.easypaisa;
  if (code == QLatin1String("bank_transfer")) return p.bank;
  if (code == QLatin1String("udhari")) return p.udhari;
  if (code == QLatin1String("mixed")) return p.mixed;
  return code;
}

}  // namespace zanvo
