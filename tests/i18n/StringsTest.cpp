#include "i18n/Strings.h"

#include <gtest/gtest.h>

#include <QSet>

#include <algorithm>

namespace zanvo {
namespace {

// Each test starts with no language chosen, as the program does.
class StringsTest : public ::testing::Test {
protected:
  void SetUp() override { LocaleSettings::instance().resetCurrentForTesting(); }
  void TearDown() override { LocaleSettings::instance().resetCurrentForTesting(); }
};

// The catalogues keep at least the program's original twenty sections, 1,148 keys and 147 texts
// with arguments, and every language holds exactly the same number of each (new screens add
// keys to all three at once).
TEST_F(StringsTest, CataloguesHoldEverySectionKeyAndFunctionInEachLanguage) {
  const FlatTable& english = Translations::flatTable(AppLocale::en);
  for (AppLocale l : AppLocaleUtils::supportedLocales()) {
    const FlatTable& table = Translations::flatTable(l);
    QSet<QString> sections;
    int functions = 0;
    for (const FlatEntry& e : table.all()) {
      sections.insert(QString::fromUtf16(e.key).section(u'.', 0, 0));
      if (!placeholderNames(QStringView(e.text)).isEmpty()) ++functions;
    }
    EXPECT_GE(table.count, 1148u) << languageTag(l).toStdString();
    EXPECT_EQ(table.count, english.count) << languageTag(l).toStdString();
    EXPECT_GE(sections.size(), 20) << languageTag(l).toStdString();
    EXPECT_GE(functions, 147) << languageTag(l).toStdString();
  }
  // Per-section counts of the two biggest and the nested section.
  int stock = 0, common = 0, signup = 0;
  for (const FlatEntry& e : Translations::flatTable(AppLocale::en).all()) {
    const QString key = QString::fromUtf16(e.key);
    stock += key.startsWith(u"stock.");
    common += key.startsWith(u"common.");
    signup += key.startsWith(u"common.error.signup.");
  }
  EXPECT_GE(stock, 155);
  EXPECT_GE(common, 72);
  EXPECT_GE(signup, 8);
}

TEST_F(StringsTest, EnglishBeforeAnySwitchThenEachLanguage) {
  EXPECT_FALSE(LocaleSettings::instance().currentLocale().has_value());
  EXPECT_EQ(t().about.title, u"About / Help");
  EXPECT_EQ(t().locale(), AppLocale::en);

  LocaleSettings::instance().setLocale(AppLocale::urLatn);
  EXPECT_EQ(t().about.title, u"About / Madad");
  LocaleSettings::instance().setLocale(AppLocale::ur);
  EXPECT_EQ(t().about.title, u"تعارف / مدد");
  LocaleSettings::instance().setLocale(AppLocale::en);
  EXPECT_EQ(t().about.title, u"About / Help");
}

TEST_F(StringsTest, ArgumentsArePlacedByNameNotPosition) {
  LocaleSettings::instance().setLocale(AppLocale::en);
  EXPECT_EQ(t().udhari.showingCount({.shown = 20, .total = 85}), u"20 of 85");
  LocaleSettings::instance().setLocale(AppLocale::urLatn);
  EXPECT_EQ(t().udhari.showingCount({.shown = 20, .total = 85}), u"85 mein se 20");
  LocaleSettings::instance().setLocale(AppLocale::ur);
  // Figures in an Urdu text are isolated left to right (see FillTemplateIsolateTest).
  const QString l(QChar(0x2066)), p(QChar(0x2069));
  EXPECT_EQ(t().udhari.showingCount({.shown = 20, .total = 85}), l + "85" + p + QString::fromUtf16(u" میں سے ") + l + "20" + p);
}

// A label lays its paragraph out in the direction of the first strong letter. Every Urdu text
// that has Urdu words, as it stands or filled with Latin values (a searched word, a customer's
// name, "Rs 500"), reads right to left, also when it opens with a Latin word ("ZanvoPOS ...");
// English and Roman Urdu texts stay exactly as they stand.
TEST_F(StringsTest, UrduTextsKeepTheirDirectionWhateverTheValues) {
  int opensWithLatin = 0;
  for (AppLocale l : AppLocaleUtils::supportedLocales()) {
    for (const FlatEntry& e : Translations::flatTable(l).all()) {
      const QStringView pattern(e.text);
      QHash<QString, QString> latin;
      for (const QString& n : placeholderNames(pattern)) latin.insert(n, "Rs 1,250 Ali");
      const QString filled = fillTemplate(pattern, latin);
      const QString key = QString::fromUtf16(e.key);
      const bool urduWords = std::any_of(pattern.begin(), pattern.end(), [](QChar c) {
        return c.direction() == QChar::DirR || c.direction() == QChar::DirAL;
      });
      if (l == AppLocale::ur && urduWords) {
        EXPECT_TRUE(filled.isRightToLeft()) << key.toStdString() << ": " << filled.toStdString();
        opensWithLatin += !pattern.toString().isRightToLeft() || pattern.startsWith(u'{');
      } else {
        EXPECT_FALSE(filled.contains(QChar(0x200F))) << key.toStdString();
      }
    }
  }
  EXPECT_GT(opensWithLatin, 0);  // the case this guards is in the catalogue
}

TEST_F(StringsTest, LeadingAndTrailingSpacesAreKept) {
  const std::pair<AppLocale, QString> cases[] = {
      {AppLocale::en, QStringLiteral(u"  ·  Paid: ")},
      {AppLocale::urLatn, QStringLiteral(u"  ·  Diya: ")},
      {AppLocale::ur, QStringLiteral(u"  ·  دیا: ")},
  };
  for (const auto& [locale, want] : cases) {
    LocaleSettings::instance().setLocale(locale);
    EXPECT_EQ(t().checkout.paidPrefix, want) << languageTag(locale).toStdString();
    EXPECT_TRUE(t().checkout.udhariPrefix.endsWith(u' '));
  }
}

}  // namespace
}  // namespace zanvo
