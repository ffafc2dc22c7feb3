// A stand-in page filling the window is no dead end: it offers a way back, and a signed-in user
// a way to sign out.
#include "core/navigation/RouteTable.h"
#include "data/session/Session.h"
#include "support/TestUtil.h"
#include "ui/router/Router.h"
#include "ui/screens/ScreenRegistry.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace zanvo;

namespace {

QString fullWindowPlaceholder() {
  for (const nav::RouteDef& route : nav::topLevelRoutes())
    if (ui::ScreenRegistry::instance().isPlaceholder(route.screen)) return route.screen;
  return {};
}

}  // namespace

TEST(PendingPage, FullWindowPageOffersBackAndSignOutWhenSignedIn) {
  const QString name = fullWindowPlaceholder();
  if (name.isEmpty()) GTEST_SKIP() << "every full-window screen is built";
  for (const bool signedIn : {false, true}) {
    state::ProviderContainer container;
    container.overrideWith(currentUserRowProvider,
                           std::function<void(state::Ref&, state::StreamSink<std::optional<QVariantMap>>)>(
                               [signedIn](state::Ref&, auto sink) {
                                 sink.data(signedIn ? std::optional<QVariantMap>(QVariantMap{{"id", "u1"}}) : std::nullopt);
                               }));
    ui::Router router([](const QString&) { return std::optional<QString>(); });
    router.start("/somewhere");
    ui::ScreenContext ctx;
    ctx.container = &container;
    ctx.router = &router;
    std::unique_ptr<QWidget> page(ui::ScreenRegistry::instance().create(name, ctx));
    ASSERT_NE(page, nullptr);
    auto* back = page->findChild<QAbstractButton*>("pageBack");
    ASSERT_NE(back, nullptr) << name.toStdString();
    EXPECT_EQ(page->findChild<QPushButton*>("pageSignOut") != nullptr, signedIn);
    QTest::mouseClick(back, Qt::LeftButton);
    // Until the router has moved (or a while has passed), not a fixed pause.
    zanvo::test::waitUntil([&] { return router.location() == "/"; }, 2000);
    EXPECT_EQ(router.location(), "/");
  }
}
