#pragma once
// Completing a product receiving: the receiving cart becomes one numbered stock receipt of
// the vendor, in one write transaction: the receipt, its lines, the stock (and cost) of each
// size or the base units of each weighed product, one 'receipt' movement per line, new
// selling prices, and for an unpaid receiving the vendor payable. The cart is emptied after
// the commit.
//
// Failures (nothing written, the cart kept):
// - InvalidStateError "Cart is empty" / "No active session", before any SQL;
// - ReceivingRefusedError when a size or product row is gone (its sentence names it);
// - any error of the local database, passed on unchanged.
#include "data/vendors/ReceivingCart.h"
#include "platform/db/LocalStore.h"

namespace zanvo {

struct CompletedReceiving {
  QString receiptId;
  qint64 receiptNumber = 0;
  bool operator==(const CompletedReceiving&) const = default;
};

struct ReceivingActor {
  QString shopId;
  QString userId;
};

// Writes `cart` as a receipt on `db` (everything but reading and clearing the cart).
CompletedReceiving recordReceiving(LocalStore& db, const ReceivingActor& actor, const ReceivingCartState& cart,
                                   bool paid, const QString& vendorId);

class ReceiveService {
public:
  explicit ReceiveService(state::ProviderContainer* container = nullptr) : container_(container) {}
  CompletedReceiving completeReceiving(bool paid, const QString& vendorId) const;

private:
  state::ProviderContainer* container_;
};

extern const state::Provider<ReceiveService> receiveServiceProvider;

// The signed-in shop and user, read once; throws InvalidStateError "No active session"
// (or `message`) when either is missing.
ReceivingActor currentReceivingActor(state::ProviderContainer& c, const QString& message = {});

}  // namespace zanvo
