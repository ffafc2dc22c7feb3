#pragma once
// A stock write refused before anything was written: its message, already in the user's
// language, is what the screen shows. Nothing is reported for it.
#include "platform/errors/Errors.h"

namespace zanvo {

class StockRefusal : public AppError {
public:
  using AppError::AppError;
  QString kindName() const override { return QStringLiteral("StockRefusal"); }
  QString toString() const override { return message(); }
};

}  // namespace zanvo
