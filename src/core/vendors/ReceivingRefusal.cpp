/*
 * Turns a failed receiving write into the error shown to the user, so that a refusal keeps its own
 * sentence.
 */
#include "core/vendors/ReceivingRefusal.h"

namespace zanvo {

std::optional<UserFacingError> receivingRefusalForUser(const std::exception& error) {
  const auto* refused = dynamic_cast<const ReceivingRefusedError*>(&error);
  if (!refused) return std::nullopt;
  return UserFacingError{refused->message(), WorkFate::notSaved, refused->toString(), std::nullopt};
}

UserFacingError describeReceivingFailure(std::exception_ptr error) {
  try {
    // A null pointer and a thrown value outside std::exception both end at the last return.
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    if (auto r = receivingRefusalForUser(e)) return *r;
    return describeForUser(e);
  } catch (...) {
  }
  return describeForUser(error);
}

}  // namespace zanvo
