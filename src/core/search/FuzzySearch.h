#pragma once
// Spelling-tolerant ranking of choices against a typed query: a prefix, a word from the
// middle, the consonants only or a word with one typing mistake all find the same item.
#include <QString>
#include <QStringList>
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace zanvo {

// Lower-case, only a-z, 0-9 and spaces kept, runs of one repeated character collapsed
// (coffee -> cofe), spaces collapsed and trimmed.
QString fuzzyNormalize(const QString& text);

// A query prepared once for scoring many candidates.
class FuzzyQuery {
public:
  explicit FuzzyQuery(const QString& query);

  // Score of one candidate (lower is better): 0 prefix, 1 word prefix, 2 contained,
  // 3 consonant skeleton, 4 + edit distance for a near miss; none when it does not match.
  std::optional<int> score(const QString& candidate) const;
  // The same, for a candidate already in normal form.
  std::optional<int> scoreNormalized(const QString& normalizedCandidate) const;

  const QString& normalized() const { return q_; }

private:
  QString q_;
  QString skeleton_;
  int allowed_ = 1;
};

std::optional<int> fuzzyScore(const QString& query, const QString& candidate);

// The optimal string alignment distance (insert, delete, replace, swap of neighbours)
// between a and b, or bound + 1 as soon as it is known to exceed the bound.
int boundedOsaDistance(QStringView a, QStringView b, int bound);

// The items that match the query, best first; equal scores keep their given order.
template <class Container, class TextOf>
Container fuzzyFilter(const Container& items, const QString& query, TextOf textOf) {
  const FuzzyQuery fq(query);
  std::vector<std::pair<int, qsizetype>> hits;  // (score, position)
  qsizetype position = 0;
  for (const auto& item : items) {
    if (auto s = fq.score(textOf(item))) hits.emplace_back(*s, position);
    ++position;
  }
  std::sort(hits.begin(), hits.end());  // ties broken by position
  std::vector<const typename Container::value_type*> byPosition;
  byPosition.reserve(size_t(position));
  for (const auto& item : items) byPosition.push_back(&item);
  Container out;
  out.reserve(decltype(out.size())(hits.size()));
  for (const auto& hit : hits) out.push_back(*byPosition[size_t(hit.second)]);
  return out;
}

}  // namespace zanvo
