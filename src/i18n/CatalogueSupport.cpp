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

enum class Strong { none, leftToRight, rightToLeft };

Strong firstStrong(QStringView text) {
  for (const QChar c : text) {
    switch (c.direction()) {
      case QChar::DirL: return Strong::leftToRight;
      case QChar::DirR:
      case QChar::DirAL: return Strong::rightToLeft;
      default: break;
    }
  }
  return Strong::none;
}

bool hasRightToLeftLetter(QStringView text) {
  for (const QChar c : text)
    if (c.direction() == QChar::DirR || c.direction() == QChar::DirAL) return true;
  return false;
}

// A label takes its paragraph's direction from the first strong letter. An Urdu sentence that
// opens with a Latin value ("{query}", "Rs {amount}") would otherwise be laid out left to right,
// with the value first and the sentence after it; a right-to-left mark in front keeps the
// sentence's own direction. Texts without right-to-left words of their own are left as they are.
void keepOwnDirection(QStringView pattern, QString& out) {
  bool rightToLeft = false;
  scan(pattern, [&](QStringView s) { rightToLeft = rightToLeft || hasRightToLeftLetter(s); }, [](QStringView) {});
  if (rightToLeft && firstStrong(out) == Strong::leftToRight) out.prepend(QChar(0x200F));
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
  keepOwnDirection(pattern, out);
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
  keepOwnDirection(pattern, out);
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
