/*
 * Ranks a candidate against a typed query by trying exact tests first and edit distance last, each
 * stage giving a worse score than the one before. Query and candidate must be in the same normal
 * form, because the comparisons are plain character by character. The distance routine keeps its
 * rows per thread and reuses their storage between calls.
 */
#include "core/search/FuzzySearch.h"

#include <vector>

namespace zanvo {

namespace {

bool isVowelOrSpace(QChar c) {
  switch (c.unicode()) {
    case u'a': case u'e': case u'i': case u'o': case u'u': case u'y': case u' ':
      return true;
    default:
      return false;
  }
}

// True when the skeleton of `text` starts with `skeleton` (computed on the fly).
bool skeletonStartsWith(QStringView text, QStringView skeleton) {
  // k counts the skeleton characters matched so far; vowels and spaces in the text are stepped
  // over without moving it.
  qsizetype k = 0;
  for (QChar c : text) {
    if (k == skeleton.size()) return true;
    if (isVowelOrSpace(c)) continue;
    if (c != skeleton[k]) return false;
    ++k;
  }
  return k == skeleton.size();
}

QString skeletonOf(QStringView text) {
  QString out;
  out.reserve(text.size());
  for (QChar c : text)
    if (!isVowelOrSpace(c)) out += c;
  return out;
}

// Calls fn on each word (part between single spaces) of a normalised text until it returns true.
template <class Fn>
bool anyWord(QStringView t, Fn fn) {
  qsizetype start = 0;
  while (start <= t.size()) {
    qsizetype end = t.indexOf(u' ', start);
    if (end < 0) end = t.size();
    if (fn(t.mid(start, end - start))) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

QString fuzzyNormalize(const QString& text) {
  bool ascii = true;
  for (QChar c : text)
    if (c.unicode() >= 0x80) { ascii = false; break; }
  QString lowered;
  if (ascii) {
    lowered.resize(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
      const char16_t u = text[i].unicode();
      lowered[i] = QChar(u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u);
    }
  }
  const QString lower = ascii ? lowered : text.toLower();
  QString out;
  out.reserve(lower.size());
  QChar last;
  bool haveLast = false;
  for (QChar c : lower) {
    const char16_t u = c.unicode();
    const bool keep = (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u' ';
    // Dropped characters leave `last` alone, so "cof-fee" becomes "cofe" just as "coffee" does.
    if (!keep) continue;
    if (u != u' ' && haveLast && c == last) continue;  // collapse runs of a repeated character
    // Runs of spaces become one; a space never starts the text.
    if (u == u' ' && (out.isEmpty() || out.back() == QLatin1Char(' '))) {
      last = c;
      haveLast = true;
      continue;
    }
    out += c;
    last = c;
    haveLast = true;
  }
  // One chop is enough, since runs of spaces are already reduced to one.
  if (out.endsWith(QLatin1Char(' '))) out.chop(1);
  return out;
}

int boundedOsaDistance(QStringView a, QStringView b, int bound) {
  const int n = int(a.size());
  const int m = int(b.size());
  // Each insertion or deletion changes the length by one, so the distance is at least the
  // difference in length.
  if (std::abs(n - m) > bound) return bound + 1;
  if (n == 0) return m;
  if (m == 0) return n;
  // Three rows: the one before the previous is needed for the swap of neighbours.
  thread_local std::vector<int> prev2, prev, cur;
  prev2.assign(size_t(m) + 1, 0);
  prev.assign(size_t(m) + 1, 0);
  cur.assign(size_t(m) + 1, 0);
  for (int j = 0; j <= m; ++j) prev[size_t(j)] = j;
  for (int i = 1; i <= n; ++i) {
    cur[0] = i;
    int rowMin = cur[0];
    for (int j = 1; j <= m; ++j) {
      const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
      int v = std::min({prev[size_t(j)] + 1, cur[size_t(j) - 1] + 1, prev[size_t(j) - 1] + cost});
      // Swapped neighbours cost one edit: "ab" against "ba" is 1, where two replacements would
      // make 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        v = std::min(v, prev2[size_t(j) - 2] + 1);
      cur[size_t(j)] = v;
      rowMin = std::min(rowMin, v);
    }
    // No later row can return within the bound, even through a swap: a cell low enough for that
    // would already have put a value within the bound in this row.
    if (rowMin > bound) return bound + 1;
    // Rotates the rows: the finished one ends up in prev, which is why the result is read from
    // there, and the oldest becomes cur to be overwritten.
    std::swap(prev2, prev);
    std::swap(prev, cur);
  }
  return std::min(prev[size_t(m)], bound + 1);
}

// The other two members are computed from q_, so it must stay declared first. Queries of up to 7
// characters allow one edit, 8 to 11 allow two.
FuzzyQuery::FuzzyQuery(const QString& query)
    : q_(fuzzyNormalize(query)), skeleton_(skeletonOf(q_)), allowed_(std::max(1, int(q_.size()) / 4)) {}

std::optional<int> FuzzyQuery::score(const QString& candidate) const {
  if (q_.isEmpty()) return 0;
  return scoreNormalized(fuzzyNormalize(candidate));
}

std::optional<int> FuzzyQuery::scoreNormalized(const QString& t) const {
  if (q_.isEmpty()) return 0;
  if (t.isEmpty()) return std::nullopt;
  if (t.startsWith(q_)) return 0;
  const QStringView q(q_);
  if (anyWord(t, [&](QStringView w) { return w.startsWith(q); })) return 1;
  if (t.contains(q_)) return 2;
  // An empty skeleton, as of "aa", would match every text, and a single consonant nearly as many.
  if (skeleton_.size() >= 2) {
    const QStringView sq(skeleton_);
    if (skeletonStartsWith(t, sq)) return 3;
    if (anyWord(t, [&](QStringView w) { return skeletonStartsWith(w, sq); })) return 3;
  }
  // With one edit allowed, a two-letter query would match any word that shares its first letter.
  if (q_.size() < 3) return std::nullopt;

  int best = allowed_ + 1;
  // The cut to the query's length lets "biskuit" find "biscuit family" at distance 1, score 5. The
  // whole text or word is needed for a missing letter: "bicuit" is 2 edits from "biscui" but 1
  // from "biscuit".
  auto consider = [&](QStringView c) {
    best = std::min(best, boundedOsaDistance(q, c.left(q.size()), allowed_));
    if (best == 0) return true;
    best = std::min(best, boundedOsaDistance(q, c, allowed_));
    return best == 0;
  };
  if (!consider(t)) anyWord(t, consider);
  if (best <= allowed_) return 4 + best;
  return std::nullopt;
}

std::optional<int> fuzzyScore(const QString& query, const QString& candidate) {
  return FuzzyQuery(query).score(candidate);
}

}  // namespace zanvo
