/*
 * Matches texts in memory by prefix or word prefix, and builds LIKE patterns for database
 * searches. Both routes trim and lower-case the query; the patterns also make its own wildcards
 * literal.
 */
#include "core/search/SearchMatch.h"

namespace zanvo {

bool searchMatches(const QString& text, const QString& query) {
  const QString q = query.trimmed().toLower();
  if (q.isEmpty()) return true;
  if (text.isNull()) return false;
  const QString lower = text.toLower();
  // Tested apart from the words because a query may hold separators: "(n" starts "(new) soap", but
  // no word there begins with a bracket.
  if (lower.startsWith(q)) return true;
  const QStringView view(lower);
  return forEachSearchWord(view,
                           [&](qsizetype start, qsizetype length) { return view.sliced(start, length).startsWith(q); });
}

bool searchMatchesAny(const QStringList& texts, const QString& query) {
  if (query.trimmed().isEmpty()) return true;
  for (const QString& text : texts)
    if (searchMatches(text, query)) return true;
  return false;
}

QString escapeLike(const QString& query) {
  QString e = query.trimmed().toLower();
  // Backslashes first, so the escapes added below are not doubled.
  e.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
  e.replace(QLatin1Char('%'), QLatin1String("\\%"));
  e.replace(QLatin1Char('_'), QLatin1String("\\_"));
  return e;
}

QString prefixLike(const QString& query) { return escapeLike(query) + QLatin1Char('%'); }

QStringList wordPrefixLikes(const QString& query) {
  const QString e = escapeLike(query);
  // A later word must follow a space here, whereas searchMatches also starts words after "-" or
  // "(".
  return {e + QLatin1Char('%'), QStringLiteral("% ") + e + QLatin1Char('%')};
}

}  // namespace zanvo
