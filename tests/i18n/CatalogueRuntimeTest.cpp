/*
 * Checks how translated texts are looked up, filled and switched at run time. Keys run through a
 * fall-back chain of flat tables, placeholders are filled with direction marks where an Urdu text
 * needs them, and the typed accessors must agree with the keyed lookup. Tests that read through
 * t() share LocaleSettings::instance(), so they choose a language with setLocale first and use the
 * fixture to undo that choice. Tests that count builds or listener calls make their own
 * LocaleSettings, so the counts start from a known state.
 */
#include "i18n/Strings.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <array>
#include <stdexcept>

namespace zanvo {
namespace {

// The current language is reset on both sides of each test: before, so a choice left by another
// suite does not matter, and after, so a choice made here does not reach the next test.
class CatalogueRuntimeTest : public ::testing::Test {
protected:
  void SetUp() override { LocaleSettings::instance().resetCurrentForTesting(); }
  void TearDown() override { LocaleSettings::instance().resetCurrentForTesting(); }
};

TEST(AppLocaleTest, TagsAndOrder) {
  EXPECT_EQ(languageTag(AppLocale::en), u"en");
  EXPECT_EQ(languageTag(AppLocale::ur), u"ur");
  EXPECT_EQ(languageTag(AppLocale::urLatn), u"ur-Latn");
  // The code drops the script part, so Urdu and Roman Urdu both give "ur"; only the full tag tells
  // them apart.
  EXPECT_EQ(languageCode(AppLocale::urLatn), u"ur");
  EXPECT_EQ(toString(AppLocale::urLatn), u"AppLocale.urLatn");
  EXPECT_EQ(AppLocaleUtils::supportedLocales(), (QList<AppLocale>{AppLocale::en, AppLocale::ur, AppLocale::urLatn}));
  EXPECT_EQ(appLocaleFromTag("ur-Latn"), AppLocale::urLatn);
  // Tags match by exact case, and an unknown one gives no value instead of a default language.
  EXPECT_EQ(appLocaleFromTag("ur-latn"), std::nullopt);
}

// The fall-back chain on small tables where some keys exist only further down the chain.
TEST(LookupChainTest, RomanUrduThenUrduThenEnglish) {
  const FlatEntry enRows[] = {{u"a.only", u"en-only"}, {u"a.both", u"en-both"}, {u"a.all", u"en-all"}};
  const FlatEntry urRows[] = {{u"a.both", u"ur-both"}, {u"a.all", u"ur-all"}};
  const FlatEntry rlRows[] = {{u"a.all", u"rl-all"}};
  // The last number is the row count and must follow the array above when rows are added or
  // removed.
  const FlatTable en{AppLocale::en, enRows, 3}, ur{AppLocale::ur, urRows, 2}, rl{AppLocale::urLatn, rlRows, 1};
  // The order here is the search order and the first table holding the key wins: a.all stands in
  // all three and must come from rl.
  const std::array<const FlatTable*, 3> chain{&rl, &ur, &en};

  struct Case {
    const char16_t* key;
    const char16_t* text;
    AppLocale from;
  };
  // Each key stops one table deeper than the one before. a.both is missing from rl, so ur answers,
  // and from() must report ur and not the table that was asked first.
  for (const Case& c : {Case{u"a.all", u"rl-all", AppLocale::urLatn}, Case{u"a.both", u"ur-both", AppLocale::ur},
                        Case{u"a.only", u"en-only", AppLocale::en}}) {
    // The result is an optional, so the assertion below has to stop the test before a missing
    // entry is dereferenced.
    auto e = lookupChain(chain, QStringView(c.key));
    ASSERT_TRUE(e.has_value()) << QString::fromUtf16(c.key).toStdString();
    EXPECT_EQ(e->text(), QStringView(c.text));
    EXPECT_EQ(e->from(), c.from);
  }
  EXPECT_FALSE(lookupChain(chain, u"a.none").has_value());
  EXPECT_FALSE(lookupChain(chain, u"A.ALL").has_value());  // case matters
}

// Only a right-to-left text that a left-to-right value would open gets the right-to-left mark.
// (The values are isolated as well; FillTemplateIsolateTest shows that part.)
TEST(FillTemplateTest, ARightToLeftTextOpenedByALatinValueKeepsItsDirection) {
  // These characters are invisible in output: right-to-left mark, left-to-right isolate and pop
  // directional isolate. Naming them keeps the expected strings readable.
  const QString rlm(QChar(0x200F)), lri(QChar(0x2066)), pdi(QChar(0x2069));
  struct Case {
    const char16_t* pattern;
    QString value;
    QString want;
  };
  // The mark depends on the first strong letter after filling. "zzz" in front of Urdu words would
  // turn the line left to right, so the mark goes first, even before an opening quote. "500" has
  // no strong letter, so the Urdu words decide and only the isolate is added. The last three
  // patterns hold no right-to-left letter and get neither.
  const Case cases[] = {
      {u"{q} نہیں ملا", "zzz", rlm + lri + "zzz" + pdi + QString::fromUtf16(u" نہیں ملا")},
      {u"{q} نہیں ملا", QString::fromUtf16(u"چائے"),
       QString::fromUtf16(u"چائے نہیں ملا")},  // the value is right to left itself
      {u"{q} نہیں ملا", "500",
       lri + "500" + pdi + QString::fromUtf16(u" نہیں ملا")},  // digits are not strong: the words decide
      {u"\"{q}\" نہیں ملا", "zzz", rlm + "\"" + lri + "zzz" + pdi + QString::fromUtf16(u"\" نہیں ملا")},
      {u"تلاش: {q}", "zzz", QString::fromUtf16(u"تلاش: ") + lri + "zzz" + pdi},  // opens with its own words already
      {u"ZanvoPOS {q} نہیں کھول سکا", "zzz",
       rlm + "ZanvoPOS " + lri + "zzz" + pdi + QString::fromUtf16(u" نہیں کھول سکا")},
      {u"{q} not found", "zzz", "zzz not found"},
      {u"{q} nahi mila", "zzz", "zzz nahi mila"},
      {u"{q}", "zzz", "zzz"},  // no words of its own to keep
  };
  for (const Case& c : cases) {
    // Arguments can come as a list of TextArg or as a hash of ready strings; both overloads must
    // give the same result.
    EXPECT_EQ(fillTemplate(QStringView(c.pattern), {{u"q", TextArg(c.value)}}), c.want)
        << QString::fromUtf16(c.pattern).toStdString();
    EXPECT_EQ(fillTemplate(QStringView(c.pattern), QHash<QString, QString>{{"q", c.value}}), c.want);
  }
}

// In an Urdu text a figure, an amount, a unit or a Latin name is isolated left to right so it
// keeps its own order ("5 kg", "-Rs 41.90"), with the sign or mark the text writes right at it;
// Urdu values stay bare, and English and Roman Urdu texts are filled as they are.
TEST(FillTemplateIsolateTest, LatinValuesInAnUrduTextKeepTheirOwnOrder) {
  const QString l(QChar(0x2066)), p(QChar(0x2069));
  const auto u = [](const char16_t* s) { return QString::fromUtf16(s); };
  struct Case {
    const char16_t* pattern;
    QHash<QString, QString> args;
    QString want;
  };
  // The isolate takes in what the pattern writes right at the value: "-{credit}" gives one run
  // "-Rs 41.90", "#{n}" gives "#12" and "{pct}%" gives "12%". Values joined by a slash or by
  // nothing share one run, as in "Rs 250 / kg" and "5kg", while the arrow splits its two amounts
  // into separate runs. An empty value adds no marks, and a value that is already isolated is not
  // wrapped twice.
  const Case cases[] = {
      {u"اسٹاک: {available}", {{"available", "5 kg"}}, u(u"اسٹاک: ") + l + "5 kg" + p},
      {u"اسٹاک: {available}", {{"available", u(u"ختم")}}, u(u"اسٹاک: ختم")},
      {u"ادھار کھاتہ -{credit}، نقد واپس {cash}",
       {{"credit", "Rs 41.90"}, {"cash", "Rs 8"}},
       u(u"ادھار کھاتہ ") + l + "-Rs 41.90" + p + u(u"، نقد واپس ") + l + "Rs 8" + p},
      {u"رسید #{n}", {{"n", "12"}}, u(u"رسید ") + l + "#12" + p},
      {u"پچھلے {span} سے {pct}% زیادہ",
       {{"span", u(u"ہفتے")}, {"pct", "12"}},
       u(u"پچھلے ہفتے سے ") + l + "12%" + p + u(u" زیادہ")},
      {u"ریٹ: {amount} / {unit}", {{"amount", "Rs 250"}, {"unit", "kg"}}, u(u"ریٹ: ") + l + "Rs 250 / kg" + p},
      {u"فی {n}{unit} پیک", {{"n", "5"}, {"unit", "kg"}}, u(u"فی ") + l + "5kg" + p + u(u" پیک")},
      {u"بل: {from} ← {to}",
       {{"from", "Rs 100"}, {"to", "Rs 90"}},
       u(u"بل: ") + l + "Rs 100" + p + u(u" ← ") + l + "Rs 90" + p},  // the arrow stays between
      {u"{name} کا بل", {{"name", "Cola"}}, QChar(0x200F) + l + "Cola" + p + u(u" کا بل")},
      {u"اسٹاک: {available}", {{"available", l + "3 L" + p}}, u(u"اسٹاک: ") + l + "3 L" + p},  // isolated already
      {u"اسٹاک: {available}", {{"available", ""}}, u(u"اسٹاک: ")},
      {u"Udhari account -{credit}, cash back {cash}",
       {{"credit", "Rs 41.90"}, {"cash", "Rs 8"}},
       "Udhari account -Rs 41.90, cash back Rs 8"},
      {u"Udhari khata -{credit}, naqd wapas {cash}",
       {{"credit", "Rs 41.90"}, {"cash", "Rs 8"}},
       "Udhari khata -Rs 41.90, naqd wapas Rs 8"},
      {u"Stock: {available}", {{"available", "5 kg"}}, "Stock: 5 kg"},
  };
  for (const Case& c : cases) {
    const QString pattern = QString::fromUtf16(c.pattern);
    EXPECT_EQ(fillTemplate(pattern, c.args), c.want) << pattern.toStdString();
  }
}

// The typed accessors fill the same way: the Urdu catalogue's own refund line.
TEST_F(CatalogueRuntimeTest, UrduRefundLineKeepsTheMinusWithItsAmount) {
  const QString l(QChar(0x2066)), p(QChar(0x2069));
  LocaleSettings::instance().setLocale(AppLocale::ur);
  // The arguments are named struct members; C++ wants designated initializers in declaration
  // order, so credit stays before cash.
  const QString line = t().sales.refundSplit({.credit = "Rs 41.90", .cash = "Rs 8"});
  // Only the isolated amounts are compared, so the wording around them may change without breaking
  // the test.
  EXPECT_TRUE(line.contains(l + "-Rs 41.90" + p)) << line.toStdString();
  EXPECT_TRUE(line.contains(l + "Rs 8" + p)) << line.toStdString();
  // Both of these texts run left to right already, so the amount keeps its minus without any
  // isolate characters.
  for (AppLocale latin : {AppLocale::en, AppLocale::urLatn}) {
    LocaleSettings::instance().setLocale(latin);
    const QString text = t().sales.refundSplit({.credit = "Rs 41.90", .cash = "Rs 8"});
    EXPECT_TRUE(text.contains("-Rs 41.90")) << text.toStdString();
    EXPECT_FALSE(text.contains(l) || text.contains(p)) << text.toStdString();
  }
}

TEST_F(CatalogueRuntimeTest, KeyedLookupAnswersInTheCataloguesOwnLanguage) {
  LocaleSettings::instance().setLocale(AppLocale::urLatn);
  auto e = t()[u"about.title"];
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->text(), u"About / Madad");
  EXPECT_EQ(e->from(), AppLocale::urLatn);
  // An entry counts as a function only when its text takes arguments; this title has none.
  EXPECT_FALSE(e->isFunction());

