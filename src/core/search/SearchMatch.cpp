#include "core/search/SearchMatch.h"


namespace zanvo {

namespace {

// Whitespace and the punctuation that separates the parts of a product name.
bool isSeparator(QChar c) {
  switch (c.unicode()) {
    case u'-': case u'/': case u'.': case u',': case u'(': case u')':
      return true;
    default:
      return c.isSpace();
  }
}

}  // namespace

bool searchMatches(const QString& text, const QString& query) {
  const QString q = query.trimmed().toLower();
  if (q.isEmpty()) return true;
  if (text.isNull()) return false;
  const QString lower = text.toLower();
  if (lower.startsWith(q)) return true;
  const QStringView view(lower);
  qsizetype i = 0;
  const qsizetype n = view.size();
  while (i < n) {
    while (i < n && isSeparator(view[i])) ++i;
    qsizetype end = i;
    while (end < n && !isSeparator(view[end])) ++end;
    if (end > i && view.mid(i, end - i).startsWith(q)) return true;
    i = end;
  }
  return false;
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
  return {e + QLatin1Char('%'), QStringLiteral("% ") + e + QLatin1Char('%')};
}

}  // namespace zanvo
