#pragma once
// Screens by name. Each feature folder registers its own screens, sheets and dialogs here
// (ZANVO_REGISTER_SCREENS in one .cpp of the folder); the root view and the shell create them
// by the name the route table gives, so neither knows a feature.
#include "core/navigation/RouteTable.h"
#include "platform/state/State.h"
#include "ui/screens/ScreenNames.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <initializer_list>
#include <map>

class QWidget;

namespace zanvo::ui {

class Router;

// What a screen gets when it is made. Start-up screens shown before the program is running
// have no container and no router.
struct ScreenContext {
  state::ProviderContainer* container = nullptr;
  Router* router = nullptr;
  nav::RouteMatch match;    // the route being shown; empty outside a route
  QWidget* host = nullptr;  // the window a sheet or dialog opens over
  // Where a page will stand, when known: a page made there is not styled all over again when
  // it is moved in.
  QWidget* pageParent = nullptr;
  QVariantMap args;                // named extras (an error text, a version ...)
  std::function<void()> onAction;  // the one outside action a start-up screen offers
};

using ScreenFactory = std::function<QWidget*(ScreenContext&)>;
// Something opened rather than shown as a page (a sheet, a dialog, a background check).
using ScreenAction = std::function<void(ScreenContext&)>;

class ScreenRegistry {
public:
  static ScreenRegistry& instance();

  // A second registration of one name is a programming error and throws.
  void addScreen(const QString& name, ScreenFactory make);
  // A page with its routes: each route is declared for the router and the sidebar
  // (core/navigation/RouteTable.h) under this screen's name. A route without an access rule,
  // or one whose pattern is taken, throws before the screen or any of its routes is kept.
  void addScreen(const QString& name, std::initializer_list<nav::RouteDef> routes, ScreenFactory make);
  void addAction(const QString& name, ScreenAction run);

  bool hasScreen(const QString& name) const { return screens_.count(name) > 0; }
  bool hasAction(const QString& name) const { return actions_.count(name) > 0; }
  // The new screen, or null when no folder registered `name`.
  QWidget* create(const QString& name, ScreenContext& ctx) const;
  // False when no folder registered `name`.
  bool run(const QString& name, ScreenContext& ctx) const;
  QStringList screenNames() const;

private:
  std::map<QString, ScreenFactory> screens_;
  std::map<QString, ScreenAction> actions_;
};

}  // namespace zanvo::ui

#define ZANVO_SCREENS_CONCAT_(a, b) a##b
#define ZANVO_SCREENS_CONCAT(a, b) ZANVO_SCREENS_CONCAT_(a, b)
// Registers a folder's screens when the program starts:
//   ZANVO_REGISTER_SCREENS(customers) { registry.addScreen("CustomersScreen", {{...route...}}, ...); }
// The features library is linked whole, so these run without anyone naming them.
#define ZANVO_REGISTER_SCREENS(area)                                                               \
  static void ZANVO_SCREENS_CONCAT(zanvoRegister_, area)(::zanvo::ui::ScreenRegistry & registry);  \
  [[maybe_unused]] static const bool ZANVO_SCREENS_CONCAT(zanvoRegistered_, area) =                \
      (ZANVO_SCREENS_CONCAT(zanvoRegister_, area)(::zanvo::ui::ScreenRegistry::instance()), true); \
  static void ZANVO_SCREENS_CONCAT(zanvoRegister_, area)(::zanvo::ui::ScreenRegistry & registry)