  auto f = t()[u"udhari.showingCount"];
  ASSERT_TRUE(f.has_value());
  EXPECT_TRUE(f->isFunction());
  // The names follow their order in the Roman Urdu text, where the total comes first ("85 mein se
  // 20"), not the order of the typed struct.
  EXPECT_EQ(f->argNames(), (QStringList{"total", "shown"}));
  EXPECT_EQ(f->format({{"shown", "20"}, {"total", "85"}}), u"85 mein se 20");
  // A missing argument throws, so a half-filled text never comes back from format.
  EXPECT_THROW(f->format({{"shown", "20"}}), std::invalid_argument);

  for (AppLocale l : AppLocaleUtils::supportedLocales()) {
    LocaleSettings::instance().setLocale(l);
    EXPECT_FALSE(t()[u"about.nothing"].has_value());
    // "about" is only the front part of other keys. A lookup needs the whole key, so a section
    // name finds nothing.
    EXPECT_FALSE(t()[u"about"].has_value());
  }
}

// Typed accessors and the flat tables come from one data file; spot-check keys spread over the
// sections (including the interleaved sub-sections of common and the very last key).
TEST_F(CatalogueRuntimeTest, TypedAccessorsMatchKeyedLookup) {
  for (AppLocale l : AppLocaleUtils::supportedLocales()) {
    LocaleSettings::instance().setLocale(l);
    const Translations& c = t();
    // The list is built anew for each language because its right column reads the typed fields of
    // the catalogue current at that moment. The field is delete_ because delete is a C++ keyword;
    // its key keeps the plain name.
    const std::pair<const char16_t*, QString> cases[] = {
        {u"about.title", c.about.title},
        {u"auth.stillChecking", c.auth.stillChecking},
        {u"common.delete", c.common.delete_},
        {u"common.search.sidebar", c.common.search.sidebar},
        {u"common.retry", c.common.retry},
        {u"common.payment.mixed", c.common.payment.mixed},
        {u"common.seeAll", c.common.seeAll},
        {u"common.syncOverlay.offlineNote", c.common.syncOverlay.offlineNote},
        {u"common.error.reported", c.common.error.reported},
        {u"common.error.signup.phoneTaken", c.common.error.signup.phoneTaken},
        {u"common.error.signup.serverFailed", c.common.error.signup.serverFailed},
        {u"nav.expandSidebar", c.nav.expandSidebar},
        {u"stock.deleteProductBody", c.stock.deleteProductBody},
        {u"ui.addYourStock", c.ui.addYourStock},
        {u"vendors.enterValidSellingPrice", c.vendors.enterValidSellingPrice},
    };
    for (const auto& [key, typed] : cases) {
      auto e = c[QStringView(key)];
      ASSERT_TRUE(e.has_value()) << QString::fromUtf16(key).toStdString();
      EXPECT_EQ(typed, e->text()) << QString::fromUtf16(key).toStdString() << " " << languageTag(l).toStdString();
      // This shows that each language's own table holds the key; a text borrowed through the
      // fall-back chain would report another language.
      EXPECT_EQ(e->from(), l);
    }
  }
}

TEST_F(CatalogueRuntimeTest, TextsKeepSymbolsLineBreaksAndQuotes) {
  LocaleSettings::instance().setLocale(AppLocale::en);
  EXPECT_EQ(t().checkout.shareText({.n = 42, .amount = "Rs 900"}), u"Receipt #42\nTotal: Rs 900");
  EXPECT_EQ(t().stock.deleteProductBody.count(u'\n'), 2);
  EXPECT_EQ(t().about.versionLoading, u"Version…");
  // An empty argument leaves the quotes of the pattern standing around nothing.
  EXPECT_EQ(t().common.search.noResults({.q = ""}), u"Nothing found for \"\"");
  // A number goes in without digit grouping, so 1250 stays "1250"; a caller who wants "Rs 1,250"
  // passes the formatted string, as in the next check.
  EXPECT_EQ(t().checkout.totalAmount({.amount = 1250}), u"Total: 1250");
  EXPECT_EQ(t().checkout.totalAmount({.amount = "Rs 1,250"}), u"Total: Rs 1,250");

  LocaleSettings::instance().setLocale(AppLocale::urLatn);
  EXPECT_EQ(t().checkout.chhootGive({.from = "Rs 1,005", .to = "Rs 1,000"}), u"Chhoot Dein: Rs 1,005 → Rs 1,000");
  EXPECT_EQ(t().sale.hello({.name = "Ali"}), u"Salaam, Ali 👋");
  EXPECT_EQ(t().dashboard.remainingKg({.n = 2.5}), u"2.5 kg bacha");
  // A whole double keeps its ".0", unlike an int, so the argument's type shows in the text.
  EXPECT_EQ(t().dashboard.remainingKg({.n = 2.0}), u"2.0 kg bacha");
  EXPECT_EQ(t().customers.noMatches({.query = ""}), u"\"\" se koi customer nahi mila.");
  // No plural form is chosen by the number; the text itself covers one and many.
  EXPECT_EQ(t().sale.itemCount({.n = 1}), u"1 item(s)");
  EXPECT_EQ(t().common.error.retryInMinutes({.m = 1, .s = 30}), u"1 minute 30 second mein dobara koshish karein");
  EXPECT_EQ(t().sales.printedTimesHint({.n = 2}), u"2× print hua · agli copy DUPLICATE chhapegi");
  // An argument that looks like a placeholder is inserted as it is, never filled again.
  EXPECT_EQ(t().udhari.showingCount({.shown = "{total}", .total = 85}), u"85 mein se {total}");
}

TEST(TextArgTest, PlainTextForms) {
  EXPECT_EQ(TextArg(0).text(), u"0");
  EXPECT_EQ(TextArg(-12).text(), u"-12");
  // This is 2^53 + 1, the first whole number a double cannot hold. Passing it through a double
  // would give ...992.
  EXPECT_EQ(TextArg(qint64(9007199254740993)).text(), u"9007199254740993");
  EXPECT_EQ(TextArg(2.5).text(), u"2.5");
  EXPECT_EQ(TextArg(2.0).text(), u"2.0");
  EXPECT_EQ(TextArg(0.1).text(), u"0.1");
  // A large double is written out in full, with neither an exponent nor grouping.
  EXPECT_EQ(TextArg(1234567.0).text(), u"1234567.0");
  EXPECT_EQ(TextArg(true).text(), u"true");
  // C++ converts a char pointer to bool more readily than to a class type, so this check guards
  // against a literal coming out as "true".
  EXPECT_EQ(TextArg("Rs 1,250").text(), u"Rs 1,250");
  // Qt treats null and empty strings as equal, so this only checks that nothing is shown.
  EXPECT_EQ(TextArg(QString()).text(), u"");
}

TEST_F(CatalogueRuntimeTest, EachCatalogueIsBuiltOnceAndKept) {
  LocaleSettings settings;  // a fresh registry: English only
  EXPECT_EQ(settings.buildCount(), 1);
  // Asking for a catalogue only looks it up: the result is null and the build count below is still
  // 1.
  EXPECT_EQ(settings.catalogue(AppLocale::ur), nullptr);
  EXPECT_EQ(&settings.translations(), settings.catalogue(AppLocale::en));

  settings.setLocale(AppLocale::en);
  EXPECT_EQ(settings.buildCount(), 1);  // English is never built again

  settings.setLocale(AppLocale::urLatn);
  // The address is kept so that the last check can tell the same object from an equal one built
  // again.
  const Translations* roman = &settings.translations();
  EXPECT_EQ(roman->locale(), AppLocale::urLatn);
  EXPECT_EQ(settings.buildCount(), 2);
  EXPECT_EQ(settings.catalogue(AppLocale::ur), nullptr);  // a language never chosen is never built

  settings.setLocale(AppLocale::en);
  settings.setLocale(AppLocale::urLatn);
  settings.setLocale(AppLocale::urLatn);
  // The two builds are English and Roman Urdu; going back and forth and repeating a choice add
  // none.
  EXPECT_EQ(settings.buildCount(), 2);
  EXPECT_EQ(&settings.translations(), roman);
}

TEST_F(CatalogueRuntimeTest, ListenersHearOnlyRealChanges) {
  LocaleSettings settings;
  // The Qt signal and the listeners are separate ways to hear of a change, so both are counted.
  QSignalSpy spy(&settings, &LocaleSettings::localeChanged);
  QList<AppLocale> heard;
  const int id = settings.addListener([&](AppLocale l) {
    heard << l;
    // The new catalogue is already current when listeners run.
    EXPECT_EQ(settings.translations().locale(), l);
  });

  EXPECT_EQ(settings.setLocale(AppLocale::ur), AppLocale::ur);
  // Choosing the current language again is silent: three calls so far make two changes.
  settings.setLocale(AppLocale::ur);
  settings.setLocale(AppLocale::en);
  EXPECT_EQ(heard, (QList<AppLocale>{AppLocale::ur, AppLocale::en}));
  EXPECT_EQ(spy.count(), 2);

  settings.removeListener(id);
  settings.setLocale(AppLocale::urLatn);
  EXPECT_EQ(heard.size(), 2);
  // The signal still fires for the third change, so removing the listener silences that listener
  // alone.
  EXPECT_EQ(spy.count(), 3);
}

// A new registry answers in English while its current locale is still empty. The first explicit
// choice of English therefore changes the locale, though not the texts, and listeners must hear
// it.
TEST_F(CatalogueRuntimeTest, FirstSwitchToEnglishStillCountsAsAChange) {
  LocaleSettings settings;
  int calls = 0;
  settings.addListener([&](AppLocale) { ++calls; });
  settings.setLocale(AppLocale::en);  // undefined -> en
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(settings.currentLocale(), AppLocale::en);
}

}  // namespace
}  // namespace zanvo

