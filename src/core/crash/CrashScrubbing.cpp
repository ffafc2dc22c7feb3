#include "core/crash/CrashScrubbing.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QSet>

namespace zanvo {

namespace {

struct Redactor {
  QRegularExpression pattern;
  QString replacement;
};

const QList<Redactor>& redactors() {
  // No hex digit right beside a number, none beyond a dash (the groups of an id), and no digit
  // beyond a dot (a decimal; a dot before letters may end a sentence or start a file's type).
  static const QString notInsideBefore = QStringLiteral(R"((?<![0-9A-Fa-f])(?<![0-9A-Fa-f]-)(?<!\d\.))");
  static const QString notInsideAfter = QStringLiteral(R"((?![0-9A-Fa-f])(?!-[0-9A-Fa-f])(?!\.\d))");
  // \w and \b follow ASCII rules here, so Urdu text around a number does not glue onto it.
  // A token goes first: its letters and digits could otherwise be half taken for a number,
  // leaving the rest readable. A number may be written in groups ("0300-123-4567",
  // "35202 1234567 1"), and one glued to longer digits (a receipt or order number) is not one.
  static const QList<Redactor> list = {
      // A token in a URL may follow an escape ("%3DeyJ...") and have its dots escaped ("%2E").
      {QRegularExpression(R"((?:\b|(?<=%[0-9A-Fa-f]{2}))eyJ[\w-]+(?:\.|%2[Ee])[\w-]+(?:\.|%2[Ee])[\w-]*)"),
       QStringLiteral("[token]")},
      // A number touching a hex letter, or joined by a dash or dot to more digits or hex letters,
      // is part of an id ("5c0f7d2a-3123-4567-89ab-...") or a longer number, not a person's.
      {QRegularExpression(QStringLiteral(R"(%1\d{5}[-. ]?\d{7}[-. ]?\d%2)").arg(notInsideBefore, notInsideAfter)),
       QStringLiteral("[cnic]")},
      // The network code may stand in brackets ("(0300) 1234567") and the subscriber's seven
      // digits may be grouped any way, with blanks or dashes ("0300 1234 567"). Dots count as
      // group marks only after a 0 or a country code: "312.3456789" is a decimal number.
      {QRegularExpression(QStringLiteral(R"(%1(?<!\+)(?:(?:(?:\+|00)?92[-. ]?\(?|\(?0)3\d{2}\)?[-. ]?\d(?:[-. ]?\d){6})"
                                         R"(|\(?3\d{2}\)?[- ]?\d(?:[- ]?\d){6})%2)")
                             .arg(notInsideBefore, notInsideAfter)),
       QStringLiteral("[phone]")},
      {QRegularExpression(R"(\b[\w.+-]+@[\w-]+\.[\w.]+\b)"), QStringLiteral("[email]")},
  };
  return list;
}

// Arabic-Indic (U+0660..), Urdu (U+06F0..) and full-width (U+FF10..) digits as ASCII digits,
// and the typographic dashes and minus signs as "-", one unit for one, so matches found in the
// copy are at the same places in the original.
QString withAsciiDigits(const QString& text) {
  QString out = text;
  for (QChar& c : out) {
    const char16_t u = c.unicode();
    if (u >= 0x0660 && u <= 0x0669) c = QChar(u'0' + (u - 0x0660));
    else if (u >= 0x06F0 && u <= 0x06F9) c = QChar(u'0' + (u - 0x06F0));
    else if (u >= 0xFF10 && u <= 0xFF19) c = QChar(u'0' + (u - 0xFF10));
    else if ((u >= 0x2010 && u <= 0x2015) || u == 0x2212 || u == 0xFE58 || u == 0xFE63 || u == 0xFF0D) c = QChar(u'-');
  }
  return out;
}

QString replaceMatches(const QString& text, const Redactor& r) {
  const QString ascii = withAsciiDigits(text);
  QString out;
  qsizetype from = 0;
  for (auto it = r.pattern.globalMatch(ascii); it.hasNext();) {
    const auto m = it.next();
    out += QStringView(text).mid(from, m.capturedStart() - from);
    out += r.replacement;
    from = m.capturedEnd();
  }
  if (from == 0) return text;
  out += QStringView(text).mid(from);
  return out;
}

// A folder written with either separator, ending at a separator or the end of a word.
QString replaceFolder(const QString& text, QString folder, const QString& shown) {
  while (folder.size() > 1 && (folder.endsWith('/') || folder.endsWith('\\'))) folder.chop(1);
  if (folder.size() < 2) return text;
  QString out;
  qsizetype from = 0;
  for (;;) {
    const qsizetype at = text.indexOf(folder, from, Qt::CaseSensitive);
    if (at < 0) break;
    const qsizetype end = at + folder.size();
    const bool whole = end == text.size() || text[end] == '/' || text[end] == '\\' || text[end].isSpace() ||
                       text[end] == ')' || text[end] == ':' || text[end] == '\'' || text[end] == '"';
    out += QStringView(text).mid(from, at - from);
    out += whole ? shown : folder;
    from = end;
  }
  if (from == 0) return text;
  out += QStringView(text).mid(from);
  return out;
}

QString g_homeFolder, g_installFolder;
bool g_foldersSet = false;

}  // namespace

QString stripLocalPaths(const QString& text, const QString& homeFolder, const QString& installFolder) {
  // The install folder first: it often lies inside the home folder.
  QString out = replaceFolder(text, installFolder, QStringLiteral("[app]"));
  out = replaceFolder(out, homeFolder, QStringLiteral("~"));
  // Another account's folder (a path carried in from elsewhere) names a person too.
  static const QRegularExpression others(R"(/home/[^/\s:'"()]+|/Users/[^/\s:'"()]+|[A-Za-z]:[\\/]Users[\\/][^\\/\r\n:'"()]+)");
  out.replace(others, QStringLiteral("~"));
  return out;
}

QString stripLocalPaths(const QString& text) {
  if (g_foldersSet) return stripLocalPaths(text, g_homeFolder, g_installFolder);
  return stripLocalPaths(text, QDir::homePath(),
                         QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString());
}

void setCrashPathFolders(const QString& homeFolder, const QString& installFolder) {
  g_homeFolder = homeFolder;
  g_installFolder = installFolder;
  g_foldersSet = !homeFolder.isEmpty() || !installFolder.isEmpty();
}

namespace {

bool isNumberOrBool(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
      return true;
    default:
      return false;
  }
}

bool isText(const QVariant& v) { return v.typeId() == QMetaType::QString; }

}  // namespace

