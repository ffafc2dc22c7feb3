#pragma once
// The catalogue locales. English is the base locale: its catalogue always exists.
#include <QList>
#include <QString>
#include <optional>

namespace zanvo {

enum class AppLocale { en = 0, ur = 1, urLatn = 2 };

QString languageCode(AppLocale locale);               // "en", "ur", "ur"
std::optional<QString> scriptCode(AppLocale locale);  // "Latn" for urLatn only
QString languageTag(AppLocale locale);                // "en", "ur", "ur-Latn"
QString toString(AppLocale locale);                   // "AppLocale.urLatn"
// The locale whose tag is exactly `tag`, or none.
std::optional<AppLocale> appLocaleFromTag(const QString& tag);

struct AppLocaleUtils {
  static constexpr AppLocale baseLocale = AppLocale::en;
  // en, ur, urLatn in this order.
  static QList<AppLocale> supportedLocales();
};

}  // namespace zanvo
