// Stand-in pages for the screens whose feature is not built yet: every route's screen gets
// one, and a feature's own registration replaces it.
#include "core/navigation/Breakpoint.h"
#include "core/navigation/NavRegistry.h"
#include "core/navigation/RouteTable.h"
#include "data/session/Session.h"
#include "ui/common/AuthActions.h"
#include "ui/router/Router.h"
#include "ui/common/Text.h"
#include "ui/screens/ScreenRegistry.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zanvo::features {

using namespace zanvo::ui;

namespace {

QWidget* makePlaceholderPage(const QString& title, const QString& screenName, bool inShell, ScreenContext& ctx) {
  auto* page = new QWidget;
  page->setObjectName("page");
  page->setAttribute(Qt::WA_StyledBackground);
  auto* lay = new QVBoxLayout(page);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  auto* bar = new QWidget(page);
  bar->setObjectName("appBar");
  bar->setFixedHeight(60);
  auto* bl = new QHBoxLayout(bar);
  bl->setContentsMargins(inShell ? 24 : 20, 0, 24, 0);
  auto* spacer = new QWidget(bar);
  spacer->setObjectName("hamburgerSpacer");
  spacer->setFixedWidth(44);
  bl->addWidget(spacer);
  auto* t = makeLabel(title, TextRole::titleLarge, bar);
  t->setObjectName("pageTitle");
  bl->addWidget(t, 1);
  // A page filling the window is never a dead end: back to where the user came from (or the
  // start, which leads to the right page for who is signed in), and sign-out for a signed-in
  // user whose start page this is.
  if (!inShell && ctx.router) {
    Router* router = ctx.router;
    auto* back = new QPushButton(tk("common.back"), bar);
    back->setObjectName("pageBack");
    back->setCursor(Qt::PointingHandCursor);
    QObject::connect(back, &QPushButton::clicked, back, [router] {
      if (router->canPop()) router->pop();
      else router->go("/");
    });
    bl->insertWidget(0, back);
    bool signedIn = false;
    if (ctx.container) {
      const auto& row = ctx.container->read(currentUserRowProvider);
      signedIn = row.hasValue() && row.value().has_value();
    }
    if (signedIn) {
      auto* out = new QPushButton(tk("ui.signOut"), bar);
      out->setObjectName("pageSignOut");
      out->setCursor(Qt::PointingHandCursor);
      QObject::connect(out, &QPushButton::clicked, out, [out] { signOutSafely(out->window()); });
      bl->addWidget(out);
    }
  }
  lay->addWidget(bar);
  auto* body = new QWidget(page);
  auto* v = new QVBoxLayout(body);
  v->setContentsMargins(24, 8, 24, 24);
  auto* card = new QFrame(body);
  setSurface(card, Surface::card);
  auto* cl = new QVBoxLayout(card);
  cl->setContentsMargins(28, 32, 28, 32);
  cl->setSpacing(8);
  cl->addWidget(new IconLabel("construction", ColorRole::muted, 40, card), 0, Qt::AlignHCenter);
  auto* name = makeLabel(screenName, TextRole::titleMedium, card);
  name->setObjectName("screenName");
  name->setAlignment(Qt::AlignCenter);
  cl->addWidget(name);
  v->addWidget(card);
  v->addStretch(1);
  lay->addWidget(body, 1);
  // The title sits at the start beside the sidebar, and is centred (leaving the corner to the
  // floating menu button) on narrow windows.
  struct Fit : QObject {
    QWidget* spacer;
    QLabel* title;
    Fit(QWidget* s, QLabel* t, QObject* p) : QObject(p), spacer(s), title(t) {}
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Resize) {
        const int w = static_cast<QWidget*>(o)->window()->width();
        const bool narrow = nav::shellCenterTitle(nav::breakpointForWidth(w));
        spacer->setVisible(narrow);
        title->setAlignment(narrow ? Qt::AlignCenter : (Qt::AlignLeading | Qt::AlignVCenter));
      }
      return false;
    }
  };
  if (inShell) page->installEventFilter(new Fit(spacer, t, page));
  else spacer->hide();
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
