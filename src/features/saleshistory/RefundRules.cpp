/*
 * Works out refund choices as plain functions over a RefundChoice and the sale's lines, without
 * keeping state. A choice is seeded, changed by taps, then cut down to the chosen lines, which
 * refundTotal prices and isFullRefund judges. A line with grams is treated as weighed and any
 * other as pieces, and an amount missing from the choice means the whole line.
 */
#include "features/saleshistory/RefundRules.h"

#include "i18n/Strings.h"

#include <cmath>

namespace zanvo::features {

RefundChoice seedRefundChoice(const std::vector<SaleLineDetail>& lines) {
  RefundChoice choice;
  for (const auto& line : lines) {
    choice.selected.insert(line.id);
    if (line.quantity) choice.quantity.insert(line.id, *line.quantity);
    if (line.quantityGrams) choice.grams.insert(line.id, *line.quantityGrams);
  }
  return choice;
}

void toggleRefundLine(RefundChoice& choice, const std::vector<SaleLineDetail>& lines, const QString& lineId) {
  const auto tapped = std::find_if(lines.begin(), lines.end(), [&](const SaleLineDetail& l) { return l.id == lineId; });
  if (tapped == lines.end()) return;
  // Decided once from the tapped line, so the lines of its deal all end in the same state even if
  // they differed before.
  const bool select = !choice.selected.contains(lineId);
  for (const auto& line : lines) {
    const bool sameLine = line.id == lineId;
    // The tapped line must have a deal first: two lines without one would otherwise compare equal
    // and be ticked together.
    const bool sameDeal = tapped->saleDealId && line.saleDealId == tapped->saleDealId;
    if (!sameLine && !sameDeal) continue;
    if (select) {
      choice.selected.insert(line.id);
    } else {
      choice.selected.remove(line.id);
    }
  }
}

std::vector<SaleLineDetail> chosenRefundLines(const RefundChoice& choice, const std::vector<SaleLineDetail>& lines) {
  std::vector<SaleLineDetail> out;
  for (const auto& line : lines) {
    if (!choice.selected.contains(line.id)) continue;
    if (!line.quantityGrams) {
      const int full = line.quantity.value_or(0);
      const int a = choice.quantity.value(line.id, full);
      // A line at its full amount goes out as it is, keeping its own lineTotal instead of one
      // worked out for a part.
      out.push_back(full > 0 && a != full ? line.withQuantity(a) : line);
    } else {
      const int full = *line.quantityGrams;
      const int a = choice.grams.value(line.id, full);
      out.push_back(full > 0 && a != full ? line.withGrams(a) : line);
    }
  }
  return out;
}

double refundTotal(const std::vector<SaleLineDetail>& chosen, const SaleDetail& sale) {
  double gross = 0;
  for (const auto& line : chosen) gross += line.lineTotal;
  // The discount is spread by value. With a subtotal of 1000, a discount of 100 and chosen lines
  // worth 250, the share is 25 and the refund 225. A subtotal of 0 takes no share and avoids the
  // division.
  const double share = sale.subtotal > 0 ? sale.discountAmount * (gross / sale.subtotal) : 0.0;
  return round2(gross - share);
}

bool isFullRefund(const RefundChoice& choice, const std::vector<SaleLineDetail>& lines) {
  for (const auto& line : lines) {
    if (!choice.selected.contains(line.id)) return false;
    // A ticked line with fewer pieces than it holds makes the refund partial. An empty list counts
    // as full, so callers must rule it out themselves.
    if (line.quantity && choice.quantity.value(line.id, *line.quantity) != *line.quantity) return false;
    if (line.quantityGrams && choice.grams.value(line.id, *line.quantityGrams) != *line.quantityGrams) return false;
  }
  return true;
}

bool refundReasonReady(const std::optional<QString>& reason, const QString& note) {
  if (!reason) return false;
  if (*reason == QLatin1String("other")) return !note.trimmed().isEmpty();
  return true;
}

bool editedInThousandths(const QString& unit) {
  return unit.isEmpty() || unit == QLatin1String("kg") || unit == QLatin1String("litre");
}

std::optional<int> parseReturnAmount(const QString& text, int maxAmount, const QString& unit) {
  bool ok = false;
  const double typed = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(typed) || typed <= 0) return std::nullopt;
  const double amount = std::round(editedInThousandths(unit) ? typed * 1000.0 : typed);
  // Clamped as a double before the cast, so a typed 1e12 becomes maxAmount instead of overflowing
  // the int. The inner max keeps the upper bound from falling below 1, which std::clamp requires.
  return static_cast<int>(std::clamp(amount, 1.0, static_cast<double>(std::max(1, maxAmount))));
}

QString returnAmountText(int amount, const QString& unit) {
  // The 'g' format drops trailing zeros, and 12 digits hold any int divided by 1000 exactly as
  // typed, so saving an untouched text gives back the same amount.
  return editedInThousandths(unit) ? QString::number(amount / 1000.0, 'g', 12) : QString::number(amount);
}

std::optional<QString> refundBlockText(RefundBlock block) {
  switch (block) {
    case RefundBlock::notOwnSale:
      return t().sales.refundBlockNotOwn;
    case RefundBlock::notToday:
      return t().sales.refundBlockNotToday;
    case RefundBlock::tooOld:
      return t().sales.refundBlockTooOld;
    case RefundBlock::noPermission:
      return t().sales.refundBlockNoPermission;
    case RefundBlock::isRefund:
    case RefundBlock::alreadyRefunded:
    case RefundBlock::archived:
      return t().sales.alreadyReturned;
  }
  return std::nullopt;
}


}  // namespace zanvo::features
