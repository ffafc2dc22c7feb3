/*
 * Changes only LC_NUMERIC, leaving the locale's other categories alone.
 */
#include "platform/db/NumberLocale.h"

#include <clocale>

namespace zanvo {

void useCNumberLocale() { std::setlocale(LC_NUMERIC, "C"); }

}  // namespace zanvo
