#pragma once
// The crash-report event as our client builds it, before and after the scrub filters, and
// its JSON form for the envelope. Ordered lists of (key, value) pairs keep the order in which
// entries were added, so the filters can rebuild maps entry by entry.
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace zanvo::crash {

using OrderedEntries = QList<QPair<QString, QVariant>>;

struct CrashUser {
  QString id;
  QString email;
  QString username;
  QString ipAddress;
};

struct CrashException {
  QString type;
  std::optional<QString> value;
  // Stack frames, innermost first, as the caller's stack trace text lines.
  QStringList frames;
};

struct CrashBreadcrumb {
  QDateTime timestamp;
  QString type = QStringLiteral("default");
  QString category;
  QString level = QStringLiteral("info");
  std::optional<QString> message;
  std::optional<OrderedEntries> data;
};

struct ContextBlock {
  QString name;
  OrderedEntries entries;
};

struct CrashEvent {
  QString eventId;  // 32 lower-case hex digits
  QDateTime timestamp;
  QString platform = QStringLiteral("native");
  QString level = QStringLiteral("error");
  QString release;
  QString environment;
  std::optional<QString> message;
  QMap<QString, QString> tags;
  QList<ContextBlock> contexts;
  std::optional<CrashUser> user;
  std::optional<QJsonObject> request;
  QList<CrashException> exceptions;
  QList<CrashBreadcrumb> breadcrumbs;
  std::optional<OrderedEntries> extra;

  const ContextBlock* context(const QString& name) const;
  ContextBlock& contextOrAdd(const QString& name);
};

QJsonObject toJson(const CrashEvent& event);
QJsonObject toJson(const CrashBreadcrumb& crumb);

// A new event id: a random UUID as 32 hex digits without dashes.
QString newEventId();

}  // namespace zanvo::crash
