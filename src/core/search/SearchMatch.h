#pragma once
// Plain case-insensitive word-prefix matching for lists held in memory, and the LIKE
// patterns with which database queries make the same test.
#include <QString>
#include <QStringList>
#include <QStringView>
#include <type_traits>

namespace zanvo {

// What splits a searched text into words: whitespace and the punctuation that separates the
// parts of a product name ("-", "/", ".", ",", "(" and ")"). Inline: the in-memory indexes
// call it for every character they hold.
inline bool isSearchSeparator(QChar c) {
  switch (c.unicode()) {
    case u'-': case u'/': case u'.': case u',': case u'(': case u')':
      return true;
    default:
      return c.isSpace();
  }
}

// Calls `word(start, length)` for each word of `text` in order: each run of characters that
// are not separators. A `word` that returns bool ends the walk by returning true, and the walk
// then returns true; otherwise it returns false.
template <class Word>
bool forEachSearchWord(QStringView text, Word&& word) {
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n) {
    while (i < n && isSearchSeparator(text[i])) ++i;
    qsizetype end = i;
    while (end < n && !isSearchSeparator(text[end])) ++end;
    if (end > i) {
      if constexpr (std::is_same_v<std::invoke_result_t<Word&, qsizetype, qsizetype>, bool>) {
        if (word(i, end - i)) return true;
      } else {
        word(i, end - i);
      }
    }
    i = end;
  }
  return false;
}

// True when the lower-cased text, or one of its words, starts with the trimmed, lower-cased
// query. A blank query matches every
// text (a null one too); otherwise a null text matches nothing. A query holding a space
// therefore matches only from the start of the text.
bool searchMatches(const QString& text, const QString& query);

// True for a blank query (even with no texts); otherwise when searchMatches holds for any text.
bool searchMatchesAny(const QStringList& texts, const QString& query);

// The trimmed, lower-cased query with "\", "%" and "_" escaped by a backslash, for LIKE
// with ESCAPE '\'.
QString escapeLike(const QString& query);

// LIKE pattern of a prefix search: the escaped query followed by "%".
QString prefixLike(const QString& query);

// Exactly two LIKE patterns: the value starts with the query ("q%"), and a later word,
// after a space, starts with it ("% q%"). Callers join them with OR and skip the filter
// for an empty query (whose patterns match every row).
QStringList wordPrefixLikes(const QString& query);

}  // namespace zanvo
