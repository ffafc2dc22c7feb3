#pragma once
// The row shapes of the ledgers and the sales history as painted rows (RowDelegate): which
// icon, texts, pills and amount each row shows.
#include "data/udhari/CreditLedgerEntry.h"
#include "data/saleshistory/SaleHistoryEntry.h"
#include "ui/models/RowDelegate.h"

#include <QDateTime>

namespace zanvo::ui {

// A description the program stores in English ("Payment", "Sale #12", "Receiving #3", ...) in
// the current language; one a user typed comes back as typed.
QString ledgerDescriptionText(const QString& stored);
// A payment row's title: `paymentWord`, the method's name and the description, apart by " · ";
// a description that only repeats `paymentWord` is left out.
QString ledgerPaymentTitle(const QString& paymentWord, const CreditLedgerEntry& entry);

// A credit ledger row: a purchase (debit) with a cart icon and "+amount" in the warning
// colour, a payment with a payments icon and "−amount" in the success colour; the date under
// the title, the running balance under the amount (when `runningBalance`), and a receipt icon
// after the title when the row belongs to a sale.
RowView ledgerRowView(const CreditLedgerEntry& entry, const QDateTime& now, bool runningBalance = true);

// A sales history tile: sale or refund number with the payment pill and the refund pill, the
// refund's sale, customer, salesperson and time under it, the total (negative and red for a
// refund) and a chevron. Paint it with a card RowStyle.
RowView saleTileView(const SaleHistoryEntry& sale, const QDateTime& now);

}  // namespace zanvo::ui
