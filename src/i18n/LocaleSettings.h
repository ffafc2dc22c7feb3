#pragma once
// The catalogue registry: which catalogues are built and which locale is current.
//
// English is built when the settings object is made; Urdu and Roman Urdu are built the first
// time they are chosen and then kept (with every text in them) until the program ends, so a
// reference from t() stays valid for the whole run.
//
// setLocale is a plain synchronous call. The catalogues are compiled into the program, so
// "loading" one is only building its object (well under a millisecond); an asynchronous switch
// would add an event-loop turn in which t() could answer in the wrong language and buys
// nothing on the desktop. When setLocale returns, the new catalogue is current.
#include "i18n/AppLocale.h"
#include <QObject>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace zanvo {

class Translations;

class LocaleSettings : public QObject {
  Q_OBJECT
public:
  // The program's settings object, made on first use with English built.
  static LocaleSettings& instance();

  LocaleSettings();
  ~LocaleSettings() override;

  // The current locale's catalogue; English before the first switch.
  const Translations& translations() const;
  // None until the first setLocale.
  std::optional<AppLocale> currentLocale() const { return current_; }
  // Builds the locale's catalogue if this is its first use, makes the locale current, and tells
  // the listeners when the locale differs from the previous one. Returns the locale.
  AppLocale setLocale(AppLocale locale);

  // The built catalogue of a locale, or null when it was never chosen.
  const Translations* catalogue(AppLocale locale) const;
  // How many catalogues this object has built (English counts).
  int buildCount() const { return buildCount_; }

  // Plain callbacks for code that is not a QObject; the id removes one again.
  int addListener(std::function<void(AppLocale)> fn);
  void removeListener(int id);

  // Tests only: back to "no locale chosen yet" (built catalogues are kept).
  void resetCurrentForTesting() { current_.reset(); }

signals:
  // After a switch to a different locale; the new catalogue is already current.
  void localeChanged(zanvo::AppLocale locale);

private:
  std::array<std::unique_ptr<Translations>, 3> catalogues_;
  std::optional<AppLocale> current_;
  std::map<int, std::function<void(AppLocale)>> listeners_;
  int nextListener_ = 1;
  int buildCount_ = 0;
};

}  // namespace zanvo
