/*
 * Holds the program's language and keeps three places in step: the catalogue in LocaleSettings,
 * the provider's state and the saved preference. Start-up reads the preference with
 * loadInitialLanguage and passes the result to overrideLanguage; later changes go through
 * LanguageNotifier::set.
 */
#include "data/settings/LanguageController.h"

#include "i18n/LocaleSettings.h"
#include "platform/prefs/Preferences.h"

namespace zanvo {

namespace {
Preferences& store(Preferences* prefs) { return prefs ? *prefs : preferences(); }
}  // namespace

QString AppLanguage::code() const {
  switch (v_) {
    case english: return QStringLiteral("en");
    case romanUrdu: return QStringLiteral("ur-Latn");
    case urdu: return QStringLiteral("ur");
  }
  return QString();
}

AppLocale AppLanguage::locale() const {
  switch (v_) {
    case english: return AppLocale::en;
    case urdu: return AppLocale::ur;
    case romanUrdu: break;
  }
  // Roman Urdu leaves the switch by its break and lands here.
  return AppLocale::urLatn;
}

Qt::LayoutDirection AppLanguage::textDirection() const {
  return v_ == urdu ? Qt::RightToLeft : Qt::LeftToRight;
}

std::optional<QString> AppLanguage::ownFontFamily() const {
  if (v_ == urdu) return QStringLiteral("NastaliqUrdu");
  return std::nullopt;
}

QString AppLanguage::fontFamily() const { return ownFontFamily().value_or(QStringLiteral("Inter")); }

QString AppLanguage::label() const {
  switch (v_) {
    case english: return QStringLiteral("English");
    case romanUrdu: return QStringLiteral("Roman Urdu");
    case urdu: return QStringLiteral(u"اردو");
  }
  return QString();
}

QString AppLanguage::toolkitLocaleName() const {
  return v_ == urdu ? QStringLiteral("ur") : QStringLiteral("en");
}

AppLanguage AppLanguage::fromCode(const std::optional<QString>& code) {
  if (code) {
    for (AppLanguage l : values())
      if (l.code() == *code) return l;
  }
  return romanUrdu;
}

QList<AppLanguage> AppLanguage::values() { return {english, romanUrdu, urdu}; }

AppLanguage loadInitialLanguage(Preferences* prefs) {
  const AppLanguage language = AppLanguage::fromCode(store(prefs).getString(QString::fromLatin1(kAppLanguagePrefKey)));
  // Done here because the notifier built later with this language as its initial state does not
  // touch the catalogue.
  LocaleSettings::instance().setLocale(language.locale());
  return language;
}

void LanguageNotifier::set(AppLanguage language) {
  // Returns before the write too: on a device with no saved code, choosing Roman Urdu stores
  // nothing, and the next start falls back to Roman Urdu anyway.
  if (language == state()) return;
  LocaleSettings::instance().setLocale(language.locale());
  setState(language);
  store(prefs_).setString(QString::fromLatin1(kAppLanguagePrefKey), language.code());
}

// Kept alive because a notifier built anew would start from its initial language, not the one
// chosen since.
const state::NotifierProvider<LanguageNotifier> languageProvider{
    QStringLiteral("languageProvider"),
    [](state::Ref&) { return std::make_unique<LanguageNotifier>(AppLanguage::romanUrdu); }, state::keepAlive};

void overrideLanguage(state::ProviderContainer& container, AppLanguage initial) {
  // `initial` is captured by value, as the factory can run after this function has returned.
  container.overrideWith(languageProvider, std::function<std::unique_ptr<LanguageNotifier>(state::Ref&)>(
                                               [initial](state::Ref&) { return std::make_unique<LanguageNotifier>(initial); }));
}

}  // namespace zanvo
