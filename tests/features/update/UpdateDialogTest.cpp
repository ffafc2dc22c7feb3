// On a system that cannot start the installer the update dialog downloads nothing: its one
// offer is the browser, and only a trusted address opens.
#include "features/update/UpdateDialog.h"
#include "i18n/LocaleSettings.h"
#include "ui/theme/Theme.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace zanvo;
using namespace zanvo::features;

TEST(UpdateDialog, WithoutAnInstallerTheBrowserIsTheOffer) {
  ASSERT_FALSE(installerLaunchable());  // this build
  ui::applyAppTheme(ui::ThemeMode::light);
  setReleaseStorageHost("releases.example.test");
  QList<QUrl> opened;
  ui::setUrlOpener([&opened](const QUrl& u) {
    opened << u;
    return true;
  });
  const struct {
    QString url;
    int opens;
  } cases[] = {{"https://evil.example.com/storage/v1/object/public/app-releases/zanvopos-setup.exe", 0},
               // A Windows installer is never opened on this build, even from the release store.
               {"https://releases.example.test/storage/v1/object/public/app-releases/zanvopos-setup.exe", 0},
               {"https://releases.example.test/storage/v1/object/public/app-releases/zanvopos-1.1.0.tar.gz", 1}};
  for (const auto& k : cases) {
    opened.clear();
    AppUpdateInfo info;
    info.currentVersion = "1.0.0";
    info.latestVersion = "1.1.0";
    info.url = k.url;
    info.updateAvailable = true;
    UpdateDialog dialog(info);
    dialog.show();
    EXPECT_EQ(dialog.findChild<QPushButton*>("updateNow"), nullptr);
    auto* browser = dialog.findChild<QPushButton*>("updateOpenBrowser");
    ASSERT_NE(browser, nullptr);
    QTest::mouseClick(browser, Qt::LeftButton);
    EXPECT_EQ(opened.size(), k.opens) << k.url.toStdString();
  }
  ui::setUrlOpener({});
  setReleaseStorageHost({});
}

// The offer names both versions in the shop's language.
TEST(UpdateDialog, TheOfferSpeaksTheShopsLanguage) {
  ui::applyAppTheme(ui::ThemeMode::light);
  AppUpdateInfo info;
  info.currentVersion = "1.0.0";
  info.latestVersion = "1.1.0";
  info.url = "https://releases.example.test/zanvopos-1.1.0.tar.gz";
  info.updateAvailable = true;
  const struct {
    AppLocale locale;
    QString text;
  } cases[] = {{AppLocale::ur, QString::fromUtf8("نیا ورژن (\u20661.1.0\u2069) دستیاب ہے۔ آپ کے پاس \u20661.0.0\u2069 ہے۔")},
               {AppLocale::urLatn, "Naya version (1.1.0) dastiyab hai. Aap ke paas 1.0.0 hai."},
               {AppLocale::en, "A new version (1.1.0) is available. You have 1.0.0."}};
  for (const auto& c : cases) {
    LocaleSettings::instance().setLocale(c.locale);
    UpdateDialog dialog(info);
    auto* offer = dialog.findChild<QLabel*>("updateOffer");
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(offer->text(), c.text) << languageCode(c.locale).toStdString();
  }
}
