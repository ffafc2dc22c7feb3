/*
 * Checks two ways of finding items by typed text. The fuzzy one normalises query and candidate,
 * scores how well they fit with lower numbers being better, and sorts a list by that score. The
 * strict one splits text into words and accepts a query only where a word begins, and the same
 * idea is also written as LIKE patterns. Much of it is given as tables, where a case pairs input
 * with the exact result.
 */
#include "core/search/FuzzySearch.h"
#include "core/search/SearchMatch.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zanvo;

namespace {

// Runs of one letter shrink to a single letter, so double letters never count against a typist.
// Characters other than Latin letters, digits and spaces are dropped, and a tab is dropped too
// instead of parting the words.
TEST(FuzzyNormalize, LowersStripsAndCollapses) {
  EXPECT_EQ(fuzzyNormalize("Coffee"), "cofe");
  EXPECT_EQ(fuzzyNormalize("  Book   SHOP! "), "bok shop");
  EXPECT_EQ(fuzzyNormalize("Coca-Cola (1.5L)"), "cocacola 15l");
  EXPECT_EQ(fuzzyNormalize("a-a"), "a");  // the dash goes first, then the run collapses
  EXPECT_EQ(fuzzyNormalize("Tab\there"), "tabhere");
  EXPECT_EQ(fuzzyNormalize(QStringLiteral("چائے")), "");
  EXPECT_EQ(fuzzyNormalize(QStringLiteral("Café au lait")), "caf au lait");
}

// An absent expected value means no match, which is different from 0, the best score.
struct ScoreCase {
  const char* query;
  const char* candidate;
  std::optional<int> expected;
};

class FuzzyScoreTest : public ::testing::TestWithParam<ScoreCase> {};

TEST_P(FuzzyScoreTest, Scores) {
  const auto& c = GetParam();
  EXPECT_EQ(fuzzyScore(QString::fromUtf8(c.query), QString::fromUtf8(c.candidate)), c.expected)
      << c.query << " vs " << c.candidate;
}

// A match at the start scores 0, at the start of a later word 1, and inside a word 2. Equal
// consonants give 3, as "suagr" and "Sugar" both leave s, g, r. A small typing slip beyond that
// gives 5, as in "sugsr".
INSTANTIATE_TEST_SUITE_P(
    Cases, FuzzyScoreTest,
    ::testing::Values(ScoreCase{"", "anything", 0}, ScoreCase{"cof", "", std::nullopt},
                      ScoreCase{"cof", "Coffee", 0}, ScoreCase{"cof", "Black Coffee", 1},
                      ScoreCase{"cof", "Decaf Coffee", 1}, ScoreCase{"ofe", "Coffee", 2},
                      ScoreCase{"brni", "Biryani", 3}, ScoreCase{"suagr", "Sugar", 3},
                      ScoreCase{"chiken", "Chicken Karahi", 5}, ScoreCase{"chikcen", "Chicken", 5},
                      ScoreCase{"sugsr", "Sugar", 5}, ScoreCase{"chcken", "Biryani", std::nullopt},
                      ScoreCase{"zq", "Sugar", std::nullopt},  // too short for the distance rule
                      ScoreCase{"karhai", "Chicken Karahi", 3},  // same consonants as a later word
                      ScoreCase{"bugrer", "Beef Burger", 5},     // swap inside a later word
                      ScoreCase{"basmti rice", "Basmati Rice 5kg", 3},
                      ScoreCase{"xyzxyzxy", "Sugar", std::nullopt},
                      ScoreCase{"چائے", "Tea", 0},               // Urdu query normalises to empty
                      ScoreCase{"tea", "چائے", std::nullopt}));  // Urdu candidate never matches

TEST(BoundedOsaDistance, CountsSwapsAsOneAndStopsPastTheBound) {
  EXPECT_EQ(boundedOsaDistance(u"abcd", u"abdc", 2), 1);
  EXPECT_EQ(boundedOsaDistance(u"abc", u"abc", 1), 0);
  EXPECT_EQ(boundedOsaDistance(u"kitten", u"sitting", 3), 3);
  // The real distance is 3, but the search gives up once it is past the bound. A result of bound +
  // 1 therefore means only "too far" and must not be used as a distance.
  EXPECT_EQ(boundedOsaDistance(u"kitten", u"sitting", 1), 2);        // bound + 1
  EXPECT_EQ(boundedOsaDistance(u"ab", u"abcdef", 1), 2);             // lengths too far apart
  EXPECT_EQ(boundedOsaDistance(u"ca", u"abc", 3), 3);                // OSA, not full Damerau (2)
}

TEST(FuzzyFilter, BestFirstAndTiesKeepGivenOrder) {
  const std::vector<QString> items{"Decaf Coffee", "Tea", "Coffee Beans", "Black Coffee", "Cold Coffee"};
  const auto out = fuzzyFilter(items, "cof", [](const QString& s) { return s; });
  // "Coffee Beans" scores 0 and leads. The three others score 1 and keep the order they were given
  // in, and "Tea" is left out.
  const std::vector<QString> expected{"Coffee Beans", "Decaf Coffee", "Black Coffee", "Cold Coffee"};
  EXPECT_EQ(out, expected);
}

TEST(FuzzyFilter, EmptyOrUrduQueryKeepsEverythingInOrder) {
  struct Item { int id; QString name; };
  const QList<Item> items{{1, "b"}, {2, "a"}, {3, "c"}};
  // The Urdu query normalises to nothing, so it behaves like the empty one: each item scores 0 and
  // the order stays.
  for (const QString& q : {QString(), QStringLiteral("چائے")}) {
    const auto out = fuzzyFilter(items, q, [](const Item& i) { return i.name; });
    ASSERT_EQ(out.size(), 3);
    EXPECT_EQ(out[0].id, 1);
    EXPECT_EQ(out[1].id, 2);
    EXPECT_EQ(out[2].id, 3);
  }
}

struct MatchCase {
  const char* text;  // nullptr: absent
  const char* query;
  bool expected;
};

TEST(SearchMatches, WordPrefixes) {
  // The dot parts words, so "1.5L" becomes "1" and "5L": "5l" is found and "1.5" is not. A query
  // of two words is found from the start of the text, but "apple juice" is not found further in.
  const MatchCase cases[] = {
      {"Coca-Cola (1.5L)", "coca", true}, {"Coca-Cola (1.5L)", "Cola", true},
      {"Coca-Cola (1.5L)", "5l", true},   {"Coca-Cola (1.5L)", "1.5", false},
      {"Red Apple", "red ap", true},      {"Red Apple Juice", "apple juice", false},
      {"Red Apple", "ap", true},          {"Red Apple", "  AP ", true},
      {"Red Apple", "pple", false},       {nullptr, "", true},
      {nullptr, "   ", true},             {nullptr, "a", false},
      {"", "a", false},                   {"Ghee/Oil", "oil", true},
      {"Daal, Masoor", "mas", true},
  };
  for (const auto& c : cases) {
    // A null pointer becomes a null QString, which stands for an absent text and matches only a
    // blank query.
    const QString text = c.text ? QString::fromUtf8(c.text) : QString();
    EXPECT_EQ(searchMatches(text, c.query), c.expected) << (c.text ? c.text : "<absent>") << " / " << c.query;
  }
}

TEST(SearchWords, SplitAtSpacesAndNamePunctuation) {
  const struct {
    const char* text;
    std::vector<const char*> words;
  } cases[] = {
      {"Coca-Cola (1.5L)", {"Coca", "Cola", "1", "5L"}},
      {"  Ghee/Oil,  Daal\tMasoor\n", {"Ghee", "Oil", "Daal", "Masoor"}},
      {"--()..", {}},
      {"", {}},
      {"Surf_Excel+1kg", {"Surf_Excel+1kg"}},
      {"\u0686\u0627\u0626\u06D2\u00A0\u067E\u062A\u06CC", {"\u0686\u0627\u0626\u06D2", "\u067E\u062A\u06CC"}},
  };
  for (const auto& c : cases) {
    const QString text = QString::fromUtf8(c.text);
    QStringList got;
    // This callback returns nothing, so the walk goes through to the end and reports false.
    const bool stopped =
        forEachSearchWord(text, [&](qsizetype start, qsizetype length) { got << text.mid(start, length); });
    QStringList want;
    for (const char* w : c.words) want << QString::fromUtf8(w);
    EXPECT_EQ(got, want) << c.text;
    EXPECT_FALSE(stopped);
  }
}

TEST(SearchWords, WalkEndsAtTheFirstWordThatSaysSo) {
  const QString text = QStringLiteral("red apple juice");
  QStringList seen;
  // A callback that returns true ends the walk, so "juice" is never visited. Start and length
  // refer to the text passed in.
  EXPECT_TRUE(forEachSearchWord(text, [&](qsizetype start, qsizetype length) {
    seen << text.mid(start, length);
    return text.mid(start, length).startsWith(QLatin1String("ap"));
  }));
  EXPECT_EQ(seen, QStringList({"red", "apple"}));
  EXPECT_FALSE(forEachSearchWord(text, [](qsizetype, qsizetype) { return false; }));
}

TEST(SearchMatchesAny, BlankQueryAndLists) {
  // A blank query matches even when there is nothing to search.
  EXPECT_TRUE(searchMatchesAny({}, " "));
  EXPECT_FALSE(searchMatchesAny({}, "a"));
  EXPECT_TRUE(searchMatchesAny({QString(), "Ali Traders"}, "tra"));
  EXPECT_FALSE(searchMatchesAny({QString(), "Ali Traders"}, "xyz"));
}

TEST(LikePatterns, EscapeBackslashFirstThenWildcards) {
  // The text is trimmed, lowered and escaped, and only the last % is a wildcard.
  EXPECT_EQ(prefixLike("50%_off"), "50\\%\\_off%");
  EXPECT_EQ(prefixLike("  A\\B "), "a\\\\b%");
  EXPECT_EQ(prefixLike("\\%"), "\\\\\\%%");  // \ doubled, then % escaped, not \\\\%
  EXPECT_EQ(prefixLike(""), "%");
  // Two patterns are needed: one for a match at the start of the text, the other for a word that
  // follows a space.
  EXPECT_EQ(wordPrefixLikes("a b"), QStringList({"a b%", "% a b%"}));
  EXPECT_EQ(wordPrefixLikes(" Ali_"), QStringList({"ali\\_%", "% ali\\_%"}));
}

}  // namespace
