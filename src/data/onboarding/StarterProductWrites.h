#pragma once
// The local side of onboarding: the owner's own starter products written into the shop's
// catalogue, and the two reads the setup screen polls while the new shop arrives by sync.
#include "core/onboarding/StarterRules.h"
#include "platform/db/LocalStore.h"

#include <QCoro/QCoroTask>
#include <functional>

namespace zanvo {

// The shop's live categories (id, name) by display order.
Rows ownProductCategories(SqlExecutor& db, const QString& shopId);

// Writes each product with one "Default" size at `price`, all in one write transaction with
// one timestamp. The category is the one whose name equals the product's exactly, else the
// first in `categories`. Throws (and writes nothing) on any failure.
void writeOwnProducts(LocalStore& store, const QString& shopId, const Rows& categories,
                      const std::vector<onboarding::CustomProduct>& products, const QString& nowIso);

// Waits for the shop's categories (31 reads, `sleep(1000)` between them), then writes the
// products. Fails with "Shop categories have not synced" when none arrive.
QCoro::Task<void> saveCustomProducts(LocalStore& store, QString shopId, std::vector<onboarding::CustomProduct> products,
                                     std::function<QCoro::Task<void>(int ms)> sleep);

// Every category row of the shop, deleted ones included (the setup screen's sign of arrival).
qint64 shopCategoryCount(SqlExecutor& db, const QString& shopId);
// The role of the user's own row, or none while it has not arrived.
std::optional<QString> ownUserRole(SqlExecutor& db, const QString& userId);

// The same on the program's database, for the screens.
QCoro::Task<void> saveCustomProducts(QString shopId, std::vector<onboarding::CustomProduct> products,
                                     std::function<QCoro::Task<void>(int ms)> sleep);
qint64 shopCategoryCount(const QString& shopId);
std::optional<QString> ownUserRole(const QString& userId);

}  // namespace zanvo
