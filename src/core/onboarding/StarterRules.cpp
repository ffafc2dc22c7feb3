/*
 * Works out what a starter-product picker shows for a search and how ticks change. Templates are
 * ticked by id in a QSet the caller owns, while own products carry their state in chosen.
 * starterView produces indexes into both lists, and the select, unselect and group functions act
 * through them, so a view is valid only for the very lists it was built from. After
 * mergeOwnProduct has added an entry, the view must be built again before it is used.
 */
#include "core/onboarding/StarterRules.h"

#include "core/format/Format.h"
#include "core/search/FuzzySearch.h"

#include <QHash>

namespace zanvo::onboarding {

StarterView starterView(const std::vector<GlobalProductTemplate>& templates, const std::vector<CustomProduct>& own,
                        const QString& search) {
  StarterView v;
  v.query = search.trimmed();
  v.searching = !v.query.isEmpty();
  if (v.searching) {
    // The filter runs over indexes instead of products, so its result can go straight into the
    // view and still point into the full list.
    std::vector<int> all(templates.size());
    for (int i = 0; i < int(all.size()); ++i) all[size_t(i)] = i;
    v.templates = fuzzyFilter(all, v.query, [&](int i) { return templates[size_t(i)].displayTitle(); });
    std::vector<int> mine(own.size());
    for (int i = 0; i < int(mine.size()); ++i) mine[size_t(i)] = i;
    v.own = fuzzyFilter(mine, v.query, [&](int i) { return own[size_t(i)].name; });
  } else {
    for (int i = 0; i < int(templates.size()); ++i) v.templates.push_back(i);
    for (int i = 0; i < int(own.size()); ++i) v.own.push_back(i);
  }
  // Maps a category to its position in v.groups. A position stays right when push_back moves the
  // groups in memory, where a pointer would not. Categories Tea, Rice, Tea give Tea {0, 2} and
  // Rice {1}; during a search the category of the best match comes first.
  QHash<QString, int> groupOf;
  for (int i : v.templates) {
    const QString& c = templates[size_t(i)].categoryName;
    auto it = groupOf.find(c);
    if (it == groupOf.end()) {
      it = groupOf.insert(c, int(v.groups.size()));
      v.groups.push_back({c, {}});
    }
    v.groups[size_t(*it)].templates.push_back(i);
  }
  return v;
}

// Being weighed decides before the variants do: a weighed template never shows a number of sizes.
// A missing unit reads as "kg".
QString templateSubtitle(const GlobalProductTemplate& t) {
  const QString unit = t.weighedUnit.value_or(QStringLiteral("kg"));
  if (t.isWeighed) {
    if (t.defaultRatePerUnit) return formatPkr(*t.defaultRatePerUnit) + QStringLiteral(" per ") + unit;
    return QStringLiteral("Sold by ") + unit;
  }
  if (t.variants.empty()) return QStringLiteral("You set the price");
  const int n = int(t.variants.size());
  return QString::number(n) + (n == 1 ? QStringLiteral(" size") : QStringLiteral(" sizes"));
}

// Counts the whole selection, including ticked products the current search hides, so the number
// does not change while the user types.
int chosenCount(const QSet<QString>& ticked, const std::vector<CustomProduct>& own) {
  int n = int(ticked.size());
  for (const auto& p : own)
    if (p.chosen) ++n;
  return n;
}

QString continueLabel(int chosen) {
  if (chosen == 0) return QStringLiteral("Continue without products");
  return QStringLiteral("Add %1 product%2").arg(chosen).arg(chosen == 1 ? "" : "s");
}

QString selectedCountLine(int chosen, int total) { return QStringLiteral("%1 of %2 selected").arg(chosen).arg(total); }

// One shown entry not yet selected is enough. With a mixed selection this and canUnselectShown are
// both true.
bool canSelectShown(const StarterView& v, const std::vector<GlobalProductTemplate>& templates,
                    const QSet<QString>& ticked, const std::vector<CustomProduct>& own) {
  if (v.empty()) return false;
  for (int i : v.templates)
    if (!ticked.contains(templates[size_t(i)].id)) return true;
  for (int i : v.own)
    if (!own[size_t(i)].chosen) return true;
  return false;
}

bool canUnselectShown(const StarterView& v, const std::vector<GlobalProductTemplate>& templates,
                      const QSet<QString>& ticked, const std::vector<CustomProduct>& own) {
  for (int i : v.templates)
    if (ticked.contains(templates[size_t(i)].id)) return true;
  for (int i : v.own)
    if (own[size_t(i)].chosen) return true;
  return false;
}

// Touches the shown entries alone: what a search hides keeps its state, so selecting all matches
// adds to an earlier selection.
void setShown(const StarterView& v, bool on, const std::vector<GlobalProductTemplate>& templates,
              QSet<QString>& ticked, std::vector<CustomProduct>& own) {
  for (int i : v.templates) {
    if (on) ticked.insert(templates[size_t(i)].id);
    else ticked.remove(templates[size_t(i)].id);
  }
  for (int i : v.own) own[size_t(i)].chosen = on;
}

// A group without templates would count as all ticked; starterView makes none, since it creates a
// group just before putting its first template in.
bool groupAllTicked(const TemplateGroup& g, const std::vector<GlobalProductTemplate>& templates,
                    const QSet<QString>& ticked) {
  for (int i : g.templates)
    if (!ticked.contains(templates[size_t(i)].id)) return false;
  return true;
}

void toggleGroup(const TemplateGroup& g, const std::vector<GlobalProductTemplate>& templates, QSet<QString>& ticked) {
  // Decided once before the loop, because the loop changes ticked: asked again after the first
  // removal, the group would no longer be full and the next template would be ticked again. A
  // partly ticked group is filled first, and a second press clears it.
  const bool untick = groupAllTicked(g, templates, ticked);
  for (int i : g.templates) {
    if (untick) ticked.remove(templates[size_t(i)].id);
    else ticked.insert(templates[size_t(i)].id);
  }
}

// The set has no order of its own, so the list provides it. Ids absent from the list drop out, and
// an id occurring twice is returned once.
QStringList tickedInListOrder(const std::vector<GlobalProductTemplate>& templates, const QSet<QString>& ticked) {
  QStringList ids;
  for (const auto& t : templates)
    if (ticked.contains(t.id) && !ids.contains(t.id)) ids << t.id;
  return ids;
}

QStringList templateCategoryNames(const std::vector<GlobalProductTemplate>& templates) {
  QStringList names;
  for (const auto& t : templates)
    if (!names.contains(t.categoryName)) names << t.categoryName;
  return names;
}

MergeOutcome mergeOwnProduct(const std::vector<GlobalProductTemplate>& templates, std::vector<CustomProduct>& own,
                             QSet<QString>& ticked, const CustomProduct& added) {
  // Compares the bare name, not the displayTitle that the search uses.
  const QString key = fuzzyNormalize(added.name);
  // With an empty key the templates are skipped, as every name that also normalises to nothing
  // would count as equal.
  if (!key.isEmpty()) {
    for (int i = 0; i < int(templates.size()); ++i) {
      if (fuzzyNormalize(templates[size_t(i)].name) == key) {
        ticked.insert(templates[size_t(i)].id);
        return {MergeOutcome::tickedTemplate, i};
      }
    }
  }
  const QString trimmed = added.name.trimmed();
  for (int i = 0; i < int(own.size()); ++i) {
    const bool same = key.isEmpty() ? own[size_t(i)].name.trimmed() == trimmed : fuzzyNormalize(own[size_t(i)].name) == key;
    if (same) {
      // The existing entry keeps its price and category; those of added are not taken over.
      own[size_t(i)].chosen = true;
      return {MergeOutcome::choseOwn, i};
    }
  }
  // Going in at the front moves every other own product up by one, so indexes held from before now
  // point at the wrong entry.
  own.insert(own.begin(), added);
  return {MergeOutcome::added, 0};
}

std::optional<QString> ownNameError(const QString& name) {
  if (name.trimmed().size() < 2) return QStringLiteral("Enter the product name");
  return std::nullopt;
}

std::optional<QString> ownPriceError(const QString& price) {
  bool ok = false;
  const double v = price.trimmed().toDouble(&ok);
  if (!ok || v < 0) return QStringLiteral("Enter a valid price");
  if (v > 10'000'000) return QStringLiteral("That price is too high");
  return std::nullopt;
}

}  // namespace zanvo::onboarding
