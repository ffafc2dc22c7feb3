#pragma once
// The checks of a manual stock change and the reason text it stores.
#include <QString>
#include <optional>

namespace zanvo {

// The refusal of a stock write without a signed-in user (one language).
inline const char* const kNoActiveSession = "No active session.";

struct AdjustmentRequest {
  std::optional<QString> productId;
  std::optional<QString> sizeId;
  bool productHasSizes = false;  // the chosen product is sold in sizes
  QString quantityText;
  bool writeOff = true;
  std::optional<QString> shopId;
  std::optional<QString> userId;
};

// The first refusal, or none: nothing chosen; a product sold in sizes without a size (its
// change would land on a stock that product never shows); a quantity that is not a whole
// number above 0; no shop or no user.
std::optional<QString> adjustmentRefusal(const AdjustmentRequest& r);
// The signed change: the quantity, negated for a write-off (0 when unreadable).
int adjustmentDelta(const AdjustmentRequest& r);
// "<label>" or "<label> - <notes>" when the trimmed notes are not empty.
QString adjustmentReason(const QString& label, const QString& notes);

}  // namespace zanvo