QString redactPersonalData(const QString& text) {
  QString out = stripLocalPaths(text);
  for (const auto& r : redactors()) out = replaceMatches(out, r);
  return out;
}

bool isDroppedCrashKey(const QString& key) {
  static const QSet<QString> dropped = {
      "data",    "body",      "payload",       "row",           "rows",          "result",  "params",
      "parameters", "arguments", "query",      "sql",           "statement",     "password", "authorization",
      "apikey",  "access_token", "refresh_token", "headers",     "cookies"};
  return dropped.contains(key.toLower());
}

std::optional<crash::CrashBreadcrumb> scrubBreadcrumb(std::optional<crash::CrashBreadcrumb> crumb) {
  if (!crumb) return crumb;
  if (crumb->message) crumb->message = redactPersonalData(*crumb->message);
  if (crumb->data) {
    crash::OrderedEntries kept;
    for (const auto& [key, value] : *crumb->data) {
      if (isDroppedCrashKey(key)) continue;
      if (isNumberOrBool(value)) {
        kept.append({key, value});
      } else if (isText(value)) {
        // URLs carry query strings with ids and tokens; keep only the part before "?".
        const QString s = value.toString();
        const int q = s.indexOf('?');
        kept.append({key, redactPersonalData(q >= 0 ? s.left(q) : s)});
      }
    }
    crumb->data = std::move(kept);
  }
  return crumb;
}

namespace {

// Entries a caller filled (extra data, a context's values): payload keys go, numbers and flags
// stay, texts are redacted, anything else (lists, maps) goes as it could carry anything.
crash::OrderedEntries scrubEntries(const crash::OrderedEntries& entries) {
  crash::OrderedEntries kept;
  for (const auto& [key, value] : entries) {
    if (isDroppedCrashKey(key)) continue;
    if (isNumberOrBool(value))
      kept.append({key, value});
    else if (isText(value))
      kept.append({key, redactPersonalData(value.toString())});
  }
  return kept;
}

// The program's own id tags are how reports are grouped by shop, role and place: an id or a
// dotted tag word there stays whole. Anything else put under these keys is redacted as usual.
bool isKeptIdTag(const QString& key, const QString& value) {
  static const QSet<QString> idTags = {QStringLiteral("shop_id"), QStringLiteral("context"), QStringLiteral("role")};
  static const QRegularExpression idShape(
      QStringLiteral(R"(^(?:[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12})"
                     R"(|[a-z][a-z0-9_]*(?:\.[a-z0-9_]+)*)$)"));
  return idTags.contains(key) && idShape.match(value).hasMatch();
}

}  // namespace

crash::CrashEvent scrubCrashEvent(crash::CrashEvent event) {
  event.request.reset();
  if (event.message) event.message = redactPersonalData(*event.message);
  for (auto it = event.tags.begin(); it != event.tags.end(); ++it)
    if (!isKeptIdTag(it.key(), it.value())) it.value() = redactPersonalData(it.value());
  for (auto& c : event.contexts) c.entries = scrubEntries(c.entries);
  if (event.user && !event.user->id.isEmpty())
    event.user = crash::CrashUser{event.user->id, {}, {}, {}};
  else
    event.user.reset();
  for (auto& e : event.exceptions) {
    if (e.value) e.value = redactPersonalData(*e.value);
    // Frames keep their addresses (the number patterns would mangle them); only folders go.
    for (QString& f : e.frames) f = stripLocalPaths(f);
  }
  QList<crash::CrashBreadcrumb> crumbs;
  for (auto& b : event.breadcrumbs)
    if (auto s = scrubBreadcrumb(std::move(b))) crumbs.append(std::move(*s));
  event.breadcrumbs = std::move(crumbs);
  if (event.extra) event.extra = scrubEntries(*event.extra);
  return event;
}

}  // namespace zanvo
