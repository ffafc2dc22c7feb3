// The sidebar's big pages are kept built between visits: coming back shows the same page with
// what changed meanwhile, while a language switch, a sign-out or another role makes them anew,
// and a page that claims the back action is never kept.
#include "support/gui/AppFixture.h"
#include "ui/shell/AppShell.h"
#include "ui/shell/ShellPrefs.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/Tappable.h"

#include <QPointer>
#include <gtest/gtest.h>

using namespace zanvo;
using namespace zanvo::test;

namespace {

// The owner's window whose user row can be delivered again.
struct Window {
  Fixture f{true, AppLanguage::english};
  // The sink handed over when the provider starts, kept so that deliverRow() can send the row
  // again.
  state::StreamSink<std::optional<QVariantMap>> rowSink;
  QVariantMap row{{"id", "u1"}, {"shop_id", "s1"}, {"role", "owner"}, {"full_name", "Ali"}, {"is_active", 1},
                  {"deleted_at", QVariant()}};
  // Declared last so that it is destroyed first, while the fixture it runs on is still alive.
  std::unique_ptr<app::PosApp> app;

  Window() {
    // Must come before makeApp(), which starts the app on these providers. The callback holds
    // `this` and reads `row` when it runs, so a Window has to stay where it was made.
    f.container.overrideWith(currentUserRowProvider,
                             std::function<void(state::Ref&, state::StreamSink<std::optional<QVariantMap>>)>(
                                 [this](state::Ref&, auto sink) {
                                   rowSink = sink;
                                   sink.data(row);
                                 }));
    app = makeApp(f, {1280, 800});
  }
  // Null while there is no shell, as after a sign-out.
  QWidget* page() const { return app->shell() ? app->shell()->page() : nullptr; }
  void go(const QString& path) {
    app->router().go(path);
    settle();
  }
  void deliverRow() {
    rowSink.data(row);
    settle();
  }
  // Takes the full text, not the elided one, so the checks do not depend on the label's width.
  // Without a page or a greeting it is empty.
  QString greeting() const {
    auto* l = page() ? page()->findChild<ui::ElidedLabel*>("dashGreeting") : nullptr;
    return l ? l->fullText() : QString();
  }
};

}  // namespace

TEST(ShellKeptPages, ABigPageComesBackAsTheSameWidgetShowingWhatChangedMeanwhile) {
  Window w;
  ASSERT_EQ(w.app->router().path(), "/home");
  // A QPointer turns null when its widget is destroyed, so testing it later tells a page that was
  // kept and hidden from one that was deleted.
  const QPointer<QWidget> home = w.page();
  ASSERT_TRUE(home);
  EXPECT_TRUE(w.greeting().contains("Ali")) << w.greeting().toStdString();
  w.go("/customers");
  const QPointer<QWidget> customers = w.page();
  ASSERT_TRUE(home) << "the home page is kept while another page shows";
  EXPECT_FALSE(home->isVisible());
  // The user's name changes while the home page is hidden.
  w.row["full_name"] = "Bilal";
  // Sent while the home page is hidden: the kept page has to show the new name once it is back,
  // without being built again.
  w.deliverRow();
  w.go("/home");
  EXPECT_EQ(w.page(), home.data());
  EXPECT_TRUE(home->isVisible());
  EXPECT_TRUE(w.greeting().contains("Bilal")) << w.greeting().toStdString();
  w.go("/customers");
  EXPECT_EQ(w.page(), customers.data());
}

TEST(ShellKeptPages, APageClaimingTheBackActionIsMadeAnewAndGivesTheClaimBack) {
  Window w;
  w.go("/settings");
  const QPointer<QWidget> settings = w.page();
  ASSERT_TRUE(settings);
  w.go("/home");
  // Null here means that leaving the page destroyed it, where a kept page would only be hidden.
  EXPECT_FALSE(settings);
  EXPECT_FALSE(w.f.container.read(ui::backHandledByScreenProvider).state());
  w.go("/settings");
  // Only the presence of a page is checked: a new widget may get the address of the deleted one,
  // so comparing addresses would prove nothing.
  EXPECT_NE(w.page(), nullptr);
}

