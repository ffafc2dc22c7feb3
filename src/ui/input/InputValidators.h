#pragma once
// Attaches the edit rules of core/input to line edits. The validator sees every edit the
// field makes; it runs the rule list on (value before the edit, edited value), writes back
// what the rules keep and refuses an edit the rules turned back, so the field restores its
// text, cursor and selection as they were.
#include <QLineEdit>
#include <QPointer>
#include <QValidator>

#include "core/input/InputRules.h"

namespace zanvo {

class InputRulesValidator : public QValidator {
  Q_OBJECT
public:
  // The validator becomes a child of the field and follows its text and selection.
  InputRulesValidator(const InputRuleList& rules, QLineEdit* field);

  State validate(QString& input, int& pos) const override;

private:
  void remember();

  const InputRuleList& rules_;
  QPointer<QLineEdit> field_;
  TextEditValue before_;
};

// Installs the rules on the field and returns the validator (owned by the field).
InputRulesValidator* attachInputRules(QLineEdit* field, const InputRuleList& rules);

// The fields of the program, one call each.
InputRulesValidator* attachMoneyInput(QLineEdit* field);        // 0-9 digits, optional 2 decimals
InputRulesValidator* attachWholeNumberInput(QLineEdit* field);  // digits only, at most 9
InputRulesValidator* attachProductNameInput(QLineEdit* field);  // one line, at most 80 characters
InputRulesValidator* attachSizeLabelInput(QLineEdit* field);    // one line, at most 30 characters
InputRulesValidator* attachPhoneInput(QLineEdit* field);        // digits, +, spaces, dashes, brackets
InputRulesValidator* attachCnicInput(QLineEdit* field);         // digits and dashes, at most 15

}  // namespace zanvo
