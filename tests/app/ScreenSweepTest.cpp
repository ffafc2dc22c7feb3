// Every registered screen, alone at the window's size, in the three languages at 1280x800 and
// 800x600, run through the layout check with all its rules. With ZANVO_SCREEN_SWEEP set (to a
// screen name's part to take only those screens, or to 1 for all) each one is also written to
// the build folder's screenshots/sweep/ to be looked at by eye.
#include "features/splash/StartupScreens.h"
#include "platform/errors/Errors.h"
#include "support/gui/AppFixture.h"
#include "support/gui/CheckedShot.h"
#include "support/gui/LayoutCheck.h"
#include "support/gui/UrduFigures.h"
#include "ui/router/Router.h"
#include "ui/screens/ScreenRegistry.h"
#include "ui/shell/AppShell.h"
#include "ui/sync/SyncWidgets.h"
#include "ui/widgets/Overlay.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QDir>
#include <QFontInfo>
#include <QGlyphRun>
#include <QLabel>
#include <QRawFont>
#include <QRegularExpression>
#include <QTest>
#include <QTextLayout>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace zanvo;
using namespace zanvo::test;

namespace {
// Whether the Urdu letters of `text` are drawn by the Nastaliq face, whichever face the font
// names first (an Urdu label names the Latin face first, for its figures).
bool urduLettersInNastaliq(const QFont& font, const QString& text) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  for (const QGlyphRun& run : layout.glyphRuns())
    if (run.rawFont().familyName().contains("Nastaliq", Qt::CaseInsensitive)) return true;
  return false;
}
}  // namespace

TEST(ScreenSweep, EveryScreenInEveryLanguageAndSize) {
  const QString only = qEnvironmentVariable("ZANVO_SCREEN_SWEEP");
  const bool pictures = !only.isEmpty();
  const QString dir = QCoreApplication::applicationDirPath() + "/../screenshots/sweep";
  if (pictures) QDir().mkpath(dir);
  for (const AppLanguage language : {AppLanguage::english, AppLanguage::romanUrdu, AppLanguage::urdu})
    for (QSize size : {QSize(1280, 800), QSize(800, 600)}) {
      Fixture f(true, language);
      auto app = makeApp(f, {1280, 800});
      for (const QString& name : ui::ScreenRegistry::instance().screenNames()) {
        if (pictures && only != "1" && !name.contains(only, Qt::CaseInsensitive)) continue;
        auto screen = showScreenAlone(f, *app, name, size);
        if (!screen) continue;
        // Fades and first values; a picture waits for the last frame of a fade.
        QTest::qWait(pictures ? 300 : 100);
        settle();
        const QString file =
            QString("%1/%2-%3-%4x%5.png").arg(dir, name, language.code()).arg(size.width()).arg(size.height());
        if (pictures) {
          EXPECT_TRUE(screen->grab().save(file)) << file.toStdString();
        }
        const QStringList problems =
            zanvo::testing::layoutProblems(screen.get(), zanvo::testing::LayoutCheckOptions::strict());
        EXPECT_TRUE(problems.isEmpty()) << file.toStdString() << ":\n  " << problems.join("\n  ").toStdString();
        // Figures read in the Latin face on an Urdu screen, beside "Rs" and among Urdu words.
        EXPECT_EQ(zanvo::testing::figuresInTheUrduFace(screen.get()).join(", ").toStdString(), "")
            << file.toStdString();
      }
    }
}

// A snack bar shown on any registered screen, in the three languages at both sizes, never lies
// over a button that stays put (a bottom bar's): screens mark their bottom bars and the bar
// sits above them. Buttons in what scrolls may pass under it.
TEST(ScreenSweepSnack, SnackBarsStayClearOfEveryScreensFixedButtons) {
  for (const AppLanguage language : {AppLanguage::english, AppLanguage::romanUrdu, AppLanguage::urdu})
    for (QSize size : {QSize(1280, 800), QSize(800, 600)}) {
      Fixture f(true, language);
      auto app = makeApp(f, {1280, 800});
      for (const QString& name : ui::ScreenRegistry::instance().screenNames()) {
        auto screen = showScreenAlone(f, *app, name, size);
        if (!screen) continue;
        settle(3);
        ui::SnackBarHost host(screen.get());
        ui::SnackBarHost* before = ui::SnackBarHost::instance();
        ui::SnackBarHost::setInstance(&host);
        host.showMessage(QStringLiteral("Adaigi darj hogayi \u00b7 Rs 500"), ui::SnackKind::success);
        settle(1);
        const QRect bar(host.mapTo(screen.get(), QPoint(0, 0)), host.size());
        QStringList covered;
        for (auto* b : screen->findChildren<QAbstractButton*>()) {
          if (!b->isVisible() || host.isAncestorOf(b)) continue;
          bool scrolls = false;
          for (QWidget* p = b->parentWidget(); p && !scrolls; p = p->parentWidget())
            if (auto* area = qobject_cast<QAbstractScrollArea*>(p->parentWidget()); area && area->viewport() == p)
              scrolls = true;
          if (scrolls) continue;
          if (QRect(b->mapTo(screen.get(), QPoint(0, 0)), b->size()).intersects(bar))
            covered << QString::fromLatin1(b->metaObject()->className()) + "#" + b->objectName();
        }
        ui::SnackBarHost::setInstance(before);
        EXPECT_TRUE(covered.isEmpty()) << name.toStdString() << " " << language.code().toStdString() << " "
                                       << size.width() << "x" << size.height() << ": "
                                       << covered.join(", ").toStdString();
      }
    }
}

