#pragma once
// The one schema of the local database: 30 tables (27 synced, 3 local-only) and 26 indexes.
#include "platform/db/Schema.h"

namespace zanvo {
const Schema& appSchema();
}
