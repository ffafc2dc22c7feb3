/*
 * Decides what a payment form books and when it may save. The typed text becomes a number in
 * parseAmount, amountToBook turns it into the sum to book, and saveBlock and checkSave both judge
 * that same sum, so the two cannot disagree about the amount. Comparisons are made in whole paisa,
 * because doubles could differ by a fraction nobody typed. PaymentFormTexts supplies the wording
 * for customers or vendors while the rules stay the same.
 */
#include "core/payments/PaymentFormRules.h"

#include "core/format/Format.h"
#include "core/sale/Money.h"
#include "i18n/Strings.h"

#include <QRegularExpression>
#include <cmath>

namespace zanvo {

// noActiveSession is copied when this is called, but cannotExceed looks its text up each time it
// runs, since it needs the amount.
PaymentFormTexts PaymentFormTexts::customer() {
  return {
      // The same words in every language.
      .enterAmountAboveZero = QStringLiteral("Enter an amount greater than 0."),
      .cannotExceed = [](const QString& amount) { return t().udhari.cannotExceedBalance({.amount = amount}); },
      .noActiveSession = t().udhari.noActiveSession,
  };
}

PaymentFormTexts PaymentFormTexts::vendor() {
  return {
      .enterAmountAboveZero = t().vendors.enterAmountAboveZero,
      .cannotExceed = [](const QString& amount) { return t().vendors.cannotExceedOwed({.amount = amount}); },
      .noActiveSession = t().vendors.noActiveSession,
  };
}

std::vector<PaymentMethodChoice> PaymentFormRules::methods() {
  const auto& u = t().udhari;
  return {
      {QStringLiteral("cash"), u.cash, QStringLiteral("payments")},
      {QStringLiteral("card"), u.card, QStringLiteral("credit_card")},
      {QStringLiteral("easypaisa"), u.easypaisa, QStringLiteral("account_balance_wallet")},
      {QStringLiteral("bank_transfer"), u.bank, QStringLiteral("account_balance")},
  };
}

// Accepts "1250", "1250." and ".50"; refuses "1,000", "1.234" and any sign, so a result is never
// negative.
std::optional<double> PaymentFormRules::parseAmount(const QString& text) {
  // Digits, then at most one point with at most two digits; a lone point is not a number.
  static const QRegularExpression money(QStringLiteral("^(\\d+(\\.\\d{0,2})?|\\.\\d{1,2})$"));
  const QString trimmed = text.trimmed();
  if (!money.match(trimmed).hasMatch()) return std::nullopt;
  bool ok = false;
  const double value = trimmed.toDouble(&ok);
  // A very long run of digits passes the pattern but does not fit a double.
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Writes a plain point and no thousands separators, so that parseAmount can read the text back.
QString PaymentFormRules::amountText(double amount) {
  return QString::number(roundToPaisa(amount), 'f', 2);
}

namespace {
// Paisa to the whole rupees money is shown in, halves away from zero (as formatPkr).
qint64 shownRupees(qint64 paisa) { return paisa >= 0 ? (paisa + 50) / 100 : -((-paisa + 50) / 100); }
}  // namespace

// With settlesShownDue, typing the rounded due pays the exact one. A due of 1,000.49 shows as
// 1,000, and typing 1000 books 1,000.49 instead of leaving 0.49 open. A due of 999.60 also shows
// as 1,000 and books 999.60, where the typed sum would be refused as too much.
double PaymentFormRules::amountToBook(double outstanding) const {
  const qint64 typed = toPaisa(typedAmount());
  const qint64 owed = toPaisa(outstanding);
  // Only the figure as shown, whole rupees: 1,000.01 against 1,000 is still one paisa too much.
  if (settlesShownDue && typed > 0 && owed > 0 && typed % 100 == 0 && typed / 100 == shownRupees(owed))
    return fromPaisa(owed);
  return fromPaisa(typed);
}

// The first reason that applies wins: with nothing owed the text is not even read. Unreadable text
// is told apart from a typed "0", which counts as no amount.
PaymentFormRules::SaveBlock PaymentFormRules::saveBlock(double outstanding) const {
  const qint64 owed = toPaisa(outstanding);
  if (owed <= 0) return SaveBlock::nothingOwed;
  if (amount.trimmed().isEmpty()) return SaveBlock::noAmount;
  if (!parseAmount(amount)) return SaveBlock::notAnAmount;
  const qint64 booked = toPaisa(amountToBook(outstanding));
  if (booked <= 0) return SaveBlock::noAmount;
  if (booked > owed) return SaveBlock::aboveOutstanding;
  return SaveBlock::none;
}

bool PaymentFormRules::hydrate(double outstanding) {
  if (hydrated) return false;
  // Set before the due is looked at, so the one chance is used up even when nothing is owed, and a
  // later call cannot overwrite what the user typed.
  hydrated = true;
  if (outstanding <= 0) return false;
  amount = amountText(outstanding);
  return true;
}

void PaymentFormRules::fillHalf(double outstanding) {
  // Half of an odd paisa count rounds half away from zero (1,000.01 gives 500.01).
  amount = amountText(outstanding / 2.0);
}

// Amount problems are reported before a missing session. None means the save may go ahead.
std::optional<UserFacingError> PaymentFormRules::checkSave(double outstanding, bool hasSession,
                                                           const PaymentFormTexts& texts) const {
  const qint64 typed = toPaisa(amountToBook(outstanding));
  if (typed <= 0) return formRefusal(texts.enterAmountAboveZero);
  if (typed > toPaisa(outstanding)) return formRefusal(texts.cannotExceed(formatPkr(outstanding)));
  if (!hasSession) return formRefusal(texts.noActiveSession);
  return std::nullopt;
}

void PaymentFormRules::beginSave() {
  saving = true;
  // Clears the error of the previous attempt, so it does not stand beside a save in progress.
  lastError.reset();
}

void PaymentFormRules::failSave(UserFacingError error) { lastError = std::move(error); }

// Blank notes become no value instead of an empty text.
std::optional<QString> PaymentFormRules::notesToStore() const {
  const QString trimmed = notes.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

// Marks the work as not saved, since the form refuses before anything is written.
UserFacingError formRefusal(const QString& message) {
  return UserFacingError{.message = message, .fate = WorkFate::notSaved, .technical = message, .retryAfter = std::nullopt};
}

}  // namespace zanvo
