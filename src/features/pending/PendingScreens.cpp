// Stand-in pages for the screens whose feature is not built yet: every route's screen gets
// one, and a feature's own registration replaces it.
#include "core/navigation/NavRegistry.h"
#include "core/navigation/RouteTable.h"
#include "data/session/Session.h"
#include "ui/common/AuthActions.h"
#include "ui/router/Router.h"
#include "ui/common/Text.h"
#include "ui/screens/ScreenRegistry.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Roles.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/PageFrame.h"

#include <QFrame>
#include <QPushButton>
#include <QVBoxLayout>

namespace zanvo::features {

using namespace zanvo::ui;

namespace {

QWidget* makePlaceholderPage(const QString& title, const QString& screenName, bool inShell, ScreenContext& ctx) {
  auto* page = new QWidget;
  // A page filling the window is never a dead end: back to where the user came from (or the
  // start, which leads to the right page for who is signed in), and sign-out for a signed-in
  // user whose start page this is. In the shell the sidebar is the way on.
  std::function<void()> onBack;
  if (!inShell && ctx.router) {
    Router* router = ctx.router;
    onBack = [router] {
      if (router->canPop()) router->pop();
      else router->go("/");
    };
  }
  const PageParts parts = buildPage(page, title, "page", std::move(onBack));
  if (!inShell && ctx.router && ctx.container) {
    const auto& row = ctx.container->read(currentUserRowProvider);
    if (row.hasValue() && row.value().has_value()) {
      QPushButton* out = headerTextAction("logout", t().ui.signOut, "pageSignOut", page, [page] { signOutSafely(page->window()); });
      parts.actions->addWidget(out);
    }
  }
  auto* body = new QWidget(page);
  auto* v = new QVBoxLayout(body);
  v->setContentsMargins(space::page, space::sm, space::page, space::page);
  auto* card = new QFrame(body);
  setSurface(card, Surface::card);
  auto* cl = new QVBoxLayout(card);
  cl->setContentsMargins(28, 32, 28, 32);
  cl->setSpacing(space::sm);
  cl->addWidget(new IconLabel("construction", ColorRole::muted, 40, card), 0, Qt::AlignHCenter);
  auto* name = makeLabel(screenName, TextRole::titleMedium, card);
  name->setObjectName("screenName");
  name->setAlignment(Qt::AlignCenter);
  cl->addWidget(name);
  v->addWidget(card);
  v->addStretch(1);
  parts.body->addWidget(body, 1);
  return page;
}

}  // namespace

ZANVO_REGISTER_SCREENS(pending) {
  for (const auto* routes : {&nav::topLevelRoutes(), &nav::shellRoutes()}) {
    for (const nav::RouteDef& route : *routes) {
      const QString screen = route.screen;
      registry.addPlaceholder(screen, [screen](ScreenContext& ctx) -> QWidget* {
        QString title = screen;
        const nav::RouteMatch& m = ctx.match;
        if (const nav::NavItem* item = nav::currentNavItem(m.location.path); item && item->path == m.location.path)
          title = tk(item->labelKeyFor(nav::NavVertical::retail));
        return makePlaceholderPage(title, screen, m && m.route->inShell, ctx);
      });
    }
  }
}

}  // namespace zanvo::features
