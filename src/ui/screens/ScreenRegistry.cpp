/*
 * Maps names to factories and actions in one shared registry, filled during static initialisation
 * by ZANVO_REGISTER_SCREENS and read later through create and run.
 */
#include "ui/screens/ScreenRegistry.h"

#include <QWidget>
#include <stdexcept>
#include <vector>

namespace zanvo::ui {

ScreenRegistry& ScreenRegistry::instance() {
  // Built on first use, so registrations may run in any order across source files.
  static ScreenRegistry registry;
  return registry;
}

void ScreenRegistry::addScreen(const QString& name, ScreenFactory make) {
  // `emplace` leaves the first factory in place. Thrown during static initialisation, this ends
  // the program at start-up.
  if (!screens_.emplace(name, std::move(make)).second)
    throw std::logic_error("screen registered twice: " + name.toStdString());
}

void ScreenRegistry::addScreen(const QString& name, std::initializer_list<nav::RouteDef> routes, ScreenFactory make) {
  // Every route is checked before anything is kept, so a refused one leaves no half-made screen.
  std::vector<nav::RouteDef> named(routes);
  for (nav::RouteDef& route : named) {
    route.screen = name;
    nav::checkRoute(route);
  }
  // Before the routes are declared, because a name already taken throws here and must leave no
  // routes behind.
  addScreen(name, std::move(make));
  for (nav::RouteDef& route : named) nav::declareRoute(std::move(route));
}

// Unlike a screen, a second action under the same name replaces the first.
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
