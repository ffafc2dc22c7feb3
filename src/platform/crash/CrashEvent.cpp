/*
 * Turns an event into the JSON object sent to the service, and finds or adds its context blocks by
 * name. The event's conversion drives the rest: breadcrumbs go through their own overload,
 * contexts and extra share one helper for ordered entries, and all times pass one UTC formatter.
 * Tags and contexts are written even when empty.
 */
#include "platform/crash/CrashEvent.h"

#include <QJsonArray>
#include <QUuid>

namespace zanvo::crash {

namespace {

// Converting first makes the text end in Z whatever zone the time carries: 14:30 at +02:00 becomes
// 12:30:00.000Z.
QString isoUtc(const QDateTime& t) {
  return t.toUTC().toString(Qt::ISODateWithMs);
}

// A JSON object holds one value per key, so of two entries with the same key the later wins.
QJsonObject entriesToJson(const OrderedEntries& entries) {
  QJsonObject o;
  for (const auto& [key, value] : entries) o.insert(key, QJsonValue::fromVariant(value));
  return o;
}

}  // namespace

const ContextBlock* CrashEvent::context(const QString& name) const {
  for (const auto& c : contexts)
    if (c.name == name) return &c;
  return nullptr;
}

// The reference points into `contexts`: adding another block may move the list's storage, so don't
// hold it across a further add.
ContextBlock& CrashEvent::contextOrAdd(const QString& name) {
  for (auto& c : contexts)
    if (c.name == name) return c;
  contexts.push_back(ContextBlock{name, {}});
  return contexts.back();
}

QJsonObject toJson(const CrashBreadcrumb& crumb) {
  QJsonObject o;
  o.insert("timestamp", isoUtc(crumb.timestamp));
  o.insert("type", crumb.type);
  if (!crumb.category.isEmpty()) o.insert("category", crumb.category);
  o.insert("level", crumb.level);
  if (crumb.message) o.insert("message", *crumb.message);
  if (crumb.data) o.insert("data", entriesToJson(*crumb.data));
  return o;
}

QJsonObject toJson(const CrashEvent& event) {
  QJsonObject o;
  o.insert("event_id", event.eventId);
  o.insert("timestamp", isoUtc(event.timestamp));
  o.insert("platform", event.platform);
  o.insert("level", event.level);
  if (!event.release.isEmpty()) o.insert("release", event.release);
  if (!event.environment.isEmpty()) o.insert("environment", event.environment);
  if (event.message) o.insert("message", QJsonObject{{"formatted", *event.message}});

  QJsonObject tags;
  for (auto it = event.tags.cbegin(); it != event.tags.cend(); ++it) tags.insert(it.key(), it.value());
  o.insert("tags", tags);

  QJsonObject contexts;
  for (const auto& c : event.contexts) contexts.insert(c.name, entriesToJson(c.entries));
  o.insert("contexts", contexts);

  // Only the id leaves the device; email, username and ipAddress are not written even when set.
  if (event.user) o.insert("user", QJsonObject{{"id", event.user->id}});
  if (event.request) o.insert("request", *event.request);

  QJsonArray values;
  for (const auto& e : event.exceptions) {
    QJsonObject x;
    x.insert("type", e.type);
    if (e.value) x.insert("value", *e.value);
    // Without frames the stacktrace key is left out; frames c, b, a go out as a, b, c.
    if (!e.frames.isEmpty()) {
      // The service wants the outermost frame first.
      QJsonArray frames;
      for (auto it = e.frames.crbegin(); it != e.frames.crend(); ++it) frames.append(QJsonObject{{"function", *it}});
      x.insert("stacktrace", QJsonObject{{"frames", frames}});
    }
    values.append(x);
  }
  if (!values.isEmpty()) o.insert("exception", QJsonObject{{"values", values}});

  QJsonArray crumbs;
  for (const auto& b : event.breadcrumbs) crumbs.append(toJson(b));
  if (!crumbs.isEmpty()) o.insert("breadcrumbs", QJsonObject{{"values", crumbs}});

  if (event.extra) o.insert("extra", entriesToJson(*event.extra));
  return o;
}

QString newEventId() {
  return QUuid::createUuid().toString(QUuid::Id128);
}

}  // namespace zanvo::crash
