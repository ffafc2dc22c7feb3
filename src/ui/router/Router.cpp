/*
 * Keeps the stack of shown locations and announces each change after the stack is updated, so a
 * slot on `changed` already reads the new location. RouterRefreshNotifier does not call the router
 * itself; its `notify` has to be connected to something that does.
 */
#include "ui/router/Router.h"

#include "core/navigation/Location.h"

#include <QMetaObject>
#include <QDebug>

namespace zanvo::ui {

Router::Router(RedirectFn redirect, QObject* parent) : QObject(parent), redirect_(std::move(redirect)) {}

QString Router::path() const { return nav::Location::parse(location()).path; }

QString Router::resolve(const QString& location) {
  QString current = location;
  // Runs the redirect up to six times (i from 0 to 5), so a chain of five redirects still gets a
  // run that confirms its target.
  for (int i = 0; i <= kMaxRedirects; ++i) {
    ++redirectRuns_;
    const auto next = redirect_ ? redirect_(current) : std::nullopt;
    if (!next || *next == current) return current;
    current = *next;
  }
  qWarning() << "Router: too many redirects, stopping at" << current;
  return current;
}

void Router::start(const QString& initial) { go(initial); }

void Router::go(const QString& location, const QVariantMap& payload) {
  const QString target = resolve(location);
  stack_.clear();
  // The payload was meant for the location asked for, so a redirected target starts with an empty
  // one.
  stack_.push_back({target, target == location ? payload : QVariantMap()});
  emit changed();
}

void Router::push(const QString& location, const QVariantMap& payload) {
  const QString target = resolve(location);
  stack_.push_back({target, target == location ? payload : QVariantMap()});
  emit changed();
}

void Router::pop() {
  if (!canPop()) return;
  stack_.pop_back();
  emit changed();
}

void Router::refresh() {
  if (stack_.empty()) return;
  const QString current = location();
  const QString target = resolve(current);
  if (target == current) return;
  // A redirect here drops the whole history, so going back cannot return to the entries under it.
  stack_.clear();
  stack_.push_back({target, {}});
  emit changed();
}

void RouterRefreshNotifier::scheduleNotify() {
  if (pending_) return;
  pending_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before emitting, so a change scheduled by a listener queues another round
        // instead of being lost.
        pending_ = false;
        emit notify();
      },
      Qt::QueuedConnection);
}

}  // namespace zanvo::ui
