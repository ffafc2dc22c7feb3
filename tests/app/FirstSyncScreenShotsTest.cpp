// The first-sync screen in each language at two window sizes: its parts stand one under the
// other, the layout's spacing apart (the icon box once sat over the progress bar where the English note
// wrapped), with the layout check and a screenshot of each.
#include "features/splash/SplashScreens.h"
#include "support/gui/AppFixture.h"
#include "support/gui/CheckedShot.h"

#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace zanvo;
using namespace zanvo::test;

TEST(FirstSyncScreenShots, PartsStandApartInEveryLanguageAndSize) {
  for (AppLanguage language : {AppLanguage::english, AppLanguage::romanUrdu, AppLanguage::urdu}) {
    for (QSize size : {QSize(1280, 800), QSize(800, 600)}) {
      const QString name = QString("first-sync-%1-%2x%3").arg(language.code()).arg(size.width()).arg(size.height());
      SCOPED_TRACE(name.toStdString());
      Fixture f(true, language);
      SyncStatus downloading;
      downloading.connected = true;
      downloading.downloading = true;
      downloading.hasSynced = false;
      f.feed.setStatus(downloading);
      auto app = makeApp(f, size);
      auto* screen = dynamic_cast<features::FirstSyncScreen*>(app->currentView());
      ASSERT_NE(screen, nullptr);
      QTest::qWait(300);  // the note's wrapped height is asked for after the first layout
      checkedShot(app.get(), name);
      // Top to bottom: the icon's box, the bar, the title, the note.
      auto* bar = screen->findChild<QProgressBar*>();
      ASSERT_NE(bar, nullptr);
      QList<QWidget*> parts{bar->parentWidget()->findChild<QFrame*>(QString(), Qt::FindDirectChildrenOnly), bar};
      for (QLabel* l : bar->parentWidget()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) parts << l;
      ASSERT_EQ(parts.size(), 4);
      const int spacing = bar->parentWidget()->layout()->spacing();
      for (qsizetype i = 1; i < parts.size(); ++i) {
        const QRect above = parts[i - 1]->geometry(), below = parts[i]->geometry();
        EXPECT_GE(below.top() - above.bottom() - 1, spacing)
            << parts[i - 1]->metaObject()->className() << " against " << parts[i]->metaObject()->className();
      }
    }
  }
}
