#pragma once
// The program's folders, from QStandardPaths so HOME / XDG_DATA_HOME move them.
#include <QString>

namespace zanvo {

// Application support (data) folder; created when missing.
QString applicationSupportDir();
QString temporaryDir();

// The version and build number compiled in, and the crash-report release name
// "zanvopos@<version>+<build>" ("zanvopos@unknown" when the version cannot be read).
QString appVersion();
QString appBuildNumber();
QString releaseName(const QString& version, const QString& build);

}  // namespace zanvo
