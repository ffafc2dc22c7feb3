#pragma once
// Edit rules for text fields: fixed lists that keep money, whole numbers, names and size
// labels in their allowed shape. A field applies its list to every edit, rule by rule;
// each rule sees the value before the edit and the edited value and returns what the
// field keeps. The widgets side (src/ui/input) attaches these lists to line edits.
#include <QRegularExpression>
#include <QString>
#include <memory>
#include <vector>

namespace zanvo {

// A field's text with its selection; a collapsed selection (start == end) is the cursor.
struct TextEditValue {
  QString text;
  int selectionStart = 0;
  int selectionEnd = 0;

  static TextEditValue withCursorAtEnd(const QString& text) {
    return {text, int(text.size()), int(text.size())};
  }
  bool isCollapsed() const { return selectionStart == selectionEnd; }
  bool operator==(const TextEditValue&) const = default;
};

class InputRule {
public:
  virtual ~InputRule() = default;
  virtual TextEditValue apply(const TextEditValue& before, const TextEditValue& edited) const = 0;
};

using InputRuleList = std::vector<std::shared_ptr<const InputRule>>;

// Runs every rule of the list in order; each rule gets the previous rule's result.
TextEditValue applyInputRules(const InputRuleList& rules, const TextEditValue& before,
                              const TextEditValue& edited);

// Lets an edit through only when the whole edited text matches the pattern; otherwise the
// value before the edit stays, selection included. A pasted text that breaks the pattern
// is refused whole rather than cleaned.
class PatternInputRule : public InputRule {
public:
  explicit PatternInputRule(const QString& pattern);
  TextEditValue apply(const TextEditValue& before, const TextEditValue& edited) const override;

private:
  QRegularExpression pattern_;
};

// Deletes every character the pattern matches (not replaced by anything); the selection
// moves with the text that stays.
class DenyInputRule : public InputRule {
public:
  explicit DenyInputRule(const QString& pattern);
  TextEditValue apply(const TextEditValue& before, const TextEditValue& edited) const override;

private:
  QRegularExpression pattern_;
};

// Limits the text to a number of user-visible characters (a letter with its combining
// marks counts once). Lengthening a text that is already full is refused; a longer paste
// is cut to its first characters.
class LengthLimitInputRule : public InputRule {
public:
  explicit LengthLimitInputRule(int maxCharacters) : max_(maxCharacters) {}
  TextEditValue apply(const TextEditValue& before, const TextEditValue& edited) const override;
  int maxCharacters() const { return max_; }

private:
  int max_;
};

// Number of user-visible characters (grapheme clusters) in a text.
int visibleCharacterCount(const QString& text);

// Amounts of money: up to nine digits, optionally a point and up to two decimals.
const InputRuleList& moneyInputFormatters();
// Whole numbers such as quantities and stock counts: digits only, at most 9.
const InputRuleList& wholeNumberInputFormatters();
// Product names and other single-line names: no line breaks or tabs, at most 80 characters.
const InputRuleList& productNameInputFormatters();
// Size labels: no line breaks or tabs, at most 30 characters.
const InputRuleList& sizeLabelInputFormatters();
// Phone fields: digits, "+", spaces, dashes and brackets, at most 20 characters.
const InputRuleList& phoneInputFormatters();
// CNIC fields: digits and dashes, at most 15 characters (35202-1234567-1).
const InputRuleList& cnicInputFormatters();

}  // namespace zanvo
