/*
 * Holds checkout's arithmetic and choices as functions without state: discount entry, the
 * part-payment keypad, credit warnings and settlement. Amounts are doubles in rupees, so limits
 * that matter to the paisa are compared in paisa.
 */
#include "features/checkout/CheckoutRules.h"

#include "core/format/Format.h"
#include "core/sale/Money.h"
#include "i18n/Strings.h"
#include "ui/widgets/Keypad.h"

#include <algorithm>
#include <cmath>

namespace zanvo::features {

const QStringList& paymentMethodCodes() {
  static const QStringList codes = {"cash", "card", "easypaisa", "bank_transfer", "udhari"};
  return codes;
}

QString paymentMethodIcon(const QString& code) {
  if (code == QLatin1String("cash")) return QStringLiteral("payments");
  if (code == QLatin1String("card")) return QStringLiteral("credit_card");
  if (code == QLatin1String("easypaisa")) return QStringLiteral("account_balance_wallet");
  if (code == QLatin1String("bank_transfer")) return QStringLiteral("account_balance");
  // Any other code, "udhari" included, gets this icon.
  return QStringLiteral("receipt_long");
}

std::optional<double> discountFromEntry(const QString& entry, double subtotal, bool customerPays) {
  bool ok = false;
  const double n = entry.trimmed().toDouble(&ok);
  // Qt parses "inf" and "nan" as numbers, hence the finite check.
  if (!ok || !std::isfinite(n)) return std::nullopt;
  // With a subtotal of 1000, paying 900 gives 100 off; paying 1200 gives -200, clamped to 0.
  const double off = customerPays ? subtotal - n : n;
  return std::clamp(off, 0.0, std::max(0.0, subtotal));
}

QString paidDisplay(double amount) {
  if (amount == std::floor(amount)) return QString::number(qint64(amount));
  // Fifteen significant digits hide binary noise: 0.1 + 0.2 shows as 0.3.
  return QString::number(amount, 'g', 15);
}

UdhariEntry pressUdhariKey(const UdhariEntry& entry, const QString& key, double total) {
  QString text = entry.text;
  if (key == QString::fromUtf8(ui::kBackspaceKey)) {
    text.chop(1);
  } else if (key == QLatin1String(".")) {
    if (text.contains(QLatin1Char('.'))) return entry;
    text = text.isEmpty() ? QStringLiteral("0.") : text + QLatin1Char('.');
  } else if (key.size() == 1 && key[0] >= u'0' && key[0] <= u'9') {
    // A lone 0 is replaced, so 0 then 5 reads "5", not "05".
    text = text == QLatin1String("0") ? key : text + key;
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    if (dot >= 0 && text.size() - dot - 1 > 2) return entry;
    // More digits than any bill: the cap below keeps the value, the text must not grow.
    if (dot < 0 && text.size() > 12) return entry;
  } else {
    return entry;
  }
  UdhariEntry out{text, 0};
  out.value = text.isEmpty() ? 0 : text.toDouble();
  // Typing 501 against a total of 500 sets both value and text to 500.
  if (toPaisa(out.value) > toPaisa(total)) {
    out.value = total;
    out.text = paidDisplay(total);
  }
  return out;
}

double udhariPaidNow(UdhariPreset preset, double customValue, double total) {
  if (preset == UdhariPreset::full) return 0;
  const double v = preset == UdhariPreset::half ? total / 2 : customValue;
  return std::clamp(v, 0.0, std::max(0.0, total));
}

CreditPanel creditPanelFor(const CreditStanding& s) {
  if (!s.hasLimit()) return CreditPanel::none;
  if (s.exceedsLimit()) return CreditPanel::exceeding;
  // For a limit of 10000, warns once debt plus this sale reaches 9000.
  if (toPaisa(s.alreadyOwes + s.thisSale) >= toPaisa(*s.limit * 0.9)) return CreditPanel::near;
  return CreditPanel::none;
}

Settlement settlementFor(double netDue) {
  // Less than a paisa either way counts as settled; a negative amount is owed back.
  if (std::abs(netDue) < 0.01) return Settlement::even;
  return netDue > 0 ? Settlement::collect : Settlement::giveBack;
}

QString saleShareText(qint64 receiptNumber, double total) {
  return t().checkout.shareText({.n = receiptNumber, .amount = formatPkr(total)});
}

}  // namespace zanvo::features
