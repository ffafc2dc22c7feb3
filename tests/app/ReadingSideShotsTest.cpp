// Pages whose Latin names start at the reading side in Urdu, shot in Urdu at 800x600 and Roman Urdu
// at 1280x800 with the layout check (its reading-side rule included) over each: the language
// page's "English" and "Urdu likhi Latin harf mein" tiles line up with the Urdu one.
#include "core/navigation/Routes.h"
#include "support/gui/AppFixture.h"
#include "support/gui/CheckedShot.h"
#include "support/gui/LayoutCheck.h"
#include "ui/router/Router.h"
#include "ui/shell/AppShell.h"

#include <QLabel>
#include <gtest/gtest.h>

using namespace zanvo;
using namespace zanvo::test;

TEST(ReadingSideShots, LanguagePageTilesStartAtTheReadingSide) {
  const std::pair<AppLanguage, QSize> runs[] = {{AppLanguage::urdu, {800, 600}}, {AppLanguage::romanUrdu, {1280, 800}}};
  for (const auto& [language, size] : runs) {
    Fixture f(true, language);
    auto app = makeApp(f, size);
    app->router().go(routes::language());
    settle();
    const QString name = QString("language-%1-%2x%3").arg(language.code()).arg(size.width()).arg(size.height());
    checkedShot(app.get(), name);
    // Every tile's name starts where the others' do, whatever its own script.
    const bool rtl = language == AppLanguage::urdu;
    for (QLabel* l : app->findChildren<QLabel*>("languageLabel"))
      EXPECT_EQ(zanvo::testing::inkInRightHalf(l), rtl) << name.toStdString() << " " << l->text().toStdString();
  }
}
