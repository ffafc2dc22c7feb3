#pragma once
// The decisions of the refund and exchange sheet, free of widgets: what a tap selects, what
// the chosen amounts add up to, when the refund is full and when the reason will do.
#include "data/auth/Roles.h"
#include "data/saleshistory/SaleDetail.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <optional>
#include <vector>

namespace zanvo::features {

// What the cashier has chosen on the sheet, by sale-line id.
struct RefundChoice {
  QSet<QString> selected;
  QHash<QString, int> quantity;  // pieces coming back (piece lines)
  QHash<QString, int> grams;     // grams coming back (weighed lines)
};

// Every line ticked at its full refundable amount (the sheet's first state).
RefundChoice seedRefundChoice(const std::vector<SaleLineDetail>& lines);

// Ticks or unticks the tapped line; the lines of one deal change together, so a deal comes
// back whole or not at all.
void toggleRefundLine(RefundChoice& choice, const std::vector<SaleLineDetail>& lines, const QString& lineId);

// The ticked lines in list order, each cut to the amount chosen for it.
std::vector<SaleLineDetail> chosenRefundLines(const RefundChoice& choice, const std::vector<SaleLineDetail>& lines);

// What the chosen lines are worth after their share of the sale's discount, to the paisa.
double refundTotal(const std::vector<SaleLineDetail>& chosen, const SaleDetail& sale);

// Every refundable line ticked at its whole amount.
bool isFullRefund(const RefundChoice& choice, const std::vector<SaleLineDetail>& lines);

// A reason is picked, and "other" comes with a note that is not blank.
bool refundReasonReady(const std::optional<QString>& reason, const QString& note);

// Whether a weighed line's amount is typed in thousandths (kg and litre are edited as "1.5"
// and stored as 1500 grams or millilitres); grams, ml, pieces and dozens are typed whole.
bool editedInThousandths(const QString& unit);

// The amount typed in the return editor, in the line's stored unit: "1.5" kg is 1500 g,
// "0.0004" kg is 1 g, "3" pieces are 3; rounded to whole stored units and kept within
// 1 .. maxAmount; none for text that is not a number above 0.
std::optional<int> parseReturnAmount(const QString& text, int maxAmount, const QString& unit);

// The editor's starting text: 1500 g of a kg line -> "1.5", 3 pieces -> "3".
QString returnAmountText(int amount, const QString& unit);

// The user's text for a refund block, or none for a value outside the table.
std::optional<QString> refundBlockText(RefundBlock block);


}  // namespace zanvo::features
