#pragma once
// Recording a sale: the current cart becomes a `sales` row with its `sale_items`, its
// `sale_deals` (each deal's price split over its sizes) and, for udhari, the customer's
// credit movement, all in one write transaction; then the cart is emptied. Stock is checked
// again first, counting what sales still waiting for upload have used. Stock levels are not
// lowered here: the backend applies the sale and the new levels come back by sync.
//
// Failures (nothing is written and the cart is kept in each case):
// - SaleRefusedError (core/sale/SaleInput.h), with StockShortageException as one kind: a
//   reason the cashier can fix; show message() (saleRefusalForUser), do not report;
// - InvalidStateError "Cart is empty" / "No active session";
// - any error of the local database, passed on unchanged.
#include "data/counter/CartState.h"
#include "data/counter/StockCheck.h"
#include "data/shared/ReceiptNumbers.h"
#include "platform/db/LocalStore.h"
#include "platform/state/State.h"

#include <QString>
#include <optional>

namespace zanvo {

struct SaleRequest {
  std::optional<QString> customerId;     // also recorded for cash, card, ... sales
  std::optional<QString> notes;          // none: an exchange cart is noted "Exchange for Refund #12"
  QString paymentMethod = QStringLiteral("cash");  // "cash", "card", "easypaisa", "bank_transfer", "udhari"
  double amountPaid = 0;                 // paid now; used for "udhari" only
  double discount = 0;                   // checkout passes the cart's effectiveDiscount()
};

struct CompletedSale {
  QString saleId;
  qint64 receiptNumber = 0;
  double total = 0;  // subtotal - discount, as written (an exchange credit is not taken off)
  bool operator==(const CompletedSale&) const = default;
};

struct SaleActor {
  QString shopId;
  QString userId;
};

// Writes `cart` as a sale on `db` (the whole operation except reading and clearing the cart),
// under `saleId` (empty: a new id).
CompletedSale recordSale(LocalStore& db, const SaleActor& actor, const CartState& cart, const SaleRequest& request,
                         const QString& saleId = {});

// What sale lines still in the upload queue have used of the given sizes and weighed
// products (refund lines give back), by stock key. Throws when the queue cannot be read.
StockUsage pendingStockUse(SqlExecutor& db, const QString& shopId, const QStringList& sizeIds,
                           const QStringList& productIds);
// Throws StockShortageException when the cart needs more of a tracked size or weighed
// product than the store holds less the pending use. A failing pending-use read is
// reported ("sale.pending_stock") and the check goes on against the stored stock alone.
void assertStock(SqlExecutor& db, const QString& shopId, const CartState& cart);

class SaleService {
public:
  explicit SaleService(state::ProviderContainer* container = nullptr) : container_(container) {}
  // Reads the cart (cartProvider), the shop and the signed-in user, records the sale on the
  // process-wide store and empties the cart.
  CompletedSale completeSale(const SaleRequest& request) const;

private:
  state::ProviderContainer* container_;
};

extern const state::Provider<SaleService> saleServiceProvider;

}  // namespace zanvo
