#pragma once
// A receiving or vendor write refused for a reason the user can act on (a size or raw item
// removed meanwhile). `message()` is the sentence to show, in the user's language.
#include "core/errors/UserFacingError.h"
#include "platform/errors/Errors.h"

#include <optional>

namespace zanvo {

class ReceivingRefusedError : public AppError {
public:
  using AppError::AppError;
  QString kindName() const override { return QStringLiteral("ReceivingRefusedError"); }
};

// The refusal as shown (nothing saved); none for any other failure, which describeForUser words.
std::optional<UserFacingError> receivingRefusalForUser(const std::exception& error);
// describeForUser with the refusal's own sentence when it is one.
UserFacingError describeReceivingFailure(std::exception_ptr error);

}  // namespace zanvo
