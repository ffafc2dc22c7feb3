#pragma once
// The starter-products picker as rules: which templates and own products a search shows and
// how they group, what the buttons say and may do, and how a product the owner adds merges
// with what the list already holds.
#include "core/onboarding/OnboardingRecords.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace zanvo::onboarding {

// A product of the owner's own, kept on the screen until Continue writes it.
struct CustomProduct {
  QString name;
  double price = 0;
  std::optional<QString> category{};
  bool chosen = true;
  bool saved = false;
  bool operator==(const CustomProduct&) const = default;
};

struct TemplateGroup {
  QString category;
  std::vector<int> templates;  // indexes into the full template list, in shown order
};

// What the picker shows for a search text (trimmed; blank is no search).
struct StarterView {
  bool searching = false;
  QString query;
  std::vector<int> templates;  // shown templates, best match first while searching
  std::vector<int> own;        // shown own products
  std::vector<TemplateGroup> groups;
  bool empty() const { return templates.empty() && own.empty(); }
};
StarterView starterView(const std::vector<GlobalProductTemplate>& templates, const std::vector<CustomProduct>& own,
                        const QString& search);

// The line under a template's title: its rate per unit, "Sold by" its unit, "You set the
// price", or its number of sizes.
QString templateSubtitle(const GlobalProductTemplate& t);

int chosenCount(const QSet<QString>& ticked, const std::vector<CustomProduct>& own);
// "Add 3 products", "Add 1 product", "Continue without products".
QString continueLabel(int chosen);
// "3 of 10 selected".
QString selectedCountLine(int chosen, int total);

// Whether "Select all/matches" and "Unselect all/matches" may be pressed.
bool canSelectShown(const StarterView& v, const std::vector<GlobalProductTemplate>& templates,
                    const QSet<QString>& ticked, const std::vector<CustomProduct>& own);
bool canUnselectShown(const StarterView& v, const std::vector<GlobalProductTemplate>& templates,
                      const QSet<QString>& ticked, const std::vector<CustomProduct>& own);
// Ticks (or unticks) every shown template and own product.
void setShown(const StarterView& v, bool on, const std::vector<GlobalProductTemplate>& templates,
              QSet<QString>& ticked, std::vector<CustomProduct>& own);
// A category's "All"/"None": true when every shown template of the group is ticked.
bool groupAllTicked(const TemplateGroup& g, const std::vector<GlobalProductTemplate>& templates,
                    const QSet<QString>& ticked);
void toggleGroup(const TemplateGroup& g, const std::vector<GlobalProductTemplate>& templates, QSet<QString>& ticked);

// Ids of the ticked templates in the order of the full list (hidden ones included).
QStringList tickedInListOrder(const std::vector<GlobalProductTemplate>& templates, const QSet<QString>& ticked);
// Category names of the templates, each once, in order of first occurrence.
QStringList templateCategoryNames(const std::vector<GlobalProductTemplate>& templates);

// Merging a product the owner added: a template with the same normalised bare name is
// ticked; else an own product with that key gets chosen; else the product goes on top of the
// own list. A name that normalises to nothing (Urdu script) matches only an own product of the
// same trimmed name, so it is never swallowed by an unrelated entry.
struct MergeOutcome {
  enum Kind { tickedTemplate, choseOwn, added } kind;
  int index;  // the template or own product concerned
};
MergeOutcome mergeOwnProduct(const std::vector<GlobalProductTemplate>& templates, std::vector<CustomProduct>& own,
                             QSet<QString>& ticked, const CustomProduct& added);

// The own-product sheet's field messages (fixed English texts).
std::optional<QString> ownNameError(const QString& name);
std::optional<QString> ownPriceError(const QString& price);

}  // namespace zanvo::onboarding
