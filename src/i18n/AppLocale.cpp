/*
 * Turns a locale into its codes, tag and name, and a tag back into a locale. Tags are built from
 * languageCode and scriptCode, and appLocaleFromTag compares against those same tags, so the two
 * directions cannot drift apart.
 */
#include "i18n/AppLocale.h"

namespace zanvo {

QString languageCode(AppLocale locale) {
  return locale == AppLocale::en ? QStringLiteral("en") : QStringLiteral("ur");
}

std::optional<QString> scriptCode(AppLocale locale) {
  if (locale == AppLocale::urLatn) return QStringLiteral("Latn");
  return std::nullopt;
}

QString languageTag(AppLocale locale) {
  QString tag = languageCode(locale);
  if (auto script = scriptCode(locale)) tag += u'-' + *script;
  return tag;
}

QString toString(AppLocale locale) {
  switch (locale) {
    case AppLocale::en: return QStringLiteral("AppLocale.en");
    case AppLocale::ur: return QStringLiteral("AppLocale.ur");
    case AppLocale::urLatn: return QStringLiteral("AppLocale.urLatn");
  }
  return QString();
}

std::optional<AppLocale> appLocaleFromTag(const QString& tag) {
  // The match is exact: "ur-Latn" gives urLatn, but "ur-latn" and "en-US" give none.
  for (AppLocale l : AppLocaleUtils::supportedLocales())
    if (languageTag(l) == tag) return l;
  return std::nullopt;
}

QList<AppLocale> AppLocaleUtils::supportedLocales() {
  return {AppLocale::en, AppLocale::ur, AppLocale::urLatn};
}

}  // namespace zanvo
