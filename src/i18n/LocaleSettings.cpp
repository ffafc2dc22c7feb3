/*
 * Keeps one catalogue slot per locale, indexed by the enum's value, and answers from the current
 * one. setLocale fills the slot, makes the locale current and only then runs the callbacks and
 * emits the signal, so a listener that asks for a text already gets the new language.
 */
#include "i18n/LocaleSettings.h"

#include "i18n/Sections.g.h"

namespace zanvo {

LocaleSettings& LocaleSettings::instance() {
  static LocaleSettings* settings = new LocaleSettings;  // never destroyed: t() may run at exit
  return *settings;
}

LocaleSettings::LocaleSettings() {
  catalogues_[static_cast<int>(AppLocale::en)] = Translations::build(AppLocale::en);
  buildCount_ = 1;
}

LocaleSettings::~LocaleSettings() = default;

const Translations& LocaleSettings::translations() const {
  const AppLocale l = current_.value_or(AppLocaleUtils::baseLocale);
  if (const Translations* c = catalogue(l)) return *c;
  return *catalogues_[static_cast<int>(AppLocale::en)];
}

const Translations* LocaleSettings::catalogue(AppLocale locale) const {
  return catalogues_[static_cast<int>(locale)].get();
}

AppLocale LocaleSettings::setLocale(AppLocale locale) {
  auto& slot = catalogues_[static_cast<int>(locale)];
  if (!slot) {
    slot = Translations::build(locale);
    ++buildCount_;
  }
  // Before the first choice current_ is empty and differs from every locale, so choosing English
  // first also notifies, though English was already being shown.
  const bool changed = current_ != locale;
  current_ = locale;
  if (changed) {
    // Copy: a listener may remove itself.
    const auto listeners = listeners_;
    for (const auto& [id, fn] : listeners) fn(locale);
    emit localeChanged(locale);
  }
  return locale;
}

int LocaleSettings::addListener(std::function<void(AppLocale)> fn) {
  const int id = nextListener_++;
  listeners_.emplace(id, std::move(fn));
  return id;
}

void LocaleSettings::removeListener(int id) { listeners_.erase(id); }

}  // namespace zanvo
