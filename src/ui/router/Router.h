#pragma once
// The program's router: a stack of locations with go / push / pop, every go, push and
// refresh passed through the redirect first, and a refresh signal that coalesces any number
// of input changes within one turn of the event loop into a single re-run.
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <vector>

namespace zanvo::ui {

struct RouteEntry {
  QString location;
  QVariantMap payload;
};

class Router : public QObject {
  Q_OBJECT
public:
  using RedirectFn = std::function<std::optional<QString>(const QString& location)>;
  // Redirects followed one after another before the router gives up.
  static constexpr int kMaxRedirects = 5;

  explicit Router(RedirectFn redirect, QObject* parent = nullptr);

  // Shows the first location ("/" for the program).
  void start(const QString& initial = "/");
  void go(const QString& location, const QVariantMap& payload = {});
  void push(const QString& location, const QVariantMap& payload = {});
  bool canPop() const { return stack_.size() > 1; }
  void pop();
  // Runs the redirect again on the current location (no-op when it lets it stand).
  void refresh();

  QString location() const { return stack_.empty() ? QString() : stack_.back().location; }
  QString path() const;
  QVariantMap payload() const { return stack_.empty() ? QVariantMap() : stack_.back().payload; }
  const std::vector<RouteEntry>& stack() const { return stack_; }
  int redirectRuns() const { return redirectRuns_; }

signals:
  void changed();

private:
  QString resolve(const QString& location);
  RedirectFn redirect_;
  std::vector<RouteEntry> stack_;
  int redirectRuns_ = 0;
};

// Collects change notifications and tells its listener once per turn of the event loop.
class RouterRefreshNotifier : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;
  void scheduleNotify();
  bool pending() const { return pending_; }
signals:
  void notify();
private:
  bool pending_ = false;
};

}  // namespace zanvo::ui