// What the sweep cannot reach on a screen alone, shot in Urdu at 800x600 and Roman Urdu at
// 1280x800 with the layout check over each: the shell on a full disk (its chip and banner, the
// More drawer opened by its button) and the start-up screens naming the file and its disk.
TEST(ScreenSweepStates, ShellOnAFullDiskAndStartupScreensWithTheirFile) {
  const std::pair<AppLanguage, QSize> runs[] = {{AppLanguage::urdu, {800, 600}}, {AppLanguage::romanUrdu, {1280, 800}}};
  for (const auto& [language, size] : runs) {
    const QString at = QString("%1-%2x%3").arg(language.code()).arg(size.width()).arg(size.height());
    {
      Fixture f(true, language);
      SyncStatus full = syncedStatus();
      full.downloadError = std::make_shared<SqliteError>("database or disk is full", 13);
      f.feed.setStatus(full);
      auto app = makeApp(f, size);
      settle();
      auto* banner = app->findChild<ui::OfflineBanner*>();
      ASSERT_NE(banner, nullptr);
      EXPECT_TRUE(banner->isVisible()) << at.toStdString();
      checkedShot(app.get(), "shell-disk-full-" + at);
      // The floating menu button of a narrow window lies over no part of the banner's message.
      if (auto* more = app->findChild<QToolButton*>("moreButton"); more && more->isVisible())
        for (QWidget* part : banner->findChildren<QWidget*>())
          if (part->isVisible()) {
            EXPECT_FALSE(QRect(part->mapTo(app.get(), QPoint()), part->size())
                             .intersects(QRect(more->mapTo(app.get(), QPoint()), more->size())))
                << at.toStdString() << " " << part->metaObject()->className();
          }
      if (auto* more = app->findChild<QToolButton*>("moreButton"); more && more->isVisible()) {
        QTest::mouseClick(more, Qt::LeftButton);
        QTest::qWait(300);  // the drawer's slide
        settle();
        checkedShot(app.get(), "shell-disk-full-drawer-" + at);
      }
    }
    LocaleSettings::instance().setLocale(language.locale());
    QApplication::setLayoutDirection(language == AppLanguage::urdu ? Qt::RightToLeft : Qt::LeftToRight);
    features::LocalDbErrorScreen::Details details;
    details.dbPath = "/home/kiryana/.local/share/ZanvoPOS/zanvopos/pos_app.db";
    using V = features::LocalDbErrorScreen::Variant;
    for (const auto& [variant, tag] : {std::pair{V::failed, "failed"}, {V::diskFull, "disk-full"}}) {
      features::LocalDbErrorScreen screen(variant, "unable to open database file", details, [] {});
      screen.resize(size);
      screen.show();
      settle();
      checkedShot(&screen, QString("startup-%1-%2").arg(tag, at));
      // A long Latin path broken into a right-to-left sentence reads in pieces: in Urdu it
      // stands on a line of its own.
      if (language == AppLanguage::urdu) {
        QStringList lines = screen.bodyText().split('\n');
        for (QString& line : lines) line.remove(QChar(0x2066)).remove(QChar(0x2069));
        EXPECT_TRUE(lines.contains(details.dbPath)) << screen.bodyText().toStdString();
      }
      // Urdu in its own face here too, though no theme has set one yet when these show.
      for (QLabel* l : screen.findChildren<QLabel*>())
        if (!l->text().isEmpty() && language == AppLanguage::urdu && l->text().contains(QChar(0x06A9))) {
          EXPECT_TRUE(urduLettersInNastaliq(l->font(), l->text())) << l->text().toStdString();
        }
    }
    LocaleSettings::instance().setLocale(AppLocale::en);
    QApplication::setLayoutDirection(Qt::LeftToRight);
  }
}

// On an Urdu screen every page title is Urdu, also while its record is still loading (a title
// that stands for a name shows the kind of record until the name comes).
TEST(ScreenSweepTexts, UrduPageTitlesHoldNoEnglishWord) {
  Fixture f(true, AppLanguage::urdu);
  auto app = makeApp(f, {1280, 800});
  const QRegularExpression word("[A-Za-z]{2,}");
  for (const QString& name : ui::ScreenRegistry::instance().screenNames()) {
    auto screen = showScreenAlone(f, *app, name, {800, 600});
    if (!screen) continue;
    settle();
    for (QLabel* title : screen->findChildren<QLabel*>("pageTitle"))
      if (title->isVisible()) {
        EXPECT_FALSE(title->text().contains(word)) << name.toStdString() << ": " << title->text().toStdString();
      }
  }
}

// Every screen, loading as it starts, fits a window of 800x600 in every language: nothing in it
// (a skeleton of many rows, say) asks for more height than the window has, which would push
// the window past a small screen's bottom.
TEST(ScreenSweepFit, EveryScreenFitsTheSmallWindowWhileLoading) {
  for (const AppLanguage language : {AppLanguage::english, AppLanguage::romanUrdu, AppLanguage::urdu}) {
    Fixture f(true, language);
    auto app = makeApp(f, {1280, 800});
    for (const QString& name : ui::ScreenRegistry::instance().screenNames()) {
      auto screen = showScreenAlone(f, *app, name, {800, 600});
      if (!screen) continue;
      settle(2);
      EXPECT_LE(screen->minimumSizeHint().height(), 600) << name.toStdString() << " " << language.code().toStdString();
    }
  }
}
