#pragma once
// Plain case-insensitive word-prefix matching for lists held in memory, and the LIKE
// patterns with which database queries make the same test.
#include <QString>
#include <QStringList>

namespace zanvo {

// True when the lower-cased text, or one of its parts split at whitespace, "-", "/", ".",
// ",", "(" and ")", starts with the trimmed, lower-cased query. A blank query matches every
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
