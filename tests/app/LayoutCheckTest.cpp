// The layout check over every screen in the three languages at the two window sizes, and the
// check itself on small fixtures that show each fault.
#include "app/PosApp.h"
#include "data/auth/AppLock.h"
#include "data/settings/LanguageController.h"
#include "data/shared/Session.h"
#include "data/settings/ShopSettings.h"
#include "i18n/LocaleSettings.h"
#include "platform/backend/BackendClient.h"
#include "platform/prefs/Preferences.h"
#include "support/gui/LayoutCheck.h"
#include "support/gui/AppFixture.h"
#include "ui/router/Router.h"
#include "ui/screens/ScreenRegistry.h"
#include "ui/shell/AppShell.h"
#include "ui/sync/SyncFeed.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace zanvo;
using namespace zanvo::test;
using namespace zanvo::testing;

namespace {

const AppLanguage kLanguages[] = {AppLanguage::english, AppLanguage::romanUrdu, AppLanguage::urdu};
const QSize kSizes[] = {{1280, 800}, {800, 600}};

QString where(const AppLanguage& language, QSize size, const QString& screen) {
  return QString("%1 %2x%3 %4").arg(language.code()).arg(size.width()).arg(size.height()).arg(screen);
}

void expectFits(QWidget* root, const QString& at) {
  const QStringList problems = layoutProblems(root);
  EXPECT_TRUE(problems.isEmpty()) << at.toStdString() << ":\n  " << problems.join("\n  ").toStdString();
}

}  // namespace

// Each fault the check names, on a widget built to show it, and nothing on a widget that fits.
TEST(LayoutCheck, NamesEachFault) {
  struct Case {
    const char* what;
    std::function<void(QWidget*)> build;
    QString expected;  // empty: no problem
  };
  const std::vector<Case> cases = {
      {"fitting label", [](QWidget* p) { (new QLabel("Sign in", p))->adjustSize(); }, {}},
      {"wrapped label cut",
       [](QWidget* p) {
         auto* l = new QLabel("A long sentence that wraps over several lines in a narrow label", p);
         l->setWordWrap(true);
         l->setGeometry(0, 0, 80, 20);
       },
       "cut wrapped text"},
      {"single line too low",
       [](QWidget* p) {
         auto* l = new QLabel("Sign in", p);
         l->setGeometry(0, 0, 200, 6);
       },
       "cut line"},
      {"Nastaliq ink taller than the line",
       [](QWidget* p) {
         auto* l = new QLabel(QString::fromUtf8("سائن ان کریں"), p);
         l->setGeometry(0, 0, 300, QFontMetrics(l->font()).boundingRect(l->text()).height() - 3);
       },
       "cut line"},
      {"label narrower than text",
       [](QWidget* p) {
         auto* l = new QLabel("Muhammad Usman Chaudhry", p);
         l->setObjectName("userName");
         l->setGeometry(0, 0, 40, 30);
       },
       "text cut: QLabel#userName \"Muhammad Usman Chaudhry\""},
      {"button narrower than text",
       [](QWidget* p) { (new QPushButton("New sale with a long caption", p))->setGeometry(0, 0, 50, 40); },
       "button text cut"},
      {"child outside parent",
       [](QWidget* p) {
         auto* l = new QLabel("x", p);
         l->setGeometry(380, 10, 60, 20);
       },
       "outside parent"},
  };
  for (const Case& c : cases) {
    QWidget root;
    root.resize(400, 300);
    c.build(&root);
    root.show();
    settle();
    const QStringList problems = layoutProblems(&root);
    if (c.expected.isEmpty()) {
      EXPECT_TRUE(problems.isEmpty()) << c.what << ": " << problems.join("; ").toStdString();
    } else {
      EXPECT_TRUE(problems.join("\n").contains(c.expected)) << c.what << ": " << problems.join("; ").toStdString();
    }
  }
}

// The check looks at the frame the user is about to see: a label whose text has just grown has
// only asked its layout to run again, and on a busy machine the check can come before that.
TEST(LayoutCheck, ChecksTheLayoutATextChangeAskedFor) {
  QWidget root;
  auto* row = new QHBoxLayout(&root);
  auto* figure = new QLabel("Rs 0", &root);
  figure->setObjectName("figure");
  row->addWidget(figure);
  row->addStretch();
  root.resize(600, 100);
  root.show();
  settle();
  figure->setText("Rs 1,234,567,890 profit this week");
  EXPECT_EQ(layoutProblems(&root), QStringList());
  EXPECT_GE(figure->width(), figure->sizeHint().width());
}

TEST(LayoutCheck, LoginInEveryLanguageAndSize) {
  for (const AppLanguage& language : kLanguages)
    for (QSize size : kSizes) {
      Fixture f(false, language);
      auto app = makeApp(f, size);
      expectFits(app.get(), where(language, size, app->router().location()));
    }
}

TEST(LayoutCheck, ShellSidebarAndDrawerInEveryLanguageAndSize) {
  for (const AppLanguage& language : kLanguages)
    for (QSize size : kSizes) {
      Fixture f(true, language);
      auto app = makeApp(f, size);
      expectFits(app.get(), where(language, size, "shell " + app->router().location()));
      if (app->shell() && !app->shell()->wideLayout()) {
        app->shell()->openDrawer();
        settle();
        expectFits(app.get(), where(language, size, "drawer"));
        app->shell()->closeDrawer();
      }
    }
}

// Every registered screen (start-up screens, stand-in pages and each feature's own) shown alone
// at the window's size.
static void expectEveryScreenFits(const AppLanguage& language) {
  for (QSize size : kSizes) {
    Fixture f(true, language);
    auto app = makeApp(f, {1280, 800});
    for (const QString& name : ui::ScreenRegistry::instance().screenNames()) {
      auto screen = showScreenAlone(f, *app, name, size);
      if (!screen) continue;
      settle();
      expectFits(screen.get(), where(language, size, name));
    }
  }
}

TEST(LayoutCheck, EveryRegisteredScreenInEnglishAndRomanUrdu) {
  expectEveryScreenFits(AppLanguage::english);
  expectEveryScreenFits(AppLanguage::romanUrdu);
}

TEST(LayoutCheck, EveryRegisteredScreenInUrdu) { expectEveryScreenFits(AppLanguage::urdu); }