namespace zanvo {
namespace {

// A text that names a button names it as the button reads, in every language.
TEST_F(CatalogueRuntimeTest, TheMorningRatesNoticeNamesTheButtonThatIsThere) {
  for (AppLocale l : AppLocaleUtils::supportedLocales()) {
    LocaleSettings::instance().setLocale(l);
    const QString notice = t().stock.morningRatesNotice;
    const qsizetype open = notice.indexOf(u'"');
    const qsizetype close = notice.indexOf(u'"', open + 1);
    // Without a pair of quotes the positions are unusable, so the test stops before cutting. In a
    // text like: Tap "Save" now, open is 4 and close is 9, and mid(5, 4) gives Save.
    ASSERT_TRUE(open >= 0 && close > open) << notice.toStdString();
    const QString named = notice.mid(open + 1, close - open - 1);
    // The notice may name just the opening words of the button, so its label can go on after them.
    EXPECT_TRUE(QString(t().morningRates.saveAll).startsWith(named))
        << notice.toStdString() << " / " << QString(t().morningRates.saveAll).toStdString();
  }
}

// The printer texts that send the user to the rescan button name it as its tip reads in the
// user's language, not by its English name.
TEST_F(CatalogueRuntimeTest, PrinterTextsNameTheRescanButtonInTheirOwnLanguage) {
  for (AppLocale l : AppLocaleUtils::supportedLocales()) {
    LocaleSettings::instance().setLocale(l);
    // The label is read after the switch, so it comes from the same catalogue as the two texts
    // that must contain it.
    const QString label = t().ui.rescan;
    for (const QString& text :
         {QString(t().settings.noPrintersFound), QString(t().printing.portGone({.port = "COM3"}))})
      EXPECT_TRUE(text.contains(label)) << toString(l).toStdString() << ": " << text.toStdString() << " / "
                                        << label.toStdString();
  }
}

}  // namespace
}  // namespace zanvo
