/*
 * Checks that a language choice stays in step in three places: the provider's state, the text
 * catalogue that t() reads through LocaleSettings, and the stored "app_language" code. Start-up
 * goes from the stored code through loadInitialLanguage() to an AppLanguage, and that call also
 * switches the catalogue. A later change goes through LanguageNotifier::set(), which moves the
 * catalogue before watchers hear of it. A missing or unrecognised code falls back to Roman Urdu.
 * LocaleSettings is one shared instance, so the tests depend on it being reset around them.
 */
#include "data/settings/LanguageController.h"

#include "i18n/Strings.h"
#include "platform/prefs/Preferences.h"

#include <gtest/gtest.h>

namespace zanvo {
namespace {

// The locale lives in a singleton that outlasts a test, so it is reset on both sides: before, so a
// test starts from a known locale, and after, so later tests don't inherit Urdu or English. The
// preferences are a plain member and start empty for each test.
class LanguageTest : public ::testing::Test {
protected:
  void SetUp() override { LocaleSettings::instance().resetCurrentForTesting(); }
  void TearDown() override { LocaleSettings::instance().resetCurrentForTesting(); }
  InMemoryPreferences prefs;
};

TEST_F(LanguageTest, ValuesAndWhatEachSets) {
  ASSERT_EQ(AppLanguage::values(), (QList<AppLanguage>{AppLanguage::english, AppLanguage::romanUrdu, AppLanguage::urdu}));
  struct Row { AppLanguage lang; const char* code; AppLocale locale; Qt::LayoutDirection dir; const char* font; const char* toolkit; };
  // Roman Urdu is the mixed case: it has a code and a catalogue of its own, but shares
  // left-to-right layout, the Inter font and the toolkit locale "en" with English.
  for (const Row& r : {Row{AppLanguage::english, "en", AppLocale::en, Qt::LeftToRight, "Inter", "en"},
                       Row{AppLanguage::romanUrdu, "ur-Latn", AppLocale::urLatn, Qt::LeftToRight, "Inter", "en"},
                       Row{AppLanguage::urdu, "ur", AppLocale::ur, Qt::RightToLeft, "NastaliqUrdu", "ur"}}) {
    EXPECT_EQ(r.lang.code(), QString::fromLatin1(r.code));
    EXPECT_EQ(r.lang.locale(), r.locale);
    EXPECT_EQ(r.lang.textDirection(), r.dir);
    EXPECT_EQ(r.lang.fontFamily(), QString::fromLatin1(r.font));
    EXPECT_EQ(r.lang.toolkitLocaleName(), QString::fromLatin1(r.toolkit));
    EXPECT_EQ(AppLanguage::fromCode(r.lang.code()), r.lang);
  }
  // fontFamily() answers "Inter" for English, while ownFontFamily() is empty, so callers can tell
  // a shared font from a language's own.
  EXPECT_FALSE(AppLanguage(AppLanguage::english).ownFontFamily().has_value());
  EXPECT_EQ(AppLanguage(AppLanguage::urdu).label(), u"اردو");
}

TEST_F(LanguageTest, UnknownOrMissingCodeMeansRomanUrdu) {
  // Codes are matched exactly, case included: "UR" and "ur-latn" differ from "ur" and "ur-Latn"
  // only in case, yet get the same fallback as an absent code.
  for (const std::optional<QString>& code : {std::optional<QString>(), std::optional<QString>("UR"),
                                             std::optional<QString>("ur-latn"), std::optional<QString>("fr"),
                                             std::optional<QString>("")})
    EXPECT_EQ(AppLanguage::fromCode(code), AppLanguage::romanUrdu) << code.value_or("<none>").toStdString();
}

TEST_F(LanguageTest, NoStoredChoiceStartsInRomanUrduAndStoresNothing) {
  // The call has a side effect beyond its result: it switches the shared catalogue, which is why
  // t() answers in Roman Urdu below.
  const AppLanguage l = loadInitialLanguage(&prefs);
  EXPECT_EQ(l, AppLanguage::romanUrdu);
  EXPECT_EQ(LocaleSettings::instance().currentLocale(), AppLocale::urLatn);
  EXPECT_EQ(t().about.title, u"About / Madad");
  // The fallback isn't written back, so having made no choice stays distinct from having chosen
  // Roman Urdu.
  EXPECT_FALSE(prefs.contains("app_language"));
}

TEST_F(LanguageTest, StoredUrduStartsInUrduRightToLeft) {
  prefs.setString("app_language", "ur");
  const AppLanguage l = loadInitialLanguage(&prefs);
  EXPECT_EQ(l, AppLanguage::urdu);
  EXPECT_EQ(l.textDirection(), Qt::RightToLeft);
  EXPECT_EQ(l.fontFamily(), u"NastaliqUrdu");
  EXPECT_EQ(t().about.title, u"تعارف / مدد");
}

TEST_F(LanguageTest, SettingSwitchesCatalogueThenStateThenStores) {
  state::ProviderContainer container;
  // The notifier is built on this test's preferences, so the write made by set() can be read back
  // below.
  container.overrideWith(languageProvider, std::function<std::unique_ptr<LanguageNotifier>(state::Ref&)>(
                                               [this](state::Ref&) { return std::make_unique<LanguageNotifier>(AppLanguage::romanUrdu, &prefs); }));
  LocaleSettings::instance().setLocale(AppLocale::urLatn);
  QList<QString> seen;  // the title as each watcher sees it
  // The title is read inside the callback, at the moment of the notice. Had the state changed
  // before the catalogue, the Roman Urdu title would be recorded here instead of "About / Help".
  auto sub = container.listen(languageProvider, [&] { seen << t().about.title; });

  container.read(languageProvider).set(AppLanguage::english);
  EXPECT_EQ(container.read(languageProvider).state(), AppLanguage::english);
  EXPECT_EQ(seen, (QList<QString>{"About / Help"}));
  EXPECT_EQ(prefs.getString("app_language"), std::optional<QString>("en"));

  // The next start begins in English.
  LocaleSettings::instance().setLocale(AppLocale::ur);
  // The catalogue was just moved to Urdu, so an English title afterwards can come only from the
  // stored "en".
  EXPECT_EQ(loadInitialLanguage(&prefs), AppLanguage::english);
  EXPECT_EQ(t().about.title, u"About / Help");
}

TEST_F(LanguageTest, ChoosingTheCurrentLanguageDoesNothing) {
  LanguageNotifier n(AppLanguage::urdu, &prefs);
  int changes = 0;
  // The locale is deliberately out of step with the notifier's Urdu. If set() went on despite the
  // equal value, it would move the locale to Urdu, and the checks below would notice.
  LocaleSettings::instance().setLocale(AppLocale::en);
  const int id = LocaleSettings::instance().addListener([&](AppLocale) { ++changes; });
  n.set(AppLanguage::urdu);
  // The callback holds a reference to a local variable, so it has to leave the singleton before
  // this test returns.
  LocaleSettings::instance().removeListener(id);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(LocaleSettings::instance().currentLocale(), AppLocale::en);
  EXPECT_FALSE(prefs.contains("app_language"));
}

TEST_F(LanguageTest, ProviderDefaultsToRomanUrduAndStartUpOverrideWins) {
  {
    state::ProviderContainer container;
    EXPECT_EQ(container.read(languageProvider).state(), AppLanguage::romanUrdu);
  }
  state::ProviderContainer container;
  // The override goes in before the first read of this fresh container, as start-up would do it.
  overrideLanguage(container, AppLanguage::urdu);
  EXPECT_EQ(container.read(languageProvider).state(), AppLanguage::urdu);
}

}  // namespace
}  // namespace zanvo
