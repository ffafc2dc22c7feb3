// The onboarding pages: sign-up, the setup after it and the starter products.
#include "core/crash/CrashReporting.h"
#include "core/navigation/Routes.h"
#include "data/onboarding/StarterProductWrites.h"
#include "data/shared/Session.h"
#include "features/onboarding/PostSignupSetupScreen.h"
#include "features/onboarding/SignupWizard.h"
#include "features/onboarding/StarterProductsScreen.h"
#include "ui/router/Router.h"
#include "ui/screens/ScreenRegistry.h"

#include <QPointer>

namespace zanvo::features {

namespace {

// A key absent from the payload reads as an invalid QVariant, and the wizard stores an invalid one
// when the shop id is unknown. Both become "no value" here, where toString() alone would give an
// empty text.
std::optional<QString> optionalText(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return std::nullopt;
  return v.toString();
}

}  // namespace

// The three pages hand over through route payloads: the map from the wizard's onCreated becomes
// the setup page's input, and that page passes the business type on to the starter products. A key
// renamed in one place must be renamed where it is read.
ZANVO_REGISTER_SCREENS(onboarding) {
  registry.addScreen("SignupWizard", {{.pattern = routes::pattern::signup, .access = nav::access::beforeSignIn()}},
                     [](ui::ScreenContext& ctx) -> QWidget* {
                       state::ProviderContainer* container = ctx.container;
                       // The page's callbacks can run long after this call, at the end of a
                       // coroutine, so they hold the router weakly and do nothing once it is gone.
                       QPointer<ui::Router> router(ctx.router);
                       // With empty deps the wizard's constructor fills in the real sign-up,
                       // sign-in and report calls.
                       auto* w = new SignupWizard(container, {});
                       w->onLeave = [router] {
                         if (router) router->go(routes::login());
                       };
                       w->onCreated = [container, router](const QVariantMap& setup) {
                         // The new owner's row decides the shop and the role; read them afresh.
                         if (container) {
                           // This comes before the push because the setup page polls
                           // currentShopIdProvider and must not find the value kept from before
                           // the sign-up.
                           container->invalidate(currentShopIdProvider);
                           container->invalidate(currentUserRowProvider);
                         }
                         if (router) router->push(routes::onboardingSetup(), setup);
                       };
                       return w;
                     });

  registry.addScreen(
      "PostSignupSetupScreen", {{.pattern = routes::pattern::onboardingSetup, .access = nav::access::beforeSignIn()}},
      [](ui::ScreenContext& ctx) -> QWidget* {
        state::ProviderContainer* container = ctx.container;
        QPointer<ui::Router> router(ctx.router);
        // The page is made from the route's payload only, so a rebuilt page starts afresh.
        const QVariantMap extra = ctx.router ? ctx.router->payload() : QVariantMap();
        SetupDeps deps;
        // The setup page calls this repeatedly until it gives an id. A provider without a value
        // yet gives nullopt, which keeps the polling going.
        deps.currentShopId = [container]() -> std::optional<QString> {
          if (!container) return std::nullopt;
          const auto& v = container->read(currentShopIdProvider);
          return v.hasValue() ? v.value() : std::nullopt;
        };
        deps.categoryCount = [](const QString& shop) { return shopCategoryCount(shop); };
        deps.sessionUserId = [] { return currentUserId(); };
        deps.ownRole = [](const QString& user) { return ownUserRole(user); };
        deps.report = [](std::exception_ptr e, const QString& tag) { reportOperationFailure(e, QString(), tag); };
        // A payload without these keys still makes a page: the type falls back to "other" and the
        // template list is empty.
        auto* w = new PostSignupSetupScreen(
            extra.value("businessType", "other").toString(), extra.value("templateIds").toStringList(),
            optionalText(extra.value("shopId")), optionalText(extra.value("businessCode")), deps);
        w->go = [router](const QString& location, const QVariantMap& next) {
          if (router) router->go(location, next);
        };
        return w;
      });

  registry.addScreen(
      "StarterProductsScreen", {{.pattern = routes::pattern::starterProducts, .access = nav::access::beforeSignIn()}},
      [](ui::ScreenContext& ctx) -> QWidget* {
        QPointer<ui::Router> router(ctx.router);
        const QVariantMap extra = ctx.router ? ctx.router->payload() : QVariantMap();
        auto* w = new StarterProductsScreen(ctx.container, extra.value("businessType", "other").toString());
        w->go = [router](const QString& location) {
          if (router) router->go(location);
        };
        return w;
      });
}

}  // namespace zanvo::features
