#include "i18n/CatalogueSupport.h"

#include <stdexcept>

namespace zanvo {

namespace {

bool isNameChar(QChar c, bool first) {
  const char16_t u = c.unicode();
  if (u == u'_' || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z')) return true;
  return !first && u >= u'0' && u <= u'9';
}

// Calls onText for literal runs and onName for each {name}.
template <class Text, class Name>
void scan(QStringView pattern, Text onText, Name onName) {
  qsizetype i = 0, runStart = 0;
  const qsizetype n = pattern.size();
  while (i < n) {
    if (pattern[i] == u'{') {
      qsizetype j = i + 1;
      while (j < n && isNameChar(pattern[j], j == i + 1)) ++j;
      if (j < n && j > i + 1 && pattern[j] == u'}') {
        onText(pattern.sliced(runStart, i - runStart));
        onName(pattern.sliced(i + 1, j - i - 1));
        i = j + 1;
        runStart = i;
        continue;
      }
    }
    ++i;
  }
  onText(pattern.sliced(runStart));
}

[[noreturn]] void missing(QStringView name) {
  throw std::invalid_argument("catalogue text needs the argument '" + name.toString().toStdString() + "'");
}

}  // namespace

QString fillTemplate(QStringView pattern, std::initializer_list<NamedArg> args) {
  QString out;
  out.reserve(pattern.size() + 16);
  scan(pattern, [&](QStringView s) { out += s; },
       [&](QStringView name) {
         for (const NamedArg& a : args)
           if (a.name == name) { out += a.value.text(); return; }
         missing(name);
       });
  return out;
}

QString fillTemplate(QStringView pattern, const QHash<QString, QString>& args) {
  QString out;
  scan(pattern, [&](QStringView s) { out += s; },
       [&](QStringView name) {
         auto it = args.constFind(name.toString());
         if (it == args.constEnd()) missing(name);
         out += *it;
       });
  return out;
}

QStringList placeholderNames(QStringView text) {
  QStringList names;
  scan(text, [](QStringView) {}, [&](QStringView name) { names << name.toString(); });
  return names;
}

CatalogueEntry::CatalogueEntry(QString key, QString text, AppLocale from)
    : key_(std::move(key)), text_(std::move(text)), from_(from), argNames_(placeholderNames(text_)) {}

std::optional<CatalogueEntry> lookupChain(std::span<const FlatTable* const> chain, QStringView key) {
  for (const FlatTable* table : chain) {
    // Declared keys are compared one after another; the lookup is not on any screen's path.
    for (const FlatEntry& e : table->all()) {
      if (QStringView(e.key) == key)
        return CatalogueEntry(QString::fromUtf16(e.key), QString::fromUtf16(e.text), table->locale);
    }
  }
  return std::nullopt;
}

}  // namespace zanvo
