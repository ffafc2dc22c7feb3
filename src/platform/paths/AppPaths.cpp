#include "platform/paths/AppPaths.h"
#include "platform/VersionInfo.h"

#include <QDir>
#include <QStandardPaths>

namespace zanvo {

QString applicationSupportDir() {
  QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  if (dir.isEmpty()) dir = QDir::home().filePath(".local/share/zanvopos");
  QDir().mkpath(dir);
  return dir;
}

QString temporaryDir() { return QStandardPaths::writableLocation(QStandardPaths::TempLocation); }

QString appVersion() { return QStringLiteral(ZANVOPOS_VERSION); }
QString appBuildNumber() { return QStringLiteral(ZANVOPOS_BUILD_NUMBER); }

QString releaseName(const QString& version, const QString& build) {
  if (version.trimmed().isEmpty()) return QStringLiteral("zanvopos@unknown");
  return "zanvopos@" + version + "+" + (build.isEmpty() ? QStringLiteral("0") : build);
}

}  // namespace zanvo
