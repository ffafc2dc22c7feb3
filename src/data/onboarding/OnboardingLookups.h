#pragma once
// What onboarding asks the backend before the new shop has data of its own: the field
// salespersons, the product templates of a business type, the seeding of ticked templates,
// the three availability checks of the sign-up form and the "signup-shop" call itself.
// Nothing here touches the local database; seeded products arrive later by sync.
#include "core/onboarding/OnboardingRecords.h"
#include "core/onboarding/SignupRules.h"
#include "platform/state/State.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QStringList>
#include <vector>

namespace zanvo {

// "list_active_salespersons", in the backend's order; the first result, value or failure,
// is kept for the run.
extern const state::StreamProvider<std::vector<SalespersonOption>> activeSalespersonsProvider;
// The templates of a business type, highest display order first (nulls last); kept for the
// run per type, value or failure alike.
extern const state::Family<QString, state::StreamProvider<std::vector<GlobalProductTemplate>>> globalTemplatesProvider;

// Asks the backend to create the templates as products of the caller's shop. No ids: 0/0/0
// and no call. Failures reach the caller unchanged.
QCoro::Task<SeedProductsResult> seedShopProducts(QStringList templateIds);

// True while the value is not registered yet.
QCoro::Task<bool> checkAvailable(onboarding::CheckKind kind, QString value);

// Creates the owner's account and the shop. A refusal throws (the client's edge-function
// error, or SignupRefusedError for a refusal answered as a body); a success answer without
// its login e-mail or shop code throws SignupFailedError.
QCoro::Task<onboarding::SignupResult> signupShop(QJsonObject body);

}  // namespace zanvo
