#pragma once
// The built-in catalogue (category and product templates per business type, field
// salespersons) and the optional demo shop, loaded once into an empty data folder.
#include "Auth.h"
#include "Functions.h"
#include "Store.h"

namespace zanvo::ls {

void loadSeed(Store& store, Functions& functions, Auth& auth, bool demo);

}  // namespace zanvo::ls
