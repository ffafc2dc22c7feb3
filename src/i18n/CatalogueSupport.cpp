#include "i18n/CatalogueSupport.h"

#include <QList>
#include <algorithm>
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
// sentence's own direction.
void keepOwnDirection(bool rightToLeft, QString& out) {
  if (rightToLeft && firstStrong(out) == Strong::leftToRight) out.prepend(QChar(0x200F));
}

constexpr QChar kLri(0x2066), kPdi(0x2069);

bool isIsolated(QStringView value) {
  if (value.size() < 2 || value.back() != kPdi) return false;
  const char16_t first = value.front().unicode();
  return first >= 0x2066 && first <= 0x2068;
}

// Characters that belong to a figure next to them: a sign or "#" before it, "%" after it, and
// the spaces and separators between two figures ("{n}{unit}", "{amount} / {unit}").
bool isFigureMark(QChar c) { return c.direction() == QChar::DirES || c.direction() == QChar::DirET; }
bool isBetweenFigures(QChar c) {
  return isFigureMark(c) || c.direction() == QChar::DirCS || c.direction() == QChar::DirWS;
}

// Fills a text whose literal runs are `texts` and whose arguments, in between, are `values`
// (one more text than values). Inside a right-to-left sentence a value without right-to-left
// letters (a figure, money, "5 kg", a Latin name) is isolated left to right, so it keeps its own
// order ("5 kg", not "kg 5"). The marks the text writes right at it ("-{credit}", "#{n}",
// "{pct}%") go inside with it, else a minus would be drawn at the figure's far end; such values
// with only spaces and separators between them share one isolate. Texts without right-to-left
// words of their own (English, Roman Urdu) are filled as they are.
QString fill(const QList<QStringView>& texts, const QList<QStringView>& values) {
  bool rightToLeft = false;
  for (QStringView s : texts) rightToLeft = rightToLeft || hasRightToLeftLetter(s);
  QString out;
  if (!rightToLeft) {
    for (qsizetype j = 0; j < values.size(); ++j) out.append(texts[j]).append(values[j]);
    out.append(texts.back());
    return out;
  }
  const auto isolates = [](QStringView v) { return !v.isEmpty() && !hasRightToLeftLetter(v) && !isIsolated(v); };
  bool open = false;
  for (qsizetype j = 0; j < texts.size(); ++j) {
    QStringView text = texts[j];
    const bool last = j == values.size();
    if (open) {
      qsizetype stuck = 0;
      while (stuck < text.size() && isFigureMark(text[stuck])) ++stuck;
      out += text.first(stuck);
      text = text.sliced(stuck);
      if (!last && isolates(values[j]) && std::all_of(text.begin(), text.end(), isBetweenFigures)) {
        out.append(text).append(values[j]);
        continue;
      }
      out += kPdi;
      open = false;
    }
    if (last) {
      out += text;
    } else if (isolates(values[j])) {
      qsizetype sign = text.size();
      while (sign > 0 && isFigureMark(text[sign - 1])) --sign;
      out.append(text.first(sign)).append(kLri).append(text.sliced(sign)).append(values[j]);
      open = true;
    } else {
      out.append(text).append(values[j]);
    }
  }
  keepOwnDirection(rightToLeft, out);
  return out;
}

}  // namespace

QString fillTemplate(QStringView pattern, std::initializer_list<NamedArg> args) {
  QList<QStringView> texts, values;
  scan(pattern, [&](QStringView s) { texts << s; },
       [&](QStringView name) {
         for (const NamedArg& a : args)
           if (a.name == name) { values << QStringView(a.value.text()); return; }
         missing(name);
       });
  return fill(texts, values);
}

QString fillTemplate(QStringView pattern, const QHash<QString, QString>& args) {
  QList<QStringView> texts, values;
  scan(pattern, [&](QStringView s) { texts << s; },
       [&](QStringView name) {
         auto it = args.constFind(name.toString());
         if (it == args.constEnd()) missing(name);
         values << QStringView(*it);
       });
  return fill(texts, values);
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
