#pragma once
// Removes personal data from crash events and breadcrumbs before anything leaves the device:
// CNIC numbers, Pakistani mobile numbers and e-mail addresses become "[cnic]", "[phone]" and
// "[email]"; request data goes; the user shrinks to its id; payload-like keys are dropped.
#include "platform/crash/CrashEvent.h"

#include <QString>
#include <optional>

namespace zanvo {

// The three redactions, in order (a CNIC is replaced before the mobile pattern can see it).
QString redactPersonalData(const QString& text);

// True for the keys whose values never leave the device ("body", "password", ...), any case.
bool isDroppedCrashKey(const QString& key);

// The client's before-send filter.
crash::CrashEvent scrubCrashEvent(crash::CrashEvent event);

// The client's breadcrumb filter: text data values are cut at the first "?" and redacted.
std::optional<crash::CrashBreadcrumb> scrubBreadcrumb(std::optional<crash::CrashBreadcrumb> crumb);

}  // namespace zanvo
