#pragma once
// What a cashier may type into a sale: quantities of pieces and of weighed goods, and the
// amount paid now. Each check gives the sentence to show (current language), or nothing
// when the value is fine. A refused value changes nothing.
#include "core/errors/UserFacingError.h"
#include "platform/errors/Errors.h"

#include <QString>
#include <exception>
#include <optional>

namespace zanvo {

// The most one cart line may hold: pieces of a size, and base units (grams, millilitres or
// units) of a weighed product, the weight keypad's eight digits.
inline constexpr qint64 kMaxLinePieces = 999'999;
inline constexpr qint64 kMaxLineBaseUnits = 99'999'999;

struct ParsedQuantity {
  std::optional<qint64> value;  // set when the text is a usable quantity
  QString error;                // otherwise the sentence to show
  bool ok() const { return value.has_value(); }
};

// A typed quantity: blanks around it are ignored and digits of any script count ("۱۲" is
// 12). Letters, a sign, a decimal point, 0 and values above the limit are refused.
ParsedQuantity parsePieceQuantity(const QString& text);
ParsedQuantity parseWeighedQuantity(const QString& text);

// The same checks for a quantity that is already a number.
std::optional<QString> pieceQuantityProblem(qint64 pieces);
std::optional<QString> weighedQuantityProblem(qint64 baseUnits);

// The amount paid now on a bill of `total`: a number not above the total (compared to the
// paisa). A negative amount is not refused here: the sale counts it as nothing paid.
std::optional<QString> amountPaidProblem(double amountPaid, double total);

// A sale or cart change refused before anything was written, for a reason the user can
// fix. `message()` is the sentence to show; it is not reported as a failure.
class SaleRefusedError : public AppError {
public:
  using AppError::AppError;
  QString kindName() const override { return QStringLiteral("SaleRefusedError"); }
};

// What checkout shows for a refused sale (work not saved, the message as technical text);
// nothing for any other failure, which is reported and worded by describeForUser.
std::optional<UserFacingError> saleRefusalForUser(const std::exception& error);

}  // namespace zanvo
