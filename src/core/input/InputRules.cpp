/*
 * Filters text field edits through rule objects that accept, refuse or rewrite a text together
 * with its selection. applyInputRules passes an edit down a list, and the functions at the end
 * supply ready lists, built on first use and then shared. In the lists of two rules the unwanted
 * characters are dropped first, so the length limit counts only what stays. The rules keep no
 * state between edits, so one list can serve several fields.
 */
#include "core/input/InputRules.h"

#include <QTextBoundaryFinder>
#include <algorithm>

namespace zanvo {

namespace {

int clampOffset(int offset, int size) { return std::clamp(offset, 0, size); }

// Offset of the end of the first `count` grapheme clusters of the text.
int offsetAfterGraphemes(const QString& text, int count) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int seen = 0;
  qsizetype pos = 0;
  while (seen < count) {
    pos = finder.toNextBoundary();
    // The finder gives -1 once it is past the end; a text with fewer clusters than asked for is
    // then taken whole.
    if (pos < 0) return int(text.size());
    ++seen;
  }
  return int(pos);
}

}  // namespace

int visibleCharacterCount(const QString& text) {
  if (text.isEmpty()) return 0;
  // The finder starts at offset 0, so each boundary it steps to closes one cluster: "e" followed
  // by a combining accent counts 1.
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int count = 0;
  while (finder.toNextBoundary() >= 0) ++count;
  return count;
}

TextEditValue applyInputRules(const InputRuleList& rules, const TextEditValue& before,
                              const TextEditValue& edited) {
  TextEditValue value = edited;
  // `before` stays the same for the whole list; only the edited value moves on from rule to rule.
  for (const auto& rule : rules) value = rule->apply(before, value);
  return value;
}

// Anchoring at both ends makes hasMatch mean that the whole text fits; without it "12abc" would
// pass on its first two digits.
PatternInputRule::PatternInputRule(const QString& pattern)
    : pattern_(QRegularExpression::anchoredPattern(pattern)) {}

TextEditValue PatternInputRule::apply(const TextEditValue& before, const TextEditValue& edited) const {
  return pattern_.match(edited.text).hasMatch() ? edited : before;
}

DenyInputRule::DenyInputRule(const QString& pattern) : pattern_(pattern) {}

TextEditValue DenyInputRule::apply(const TextEditValue&, const TextEditValue& edited) const {
  const int size = int(edited.text.size());
  const int start = clampOffset(edited.selectionStart, size);
  const int end = clampOffset(edited.selectionEnd, size);
  TextEditValue out;
  out.text.reserve(size);
  // Matches are reported in source offsets, so `start` and `end` stay unchanged for the
  // comparisons and only the copies in `out` move. With "[^0-9]" and the cursor at 4 in "1a2b",
  // the cursor goes to 3, then 2, and the text becomes "12".
  out.selectionStart = start;
  out.selectionEnd = end;
  int kept = 0;  // source offset up to which text was copied
  auto it = pattern_.globalMatch(edited.text);
  while (it.hasNext()) {
    const auto m = it.next();
    const int from = int(m.capturedStart());
    const int to = int(m.capturedEnd());
    if (to == from) continue;
    out.text += QStringView(edited.text).mid(kept, from - kept);
    kept = to;
    // An offset past the removed span moves back by its length; inside it, to its start.
    if (start > from) out.selectionStart -= std::min(to, start) - from;
    if (end > from) out.selectionEnd -= std::min(to, end) - from;
  }
  // Copies the rest after the last removed span, or the whole text when nothing matched.
  out.text += QStringView(edited.text).mid(kept);
  return out;
}

TextEditValue LengthLimitInputRule::apply(const TextEditValue& before, const TextEditValue& edited) const {
  // A limit of zero or less means no limit.
  if (max_ <= 0 || visibleCharacterCount(edited.text) <= max_) return edited;
  // With only a cursor in a full field, the old value stays. If a selection was being replaced,
  // the new text is cut to the limit instead.
  if (visibleCharacterCount(before.text) == max_ && before.isCollapsed()) return before;
  TextEditValue out;
  out.text = edited.text.left(offsetAfterGraphemes(edited.text, max_));
  out.selectionStart = clampOffset(edited.selectionStart, int(out.text.size()));
  out.selectionEnd = clampOffset(edited.selectionEnd, int(out.text.size()));
  return out;
}

namespace {
const QString kLineBreaksAndTabs = QStringLiteral("[\\r\\n\\t]");
}

// Each half-typed amount has to match as well: an empty text and "12." pass, so a field can be
// cleared and "12.5" typed, while "12.345" is refused.
const InputRuleList& moneyInputFormatters() {
  static const InputRuleList rules{std::make_shared<PatternInputRule>(QStringLiteral("\\d{0,9}(\\.\\d{0,2})?"))};
  return rules;
}

const InputRuleList& wholeNumberInputFormatters() {
  static const InputRuleList rules{std::make_shared<DenyInputRule>(QStringLiteral("[^0-9]")),
                                   std::make_shared<LengthLimitInputRule>(9)};
  return rules;
}

const InputRuleList& productNameInputFormatters() {
  static const InputRuleList rules{std::make_shared<DenyInputRule>(kLineBreaksAndTabs),
                                   std::make_shared<LengthLimitInputRule>(80)};
  return rules;
}

const InputRuleList& sizeLabelInputFormatters() {
  static const InputRuleList rules{std::make_shared<DenyInputRule>(kLineBreaksAndTabs),
                                   std::make_shared<LengthLimitInputRule>(30)};
  return rules;
}

const InputRuleList& phoneInputFormatters() {
  static const InputRuleList rules{std::make_shared<DenyInputRule>(QStringLiteral("[^0-9+ ()\\-]")),
                                   std::make_shared<LengthLimitInputRule>(20)};
  return rules;
}

const InputRuleList& cnicInputFormatters() {
  static const InputRuleList rules{std::make_shared<DenyInputRule>(QStringLiteral("[^0-9\\-]")),
                                   std::make_shared<LengthLimitInputRule>(15)};
  return rules;
}

}  // namespace zanvo
