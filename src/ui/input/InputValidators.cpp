/*
 * Filters the edits of a line edit by comparing each with the state the field had before it.
 * remember() stores text and selection whenever the field signals a change, and validate() passes
 * that state and the edited text to applyInputRules. The attach functions below differ in the rule
 * list and the keyboard hint they set.
 */
#include "ui/input/InputValidators.h"

namespace zanvo {

// The rule list is held by reference, so it must outlive the validator.
InputRulesValidator::InputRulesValidator(const InputRuleList& rules, QLineEdit* field)
    : QValidator(field), rules_(rules), field_(field) {
  remember();
  // The field reports its accepted state after each change; that state is the "before" of
  // the next edit.
  connect(field, &QLineEdit::textChanged, this, &InputRulesValidator::remember);
  // A caret move leaves the text alone but still changes where the next edit starts.
  connect(field, &QLineEdit::cursorPositionChanged, this, &InputRulesValidator::remember);
  connect(field, &QLineEdit::selectionChanged, this, &InputRulesValidator::remember);
}

void InputRulesValidator::remember() {
  if (!field_) return;
  const QString text = field_->text();
  // With 23 selected in 12345 this stores 1 and 3; a bare caret stores its position twice.
  if (field_->hasSelectedText()) {
    const int start = field_->selectionStart();
    before_ = {text, start, start + int(field_->selectedText().size())};
  } else {
    before_ = {text, field_->cursorPosition(), field_->cursorPosition()};
  }
}

QValidator::State InputRulesValidator::validate(QString& input, int& pos) const {
  if (input == before_.text) return Acceptable;
  const TextEditValue edited{input, pos, pos};
  const TextEditValue kept = applyInputRules(rules_, before_, edited);
  // The result is Acceptable or Invalid, never Intermediate. With 12 before, an edit to 12a that
  // the rules turn back to 12 is refused; one they reduce to 123 is accepted with that text and
  // caret.
  if (kept.text == before_.text) return Invalid;  // refused: the field restores its old state
  input = kept.text;
  pos = kept.selectionEnd;
  return Acceptable;
}

InputRulesValidator* attachInputRules(QLineEdit* field, const InputRuleList& rules) {
  auto* validator = new InputRulesValidator(rules, field);
  field->setValidator(validator);
  return validator;
}

InputRulesValidator* attachMoneyInput(QLineEdit* field) {
  field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  return attachInputRules(field, moneyInputFormatters());
}

InputRulesValidator* attachWholeNumberInput(QLineEdit* field) {
  field->setInputMethodHints(Qt::ImhDigitsOnly);
  return attachInputRules(field, wholeNumberInputFormatters());
}

InputRulesValidator* attachProductNameInput(QLineEdit* field) {
  return attachInputRules(field, productNameInputFormatters());
}

InputRulesValidator* attachSizeLabelInput(QLineEdit* field) {
  return attachInputRules(field, sizeLabelInputFormatters());
}

InputRulesValidator* attachPhoneInput(QLineEdit* field) {
  field->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  return attachInputRules(field, phoneInputFormatters());
}

InputRulesValidator* attachCnicInput(QLineEdit* field) {
  field->setInputMethodHints(Qt::ImhPreferNumbers);
  return attachInputRules(field, cnicInputFormatters());
}

}  // namespace zanvo
