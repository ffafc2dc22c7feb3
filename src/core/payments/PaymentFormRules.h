#pragma once
// The form behind recording a payment against a balance (a customer's udhari, what the shop
// owes a vendor): the amount text, notes, method, the one-time pre-fill, the quick amounts,
// the save-button rule and the checks a save runs, in order. Screens hold one of these and
// draw it; everything here is free of widgets so both payment screens share one behaviour.
//
// Amounts are money: at most two decimals. "999.999" against Rs 1,000 would otherwise leave
// Rs 0.001 owing, an account that reads "Rs 0" yet stays open and turns overdue; such a
// text is not an amount at all (it counts as 0, so the button stays off).
#include "core/errors/UserFacingError.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace zanvo {

// One way to pay: the stored code and the catalogue text shown for it.
struct PaymentMethodChoice {
  QString code;   // "cash", "card", "easypaisa", "bank_transfer"
  QString label;  // in the current language
  QString icon;   // material icon name
};

// The refusal texts of the screen using the form (the customer and vendor screens word the
// cap differently). `cannotExceed` gets the formatted outstanding.
struct PaymentFormTexts {
  QString enterAmountAboveZero;
  std::function<QString(const QString& formattedOutstanding)> cannotExceed;
  QString noActiveSession;
  // The customer screen's texts, in the current language.
  static PaymentFormTexts customer();
  // The vendor screen's texts, in the current language.
  static PaymentFormTexts vendor();
};

class PaymentFormRules {
public:
  static constexpr const char* kDefaultMethod = "cash";

  // The four methods in the order the screen shows them (labels from the udhari section).
  static std::vector<PaymentMethodChoice> methods();

  // The trimmed text read as an amount of money: digits with at most one point and at most
  // two decimals. Blank, unreadable or finer than a paisa gives none.
  static std::optional<double> parseAmount(const QString& text);
  // parseAmount, with none counting as 0.
  static double amountOf(const QString& text) { return parseAmount(text).value_or(0.0); }
  // An amount written as the field takes it: two decimals, no grouping ("1001.00").
  static QString amountText(double amount);

  // ----- state (fields in the order the screens keep them) -----
  QString amount;                     // the amount field's text
  QString notes;                      // the notes field's text
  QString method = kDefaultMethod;    // a code of methods()
  bool hydrated = false;              // the amount was pre-filled once
  bool saving = false;                // a save is running
  std::optional<UserFacingError> lastError;

  double typedAmount() const { return amountOf(amount); }

  // The customer screen takes the due as shown for the whole due: a udhari balance left in
  // paisa (after a part-paid refund) shows as "Rs 146" and a cashier who takes Rs 146 must be
  // able to record it. The vendor screen keeps to the paisa.
  bool settlesShownDue = false;

  // The amount a save books: with settlesShownDue, the exact outstanding when the typed amount
  // is the due as shown, in whole rupees ("146" for Rs 145.76); else the typed amount.
  double amountToBook(double outstanding) const;

  // Why the save button is off, or none while it may be pressed (saving aside).
  enum class SaveBlock { none, nothingOwed, noAmount, notAnAmount, aboveOutstanding };
  SaveBlock saveBlock(double outstanding) const;
  // True unless the amount to book is above 0, at most the outstanding, and the outstanding
  // is above 0. Saving does not count here; the screen adds it.
  bool isButtonDisabled(double outstanding) const { return saveBlock(outstanding) != SaveBlock::none; }
  // Whether the screen should schedule a pre-fill: not yet hydrated and something is owed.
  bool wantsHydrate(double outstanding) const { return !hydrated && outstanding > 0; }
  // Once: marks the form hydrated and, when something is owed, writes it as the amount.
  // Returns whether the amount text changed.
  bool hydrate(double outstanding);

  // Quick amounts (shown only while something is owed): they replace the typed text.
  void fillFull(double outstanding) { amount = amountText(outstanding); }
  void fillHalf(double outstanding);
  void fill500() { amount = QStringLiteral("500"); }
  void fill1000() { amount = QStringLiteral("1000"); }

  // The checks of a save, in order: an amount above 0, not above the outstanding, a shop and
  // a signed-in user. Returns the first refusal (fate notSaved, never reported), or none.
  std::optional<UserFacingError> checkSave(double outstanding, bool hasSession, const PaymentFormTexts& texts) const;
  // The save's start: the error is cleared and the form is saving.
  void beginSave();
  // A failed write: its user-facing text becomes the error; typed values stay.
  void failSave(UserFacingError error);
  // The end of a save, whatever happened.
  void endSave() { saving = false; }

  // The notes to store: trimmed, none when blank.
  std::optional<QString> notesToStore() const;
};

// A refusal built by a form itself: the message, nothing saved, the message as technical text.
UserFacingError formRefusal(const QString& message);

}  // namespace zanvo
