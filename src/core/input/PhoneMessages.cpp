// Catalogue messages of the phone rules, read in the current language at each call.
#include "core/input/PkIdentity.h"
#include "i18n/Strings.h"

namespace zanvo {

// The switch names each problem and has no default, so a compiler can warn when a new enumerator
// lacks its message; the last return covers values outside the enum.
QString phoneProblemMessage(PhoneProblem problem) {
  const auto& ui = t().ui;
  switch (problem) {
    case PhoneProblem::required: return ui.phoneRequired;
    case PhoneProblem::not11Digits: return ui.phone11;
    case PhoneProblem::notStarting03: return ui.phoneStarts03;
    case PhoneProblem::notPakistani: return ui.phoneNotPk;
    case PhoneProblem::notReal: return ui.phoneReal;
  }
  return ui.phone11;
}

// Takes mobile numbers only: "042-1234567" gets a message here, while customerPhoneError accepts
// it as a landline.
std::optional<QString> pkMobileError(const QString& text) {
  if (auto problem = pkMobileProblem(text)) return phoneProblemMessage(*problem);
  return std::nullopt;
}

std::optional<QString> customerPhoneError(const QString& text) {
  if (auto problem = customerPhoneProblem(text)) return phoneProblemMessage(*problem);
  return std::nullopt;
}

}  // namespace zanvo
