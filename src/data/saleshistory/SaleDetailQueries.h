#pragma once
// One sale or refund with its lines and deal blocks, and the print counter of its receipt.
#include "data/saleshistory/SaleDetail.h"
#include "platform/state/State.h"

#include <optional>

namespace zanvo {

class LocalStore;

// The SQL of a customer's display name; the query must join `customers` as `c`.
QString customerDisplayNameSql();

// By sale id, not shop-scoped: read from `sales`, else from the local archive; null when
// neither has it.
extern const state::Family<QString, state::StreamProvider<std::optional<SaleDetail>>> saleDetailProvider;
// Copies of the sale's receipt printed so far.
extern const state::Family<QString, state::StreamProvider<int>> salePrintCountProvider;

// Records one printed copy; returns its copy number, or 0 when the sale is not in `sales`.
int recordSalePrint(const QString& saleId);

// Reads a sale as the provider does, once (null when unknown).
std::optional<SaleDetail> readSaleDetail(const QString& saleId);
// The same on a given store (another device's, in a test of what sync brings).
std::optional<SaleDetail> readSaleDetail(LocalStore& db, const QString& saleId);

}  // namespace zanvo
