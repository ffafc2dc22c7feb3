// The language screen turns the whole window at once and stays open; the current language's
// tile writes nothing.
#include "features/counter/CounterFixture.h"
#include "features/settings/LanguageScreen.h"
#include "i18n/Strings.h"

#include <QLabel>

using namespace zanvo;
using namespace zanvo::features;
using namespace zanvo::test;

namespace {
class LanguageScreenTest : public CounterTest {
protected:
  // Tiles are named by language code, so a test can still find them after the visible texts have
  // changed language.
  void tapTile(const QString& code) {
    auto* tile = find<QWidget>("language_" + code);
    ASSERT_NE(tile, nullptr) << code.toStdString();
    QTest::mouseClick(tile, Qt::LeftButton);
    settle();
  }
  // Collects the texts in the order of the object tree, not by position on the page, so a mirrored
  // layout does not alter the result.
  QStringList tileOrder() const {
    QStringList out;
    for (auto* l : app->findChild<LanguageScreen*>()->findChildren<QLabel*>("languageLine")) out << l->text();
    return out;
  }
};
}  // namespace

TEST_F(LanguageScreenTest, TheCurrentTileWritesNothing) {
  start();
  go("/language");
  tapTile("en");
  // English is already current without a stored choice, so the key must still be missing: even
  // writing the same value back would fail here.
  EXPECT_FALSE(prefs->contains("app_language"));
  EXPECT_EQ(c->read(languageProvider).state(), AppLanguage::english);
  EXPECT_EQ(app->layoutDirection(), Qt::LeftToRight);
}

TEST_F(LanguageScreenTest, UrduTurnsTheWindowRightToLeftAndStaysOpen) {
  start();
  go("/language");
  // Read before the switch, to compare with the list afterwards.
  const QStringList lines = tileOrder();
  tapTile("ur");
  EXPECT_EQ(prefs->getString("app_language"), "ur");
  EXPECT_EQ(app->layoutDirection(), Qt::RightToLeft);
  EXPECT_EQ(app->router().location(), "/language");
  ASSERT_NE(app->findChild<LanguageScreen*>(), nullptr);
  EXPECT_EQ(find<QLabel>("pageTitle")->text(), t().nav.language);
  // Guards the line above: if t() still returned English, the title comparison could pass without
  // any change of language.
  EXPECT_NE(t().nav.language, "Language");
  EXPECT_EQ(tileOrder(), lines);  // same order, same fixed lines
  EXPECT_EQ(lines, (QStringList{"English", "Urdu likhi Latin harf mein", QString::fromUtf8("اردو رسم الخط")}));
}
