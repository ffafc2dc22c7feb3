#include "core/crash/CrashScrubbing.h"

#include <QRegularExpression>
#include <QSet>

namespace zanvo {

namespace {

struct Redactor {
  QRegularExpression pattern;
  QString replacement;
};

const QList<Redactor>& redactors() {
  // \w and \b follow ASCII rules here, so Urdu text around a number does not glue onto it.
  static const QList<Redactor> list = {
      {QRegularExpression(R"(\b\d{5}-?\d{7}-?\d\b)"), QStringLiteral("[cnic]")},
      {QRegularExpression(R"((\+?92|0092|0)?3\d{2}[- ]?\d{7}\b)"), QStringLiteral("[phone]")},
      {QRegularExpression(R"(\b[\w.+-]+@[\w-]+\.[\w.]+\b)"), QStringLiteral("[email]")},
  };
  return list;
}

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
  QString out = text;
  for (const auto& r : redactors()) out.replace(r.pattern, r.replacement);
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

crash::CrashEvent scrubCrashEvent(crash::CrashEvent event) {
  event.request.reset();
  if (event.user && !event.user->id.isEmpty())
    event.user = crash::CrashUser{event.user->id, {}, {}, {}};
  else
    event.user.reset();
  for (auto& e : event.exceptions)
    if (e.value) e.value = redactPersonalData(*e.value);
  QList<crash::CrashBreadcrumb> crumbs;
  for (auto& b : event.breadcrumbs)
    if (auto s = scrubBreadcrumb(std::move(b))) crumbs.append(std::move(*s));
  event.breadcrumbs = std::move(crumbs);
  if (event.extra) {
    crash::OrderedEntries kept;
    for (const auto& [key, value] : *event.extra) {
      if (isDroppedCrashKey(key)) continue;
      if (isNumberOrBool(value))
        kept.append({key, value});
      else if (isText(value))
        kept.append({key, redactPersonalData(value.toString())});
    }
    event.extra = std::move(kept);
  }
  return event;
}

}  // namespace zanvo
