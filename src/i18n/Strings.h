#pragma once
// The program's texts in English, Urdu and Roman Urdu.
//
//   #include "i18n/Strings.h"
//   label->setText(zanvo::t().about.title);
//   zanvo::t().common.error.signup.phoneTaken;
//   zanvo::t().udhari.showingCount({.shown = 20, .total = 85});   // arguments by name
//
// A text with arguments takes one struct whose fields are the argument names, declared in the
// order they occur in the English text (designated initializers must keep that order). Each
// field takes a text or a number (TextArg); format money, weights and dates before passing them.
// A key that is a C++ keyword gets a trailing underscore: t().common.delete_.
//
// Call t() whenever a text is needed rather than keeping the catalogue: a change of language
// (LocaleSettings::localeChanged) makes a different catalogue current.
#include "i18n/LocaleSettings.h"
#include "i18n/Sections.g.h"  // generated from src/i18n/data/*.json by tools/i18n/gen_strings.py

namespace zanvo {

// The current language's catalogue; English until the first LocaleSettings::setLocale.
inline const Translations& t() { return LocaleSettings::instance().translations(); }

}  // namespace zanvo
