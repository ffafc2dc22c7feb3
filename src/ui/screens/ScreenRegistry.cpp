#include "ui/screens/ScreenRegistry.h"

#include <QWidget>
#include <stdexcept>

namespace zanvo::ui {

ScreenRegistry& ScreenRegistry::instance() {
  static ScreenRegistry registry;
  return registry;
}

void ScreenRegistry::addScreen(const QString& name, ScreenFactory make) {
  if (!screens_.emplace(name, std::move(make)).second)
    throw std::logic_error("screen registered twice: " + name.toStdString());
}

void ScreenRegistry::addScreen(const QString& name, std::initializer_list<nav::RouteDef> routes, ScreenFactory make) {
  addScreen(name, std::move(make));
  for (nav::RouteDef route : routes) {
    route.screen = name;
    nav::declareRoute(std::move(route));
  }
}

void ScreenRegistry::addAction(const QString& name, ScreenAction run) { actions_[name] = std::move(run); }

QWidget* ScreenRegistry::create(const QString& name, ScreenContext& ctx) const {
  auto it = screens_.find(name);
  return it == screens_.end() ? nullptr : it->second(ctx);
}

bool ScreenRegistry::run(const QString& name, ScreenContext& ctx) const {
  auto it = actions_.find(name);
  if (it == actions_.end()) return false;
  it->second(ctx);
  return true;
}

QStringList ScreenRegistry::screenNames() const {
  QStringList out;
  for (const auto& [name, make] : screens_) out << name;
  return out;
}

}  // namespace zanvo::ui
