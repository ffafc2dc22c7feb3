/*
 * Finds the program's folders, narrows permissions to the owner and builds the release name from
 * the version and build strings. applicationSupportDir sets the mode just when the folder was
 * missing; restrictToOwner is the call that narrows one that already exists.
 */
#include "platform/paths/AppPaths.h"
#include "platform/VersionInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>

namespace zanvo {

QString applicationSupportDir() {
  QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  if (dir.isEmpty()) dir = QDir::home().filePath(".local/share/zanvopos");
  if (!QFileInfo::exists(dir)) {
    QDir().mkpath(dir);
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  return dir;
}

namespace {
// Clears the group and other bits; the owner's stay as they were, so a file its owner made
// read-only is not made writable behind their back.
bool ownerOnly(const QString& path) {
  struct stat st {};
  const QByteArray p = QFile::encodeName(path);
  // A symlink counts as a failure, because chmod would follow it and change the target instead.
  if (::lstat(p.constData(), &st) != 0 || S_ISLNK(st.st_mode)) return false;
  // Besides the owner's bits, 07700 keeps setuid, setgid and sticky: 02755 becomes 02700.
  const mode_t narrowed = st.st_mode & 07700;
  if (narrowed == (st.st_mode & 07777)) return true;
  return ::chmod(p.constData(), narrowed) == 0;
}
}  // namespace

bool restrictToOwner(const QString& folder) {
  if (!QFileInfo(folder).isDir()) return false;
  bool ok = ownerOnly(folder);
  const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
  // ownerOnly stands before && so that the remaining files are still narrowed after one has
  // failed.
  for (const QFileInfo& f : files) ok = ownerOnly(f.filePath()) && ok;
  return ok;
}

QString temporaryDir() { return QStandardPaths::writableLocation(QStandardPaths::TempLocation); }

QString appVersion() { return QStringLiteral(ZANVOPOS_VERSION); }
QString appBuildNumber() { return QStringLiteral(ZANVOPOS_BUILD_NUMBER); }

QString releaseName(const QString& version, const QString& build) {
  if (version.trimmed().isEmpty()) return QStringLiteral("zanvopos@unknown");
  return "zanvopos@" + version + "+" + (build.isEmpty() ? QStringLiteral("0") : build);
}

}  // namespace zanvo
