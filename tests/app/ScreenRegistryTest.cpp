/*
 * Holds the shared screen registry to the declared route table and to a fixed list of names, then
 * tries registration and lookup on a local registry, which leaves the shared one unchanged.
 */
#include "core/navigation/RouteTable.h"
#include "ui/screens/ScreenRegistry.h"

#include <QWidget>
#include <gtest/gtest.h>

using namespace zanvo;
using namespace zanvo::ui;

namespace {

// Every screen a route names is registered by the feature that builds it.
TEST(ScreenRegistry, EveryRouteScreenHasAFactory) {
  const ScreenRegistry& registry = ScreenRegistry::instance();
  // With an empty route table the loop below would pass without checking anything.
  ASSERT_FALSE(nav::declaredRoutes().empty());
  for (const nav::RouteDef& route : nav::declaredRoutes())
    EXPECT_TRUE(registry.hasScreen(route.screen)) << route.pattern.toStdString() << " -> " << route.screen.toStdString();
}

// The pieces the root view and the shell open by name are registered.
TEST(ScreenRegistry, LandedScreensAreRealAndRootPiecesExist) {
  const ScreenRegistry& registry = ScreenRegistry::instance();
  for (const char* name : {"SplashScreen", "LoginScreen", "AccountDisabledScreen", "FirstSyncScreen", "LockScreen",
                           "LocalDbErrorScreen", "AlreadyOpenScreen"}) {
    EXPECT_TRUE(registry.hasScreen(name)) << name;
  }
  for (const char* action : {"LockNow", "GlobalSearch", "UpdateCheck"}) EXPECT_TRUE(registry.hasAction(action)) << action;
}

TEST(ScreenRegistry, AScreenIsMadeByItsOneRegistrationAndASecondIsRefused) {
  ScreenRegistry registry;
  int made = 0;
  // The factory returns null, as an unknown name does, so only made going from 0 to 2 shows that
  // create ran it.
  registry.addScreen("X", [&](ScreenContext&) -> QWidget* { made = 2; return nullptr; });
  ScreenContext ctx;
  registry.create("X", ctx);
  EXPECT_EQ(made, 2);
  EXPECT_THROW(registry.addScreen("X", [](ScreenContext&) -> QWidget* { return nullptr; }), std::logic_error);
  // An unregistered name is no error: create gives null and run gives false, neither throwing.
  EXPECT_EQ(registry.create("Unknown", ctx), nullptr);
  EXPECT_FALSE(registry.run("Unknown", ctx));
}

}  // namespace
