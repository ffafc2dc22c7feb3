#pragma once
// The program's folders, from QStandardPaths so HOME / XDG_DATA_HOME move them.
#include <QString>

namespace zanvo {

// Application support (data) folder; created when missing, for its owner only (0700).
QString applicationSupportDir();

// Makes `folder` and the files directly in it its owner's only: the group and other bits are
// cleared (0755 becomes 0700, 0644 becomes 0600); the owner's own bits are left alone. The database, its log and the settings (PIN
// hash, lock-out counters) live in such folders. Returns false when a mode could not be set.
bool restrictToOwner(const QString& folder);
QString temporaryDir();

// The version and build number compiled in, and the crash-report release name
// "zanvopos@<version>+<build>" ("zanvopos@unknown" when the version cannot be read).
QString appVersion();
QString appBuildNumber();
QString releaseName(const QString& version, const QString& build);

}  // namespace zanvo
