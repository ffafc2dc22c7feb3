// The formatters that show words, read from the current language's catalogue at each call.
#include "core/format/Format.h"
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
