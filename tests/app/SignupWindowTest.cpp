// The sign-up wizard in the program's window at 800x600: the window keeps its size and the
// step scrolls to its last field and its button, in the three languages.
#include "features/onboarding/FormField.h"
#include "features/onboarding/SignupWizard.h"
#include "support/gui/AppFixture.h"
#include "ui/router/Router.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

using namespace zanvo;
using namespace zanvo::test;

TEST(SignupWindow, TheStepScrollsToConfirmPasswordAndNextAt800x600) {
  for (const AppLanguage language : {AppLanguage::english, AppLanguage::romanUrdu, AppLanguage::urdu}) {
    const std::string at = language.code().toStdString();
    Fixture f(false, language);
    auto app = makeApp(f, {800, 600});
    app->router().go("/onboarding/signup");
    settle();
    auto* wizard = app->findChild<features::SignupWizard*>();
    ASSERT_NE(wizard, nullptr) << at;
    EXPECT_EQ(app->height(), 600) << at;
    auto* scroll = wizard->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr) << at;
    for (QWidget* target :
         {static_cast<QWidget*>(wizard->confirmField()->input()), static_cast<QWidget*>(wizard->primaryButton())}) {
      scroll->ensureWidgetVisible(target);
      settle();
      const QRect shown(target->mapTo(app.get(), QPoint(0, 0)), target->size());
      EXPECT_TRUE(app->rect().contains(shown))
          << at << " " << target->metaObject()->className() << " at " << shown.y() << "+" << shown.height() << " in "
          << app->height() << " scroll max " << scroll->verticalScrollBar()->maximum();
    }
  }
}
