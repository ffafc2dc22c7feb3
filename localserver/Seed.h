#pragma once
// The built-in catalogue (category and product templates per business type, field
// salespersons) and the optional demo shop (with its history), loaded once into an empty data folder.
#include "Auth.h"
#include "Functions.h"
#include "Store.h"

namespace zanvo::ls {

// With `demoHistory`, the demo shop also gets 150 days of sales, refunds and expenses (once).
void loadSeed(Store& store, Functions& functions, Auth& auth, bool demo, bool demoHistory = false);

}  // namespace zanvo::ls