TEST(ShellKeptPages, ALanguageSwitchSignOutOrOtherRoleMakesTheKeptPagesAnew) {
  enum class Change { language, signOut, role };
  for (const Change change : {Change::language, Change::signOut, Change::role}) {
    Window w;
    const QPointer<QWidget> home = w.page();
    w.go("/customers");
    const QPointer<QWidget> customers = w.page();
    w.go("/home");
    // Shows that pages are being kept before the change; otherwise the checks below could pass
    // without the change having done anything.
    ASSERT_EQ(w.page(), home.data());
    switch (change) {
      case Change::language:
        w.f.container.read(languageProvider).set(AppLanguage::urdu);
        settle();
        break;
      case Change::signOut:
        w.f.backend->session.reset();
        // The fixture's auth stream is silent, so the router is told to look at the session again.
        w.app->router().refresh();
        settle();
        break;
      case Change::role:
        w.row["role"] = "admin";
        w.deliverRow();
        // Goes to the other page under the new role, so the old customers page would be shown
        // again here if it were still kept.
        w.go("/customers");
        break;
    }
    settle();
    // The number in a failure message: 0 is the language switch, 1 the sign-out, 2 the role.
    const int at = int(change);
    EXPECT_FALSE(customers) << at;
    if (change == Change::signOut) {
      EXPECT_FALSE(home) << at;
      EXPECT_EQ(w.app->shell(), nullptr) << at;
      // With no shell there are no pages to visit, so the rest does not apply.
      continue;
    }
    if (change == Change::language) {
      EXPECT_FALSE(home) << at;
      ASSERT_NE(w.page(), nullptr) << at;
      EXPECT_EQ(w.page()->layoutDirection(), Qt::RightToLeft) << at;
      EXPECT_TRUE(w.greeting().startsWith(QString::fromUtf8("سلام"))) << w.greeting().toStdString();
      // Goes away and back once more to see that pages made after the switch can still be left and
      // shown again.
      w.go("/customers");
      w.go("/home");
      EXPECT_TRUE(w.page()->isVisible()) << at;
      continue;
    }
    w.go("/home");
    // If the old home page is gone its pointer is null and the page now shown differs from it; if
    // it were still kept the two would be equal.
    EXPECT_NE(w.page(), home.data()) << at;
    EXPECT_TRUE(w.page()->isVisible()) << at;
  }
}

// A page change marks the new entry in the sidebar's rows already there, not in a new list.
TEST(ShellKeptPages, APageChangeMarksTheNewEntryInTheSameSidebarRows) {
  Window w;
  QWidget* sidebar = w.app->shell()->findChild<QWidget*>("sidebar");
  ASSERT_NE(sidebar, nullptr);
  // Finds a row by the path it leads to, or null, so the test does not depend on the order of the
  // entries.
  auto rowFor = [&](const QString& path) -> ui::Tappable* {
    for (auto* row : sidebar->findChildren<ui::Tappable*>("navRow"))
      if (row->property("navPath").toString() == path) return row;
    return nullptr;
  };
  const QPointer<ui::Tappable> home = rowFor("/home");
  const QPointer<ui::Tappable> customers = rowFor("/customers");
  ASSERT_TRUE(home && customers);
  // The current entry is the row with a fill; the others have none, which fill() reports as an
  // invalid colour.
  EXPECT_TRUE(home->fill().isValid());
  EXPECT_FALSE(customers->fill().isValid());
  w.go("/customers");
  // Both pointers were taken before the page change, so a rebuilt list would have left them null.
  ASSERT_TRUE(home && customers) << "the rows are kept";
  EXPECT_FALSE(home->fill().isValid());
  EXPECT_TRUE(customers->fill().isValid());
  // The label's weight moves along with the fill: 700 for the current entry, 500 for the one just
  // left.
  EXPECT_EQ(customers->findChild<ui::ElidedLabel*>()->property("weight").toInt(), 700);
  EXPECT_EQ(home->findChild<ui::ElidedLabel*>()->property("weight").toInt(), 500);
}
