#include "core/navigation/RouteTable.h"
#include "ui/screens/ScreenRegistry.h"

#include <QWidget>
#include <gtest/gtest.h>

using namespace zanvo;
using namespace zanvo::ui;

namespace {

// Every screen a route names can be made: a feature's own page or, until the feature is built,
// the stand-in page.
TEST(ScreenRegistry, EveryRouteScreenHasAFactory) {
  const ScreenRegistry& registry = ScreenRegistry::instance();
  for (const auto* routes : {&nav::topLevelRoutes(), &nav::shellRoutes()})
    for (const nav::RouteDef& route : *routes)
      EXPECT_TRUE(registry.hasScreen(route.screen)) << route.pattern.toStdString() << " -> " << route.screen.toStdString();
}

// The screens of the landed features are their own, never the stand-in page, and the pieces
// the root view and the shell open by name are registered.
TEST(ScreenRegistry, LandedScreensAreRealAndRootPiecesExist) {
  const ScreenRegistry& registry = ScreenRegistry::instance();
  for (const char* name : {"SplashScreen", "LoginScreen", "AccountDisabledScreen", "FirstSyncScreen", "LockScreen",
                           "LocalDbErrorScreen", "AlreadyOpenScreen"}) {
    EXPECT_TRUE(registry.hasScreen(name)) << name;
    EXPECT_FALSE(registry.isPlaceholder(name)) << name;
  }
  for (const char* action : {"LockNow", "GlobalSearch", "UpdateCheck"}) EXPECT_TRUE(registry.hasAction(action)) << action;
}

TEST(ScreenRegistry, RealRegistrationReplacesPlaceholderAndTwoRealOnesAreRefused) {
  ScreenRegistry registry;
  int made = 0;
  registry.addPlaceholder("X", [&](ScreenContext&) -> QWidget* { made = 1; return nullptr; });
  registry.addScreen("X", [&](ScreenContext&) -> QWidget* { made = 2; return nullptr; });
  registry.addPlaceholder("X", [&](ScreenContext&) -> QWidget* { made = 3; return nullptr; });
  ScreenContext ctx;
  registry.create("X", ctx);
  EXPECT_EQ(made, 2);
  EXPECT_FALSE(registry.isPlaceholder("X"));
  EXPECT_THROW(registry.addScreen("X", [](ScreenContext&) -> QWidget* { return nullptr; }), std::logic_error);
  EXPECT_EQ(registry.create("Unknown", ctx), nullptr);
  EXPECT_FALSE(registry.run("Unknown", ctx));
}

}  // namespace
