#pragma once
// The language of the program: English, Roman Urdu or Urdu. Roman Urdu is the default.
// The choice is kept in the device preference "app_language"; the state lives in
// `languageProvider`, which the root view watches to rebuild in the new language.
#include "i18n/AppLocale.h"
#include "platform/state/State.h"
#include <QList>
#include <QString>
#include <QtCore/qnamespace.h>
#include <optional>

namespace zanvo {

class Preferences;

class AppLanguage {
public:
  enum Value { english = 0, romanUrdu = 1, urdu = 2 };

  constexpr AppLanguage(Value v = romanUrdu) : v_(v) {}
  constexpr operator Value() const { return v_; }
  constexpr int index() const { return v_; }

  // The code kept in the preference store: "en", "ur-Latn", "ur".
  QString code() const;
  // The catalogue locale the language switches to.
  AppLocale locale() const;
  // Every page is laid out in this direction (right to left for Urdu only).
  Qt::LayoutDirection textDirection() const;
  // The font family of both themes: "NastaliqUrdu" for Urdu, else the themes' default "Inter".
  QString fontFamily() const;
  // The language's own font family, or none when it uses the themes' default.
  std::optional<QString> ownFontFamily() const;
  // The language's own name, the title of its tile on the language screen.
  QString label() const;
  // The locale handed to the window toolkit: "ur" for Urdu, "en" for English and Roman Urdu.
  QString toolkitLocaleName() const;

  // The first language whose code equals `code` exactly (case matters); Roman Urdu otherwise.
  static AppLanguage fromCode(const std::optional<QString>& code);
  // english, romanUrdu, urdu in this order.
  static QList<AppLanguage> values();

private:
  Value v_;
};

inline constexpr const char* kAppLanguagePrefKey = "app_language";

// Reads the saved language, makes its catalogue current and returns it. Start-up calls it after
// the local database opened and before the first frame. `prefs` defaults to the device store.
AppLanguage loadInitialLanguage(Preferences* prefs = nullptr);

// The app-wide language state. Setting the current language again does nothing.
class LanguageNotifier : public state::Notifier<AppLanguage> {
public:
  explicit LanguageNotifier(AppLanguage initial, Preferences* prefs = nullptr)
      : Notifier(initial), prefs_(prefs) {}
  // Switches the catalogue first, then the state (watchers rebuild in the new language), then
  // stores the code. Synchronous: the catalogues are compiled in, so nothing needs waiting for.
  void set(AppLanguage language);

private:
  Preferences* prefs_;
};

// Left to itself it holds Roman Urdu; start-up overrides it with the loaded language.
extern const state::NotifierProvider<LanguageNotifier> languageProvider;
// The override start-up installs on the root container.
void overrideLanguage(state::ProviderContainer& container, AppLanguage initial);

}  // namespace zanvo
