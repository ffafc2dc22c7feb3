#pragma once
// Pieces shared by the generated catalogues: the flat key table of a language, the keyed
// lookup with its fall-back chain, and filling a text's {name} placeholders by name.
#include "i18n/AppLocale.h"
#include "i18n/TextArg.h"
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <span>

namespace zanvo {

// One argument of a text function, by name.
struct NamedArg {
  QStringView name;
  const TextArg& value;
};

// Fills every {name} of `pattern` with the argument of that name. Values are inserted as they are
// (never re-scanned, trimmed or escaped). A placeholder without an argument throws
// std::invalid_argument; the typed accessors make that impossible. In a right-to-left text a
// value without right-to-left letters is put between a left-to-right isolate and its end mark
// (U+2066 ... U+2069), with a sign, "#" or "%" the text writes right at it, so it keeps its own
// order; a right-to-left text that a left-to-right value would open starts with a right-to-left
// mark, so it keeps its direction. Texts of left-to-right languages are filled as they are.
QString fillTemplate(QStringView pattern, std::initializer_list<NamedArg> args);
QString fillTemplate(QStringView pattern, const QHash<QString, QString>& args);

// The argument names of a text, in the order they occur.
QStringList placeholderNames(QStringView text);

// One declared key of a language and its text (a text function keeps its {name} placeholders).
struct FlatEntry {
  const char16_t* key;
  const char16_t* text;
};

// All declared keys of one language, in declaration order.
struct FlatTable {
  AppLocale locale;
  const FlatEntry* entries;
  std::size_t count;
  std::span<const FlatEntry> all() const { return {entries, count}; }
};

// What the keyed lookup gives: a plain text or a text function.
class CatalogueEntry {
public:
  CatalogueEntry(QString key, QString text, AppLocale from);
  const QString& key() const { return key_; }
  // The language whose table answered (after any fall-back).
  AppLocale from() const { return from_; }
  bool isFunction() const { return !argNames_.isEmpty(); }
  const QStringList& argNames() const { return argNames_; }
  // The plain text, or a function's text with its {name} placeholders still in it.
  const QString& text() const { return text_; }
  // A function's text filled by name (throws std::invalid_argument for a missing argument).
  QString format(const QHash<QString, QString>& args) const { return fillTemplate(text_, args); }

private:
  QString key_;
  QString text_;
  AppLocale from_;
  QStringList argNames_;
};

// Asks each table of `chain` in turn (exact, case-sensitive key match); none when no table
// declares the key.
std::optional<CatalogueEntry> lookupChain(std::span<const FlatTable* const> chain, QStringView key);

}  // namespace zanvo
