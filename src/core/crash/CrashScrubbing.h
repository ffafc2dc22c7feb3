#pragma once
// Removes personal data from crash events and breadcrumbs before anything leaves the device:
// CNIC numbers, Pakistani mobile numbers and e-mail addresses become "[cnic]", "[phone]" and
// "[email]" (in Urdu or Arabic-Indic digits too), signed tokens "[token]", the home folder
// "~" and the install folder "[app]"; request data goes; the user shrinks to its id;
// payload-like keys are dropped.
#include "platform/crash/CrashEvent.h"

#include <QString>
#include <optional>

namespace zanvo {

// The redactions, in order (a token first, a CNIC before the mobile pattern can see it), after
// the local folders are stripped.
QString redactPersonalData(const QString& text);

// The home folder becomes "~" and the install folder "[app]"; any other account's home folder
// ("/home/<name>", "/Users/<name>", "C:\\Users\\<name>") becomes "~" as well.
QString stripLocalPaths(const QString& text, const QString& homeFolder, const QString& installFolder);
// The same with this process's home and install folders (or those a test set).
QString stripLocalPaths(const QString& text);
// Tests name the folders; empty names go back to the process's own.
void setCrashPathFolders(const QString& homeFolder, const QString& installFolder);

// True for the keys whose values never leave the device ("body", "password", ...), any case.
bool isDroppedCrashKey(const QString& key);

// The client's before-send filter.
crash::CrashEvent scrubCrashEvent(crash::CrashEvent event);

// The client's breadcrumb filter: text data values are cut at the first "?" and redacted.
std::optional<crash::CrashBreadcrumb> scrubBreadcrumb(std::optional<crash::CrashBreadcrumb> crumb);

}  // namespace zanvo
