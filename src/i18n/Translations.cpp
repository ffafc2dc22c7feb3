/*
 * Picks the flat key table for a locale, looks up keys given at run time through a chain of such
 * tables, and builds a catalogue from the table of its own locale.
 */
#include "i18n/Sections.g.h"

#include <array>

namespace zanvo {

const FlatTable& Translations::flatTable(AppLocale locale) {
  switch (locale) {
    case AppLocale::ur: return detail::CatalogueBuilder::table_ur();
    case AppLocale::urLatn: return detail::CatalogueBuilder::table_ur_Latn();
    // English leaves the switch for the return below, which also catches a value outside the enum.
    case AppLocale::en: break;
  }
  return detail::CatalogueBuilder::table_en();
}

std::optional<CatalogueEntry> Translations::operator[](QStringView key) const {
  // Roman Urdu asks Urdu next, Urdu asks English.
  const FlatTable* en = &flatTable(AppLocale::en);
  const FlatTable* ur = &flatTable(AppLocale::ur);
  switch (locale_) {
    case AppLocale::urLatn: {
      const std::array<const FlatTable*, 3> chain{&flatTable(AppLocale::urLatn), ur, en};
      return lookupChain(chain, key);
    }
    case AppLocale::ur: {
      const std::array<const FlatTable*, 2> chain{ur, en};
      return lookupChain(chain, key);
    }
    case AppLocale::en: break;
  }
  const std::array<const FlatTable*, 1> chain{en};
  return lookupChain(chain, key);
}

std::unique_ptr<Translations> Translations::build(AppLocale locale) {
  std::unique_ptr<Translations> c(new Translations);
  // operator[] chooses its chain by the catalogue's locale, so it is set here along with the
  // texts.
  detail::CatalogueBuilder::setLocale(*c, locale);
  detail::CatalogueBuilder::fill(*c, flatTable(locale));
  return c;
}

}  // namespace zanvo
